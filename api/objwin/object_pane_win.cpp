// The object pane on Windows: field panes in a stack, tabs or a grid, the rows of each
// view, and the parts of a form (conditions, variants, grids, collapsible groups,
// holders) wired to them.
#include "api/objwin/object_pane.h"

#include "api/message/ids.h"
#include "api/objwin/collapsible_group.h"
#include "api/objwin/form_error.h"
#include "api/objwin/object_grid.h"
#include "api/objwin/variant_pane.h"
#include "foundation/assert.h"
#include "vuz/gdi/dpi.h"
#include "vuz/panes/grid_pane.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/view/default_value_view.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/static_box.h"

namespace {

Insets even(int n)
{
    return Insets(n, n, n, n);
}

// The closed and open images of a collapsible group's header, kept for the process.
IIcon* groupIcon(bool open)
{
    // Both images load on the first call, whichever state is asked for: the closed one sits at
    // index 0, the open one at 1.
    static IIcon* icons[2] = {loadViewIcon(447), loadViewIcon(448)};
    return icons[open ? 1 : 0];
}

IView* makeDefaultView(const string& name, uint32_t* value, IConvertor* convertor)
{
    return defaultValueView(name, value, convertor);
}

}  // namespace

// Takes the pane's current parent as the container. A null pane gives a null container, and the
// overload returns before it uses either.
void placeViewRow(IFieldPane* pane, IView* view, const string& text)
{
    placeViewRow(pane, pane ? pane->getParent() : nullptr, view, text);
}

// The view makes its label first and its widget with that label; what createWidget returns picks
// the layout. The whole-row marker means the label is the editor, a real widget makes a row of
// label, widget and optional text, and null leaves the label alone on a full row.
void placeViewRow(IFieldPane* pane, IWindow* container, IView* view, const string& text)
{
    if (!pane || !view)
        return;  // no field pane yet: the view lives in its group only
    IWindow* label = view->createLabel();
    IWindow* widget = view->createWidget(label);
    // The marker is tested before the plain test for a widget, because it names a layout and must
    // not reach insertRowAfter as if it were a window.
    if (widget == VIEW_WHOLE_ROW) {
        if (!label)
            return;
        // The label holds the whole editor: outside a grid it takes the full width of
        // the field pane's parent, inside a grid (or a tab of its own) a full row.
        if (container && !container->cast(CAST_GRID_PANE) && !container->cast(CAST_TABBED_PANE))
            container->add(label);
        else
            pane->insertFullRowAfter(label, nullptr);
        return;
    }
    if (widget) {
        IWindow* extra = text.empty() ? nullptr : createLabel(text, true);
        pane->insertRowAfter(label, widget, extra, nullptr);
        return;
    }
    if (label)
        pane->insertFullRowAfter(label, nullptr);
}

// The rows of one field pane, as the parts of a form place theirs.
class FieldRows : public IFormRows {
public:
    FieldRows(IFieldPane* pane, IWindow* container, ITabbedPane* tabs, IWindow* page)
        : pane(pane), container(container), tabs(tabs), page(page)
    {}
    void placeRows(IView* view, const string& text) override { placeViewRow(pane, container, view, text); }
    void relayout() override
    {
        if (pane)
            pane->relayout();
    }
    // Does nothing for rows outside a tab, which have no strip or page. The index is looked up at
    // each call, so it stays right when the strip has changed since the section was made.
    void showTab(bool shown) override
    {
        if (!tabs || !page)
            return;
        int index = tabs->indexOfPage(page);
        if (index >= 0)
            tabs->setTabVisible(index, shown);
    }

    // Held, so a form part that keeps these rows can still call the pane through them.
    Reference<IFieldPane> pane;
    IWindow* container;  // not held: it holds the pane
    ITabbedPane* tabs;   // the same
    IWindow* page;
};

