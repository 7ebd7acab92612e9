/*
 * Switches a part of a form between cases according to a selector value. Cases are added first,
 * and views then go to the newest case, either into its own group or into one made by setObject
 * for another object. Loading, or an event from the selector, runs selectorChanged, which picks a
 * case and switches what is shown. Loading and updating reach the groups of every case, while
 * modification checks, validation, resolving and commit use the current case alone.
 */
#include "api/objwin/variant_pane.h"

#include "api/objwin/object_grid.h"
#include "api/objwin/view_condition.h"
#include "foundation/assert.h"

namespace {
// Shared by all panes; addObjectGrid returns null until setGridMaker has been given one.
VariantPane::GridMaker gridMaker = nullptr;
}

void VariantPane::setGridMaker(GridMaker maker)
{
    gridMaker = maker;
}

bool VariantPane::Case::accepts(const uint32_t* value) const
{
    // A test function takes precedence over the list and is called even with a null value; a list
    // never accepts null.
    if (test)
        return test(value, datum);
    if (!value)
        return false;
    for (uint32_t v : values)
        if (v == *value)
            return true;
    return false;
}

std::vector<Reference<ViewGroup>> VariantPane::Case::groups() const
{
    std::vector<Reference<ViewGroup>> all(1, group);
    all.insert(all.end(), more.begin(), more.end());
    return all;
}

VariantPane::VariantPane(IObject* object, IFormRows* rows, IView* selector)
    : object(object), rows(rows), selectorView(selector), current(-1), tab(false), memberValue(0)
{
    listener = createListener(this, &VariantPane::onSelector);
    if (selector)
        selector->addListener(listener);
}

VariantPane::VariantPane(IObject* object, IFormRows* rows, IObject* source, const member& field)
    : object(object), rows(rows), source(source), field(field), current(-1), tab(false), memberValue(0)
{
    listener = createListener(this, &VariantPane::onSelector);
    if (source && source->getOwner())
        source->getOwner()->addObjectListener(source, listener);
}

VariantPane::~VariantPane()
{
    if (selectorView)
        selectorView->removeListener(listener);
    if (source && source->getOwner())
        source->getOwner()->removeObjectListener(source, listener);
    for (Case* c : cases)
        delete c;
}

void VariantPane::addCase(Case* c)
{
    c->group = createViewGroup(object, nullptr);
    cases.push_back(c);
    // New views go to this case's group from here on, which also ends the effect of an earlier
    // setObject.
    receiving = c->group;
    // The first case counts as current before the selector is read, so its views are not hidden as
    // they are added.
    if (current < 0 && cases.size() == 1)
        current = 0;
}

void VariantPane::addValueCase(const std::vector<uint32_t>& values)
{
    addCase(new Case{values, nullptr, nullptr, nullptr, {}, {}});
}

void VariantPane::addFunctionCase(VariantTest test, void* datum)
{
    addCase(new Case{{}, test, datum, nullptr, {}, {}});
}

ObjectGrid* VariantPane::addObjectGrid(const string& title, unsigned columns)
{
    if (!gridMaker)
        return nullptr;
    ObjectGrid* grid = gridMaker(object, title, columns);
    addView(grid, string());
    return grid;
}

void VariantPane::addView(IView* view, const string& text)
{
    Reference<IView> keep(view);
    if (!view)
        return;
    if (cases.empty()) {
        assertLogged(__FILE__, __LINE__);
        return;
    }
    receiving->add(nullptr, view);
    rows->placeRows(view, text);
    cases.back()->views.push_back(view);
    // With case 0 current, views of a second case have index 1 and start hidden. In a tab the pane
    // hides no single views; showTab acts on the whole.
    if (!tab && static_cast<int>(cases.size()) - 1 != current)
        view->hide();
}

void VariantPane::addConditionalView(IView* view, ViewCondition* condition, const string& text)
{
    Reference<IView> keep(view);
    if (cases.empty()) {
        assertLogged(__FILE__, __LINE__);
        return;
    }
    // Placed first, then given to the condition, which switches the view off at once if its
    // outcome is already false.
    addView(view, text);
    if (condition)
        condition->addTarget(view);
}

