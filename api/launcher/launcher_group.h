#pragma once
// The launcher's entries: an item runs its listener; a group holds children, ordered by
// key (the root and "More") or by text (every other group), each with a visible flag.
#include "api/launcher/menu_entry.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class RUVELO_EXPORT LauncherItem : public IMenuEntry {
public:
    // The icon and the listener are held; either may be null.
    LauncherItem(const string& text, IIcon* icon, EventListener* listener);
    ~LauncherItem() override;
    void getName(string& out) override;
    IIcon* getIcon() override;
    void setIcon(IIcon* icon) override;
    // Sends an empty event to the listener.
    void activate() override;

private:
    string text;
    IIcon* icon;
    EventListener* listener;
};

class RUVELO_EXPORT LauncherGroup : public IMenuEntry {
public:
    LauncherGroup(const string& text, bool byKey);
    ~LauncherGroup() override;
    void getName(string& out) override;
    IIcon* getIcon() override;
    void setIcon(IIcon* icon) override;
    bool isGroup() override;
    unsigned getCount() override;
    IMenuEntry* getChild(unsigned index) override;
    bool add(IMenuEntry* child, unsigned order) override;
    void remove(IMenuEntry* child) override;
    int visibleIndex(unsigned n) override;
    unsigned visibleCount(unsigned n) override;
    void setVisible(IMenuEntry* child, bool visible) override;
    bool isVisible(IMenuEntry* child) override;
    unsigned orderOf(unsigned index) const { return index < children.size() ? children[index].order : 0; }
    // Keeps that child (already added) after every child added later, whatever their
    // keys: the root's "More", which the column takes for its last row.
    void keepLast(IMenuEntry* child) { last = child; }

private:
    struct Child {
        IMenuEntry* entry;  // held
        unsigned order;
        bool visible;
    };
    int indexOf(IMenuEntry* child) const;

    string text;
    IIcon* icon;
    vector<Child> children;
    bool byKey;
    IMenuEntry* last = nullptr;  // one of the children, or null
};
