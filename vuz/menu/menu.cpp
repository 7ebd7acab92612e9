#include "vuz/menu/menu.h"

#include "foundation/stream.h"
#include "vuz/window/window.h"

IMenu::IMenu(HMENU handle) : handle(handle)
{
    if (!handle)
        cout << "ERROR: menu not created error=" << (unsigned)GetLastError() << endl;
}

IMenu::~IMenu()
{
    if (handle) {
        // DestroyMenu would destroy every attached submenu's handle as well, which
        // belongs to its own IMenu (and may still be shown elsewhere): detach them
        // first, so each handle is destroyed once, by its owner.
        for (int i = GetMenuItemCount(handle) - 1; i >= 0; --i)
            if (GetSubMenu(handle, i))
                RemoveMenu(handle, (UINT)i, MF_BYPOSITION);
        DestroyMenu(handle);
    }
    for (uint32_t i = 0; i < submenus.size(); ++i)
        submenus[i]->release();
}

HMENU IMenu::getHandle()
{
    return handle;
}

void IMenu::insert(int id, string const* text, bool checked, IMenu* submenu, bool separator)
{
    if (!handle)
        return;
    MENUITEMINFOA info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.wID = (UINT)id;
    // The text goes as a copy ending in two NULs.
    string copy;
    if (separator) {
        info.fMask = MIIM_ID | MIIM_TYPE;
        info.fType = MFT_SEPARATOR;
    } else {
        info.fMask = MIIM_STATE | MIIM_ID | MIIM_TYPE | (submenu ? MIIM_SUBMENU : 0);
        info.fType = MFT_STRING;
        info.fState = checked ? MFS_CHECKED : 0;
        info.hSubMenu = submenu ? submenu->getHandle() : nullptr;
        copy = *text;
        copy.pushBack('\0');
        copy.pushBack('\0');
        info.dwTypeData = &copy[0];
        info.cch = text->size();
    }
    if (!InsertMenuItemA(handle, (UINT)GetMenuItemCount(handle), TRUE, &info)) {
        cout << "WARNING: menu item " << id << " not added error=" << (unsigned)GetLastError() << endl;
        return;
    }
    if (submenu) {
        submenu->retain();
        submenus.push_back(submenu);
    }
}

void IMenu::addItem(int id, string const& text, bool checked)
{
    insert(id, &text, checked, nullptr, false);
}

void IMenu::addItem(int id, string const& text, IMenu* submenu)
{
    insert(id, &text, false, submenu, false);
}

void IMenu::addSeparator(int id)
{
    insert(id, nullptr, false, nullptr, true);
}

void IMenu::enable(int id, bool enabled)
{
    if (handle)
        EnableMenuItem(handle, (UINT)id, MF_BYCOMMAND | (enabled ? MF_ENABLED : MF_GRAYED));
}

void IMenu::setChecked(int id, bool checked)
{
    if (!handle)
        return;
    MENUITEMINFOA info;
    ZeroMemory(&info, sizeof info);
    info.cbSize = sizeof info;
    info.fMask = MIIM_STATE | MIIM_ID;
    info.wID = (UINT)id;
    info.fState = checked ? MFS_CHECKED : 0;
    SetMenuItemInfoA(handle, (UINT)id, FALSE, &info);
}

int IMenu::show(IWindow* owner, int x, int y)
{
    if (!handle || !owner || !owner->isRealized())
        return 0;
    // What runs inside the menu's modal loop may drop the last hold on it (a menu
    // nobody holds yet is not retained: the release would delete it).
    bool hold = refCount() > 0;
    if (hold)
        retain();
    int chosen =
        (int)TrackPopupMenuEx(handle, TPM_RETURNCMD | TPM_VERTICAL, x, y, owner->getHandle(), nullptr);
    if (hold)
        release();
    return chosen;
}

int IMenu::show(IWindow* owner, Point const& p)
{
    return show(owner, p.x, p.y);
}

IMenu* createPopupMenu()
{
    return new IMenu(CreatePopupMenu());
}

IMenu* createMenu()
{
    return new IMenu(CreateMenu());
}