// A collapsible group's header: its image, whether it takes clicks, the focus after it.
class HeaderControl : public IGroupHeader {
public:
    // A window that is no IHeader leaves `header` null: the icon and the clicks are then skipped,
    // while enabling, repainting and focus still work through `window`.
    explicit HeaderControl(IWindow* window) : window(window), header(dynamic_cast<IHeader*>(window)) {}
    void setOpen(bool open) override
    {
        if (header)
            header->setIcon(groupIcon(open));
        if (window)
            window->invalidate(true);
    }
    void setEnabled(bool enabled) override
    {
        if (window)
            window->setEnabled(enabled);
    }
    void focusNext() override
    {
        IWindow* parent = window ? window->getParent() : nullptr;
        if (parent)
            parent->focusNext(window);
    }
    // The group's constructor takes this control, and the listener needs the finished group, so
    // the click is wired in a second step once both exist.
    void listen(CollapsibleGroup* group)
    {
        click = createRefListener(group, &CollapsibleGroup::onHeaderClick);
        if (header)
            header->setListener(click);
    }
    // The header window holds the click listener, which holds the group: the form
    // ends that when it goes.
    void drop()
    {
        // With `click` cleared afterwards, a second call finds nothing to remove.
        if (header && click)
            header->removeListener(click);
        click = nullptr;
    }

    Reference<IWindow> window;
    IHeader* header;
    Reference<EventListener> click;
};

// The layout picks the container: above 1 it is a grid with that many columns (3 gives three
// columns), OBJECT_PANE_TABBED gives tabs, and the rest a stack that gets its field pane at once.
// A grid or tabbed pane has no field pane until nextGridCell, addSection or a variant tab makes
// one; views added before that join their group without a row.
ObjectPane::ObjectPane(IObject* object, int layout, bool fieldPaneFlag)
    : object(object), currentObject(object), fieldPaneFlag(fieldPaneFlag), fieldPane(nullptr),
      currentRows(nullptr), alive(true)
{
    // Paired with the release at the end of onDestroyed, which `alive` lets run once.
    retain();  // until the container's window goes
    // The two makers must be in place before a form part asks for a default view or a grid. Each
    // pane sets the same functions.
    CollapsibleGroup::setDefaultViewMaker(&makeDefaultView);
    VariantPane::setGridMaker(&createObjectGrid);
    if (layout > 1) {
        grid = createGridPane(0, 0, false);
        grid->setColumns(layout);
        container = grid.get();
    } else if (layout == OBJECT_PANE_TABBED) {
        tabs = createTabbedPane();
        container = tabs.get();
    } else {
        container = createStackPane(0, even(emToPixels(0.4f)));
        // Needs `container` set already, since the new pane is added to it.
        newFieldPane(fieldPaneFlag, Insets());
    }
    destroyListener = createListener(this, &ObjectPane::onDestroyed);
    container->addDestroyListener(destroyListener);
    // The list of groups is empty here, so this makes the first group, even for a null object, and
    // addView has a group from the start.
    setObject(object);
}

ObjectPane::~ObjectPane()
{}

// The caller reads the untyped pointer as the type that belongs to the id, so each answer is
// converted to that base first. Other ids go to the container, which is how a tabbed or grid
// layout answers for its own kind.
void* ObjectPane::cast(unsigned id)
{
    if (id == CAST_OBJECT_WINDOW)
        return static_cast<IViewHost*>(this);
    if (id == CAST_PERSISTENT)
        return static_cast<IPersistent*>(this);
    if (id == CAST_TOOLBAR)
        return toolbar ? toolbar->cast(id) : nullptr;
    return container ? container->cast(id) : nullptr;
}

// Makes the new pane the current one: later views and windows go there. Its rows carry no tab, so
// showTab on them has no effect.
IFieldPane* ObjectPane::newFieldPane(bool flag, const Insets& margins)
{
    IFieldPane* pane = createFieldPane(flag);
    pane->setInsets(margins);
    container->add(pane);
    Reference<FieldRows> rows(new FieldRows(pane, container, nullptr, nullptr));
    allRows.push_back(rows);
    fieldPane = pane;
    currentRows = rows;
    return pane;
}

