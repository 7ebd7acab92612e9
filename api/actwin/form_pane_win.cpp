// The object form: rows of views in field panes, one view group per object shown.
#include "api/actwin/form_pane.h"

#include "foundation/assert.h"
#include "vuz/gdi/dpi.h"
#include "vuz/panes/grid_pane.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/view/view.h"
#include "vuz/view/view_group.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/static_box.h"

// The layout decides where rows go. With 0 or below a field pane exists at once; with 1, or with a
// grid such as 3 columns, fieldPane stays null until addSection or nextGridCell creates one.
FormPane::FormPane(IObject* o, int layout, bool flag)
    : object(o), container(nullptr), tabs(nullptr), fieldPane(nullptr), fieldPaneFlag(flag), group(nullptr)
{
    retain();  // until the container's window goes
    int em = emToPixels(0.4f);
    if (layout > 1) {
        // Cells come with nextGridCell: until the first, views are only registered.
        IGridPane* grid = createGridPane(0, 0, false);
        grid->setColumns(layout);
        container = grid;
    } else if (layout == 1) {
        tabs = createTabbedPane();
        container = tabs;
    } else {
        container = createStackPane(0, Insets(em, em, em, em));
        fieldPane = newFieldPane();
        container->add(fieldPane);
    }
    // The raw container pointer is used throughout the class, so this hold keeps it valid before a
    // parent takes the window and after the parent lets it go.
    containerHold = container;
    destroyListener = createListener(this, &FormPane::onDestroyed);
    container->addDestroyListener(destroyListener);
    // Creates the first view group. Without it group would be null and addView would drop each
    // view.
    setObject(o);
}

FormPane::~FormPane()
{}

IFieldPane* FormPane::newFieldPane()
{
    IFieldPane* p = createFieldPane(fieldPaneFlag);
    p->setInsets(Insets(0, 0, 0, 0));
    return p;
}

void FormPane::onDestroyed(IEvent*)
{
    // release() may give up the last hold, so self keeps the object until the end. Groups,
    // children and the delegate are dropped here and not left to the destructor, which may run
    // much later if someone else still holds the form.
    Reference<FormPane> self(this);
    groups.clear();
    group = nullptr;
    children.clear();
    delegate = nullptr;
    release();
}

void* FormPane::cast(unsigned id)
{
    if (id == CAST_OBJECT_WINDOW)
        return static_cast<IFormHost*>(this);
    if (id == CAST_PERSISTENT)
        return static_cast<IPersistent*>(this);
    if (id == CAST_TOOLBAR)
        return toolbar ? toolbar->cast(id) : nullptr;
    return container ? container->cast(id) : nullptr;
}

void FormPane::setMargins(const Insets& margins)
{
    if (fieldPane)
        fieldPane->setInsets(margins);
}

void FormPane::addView(const string& name, IView* view, const string& text)
{
    // Frees a view handed over with a count of zero if one of the early returns below leaves it
    // without another holder.
    Reference<IView> keep(view);
    if (delegate) {
        delegate->addView(name, view, text);
        return;
    }
    if (!view || !group)
        return;
    // Registered before the field pane is tested, so a view added while there is no pane still
    // takes part in loading, checking and committing; it just has no row.
    group->add(name.c_str(), view);
    if (!fieldPane)
        return;
    IWindow* label = view->createLabel();
    IWindow* widget = view->createWidget(label);
    // VIEW_WHOLE_ROW is a marker and not a usable window, so it must be ruled out before widget is
    // placed. In that case the label window fills the row by itself, as it does when there is no
    // widget at all.
    if (widget == VIEW_WHOLE_ROW) {
        if (label)
            fieldPane->insertFullRowAfter(label, nullptr);
    } else if (widget) {
        IWindow* extra = text.length() ? createLabel(text, true) : nullptr;
        fieldPane->insertRowAfter(label, widget, extra, nullptr);
    } else if (label) {
        fieldPane->insertFullRowAfter(label, nullptr);
    }
    container->relayout();
}

void FormPane::registerView(const string& name, IView* view)
{
    Reference<IView> keep(view);
    if (view && group)
        group->add(name.c_str(), view);
}

void FormPane::addWindow(IWindow* window)
{
    if (fieldPane && window)
        fieldPane->insertFullRowAfter(window, nullptr);
}

void FormPane::addPersistentChild(IPersistent* child)
{
    if (child)
        children.push_back(Reference<IPersistent>(child));
}

void FormPane::setToolbar(IWindow* t)
{
    toolbar = t;
}

IView* FormPane::findView(IObject* o, const string& name)
{
    for (Reference<ViewGroup>& g : groups) {
        // A null object searches all groups, in the order they were created, and the first view
        // with the name wins.
        if (o && g->object() != o)
            continue;
        if (IView* v = g->find(name.c_str()))
            return v;
    }
    return nullptr;
}

