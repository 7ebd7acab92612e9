// The table window: one pane or a tab of panes in an MDI pane, forwarding the pane
// operations to its current pane and saving every pane's layout.
#include "api/tablepane/table_window.h"

#include "api/tablepane/pane_records.h"
#include "foundation/assert.h"
#include "vuz/mdi/mdi.h"
#include "vuz/tabs/tabbed_pane.h"

TablePaneWindow::TablePaneWindow(const string& title, bool tabbed) : centre(nullptr), registered(false)
{
    retain();  // until the MDI pane's window goes
    mdiPane = createMDIPane(title, nullptr, 0, 0);
    destroyListener = createListener(this, &TablePaneWindow::onDestroyed);
    mdiPane->addDestroyListener(destroyListener);
    if (tabbed) {
        tabs = createTabbedPane();
        centre = tabs;
    } else {
        // The pane's count is its own hold (until its window goes) plus `current`'s.
        current = createTablePane(true, false);
        centre = castTo<IWindow>(current, CAST_WINDOW);
        mdiPane->setInsets(Insets(0, 0, 1, 1));
    }
    mdiPane->setCenter(centre);
    centreListener = createListener(this, &TablePaneWindow::onCentreDestroyed);
    centre->addDestroyListener(centreListener);
    registerPersistent(static_cast<IWindow*>(mdiPane.get()), this);
    registered = true;
}

TablePaneWindow::~TablePaneWindow()
{
    // Let go before the centre's window went (the window manager dropped the last hold
    // as it saved): its going must not reach this object.
    if (centre)
        centre->removeDestroyListener(centreListener);
}

void* TablePaneWindow::cast(unsigned id)
{
    if (id == CAST_TABLE_WINDOW)
        return this;
    if (id == CAST_TOOLBAR && current)
        return current->cast(id);
    return mdiPane ? mdiPane->cast(id) : nullptr;
}

void TablePaneWindow::onDestroyed(IEvent*)
{
    // The panes stay: the window manager saves their layouts as this window goes, after
    // this listener; they are let go when the centre's window follows.
    Reference<TablePaneWindow> self(this);
    if (registered)
        unregisterPersistent(static_cast<IWindow*>(mdiPane.get()), this);
    registered = false;
    release();
}

void TablePaneWindow::onCentreDestroyed(IEvent*)
{
    Reference<TablePaneWindow> self(this);
    centre = nullptr;
    panes.clear();
    current = nullptr;
}

void TablePaneWindow::addPane(const string& name)
{
    // The pane keeps itself until its window goes; `current` holds it as well.
    ITablePane* pane = createTablePane(true, false);
    current = pane;
    panes.push_back(pane);
    addTab(name, castTo<IWindow>(pane, CAST_WINDOW));
}

void TablePaneWindow::addTab(const string& name, IWindow* window)
{
    ASSERT(tabs);  // panes go only into a tabbed window
    tabs->addTab(name, window, 0);
}

ITablePane* TablePaneWindow::getPane()
{
    return current;
}

void TablePaneWindow::setMargins(const Insets& margins)
{
    mdiPane->setInsets(margins);
}

void TablePaneWindow::save(IMessage* record, unsigned flags)
{
    if (!tabs) {
        if (current)
            current->save(record, flags);
        return;
    }
    std::vector<IPersistent*> ps;
    for (ITablePane* p : panes)
        ps.push_back(castTo<IPersistent>(p, CAST_PERSISTENT));
    saveTabbedPanes(record, ps, tabs->getSelectedTab(), flags);
}

void TablePaneWindow::load(IMessage* record)
{
    if (!tabs) {
        if (current)
            current->load(record);
        return;
    }
    std::vector<IPersistent*> ps;
    for (ITablePane* p : panes)
        ps.push_back(castTo<IPersistent>(p, CAST_PERSISTENT));
    int active = loadTabbedPanes(record, ps);
    if (active >= 0 && active < tabs->getTabCount())
        tabs->selectTab(active);
}

// ---- forwarded to the current pane ---------------------------------------------------
// A tabbed window has no current pane before its first addPane: the callers add one
// first, and until then the operations do nothing.

#define FORWARD(call) \
    if (current)      \
        current->call;

int32_t TablePaneWindow::addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title,
                               bool visible, IBase* filter, bool pinned)
{
    Reference<IBase> keep(renderer);
    return current ? current->addColumn(renderer, name, width, title, visible, filter, pinned) : -1;
}
int32_t TablePaneWindow::addFilterColumn(const string& name, IBase* filter)
{
    Reference<IBase> keep(filter);
    return current ? current->addFilterColumn(name, filter) : -1;
}
void TablePaneWindow::setColumnVisible(uint32_t userIndex, bool visible)
{
    FORWARD(setColumnVisible(userIndex, visible));
}
void TablePaneWindow::setColumnVisible(const string& name, bool visible)
{
    FORWARD(setColumnVisible(name, visible));
}
void TablePaneWindow::setCategoryFilter(ICategorizer* categorizer, IEnum* categories)
{
    FORWARD(setCategoryFilter(categorizer, categories));
}
void TablePaneWindow::setCategoryFunctions(CategoryAccept accept, CategoryInitialise initialise, IEnum* categories)
{
    FORWARD(setCategoryFunctions(accept, initialise, categories));
}
void TablePaneWindow::addToTopRow(IWindow* window)
{
    FORWARD(addToTopRow(window));
}
void TablePaneWindow::setMap(IGenericMap* map)
{
    FORWARD(setMap(map));
}
void TablePaneWindow::addSource(IBase* source)
{
    FORWARD(addSource(source));
}
void TablePaneWindow::setMapSelector(ISubMapSource* maps, IEnum* parents)
{
    FORWARD(setMapSelector(maps, parents));
}
void TablePaneWindow::addMapSource(ISubMapSource* maps)
{
    FORWARD(addMapSource(maps));
}
IGenericMap* TablePaneWindow::getMap()
{
    return current ? current->getMap() : nullptr;
}
ITable* TablePaneWindow::getTable()
{
    return current ? current->getTable() : nullptr;
}
void TablePaneWindow::setHierarchy(bool on)
{
    FORWARD(setHierarchy(on));
}
void TablePaneWindow::addFreezeButton()
{
    FORWARD(addFreezeButton());
}
void TablePaneWindow::setToolbar(IWindow* toolbar)
{
    FORWARD(setToolbar(toolbar));
}
void TablePaneWindow::addMenuEntry(const string& name, EventListener* listener, bool needsObject)
{
    FORWARD(addMenuEntry(name, listener, needsObject));
}
void TablePaneWindow::addStatusField(IObject* object, const member& field, IConvertor* convertor, bool hideUnset,
                                 int32_t width)
{
    FORWARD(addStatusField(object, field, convertor, hideUnset, width));
}
void TablePaneWindow::setCopyHooks(ICopyHooks* hooks)
{
    FORWARD(setCopyHooks(hooks));
}
void TablePaneWindow::setPasteHooks(IPasteHooks* hooks)
{
    FORWARD(setPasteHooks(hooks));
}
void TablePaneWindow::setEditable(bool editAllowed, bool removeAllowed)
{
    FORWARD(setEditable(editAllowed, removeAllowed));
}

TablePaneWindow* createTableWindow(const string& title, bool tabbed)
{
    return new TablePaneWindow(title, tabbed);
}
