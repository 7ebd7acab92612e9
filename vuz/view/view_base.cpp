/*
 * Ties a view's label state to the view's own widget. Attaching a label registers the view there
 * and yields the index under which its entry is later set and asked about. Enabling and showing
 * are counted, so the calls have to balance before a window changes back.
 */
#include "vuz/view/view_base.h"

#include "vuz/view/view_label.h"

ViewBase::ViewBase(string const& name) : name(name), index(0), disables(0), shows(1)
{}

ViewBase::~ViewBase()
{}

void ViewBase::attachLabel(IWindow* label)
{
    labelState = findLabelState(label);
    if (labelState)
        index = labelState->addView();
}

void ViewBase::setEntry(uint32_t state)
{
    if (labelState)
        labelState->setState(index, state);
}

bool ViewBase::entryModified()
{
    return labelState && labelState->isModified(index);
}

bool ViewBase::entryInvalid()
{
    return labelState && labelState->isInvalid(index);
}

IWindow* ViewBase::labelWindow()
{
    return castTo<IWindow>(labelState.get(), CAST_WINDOW);
}

bool ViewBase::isModified()
{
    return entryModified();
}

bool ViewBase::isValid()
{
    return !entryInvalid();
}

void ViewBase::enable()
{
    if (labelState)
        labelState->enable();
    if (++disables == 0 && widget)
        widget->setEnabled(true);
}

void ViewBase::disable()
{
    if (labelState)
        labelState->disable();
    // The count runs downwards from 0: two disables give -1 and -2, two enables climb back to 0,
    // and only the first and the last of the four touch the widget.
    if (disables-- == 0 && widget)
        widget->setEnabled(false);
}

bool ViewBase::isEnabled()
{
    return disables >= 0;
}

void ViewBase::show()
{
    if (shows++ == 0) {
        if (IWindow* l = labelWindow())
            l->setVisible(true);
        if (widget)
            widget->setVisible(true);
    }
}

void ViewBase::hide()
{
    if (--shows == 0) {
        if (IWindow* l = labelWindow())
            l->setVisible(false);
        if (widget)
            widget->setVisible(false);
    }
}

bool ViewBase::isVisible()
{
    return widget && widget->isVisible();
}