FieldRows* ObjectPane::rowsOf(IFieldPane* pane)
{
    for (Reference<FieldRows>& r : allRows)
        if (r->pane.get() == pane)
            return r;
    return nullptr;
}

IWindow* ObjectPane::getWindow()
{
    return container;
}

ITabbedPane* ObjectPane::getTabbedPane()
{
    return tabs;
}

IFieldPane* ObjectPane::getFieldPane()
{
    return fieldPane;
}

// Changes the current field pane alone; panes made earlier or later keep their own margins.
void ObjectPane::setMargins(const Insets& margins)
{
    if (fieldPane)
        fieldPane->setInsets(margins);
}

// A view joins the group of the current object and gets its row in the current section. Callers
// hand over new views, so the reference taken here frees one that nothing else takes, as when
// there is no group.
void ObjectPane::addView(const string& name, IView* view, const string& text)
{
    Reference<IView> keep(view);
    // While a delegate is set, the view goes to its form, and the groups and rows of this pane
    // stay as they are.
    if (delegate) {
        delegate->addView(name, view, text);
        return;
    }
    if (!view || !currentGroup)
        return;
    // An empty name is passed as null, so the view is added as unnamed.
    currentGroup->add(name.empty() ? nullptr : name.c_str(), view);
    if (currentRows)
        currentRows->placeRows(view, text);
}

void ObjectPane::addConditionalView(IView* view, ViewCondition* condition, const string& text)
{
    Reference<IView> keep(view);
    if (delegate) {
        delegate->addConditionalView(view, condition, text);
        return;
    }
    // The view is placed first, so where the section has a field pane its label and widget exist
    // by the time the condition gets it as a target.
    addView(string(), view, text);
    if (condition && view)
        condition->addTarget(view);
}

// For a view whose widget the caller places itself, as the object window does with its title: it
// joins the group but gets no row.
void ObjectPane::registerView(const string& name, IView* view)
{
    Reference<IView> keep(view);
    if (view && currentGroup)
        currentGroup->add(name.empty() ? nullptr : name.c_str(), view);
}

void ObjectPane::addWindow(IWindow* window)
{
    Reference<IWindow> keep(window);
    if (fieldPane && window)
        fieldPane->insertFullRowAfter(window, nullptr);
}

void ObjectPane::addPersistentChild(IPersistent* child)
{
    if (child)
        children.push_back(child);
}

void ObjectPane::setToolbar(IWindow* t)
{
    toolbar = t;
}

// Groups are searched in the order they were made and the first match wins. A null object searches
// them all, so a name used by both the main object and a sub-object gives the main object's view.
IView* ObjectPane::findView(IObject* o, const string& name)
{
    for (Reference<ViewGroup>& g : groups) {
        if (o && g->object() != o)
            continue;
        if (IView* v = g->find(name.c_str()))
            return v;
    }
    return nullptr;
}

// The condition gets a plain pointer to this pane as its host. The list keeps the condition alive
// until onDestroyed detaches it.
ViewCondition* ObjectPane::createCondition(bool hide)
{
    ViewCondition* c = new ViewCondition(hide, this);
    conditions.push_back(c);
    return c;
}

// Directs the views that follow to another object and returns the one before, so the caller can
// switch back. Each object has one group: after A, B and A again there are still two groups, the
// last call returns B, and new views join A's group once more.
IObject* ObjectPane::setObject(IObject* o)
{
    if (delegate)
        return delegate->setObject(o);
    IObject* previous = currentObject;
    Reference<IObject> keepPrevious(previous);
    currentObject = o;
    for (Reference<ViewGroup>& g : groups)
        if (g->object() == o) {
            currentGroup = g;
            return previous;
        }
    currentGroup = createViewGroup(o, o ? o->getOwner() : nullptr);
    groups.push_back(currentGroup);
    return previous;
}

