#pragma once
// IMenu: one Windows menu, either a popup menu shown at a point that returns the chosen
// command, or a menu bar. A menu owns its handle and keeps the menus attached to it as
// submenus alive while it lives.
#include <windows.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IWindow;

class RUVELO_EXPORT IMenu : public virtual IBase {
public:
    explicit IMenu(HMENU handle);
    ~IMenu() override;

    virtual HMENU getHandle();
    // Appends a text item, checked when asked.
    virtual void addItem(int id, string const& text, bool checked);
    // Appends a text item that opens the submenu; this menu holds the submenu.
    virtual void addItem(int id, string const& text, IMenu* submenu);
    virtual void addSeparator(int id);
    // Enabled or greyed.
    virtual void enable(int id, bool enabled);
    // Replaces the item's whole state: a greyed item becomes enabled again.
    virtual void setChecked(int id, bool checked);
    // Shows the menu at the screen point and returns the chosen id, 0 when the user
    // chose nothing (or there is no owner window to show it for).
    virtual int show(IWindow* owner, int x, int y);
    virtual int show(IWindow* owner, Point const& p);

private:
    IMenu(IMenu const&) = delete;
    IMenu& operator=(IMenu const&) = delete;
    void insert(int id, string const* text, bool checked, IMenu* submenu, bool separator);

    HMENU handle;
    vector<IMenu*> submenus;  // each holds one reference
};

RUVELO_EXPORT IMenu* createPopupMenu();
RUVELO_EXPORT IMenu* createMenu();