IObject* VariantPane::setObject(IObject* other)
{
    IObject* previous = receiving ? receiving->object() : object.get();
    if (cases.empty()) {
        // Views need a case first; so does another object's group.
        assertLogged(__FILE__, __LINE__);
        return previous;
    }
    Reference<ViewGroup> g(createViewGroup(other, other ? other->getOwner() : nullptr));
    // Its views are shown, checked and committed with the case they are added to.
    cases.back()->more.push_back(g);
    receiving = g;
    return previous;
}

const uint32_t* VariantPane::selectorValue()
{
    if (selectorView)
        return static_cast<const uint32_t*>(selectorView->value());
    if (source && field.type && field.type->size == 4) {
        const char* record = static_cast<const char*>(source->record());
        if (!record)
            return nullptr;
        // Copied into the pane so the returned pointer refers to its own field; the next call
        // overwrites it.
        memberValue = *reinterpret_cast<const uint32_t*>(record + field.offset);
        return &memberValue;
    }
    return nullptr;
}

void VariantPane::showCase(int index, bool shown)
{
    if (index < 0 || tab)
        return;
    std::vector<Reference<IView>> views(cases[static_cast<size_t>(index)]->views);
    for (Reference<IView>& v : views)
        shown ? v->show() : v->hide();
}

void VariantPane::selectorChanged()
{
    Reference<VariantPane> self(this);
    const uint32_t* value = selectorValue();
    int found = -1;
    // The first match wins: with lists {1, 2} and {2, 3}, the value 2 gives index 0.
    for (size_t i = 0; i < cases.size() && found < 0; i++)
        if (cases[i]->accepts(value))
            found = static_cast<int>(i);
    // Same case again: its groups are not cancelled and its views stay as they are. With no match
    // the code goes on, so a tab is hidden even if no case was current before.
    if (found == current && found >= 0)
        return;
    if (found < 0) {
        if (current >= 0) {
            cancelCase(current);
            showCase(current, false);
        }
        current = -1;
        if (tab)
            rows->showTab(false);
        else
            rows->relayout();
        return;
    }
    if (tab && current < 0)
        rows->showTab(true);
    if (current >= 0) {
        cancelCase(current);
        showCase(current, false);
    }
    current = found;
    if (!tab) {
        showCase(current, true);
        rows->relayout();
    }
}

void VariantPane::onSelector(IEvent*)
{
    selectorChanged();
}

void VariantPane::cancelCase(int index)
{
    for (Reference<ViewGroup>& g : cases[static_cast<size_t>(index)]->groups())
        g->cancel();
}

void VariantPane::load()
{
    Reference<VariantPane> self(this);
    // Every case is loaded, not just the current one, so a later switch needs no load of its own.
    for (Case* c : std::vector<Case*>(cases))
        for (Reference<ViewGroup>& g : c->groups())
            g->loadAll();
    selectorChanged();
}

void VariantPane::commit()
{
    if (current >= 0)
        for (Reference<ViewGroup>& g : cases[static_cast<size_t>(current)]->groups())
            g->commitAll();
}

bool VariantPane::update()
{
    for (Case* c : std::vector<Case*>(cases))
        for (Reference<ViewGroup>& g : c->groups())
            g->updateAll();
    return false;
}

bool VariantPane::isModified()
{
    if (current < 0)
        return false;
    for (Reference<ViewGroup>& g : cases[static_cast<size_t>(current)]->groups())
        if (g->anyModified())
            return true;
    return false;
}

bool VariantPane::isValid()
{
    if (current < 0)
        return true;
    // Stops at the first group that fails, so the caption and message it was handed are what
    // errorText returns.
    for (Reference<ViewGroup>& g : cases[static_cast<size_t>(current)]->groups())
        if (!g->validate(errorCaption, errorMessage))
            return false;
    return true;
}

void VariantPane::errorText(string& caption, string& text)
{
    caption = errorCaption;
    text = errorMessage;
}

bool VariantPane::startResolve(EventListener* done)
{
    if (current < 0)
        return false;
    bool waits = false;
    // setListener stands first so that it runs for every group; the other way round, the first
    // true would skip the rest.
    for (Reference<ViewGroup>& g : cases[static_cast<size_t>(current)]->groups())
        waits = g->setListener(done) || waits;
    return waits;
}

void VariantPane::cancelResolve()
{
    if (current >= 0)
        cancelCase(current);
}