// Sets up a holder that fetches the sub-object, then makes the sub-object current, so the views
// added next edit it. The return value is the object that was current, to be passed to setObject
// when the sub-form is done. Without a sub-object or path nothing changes and the result is null.
IObject* ObjectPane::attachHolder(IObject* sub, const uint32_t* path, uint32_t command)
{
    if (!sub || !path)
        return nullptr;
    Reference<ObjectHolder> holder(createObjectHolder(sub, path, false));
    IObjectOwner* owner = object ? object->getOwner() : nullptr;
    if (owner && owner->cast(CAST_OBJECT_MAP))
        holder->setParent(STD_ID, object->getID());
    if (command != kNoObjectId)
        holder->setGetCommand(command, true);
    holder->setPolling(1000, 0);
    // The first request comes after the parent, the command and the polling are set, so it already
    // uses them.
    holder->get(0);
    // A new object gets its id from the router's answer to the add: the holders ask
    // for the sub-objects under that id once it is known.
    if (object && !object->hasID() && holders.empty() && owner && !objectListener) {
        // One listener serves all the holders, since onObjectAdded walks the whole list. The
        // holder is appended only after this test, so an empty list means this is the first.
        objectListener = createListener(this, &ObjectPane::onObjectAdded);
        // The owner is remembered so that the listener is later taken off the same owner it was
        // given to.
        listenedOwner = owner;
        owner->addObjectListener(object, objectListener);
    }
    holders.push_back(holder);
    return setObject(sub);
}

// Acts once, on an event of kind 0: each holder gets the object's id as its parent, then the
// listener is removed, so later events don't set the parents again.
void ObjectPane::onObjectAdded(IEvent* event)
{
    MapEvent* e = dynamic_cast<MapEvent*>(event);
    if (!e || e->getKind() != 0 || !object)
        return;
    Reference<ObjectPane> self(this);
    for (Reference<ObjectHolder>& h : holders)
        h->setParent(STD_ID, object->getID());
    if (listenedOwner && objectListener)
        listenedOwner->removeObjectListener(object, objectListener);
    listenedOwner = nullptr;
    objectListener = nullptr;
}

bool ObjectPane::isEdited()
{
    for (Reference<ViewGroup>& g : groups)
        if (g->anyModified())
            return true;
    return false;
}

// Loading may run code that closes the window, and onDestroyed clears `groups`. The loop therefore
// walks a copy, whose references keep the groups alive, and the pane holds itself meanwhile.
void ObjectPane::loadAll()
{
    Reference<ObjectPane> self(this);
    std::vector<Reference<ViewGroup>> all(groups);
    for (Reference<ViewGroup>& g : all)
        g->loadAll();
}

void ObjectPane::updateAll()
{
    Reference<ObjectPane> self(this);
    std::vector<Reference<ViewGroup>> all(groups);
    for (Reference<ViewGroup>& g : all)
        g->updateAll();
}

// Works in two passes: all groups are validated before any is committed, so an invalid sub-object
// leaves the main object's record untouched as well. The first invalid group ends the check, and
// its error is the one shown.
bool ObjectPane::validateAndCommit(bool showErrors)
{
    Reference<ObjectPane> self(this);
    std::vector<Reference<ViewGroup>> all(groups);
    for (Reference<ViewGroup>& g : all) {
        string caption, text;
        if (!g->validate(caption, text)) {
            if (showErrors && !text.empty())
                showFormError(caption, text);
            return false;
        }
    }
    for (Reference<ViewGroup>& g : all)
        g->commitAll();
    return true;
}

bool ObjectPane::setPendingListener(EventListener* listener)
{
    Reference<EventListener> keep(listener);
    bool waits = false;
    // The call stands left of the `||` so that each group gets the listener even after an earlier
    // one answered true. With answers true and then false, `waits` stays true.
    for (Reference<ViewGroup>& g : groups)
        waits = g->setListener(listener) || waits;
    return waits;
}

