#pragma once
// IMenuEntry: one row of the launcher, an entry that opens a window or runs a command, or
// a group whose children open in a cascading submenu. The defaults are those of a plain
// entry without children, so an entry overrides only what it has.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class IIcon;

class RUVELO_EXPORT IMenuEntry : public virtual IBase {
public:
    ~IMenuEntry() override;
    virtual void getName(string& out) = 0;
    virtual IIcon* getIcon() = 0;
    virtual void setIcon(IIcon* icon);
    virtual bool isGroup();
    virtual unsigned getCount();
    // Null when the index is out of range.
    virtual IMenuEntry* getChild(unsigned index);
    // True when the child was added.
    virtual bool add(IMenuEntry* child, unsigned order);
    virtual void remove(IMenuEntry* child);
    // The index of the n-th visible child, -1 when there is none.
    virtual int visibleIndex(unsigned n);
    // How many of the first n children are visible.
    virtual unsigned visibleCount(unsigned n);
    virtual void setVisible(IMenuEntry* child, bool visible);
    virtual bool isVisible(IMenuEntry* child);
    virtual void activate();
};
