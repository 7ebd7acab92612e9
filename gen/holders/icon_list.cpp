/*
 * Fills the list from a descriptor and finds entries by state with a linear scan, so the earliest
 * entry wins when a state is repeated.
 */
#include "gen/holders/icon_list.h"

#include "gen/holders/js_node.h"
#include "gen/holders/strtoul32.h"

void CIconList::read(const JSNode* node)
{
    // Must come before the clear: the entries hold the icon references, and clearing first would
    // lose them.
    releaseIcons();
    entries.clear();
    if (!node || node->kind != JS_OBJECT)
        return;
    for (const JSNode* c = node->value.child; c; c = c->next)
        add(c->intValue(0), (int32_t)strtoul32(c->name, 0));
}

void CIconList::add(int32_t index, int32_t state)
{
    entries.push_back(Entry{nullptr, index, state});
}

const CIconList::Entry* CIconList::entry(int32_t state) const
{
    for (const Entry& e : entries) {
        if (e.state == state)
            return &e;
    }
    return nullptr;
}

CIconList::~CIconList()
{
    releaseIcons();
}

#ifndef _WIN32
// No icon sheets without Windows: entries never get an icon.
IIcon* CIconList::get(int32_t)
{
    return nullptr;
}

void CIconList::releaseIcons()
{}
#endif
