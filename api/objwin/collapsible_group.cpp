/*
 * Shows and hides a set of form rows together and ties that state to the values they edit. Views
 * and value pairs are registered first; load then opens or closes the group by what shouldOpen
 * finds, a header click flips it through toggle, and commit resets the registered values if the
 * group is closed. A click also marks the group as modified, which keeps update from reloading it
 * until the next load or commit.
 */
#include "api/objwin/collapsible_group.h"

#include "api/objwin/view_condition.h"

namespace {
// Shared by all groups. While it is null, addDefaultConditionalView adds neither a view nor a
// value pair.
CollapsibleGroup::DefaultViewMaker defaultViewMaker = nullptr;
}

void CollapsibleGroup::setDefaultViewMaker(DefaultViewMaker maker)
{
    defaultViewMaker = maker;
}

CollapsibleGroup::CollapsibleGroup(ViewGroup* formGroup, IFormRows* rows, IGroupHeader* header,
                                   bool* expanded)
    : formGroup(formGroup), rows(rows), header(header), expandedFlag(expanded), expanded(!header),
      userToggled(false)
{
    if (header)
        header->setOpen(false);
}

CollapsibleGroup::~CollapsibleGroup()
{}

void CollapsibleGroup::addView(IView* view, const string& text)
{
    Reference<IView> keep(view);
    if (!view)
        return;
    // This cast yields a pointer to a presence byte inside the view: shouldOpen reads it, and
    // commit clears it when the group is closed.
    if (view->cast(CAST_VIEW_211))
        presenceViews.push_back(view);
    if (formGroup)
        formGroup->add(nullptr, view);
    views.push_back(view);
    rows->placeRows(view, text);
    // Closed until opened; a group without a header never shows its views.
    view->hide();
    if (header)
        view->disable();
}

void CollapsibleGroup::addDefaultView(uint32_t* value, IConvertor* convertor, const string& text)
{
    addDefaultConditionalView(value, convertor, nullptr, text);
}

void CollapsibleGroup::addConditionalView(IView* view, ViewCondition* condition, const string& text)
{
    Reference<IView> keep(view);
    addView(view, text);
    if (condition && view)
        condition->addTarget(view);
}

void CollapsibleGroup::addDefaultConditionalView(uint32_t* value, IConvertor* convertor,
                                                 ViewCondition* condition, const string& text)
{
    Reference<IConvertor> keep(convertor);
    if (!value || !convertor || !defaultViewMaker)
        return;
    // The pair also decides the automatic opening and is reset when the group is closed.
    addValue(convertor, value);
    addConditionalView(defaultViewMaker(text, value, convertor), condition, string());
}

void CollapsibleGroup::addValue(IConvertor* convertor, void* value)
{
    Reference<IConvertor> keep(convertor);
    if (convertor && value)
        values.push_back(Pair{convertor, value});
}

void CollapsibleGroup::setHeaderEnabled(bool enabled)
{
    if (header)
        header->setEnabled(enabled);
}

void CollapsibleGroup::toggle()
{
    Reference<CollapsibleGroup> self(this);
    expanded = !expanded;
    // Looping over a copy keeps the iteration valid if a view's reaction adds another view to the
    // group.
    std::vector<Reference<IView>> all(views);
    if (expanded) {
        // Each show and enable here undoes one hide and disable from addView or from the last
        // closing, which matters for views that count these calls, as the object grid does.
        for (Reference<IView>& v : all) {
            v->show();
            v->enable();
        }
        if (header)
            header->setOpen(true);
    } else {
        if (header)
            header->setOpen(false);
        for (Reference<IView>& v : all) {
            v->disable();
            v->hide();
        }
    }
}

void CollapsibleGroup::headerClicked()
{
    Reference<CollapsibleGroup> self(this);
    toggle();
    userToggled = true;
    if (header)
        header->focusNext();
    rows->relayout();
}

bool CollapsibleGroup::shouldOpen()
{
    // A kept flag decides alone; presence bytes, values and modified views are looked at only
    // without one.
    if (expandedFlag)
        return *expandedFlag;
    for (Reference<IView>& v : presenceViews) {
        unsigned char* present = static_cast<unsigned char*>(v->cast(CAST_VIEW_211));
        if (present && *present)
            return true;
    }
    for (Pair& p : values)
        if (p.convertor->isSet(p.value))
            return true;
    for (Reference<IView>& v : views)
        if (v->isModified())
            return true;
    return false;
}

void CollapsibleGroup::load()
{
    // toggle flips the state, so it may run only when the wanted state differs from the current
    // one. A group without a header is skipped and its views stay hidden.
    if (header && shouldOpen() != expanded) {
        toggle();
        rows->relayout();
    }
    userToggled = false;
}

void CollapsibleGroup::commit()
{
    userToggled = false;
    if (expandedFlag)
        *expandedFlag = expanded;
    // An open group keeps its values. One without a header counts as open, so its values are never
    // reset here.
    if (expanded)
        return;
    for (Reference<IView>& v : presenceViews)
        if (unsigned char* present = static_cast<unsigned char*>(v->cast(CAST_VIEW_211)))
            *present = 0;
    for (Pair& p : values)
        p.convertor->setDefault(p.value);
}

bool CollapsibleGroup::update()
{
    if (!isModified())
        load();
    return false;
}