IObject* FormPane::setObject(IObject* o)
{
    if (delegate)
        return delegate->setObject(o);
    IObject* previous = current;
    current = o;
    // An object seen before gets its existing group back. Calls with A, B and A again make two
    // groups, and the third call returns B as the previous object.
    for (Reference<ViewGroup>& g : groups)
        if (g->object() == o) {
            group = g;
            return previous;
        }
    ViewGroup* g = createViewGroup(o, o ? o->getOwner() : nullptr);
    groups.push_back(Reference<ViewGroup>(g));
    group = g;
    return previous;
}

bool FormPane::isEdited()
{
    for (Reference<ViewGroup>& g : groups)
        if (g->anyModified())
            return true;
    return false;
}

void FormPane::loadAll()
{
    Reference<FormPane> self(this);
    // Works on a copy that holds each group, because onDestroyed clears the member vector; if
    // loading led to that, a loop over the member would run on invalid iterators. updateAll and
    // validateAndCommit do the same.
    std::vector<Reference<ViewGroup>> all(groups);
    for (Reference<ViewGroup>& g : all)
        g->loadAll();
}

void FormPane::updateAll()
{
    Reference<FormPane> self(this);
    std::vector<Reference<ViewGroup>> all(groups);
    for (Reference<ViewGroup>& g : all)
        g->updateAll();
}

bool FormPane::validateAndCommit(bool showErrors)
{
    Reference<FormPane> self(this);
    std::vector<Reference<ViewGroup>> all(groups);
    // Checking is a complete pass of its own before the first commit. If the second of three
    // groups fails, the third isn't checked and none is committed, so the objects never end up
    // half changed.
    for (Reference<ViewGroup>& g : all) {
        string caption, text;
        if (!g->validate(caption, text)) {
            // A failure without a text still returns false, but shows nothing.
            if (showErrors && text.length())
                showFormError(caption, text);
            return false;
        }
    }
    for (Reference<ViewGroup>& g : all)
        g->commitAll();
    return true;
}

bool FormPane::setPendingListener(EventListener* listener)
{
    bool waiting = false;
    for (Reference<ViewGroup>& g : groups)
        waiting = g->setListener(listener) || waiting;
    return waiting;
}

void FormPane::resetAll()
{
    for (Reference<ViewGroup>& g : groups)
        g->cancel();
}

void FormPane::addTab(const string& name, IWindow* window)
{
    ASSERT_LOGGED(tabs);
    if (tabs && window)
        tabs->addTab(name, window, 0);
}

void FormPane::addSection(const string& title, unsigned tabFlags)
{
    if (!tabs) {
        // Without tabs a section is only a header row, and the views that follow go on in the same
        // field pane.
        addWindow(createHeader(title));
        return;
    }
    int em = emToPixels(0.4f);
    IWindow* stack = createStackPane(0, Insets(em, em, em, em));
    // From here on rows go to the new page. continueSection can point fieldPane back to an earlier
    // one.
    fieldPane = newFieldPane();
    stack->add(fieldPane);
    (void)tabFlags;  // pages keep the order they were added in
    tabs->addTab(title, stack, 0);
}

void FormPane::continueSection(const string& name)
{
    ASSERT_LOGGED(tabs);
    if (!tabs)
        return;
    IWindow* page = tabs->findTab(name);
    IWindow* child = page ? page->getChild(nullptr) : nullptr;
    // Expects the layout addSection builds, a stack with a field pane in it. For an unknown name
    // or a page of another kind the current pane stays, and later rows go there.
    if (IFieldPane* p = child ? dynamic_cast<IFieldPane*>(child) : nullptr)
        fieldPane = p;
}

void FormPane::selectTab(int index)
{
    ASSERT_LOGGED(tabs);
    if (tabs)
        tabs->selectTab(index);
}

void FormPane::nextGridCell()
{
    if (!container || !castTo<IGridPane>(container, CAST_GRID_PANE)) {
        assertLogged(__FILE__, __LINE__);
        return;
    }
    // The new cell becomes the target of the rows that follow, with its own fixed insets; there is
    // no way back to an earlier cell.
    fieldPane = createFieldPane(false);
    fieldPane->setInsets(Insets(6, 6, 6, 6));
    container->add(fieldPane);
    container->relayout();
}

void FormPane::setDelegate(IFormHost* d)
{
    delegate = d;
}

void FormPane::load(IMessage* record)
{
    if (tabs)
        tabs->loadState(record);
    std::vector<Reference<IPersistent>> all(children);
    for (Reference<IPersistent>& c : all)
        c->load(record);
}

void FormPane::save(IMessage* record, unsigned flags)
{
    if (tabs)
        tabs->saveState(record);
    // Same order as in load: the tab state first, then the children as they were added.
    std::vector<Reference<IPersistent>> all(children);
    for (Reference<IPersistent>& c : all)
        c->save(record, flags);
}

FormPane* createFormPane(IObject* object, int layout, bool fieldPaneFlag)
{
    return new FormPane(object, layout, fieldPaneFlag);
}
