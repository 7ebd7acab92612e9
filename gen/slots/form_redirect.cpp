/*
 * Stands in for a form while sub-slots place their rows. A row goes to the one target chosen last
 * (group, variant or grid), or to the form when none is chosen, and is counted on the way. Every
 * other request is passed to the form unchanged. With a null form those requests do nothing, or
 * answer null or false.
 */
#include "gen/slots/form_redirect.h"

#include "api/objwin/collapsible_group.h"
#include "api/objwin/object_grid.h"
#include "api/objwin/variant_pane.h"
#include "api/objwin/view_condition.h"

// No target is set yet, so until one of the to... calls is made rows go straight to the form.
FormRedirect::FormRedirect(IViewHost* form) : form(form), group(nullptr), variant(nullptr), grid(nullptr), count(0)
{}

FormRedirect::~FormRedirect()
{}

// Each of the three setters clears the other two, so at most one target is ever set. Passing null
// therefore brings rows back to the form. The row count is not reset by a change of target.
void FormRedirect::toGroup(CollapsibleGroup* g)
{
    group = g;
    variant = nullptr;
    grid = nullptr;
}

void FormRedirect::toVariant(VariantPane* v)
{
    group = nullptr;
    variant = v;
    grid = nullptr;
}

void FormRedirect::toGrid(ObjectGrid* g)
{
    group = nullptr;
    variant = nullptr;
    grid = g;
}

// Takes the same path as a conditional row, with a null condition. The name is dropped: a view
// that must be found by name has to be registered through registerView.
void FormRedirect::addView(const string& name, IView* view, const string& text)
{
    addConditionalView(view, nullptr, text);
    (void)name;
}

void FormRedirect::addConditionalView(IView* view, ViewCondition* condition, const string& text)
{
    // Holds the view until the call ends, whichever branch is taken, including the early return
    // paths.
    Reference<IView> keep(view);
    if (!view)
        return;
    // Counted after the null check, so a null view neither adds to placed() nor uses up a grid
    // cell.
    ++count;
    if (group) {
        group->addConditionalView(view, condition, text);
    } else if (variant) {
        variant->addConditionalView(view, condition, text);
    } else if (grid) {
        // One cell each; the grid wraps to a new row after its last column.
        grid->addConditionalView(view, condition, text);
        grid->nextColumn();
    } else if (form) {
        form->addConditionalView(view, condition, text);
    }
}

void FormRedirect::setMargins(const Insets& margins)
{
    if (form)
        form->setMargins(margins);
}
void FormRedirect::registerView(const string& name, IView* view)
{
    if (form)
        form->registerView(name, view);
}
void FormRedirect::addWindow(IWindow* window)
{
    if (form)
        form->addWindow(window);
}
void FormRedirect::addPersistentChild(IPersistent* child)
{
    if (form)
        form->addPersistentChild(child);
}
void FormRedirect::setToolbar(IWindow* toolbar)
{
    if (form)
        form->setToolbar(toolbar);
}
IView* FormRedirect::findView(IObject* object, const string& name)
{
    return form ? form->findView(object, name) : nullptr;
}
ViewCondition* FormRedirect::createCondition(bool hide)
{
    return form ? form->createCondition(hide) : nullptr;
}
// The result is the form's own answer; null also stands for having no form, so callers must allow
// for it.
IObject* FormRedirect::setObject(IObject* object)
{
    return form ? form->setObject(object) : nullptr;
}
IObject* FormRedirect::attachHolder(IObject* object, const uint32_t* path, uint32_t command)
{
    return form ? form->attachHolder(object, path, command) : nullptr;
}
bool FormRedirect::isEdited()
{
    return form && form->isEdited();
}
void FormRedirect::loadAll()
{
    if (form)
        form->loadAll();
}
void FormRedirect::updateAll()
{
    if (form)
        form->updateAll();
}
// Without a form this reports false, that is, nothing was committed.
bool FormRedirect::validateAndCommit(bool showErrors)
{
    return form && form->validateAndCommit(showErrors);
}
bool FormRedirect::setPendingListener(EventListener* listener)
{
    return form && form->setPendingListener(listener);
}
void FormRedirect::resetAll()
{
    if (form)
        form->resetAll();
}
void FormRedirect::addTab(const string& name, IWindow* window)
{
    if (form)
        form->addTab(name, window);
}
// Sections and tabs open on the form itself, even while rows are going to a group, variant or
// grid.
void FormRedirect::addSection(const string& title, unsigned tabFlags)
{
    if (form)
        form->addSection(title, tabFlags);
}
void FormRedirect::continueSection(const string& name)
{
    if (form)
        form->continueSection(name);
}
void FormRedirect::selectTab(int index)
{
    if (form)
        form->selectTab(index);
}
// Moves the form's cell, not the target grid's; the target grid moves on only as rows are added to
// it.
void FormRedirect::nextGridCell()
{
    if (form)
        form->nextGridCell();
}
// The new part is made by the form and does not become the target here; that takes a call of
// toVariant, as toGrid and toGroup do for the other parts.
VariantPane* FormRedirect::addVariant(IView* selector)
{
    return form ? form->addVariant(selector) : nullptr;
}
VariantPane* FormRedirect::addMemberVariant(IObject* object, const member& field)
{
    return form ? form->addMemberVariant(object, field) : nullptr;
}
VariantPane* FormRedirect::addVariantTab(const string& name, IView* selector)
{
    return form ? form->addVariantTab(name, selector) : nullptr;
}
VariantPane* FormRedirect::addMemberVariantTab(const string& name, IObject* object, const member& field)
{
    return form ? form->addMemberVariantTab(name, object, field) : nullptr;
}
ObjectGrid* FormRedirect::addObjectGrid(const string& name, unsigned columns)
{
    return form ? form->addObjectGrid(name, columns) : nullptr;
}
CollapsibleGroup* FormRedirect::addCollapsibleGroup(const string& title, bool* expanded)
{
    return form ? form->addCollapsibleGroup(title, expanded) : nullptr;
}
void FormRedirect::setDelegate(IViewHost* delegate)
{
    if (form)
        form->setDelegate(delegate);
}
void* FormRedirect::cast(unsigned id)
{
    // The window behind the form answers for its toolbar, status area and kind.
    return form ? form->cast(id) : nullptr;
}
