#pragma once
// The table window (TablePaneWindow; the table widget took the name TableWindow): the frame
// a router table opens in, an MDI pane holding one table
// pane or a tabbed pane of them (one per table of the menu). It offers the pane's
// operations and forwards them to its current pane (the one added last), and saves the
// layout of every pane.
#include "api/tablepane/table_pane.h"
#include "foundation/export.h"
#include "vuz/persist/persistent.h"

class IMDIPane;
class ITabbedPane;

class RUVELO_EXPORT TablePaneWindow : public ITablePane, public IPersistent {
public:
    TablePaneWindow(const string& title, bool tabbed);
    ~TablePaneWindow() override;
    void* cast(unsigned id) override;

    int32_t addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title, bool visible,
                      IBase* filter, bool pinned) override;
    int32_t addFilterColumn(const string& name, IBase* filter) override;
    void setColumnVisible(uint32_t userIndex, bool visible) override;
    void setColumnVisible(const string& name, bool visible) override;
    void setCategoryFilter(ICategorizer* categorizer, IEnum* categories) override;
    void setCategoryFunctions(CategoryAccept accept, CategoryInitialise initialise, IEnum* categories) override;
    void addToTopRow(IWindow* window) override;
    void setMargins(const Insets& margins) override;
    void setMap(IGenericMap* map) override;
    void addSource(IBase* source) override;
    void setMapSelector(ISubMapSource* maps, IEnum* parents) override;
    void addMapSource(ISubMapSource* maps) override;
    IGenericMap* getMap() override;
    ITable* getTable() override;
    void setHierarchy(bool on) override;
    void addFreezeButton() override;
    void setToolbar(IWindow* toolbar) override;
    void addMenuEntry(const string& name, EventListener* listener, bool needsObject) override;
    void addStatusField(IObject* object, const member& field, IConvertor* convertor, bool hideUnset,
                        int32_t width) override;
    void setCopyHooks(ICopyHooks* hooks) override;
    void setPasteHooks(IPasteHooks* hooks) override;
    void load(IMessage* record) override;
    void save(IMessage* record, unsigned flags) override;
    void setEditable(bool editAllowed, bool removeAllowed) override;

    // A new pane in a tab of that name; it becomes the current pane.
    virtual void addPane(const string& name);
    virtual void addTab(const string& name, IWindow* window);
    virtual ITablePane* getPane();

    IMDIPane* getMDIPane() { return mdiPane; }
    ITabbedPane* getTabbedPane() { return tabs; }
    unsigned getPaneCount() const { return static_cast<unsigned>(panes.size()); }

private:
    void onDestroyed(IEvent*);
    void onCentreDestroyed(IEvent*);

    Reference<IMDIPane> mdiPane;
    Reference<ITabbedPane> tabs;
    Reference<ITablePane> current;
    std::vector<ITablePane*> panes;  // each keeps itself until its window goes
    // The tabbed pane or the single pane: its window goes after the MDI pane's, once
    // the window manager has saved the layout, and the panes are let go then.
    IWindow* centre;
    Reference<EventListener> destroyListener, centreListener;
    bool registered;
};

// A new window holding itself until its MDI pane's window is destroyed (count 1).
RUVELO_EXPORT TablePaneWindow* createTableWindow(const string& title, bool tabbed);
