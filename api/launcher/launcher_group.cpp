/*
 * Implements the entries of the launcher menu: items that run a listener and groups that keep a
 * sorted list of children. Entries are reference counted, so an item holds its icon and listener,
 * and a group holds its children from add until remove or its own destruction. Visibility is a
 * flag in the parent's list, which lets one group hide an entry without changing the entry itself.
 */
#include "api/launcher/launcher_group.h"

#include "foundation/listener_list.h"
#include "vuz/gdi/icon.h"

LauncherItem::LauncherItem(const string& text, IIcon* icon, EventListener* listener)
    : text(text), icon(icon), listener(listener)
{
    if (icon)
        icon->retain();
    if (listener)
        listener->retain();
}

LauncherItem::~LauncherItem()
{
    if (icon)
        icon->release();
    if (listener)
        listener->release();
}

void LauncherItem::getName(string& out)
{
    out = text;
}

IIcon* LauncherItem::getIcon()
{
    return icon;
}

void LauncherItem::setIcon(IIcon* newIcon)
{
    // The new icon is retained before the old one is released, so setting the same icon again
    // cannot destroy it in between.
    if (newIcon)
        newIcon->retain();
    if (icon)
        icon->release();
    icon = newIcon;
}

void LauncherItem::activate()
{
    if (!listener)
        return;
    // Keeps the listener alive through the call even if its action releases this item.
    Reference<EventListener> hold(listener);
    Reference<IEvent> event(createEvent());
    listener->onEvent(event);
}

LauncherGroup::LauncherGroup(const string& text, bool byKey) : text(text), icon(nullptr), byKey(byKey)
{}

LauncherGroup::~LauncherGroup()
{
    for (uint32_t i = 0; i < children.size(); ++i)
        children[i].entry->release();
    if (icon)
        icon->release();
}

void LauncherGroup::getName(string& out)
{
    out = text;
}

IIcon* LauncherGroup::getIcon()
{
    return icon;
}

void LauncherGroup::setIcon(IIcon* newIcon)
{
    if (newIcon)
        newIcon->retain();
    if (icon)
        icon->release();
    icon = newIcon;
}

bool LauncherGroup::isGroup()
{
    return true;
}

unsigned LauncherGroup::getCount()
{
    return children.size();
}

IMenuEntry* LauncherGroup::getChild(unsigned index)
{
    return index < children.size() ? children[index].entry : nullptr;
}

bool LauncherGroup::add(IMenuEntry* child, unsigned order)
{
    if (!child)
        return false;
    uint32_t at = 0;
    if (byKey) {
        // After every child with an equal key: entries keep the order they came in.
        while (at < children.size() && children[at].entry != last && children[at].order <= order)
            ++at;
    } else {
        string name, other;
        child->getName(name);
        // Stops at the first child whose name sorts after the new one, so equal names keep the
        // order of adding. The child kept last also ends the search.
        while (at < children.size() && children[at].entry != last) {
            children[at].entry->getName(other);
            if (name < other)
                break;
            ++at;
        }
    }
    child->retain();
    Child c = {child, order, true};
    children.insert(children.begin() + at, c);
    return true;
}

void LauncherGroup::remove(IMenuEntry* child)
{
    int i = indexOf(child);
    if (i < 0)
        return;
    IMenuEntry* e = children[(uint32_t)i].entry;
    if (e == last)
        last = nullptr;
    children.erase(children.begin() + i);
    // Released only after the list and last have dropped the entry, as this may destroy it.
    e->release();
}

int LauncherGroup::visibleIndex(unsigned n)
{
    for (uint32_t i = 0; i < children.size(); ++i)
        if (children[i].visible && n-- == 0)
            return (int)i;
    return -1;
}

unsigned LauncherGroup::visibleCount(unsigned n)
{
    unsigned count = 0;
    for (uint32_t i = 0; i < children.size() && i < n; ++i)
        if (children[i].visible)
            ++count;
    return count;
}

void LauncherGroup::setVisible(IMenuEntry* child, bool visible)
{
    int i = indexOf(child);
    if (i >= 0)
        children[(uint32_t)i].visible = visible;
}

bool LauncherGroup::isVisible(IMenuEntry* child)
{
    int i = indexOf(child);
    return i >= 0 && children[(uint32_t)i].visible;
}

int LauncherGroup::indexOf(IMenuEntry* child) const
{
    for (uint32_t i = 0; i < children.size(); ++i)
        if (children[i].entry == child)
            return (int)i;
    return -1;
}
