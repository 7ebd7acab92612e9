/*
 * Gives the behaviour of a leaf: group queries report no children, and edits do nothing.
 */
#include "api/launcher/menu_entry.h"

IMenuEntry::~IMenuEntry()
{}

void IMenuEntry::setIcon(IIcon*)
{}

bool IMenuEntry::isGroup()
{
    return false;
}

unsigned IMenuEntry::getCount()
{
    return 0;
}

IMenuEntry* IMenuEntry::getChild(unsigned)
{
    return nullptr;
}

bool IMenuEntry::add(IMenuEntry*, unsigned)
{
    return false;
}

void IMenuEntry::remove(IMenuEntry*)
{}

// The identity mapping agrees with isVisible: with nothing hidden, the n-th visible child is child
// n.
int IMenuEntry::visibleIndex(unsigned n)
{
    return (int)n;
}

unsigned IMenuEntry::visibleCount(unsigned n)
{
    return n;
}

void IMenuEntry::setVisible(IMenuEntry*, bool)
{}

bool IMenuEntry::isVisible(IMenuEntry*)
{
    return true;
}

void IMenuEntry::activate()
{}