void ObjectPane::resetAll()
{
    for (Reference<ViewGroup>& g : groups)
        g->cancel();
}

// Works in the tabbed layout only; elsewhere the call is logged and the window is let go. The tab
// gets no rows of its own, so the current section stays the same.
void ObjectPane::addTab(const string& name, IWindow* window)
{
    Reference<IWindow> keep(window);
    if (!tabs) {
        assertLogged(__FILE__, __LINE__);
        return;
    }
    if (window)
        tabs->addTab(name, window, 0);
}

// Without tabs a section is just a header row in the current field pane, and the flags are not
// used. With tabs it is a new page that becomes the current section.
void ObjectPane::addSection(const string& title, unsigned tabFlags)
{
    if (!tabs) {
        addWindow(createHeader(title));
        return;
    }
    // The page is a stack around the field pane, so a whole-row editor can be added to the stack
    // and take the full width of the page.
    IWindow* stack = createStackPane(0, even(emToPixels(0.4f)));
    IFieldPane* pane = createFieldPane(fieldPaneFlag);
    pane->setInsets(Insets());
    stack->add(pane);
    tabs->addTab(title, stack, static_cast<int>(tabFlags));
    Reference<FieldRows> rows(new FieldRows(pane, stack, tabs, stack));
    allRows.push_back(rows);
    fieldPane = pane;
    currentRows = rows;
}

void ObjectPane::continueSection(const string& name)
{
    if (!tabs) {
        assertLogged(__FILE__, __LINE__);
        return;
    }
    IWindow* page = tabs->findTab(name);
    // A section's page is its stack, a variant tab's page is the field pane itself. A name that
    // matches no page with rows leaves the current section as it was.
    for (Reference<FieldRows>& r : allRows)
        if (page && (r->page == page || r->pane.get() == page)) {
            fieldPane = r->pane;
            currentRows = r;
            return;
        }
}

void ObjectPane::selectTab(int index)
{
    if (tabs)
        tabs->selectTab(index);
}

// Must be called before the first view of a grid form, as the constructor makes no cell. Each call
// adds a field pane with margins of 6 on each side.
void ObjectPane::nextGridCell()
{
    if (!grid)
        return;
    newFieldPane(false, even(6));
}

VariantPane* ObjectPane::placeVariant(VariantPane* variant)
{
    addView(string(), variant, string());
    return variant;
}

VariantPane* ObjectPane::addVariant(IView* selector)
{
    Reference<IView> keep(selector);
    return placeVariant(new VariantPane(currentObject, rowsOrNone(), selector));
}

// Gives form parts an object they can call without a null test. With no section yet they share one
// set of rows whose pane and tabs are null, so placing, relayout and showTab do nothing.
IFormRows* ObjectPane::rowsOrNone()
{
    if (currentRows)
        return currentRows;
    if (!noRows)
        noRows = new FieldRows(nullptr, nullptr, nullptr, nullptr);
    return noRows;
}

// The member that selects the variant must be 4 bytes wide. Otherwise the call is logged and
// returns null, which the caller has to expect.
VariantPane* ObjectPane::addMemberVariant(IObject* source, const member& field)
{
    if (!source || !field.type || field.type->size != 4) {
        assertLogged(__FILE__, __LINE__);
        return nullptr;
    }
    return placeVariant(new VariantPane(currentObject, rowsOrNone(), source, field));
}

// Takes either a selector or a source with its field; the field is read only when the selector is
// null. Both callers have checked this and that `tabs` exists.
VariantPane* ObjectPane::variantTab(const string& name, IView* selector, IObject* source, const member* field)
{
    IFieldPane* pane = createFieldPane(true);
    pane->setInsets(even(6));
    tabs->addTab(name, pane, 0);
    // A whole-row editor stays a row of this pane: its parent is the tab strip.
    Reference<FieldRows> rows(new FieldRows(pane, nullptr, tabs, pane));
    allRows.push_back(rows);
    fieldPane = pane;
    currentRows = rows;
    VariantPane* v = selector ? new VariantPane(currentObject, rows, selector)
                              : new VariantPane(currentObject, rows, source, *field);
    // Set before the variant is placed, so it knows it fills a tab when its widgets are made.
    v->setInTab(true);
    return placeVariant(v);
}

