#include "api/objwin/variant_pane.h"

#include "api/objwin/object_grid.h"
#include "api/objwin/view_condition.h"
#include "foundation/assert.h"

namespace {
VariantPane::GridMaker gridMaker = nullptr;
}

void VariantPane::setGridMaker(GridMaker maker)
{
    gridMaker = maker;
}

bool VariantPane::Case::accepts(const uint32_t* value) const
{
    if (test)
        return test(value, datum);
    if (!value)
        return false;
    for (uint32_t v : values)
        if (v == *value)
            return true;
    return false;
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
    receiving = c->group;
    if (current < 0 && cases.size() == 1)
        current = 0;
}

void VariantPane::addValueCase(const std::vector<uint32_t>& values)
{
    addCase(new Case{values, nullptr, nullptr, nullptr, {}});
}

void VariantPane::addFunctionCase(VariantTest test, void* datum)
{
    addCase(new Case{{}, test, datum, nullptr, {}});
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
    addView(view, text);
    if (condition)
        condition->addTarget(view);
}

IObject* VariantPane::setObject(IObject* other)
{
    IObject* previous = receiving ? receiving->object() : object.get();
    Reference<ViewGroup> g(createViewGroup(other, other ? other->getOwner() : nullptr));
    extraGroups.push_back(g);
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
    for (size_t i = 0; i < cases.size() && found < 0; i++)
        if (cases[i]->accepts(value))
            found = static_cast<int>(i);
    if (found == current && found >= 0)
        return;
    if (found < 0) {
        if (current >= 0) {
            cases[static_cast<size_t>(current)]->group->cancel();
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
        cases[static_cast<size_t>(current)]->group->cancel();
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

void VariantPane::load()
{
    Reference<VariantPane> self(this);
    for (Case* c : std::vector<Case*>(cases))
        c->group->loadAll();
    selectorChanged();
}

void VariantPane::commit()
{
    if (current >= 0)
        cases[static_cast<size_t>(current)]->group->commitAll();
}

bool VariantPane::update()
{
    for (Case* c : std::vector<Case*>(cases))
        c->group->updateAll();
    return false;
}

bool VariantPane::isModified()
{
    return current >= 0 && cases[static_cast<size_t>(current)]->group->anyModified();
}

bool VariantPane::isValid()
{
    if (current < 0)
        return true;
    return cases[static_cast<size_t>(current)]->group->validate(errorCaption, errorMessage);
}

void VariantPane::errorText(string& caption, string& text)
{
    caption = errorCaption;
    text = errorMessage;
}

bool VariantPane::startResolve(EventListener* done)
{
    return current >= 0 && cases[static_cast<size_t>(current)]->group->setListener(done);
}

void VariantPane::cancelResolve()
{
    if (current >= 0)
        cases[static_cast<size_t>(current)]->group->cancel();
}
