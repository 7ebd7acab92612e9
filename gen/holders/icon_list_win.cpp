// Icons of the list from the program's icon sheets.
#include "gen/holders/icon_list.h"
#include "vuz/gdi/sprite.h"

IIcon* CIconList::get(int32_t state)
{
    Entry* e = const_cast<Entry*>(entry(state));
    if (!e)
        return nullptr;
    if (!e->icon) {
        IIcon* icon = getIconSprite(e->index);
        // A failure is not stored, so the next call tries again.
        if (!icon)
            return nullptr;
        // The list's own reference, given back in releaseIcons.
        static_cast<IBase*>(icon)->retain();
        e->icon = icon;
    }
    return e->icon;
}

void CIconList::releaseIcons()
{
    for (Entry& e : entries) {
        IIcon* icon = e.icon;
        // Cleared before the release so that the entry never points at an icon already given up.
        e.icon = nullptr;
        if (icon)
            static_cast<IBase*>(icon)->release();
    }
}