VariantPane* ObjectPane::addVariantTab(const string& name, IView* selector)
{
    Reference<IView> keep(selector);
    if (!tabs || !selector) {
        assertLogged(__FILE__, __LINE__);
        return nullptr;
    }
    return variantTab(name, selector, nullptr, nullptr);
}

VariantPane* ObjectPane::addMemberVariantTab(const string& name, IObject* source, const member& field)
{
    if (!tabs || !source || !field.type || field.type->size != 4) {
        assertLogged(__FILE__, __LINE__);
        return nullptr;
    }
    return variantTab(name, nullptr, source, &field);
}

ObjectGrid* ObjectPane::addObjectGrid(const string& name, unsigned columns)
{
    ObjectGrid* g = createObjectGrid(currentObject, name, columns);
    addView(string(), g, string());
    return g;
}

// An empty title gives a group without a header, which the user can't click. The header goes in as
// a full row before the group is made, so it stands above rows the group places afterwards.
CollapsibleGroup* ObjectPane::addCollapsibleGroup(const string& title, bool* expanded)
{
    Reference<HeaderControl> control;
    if (!title.empty()) {
        IWindow* header = createHeader(title);
        control = new HeaderControl(header);
        if (fieldPane)
            fieldPane->insertFullRowAfter(header, nullptr);
    }
    CollapsibleGroup* group = new CollapsibleGroup(currentGroup, rowsOrNone(), control, expanded);
    if (control) {
        control->listen(group);
        headers.push_back(control);
    }
    // Added to the view group directly, not through addView: the group takes part like any view,
    // but its header already has its row.
    if (currentGroup)
        currentGroup->add(nullptr, group);
    return group;
}

void ObjectPane::setDelegate(IViewHost* d)
{
    delegate = d;
}

// The tabs and the children share one record. The children are walked in a copy, because loading
// one may change the list.
void ObjectPane::load(IMessage* record)
{
    if (tabs)
        tabs->loadState(record);
    std::vector<Reference<IPersistent>> all(children);
    for (Reference<IPersistent>& c : all)
        c->load(record);
}

void ObjectPane::save(IMessage* record, unsigned flags)
{
    if (tabs)
        tabs->saveState(record);
    std::vector<Reference<IPersistent>> all(children);
    for (Reference<IPersistent>& c : all)
        c->save(record, flags);
}

// Lays out the whole container, where the rows of a section lay out just their own field pane.
void ObjectPane::relayoutForm()
{
    if (container)
        container->relayout();
}

// Undoes what ties the pane to others, and ends the pane's hold on itself. `self` keeps the pane
// alive until the last line, so the release can't delete it while members are still in use.
void ObjectPane::onDestroyed(IEvent*)
{
    if (!alive)
        return;
    alive = false;
    Reference<ObjectPane> self(this);
    // Done first, while the header windows are still held and can give up their listeners.
    for (Reference<HeaderControl>& h : headers)
        h->drop();
    headers.clear();
    for (Reference<ViewCondition>& c : conditions)
        c->detach();
    conditions.clear();
    groups.clear();
    currentGroup = nullptr;
    for (Reference<ObjectHolder>& h : holders)
        h->close();
    holders.clear();
    if (listenedOwner && objectListener)
        listenedOwner->removeObjectListener(object, objectListener);
    listenedOwner = nullptr;
    objectListener = nullptr;
    delegate = nullptr;
    children.clear();
    release();
}

// The pane holds itself until its container is destroyed, so the caller need not keep a reference.
ObjectPane* createObjectPane(IObject* object, int layout, bool fieldPaneFlag)
{
    return new ObjectPane(object, layout, fieldPaneFlag);
}
