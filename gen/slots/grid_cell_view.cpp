/*
 * Puts a number of a list behind an inner view that edits a private copy of it. load() fills the
 * copy, the inner view works on it through the address from cell(), and commit() carries it back.
 * Calls about the widget, its state and its listeners go on to the inner view, with a fixed answer
 * or no effect while none is set.
 */
#include "gen/slots/grid_cell_view.h"

#include "gen/slots/descriptor_limits.h"

GridCellView::GridCellView(vector<unsigned int>* list, uint32_t index, uint32_t defaultElement)
    : list(list), at(index), fallback(defaultElement), shown(defaultElement), loaded(defaultElement)
{}

GridCellView::~GridCellView() = default;

void* GridCellView::cast(unsigned id)
{
    void* p = inner ? inner->cast(id) : nullptr;
    return p ? p : IView::cast(id);
}

void GridCellView::addListener(EventListener* l)
{
    if (inner)
        inner->addListener(l);
}

void GridCellView::removeListener(EventListener* l)
{
    if (inner)
        inner->removeListener(l);
}

IWindow* GridCellView::createLabel()
{
    return inner ? inner->createLabel() : nullptr;
}

IWindow* GridCellView::createWidget(IWindow* label)
{
    return inner ? inner->createWidget(label) : nullptr;
}

void GridCellView::load()
{
    shown = list && at < list->size() ? (*list)[at] : fallback;
    loaded = shown;
    // The inner view loads last because it reads the copy set just above.
    if (inner)
        inner->load();
}

void GridCellView::commit()
{
    if (!inner || !list)
        return;
    // Asked before the commit, which takes the typing in.
    bool typed = inner->isModified();
    inner->commit();
    if (at < list->size())
        (*list)[at] = shown;
    else if (typed && shown != loaded && at < kMaxDescriptorCount) {
        // With two elements and index 4, the list grows to five: 2 and 3 get the default, 4 the
        // typed value.
        list->resize(at + 1, fallback);
        (*list)[at] = shown;
    }
    loaded = shown;
}

bool GridCellView::update()
{
    // A pending edit is kept: reloading here would overwrite what the user typed.
    if (isModified())
        return true;
    load();
    return false;
}

void GridCellView::fetch()
{
    if (inner)
        inner->fetch();
}

bool GridCellView::isModified()
{
    return inner && inner->isModified();
}

void GridCellView::enable()
{
    if (inner)
        inner->enable();
}

void GridCellView::disable()
{
    if (inner)
        inner->disable();
}

bool GridCellView::isEnabled()
{
    return inner && inner->isEnabled();
}

void GridCellView::show()
{
    if (inner)
        inner->show();
}

void GridCellView::hide()
{
    if (inner)
        inner->hide();
}

bool GridCellView::isVisible()
{
    return inner && inner->isVisible();
}

bool GridCellView::isValid()
{
    // Without an inner view there is nothing to reject.
    return !inner || inner->isValid();
}

void GridCellView::errorText(string& caption, string& text)
{
    if (inner)
        inner->errorText(caption, text);
}

bool GridCellView::startResolve(EventListener* done)
{
    return inner && inner->startResolve(done);
}

void GridCellView::cancelResolve()
{
    if (inner)
        inner->cancelResolve();
}
