#pragma once
// The object pane: the form that shows and edits the fields of one remote object, the
// content of every object, action and query window. It knows nothing of descriptors:
// whoever knows the fields places their views through IViewHost. The views of each
// object shown live in a view group of their own, so the whole form is checked,
// committed, reloaded and refreshed in one call. Windows only.
#include <stdint.h>

#include <vector>

#include "api/container/object_holder.h"
#include "api/objwin/form_rows.h"
#include "api/objwin/view_condition.h"
#include "api/objwin/view_host.h"
#include "foundation/export.h"
#include "vuz/persist/persistent.h"
#include "vuz/view/view_group.h"

class IFieldPane;
class IGridPane;
class ITabbedPane;
class FieldRows;
class HeaderControl;

// The layouts of createObjectPane: a stack of rows, tabs (sections become tabs), or a
// grid of that many columns (cells made by nextGridCell).
enum : int {
    OBJECT_PANE_STACK = 0,
    OBJECT_PANE_TABBED = 1,
};

class RUVELO_EXPORT ObjectPane : public IViewHost, public IPersistent, public IFormLayout {
public:
    ObjectPane(IObject* object, int layout, bool fieldPaneFlag);
    ~ObjectPane() override;
    void* cast(unsigned id) override;

    void setMargins(const Insets& margins) override;
    void addView(const string& name, IView* view, const string& text) override;
    void addConditionalView(IView* view, ViewCondition* condition, const string& text) override;
    void registerView(const string& name, IView* view) override;
    void addWindow(IWindow* window) override;
    void addPersistentChild(IPersistent* child) override;
    void setToolbar(IWindow* toolbar) override;
    IView* findView(IObject* object, const string& name) override;
    ViewCondition* createCondition(bool hide) override;
    IObject* setObject(IObject* object) override;
    IObject* attachHolder(IObject* object, const uint32_t* path, uint32_t command) override;
    bool isEdited() override;
    void loadAll() override;
    void updateAll() override;
    bool validateAndCommit(bool showErrors) override;
    bool setPendingListener(EventListener* listener) override;
    void resetAll() override;
    void addTab(const string& name, IWindow* window) override;
    void addSection(const string& title, unsigned tabFlags) override;
    void continueSection(const string& name) override;
    void selectTab(int index) override;
    void nextGridCell() override;
    VariantPane* addVariant(IView* selector) override;
    VariantPane* addMemberVariant(IObject* object, const member& field) override;
    VariantPane* addVariantTab(const string& name, IView* selector) override;
    VariantPane* addMemberVariantTab(const string& name, IObject* object, const member& field) override;
    ObjectGrid* addObjectGrid(const string& name, unsigned columns) override;
    CollapsibleGroup* addCollapsibleGroup(const string& title, bool* expanded) override;
    void setDelegate(IViewHost* delegate) override;

    void load(IMessage* record) override;
    void save(IMessage* record, unsigned flags) override;
    void relayoutForm() override;

    IWindow* getWindow();
    ITabbedPane* getTabbedPane();
    IFieldPane* getFieldPane();
    IObject* getObject() { return object; }
    uint32_t groupCount() const { return static_cast<uint32_t>(groups.size()); }

private:
    FieldRows* rowsOf(IFieldPane* pane);
    IFormRows* rowsOrNone();
    IFieldPane* newFieldPane(bool flag, const Insets& margins);
    VariantPane* placeVariant(VariantPane* variant);
    VariantPane* variantTab(const string& name, IView* selector, IObject* source, const member* field);
    void onDestroyed(IEvent*);
    void onObjectAdded(IEvent* event);

    Reference<IObject> object;
    Reference<IObject> currentObject;
    Reference<IWindow> container;
    Reference<ITabbedPane> tabs;
    Reference<IGridPane> grid;
    bool fieldPaneFlag;
    IFieldPane* fieldPane;   // the current one; held through its rows
    FieldRows* currentRows;  // the rows of fieldPane
    std::vector<Reference<FieldRows>> allRows;
    Reference<FieldRows> noRows;  // before the first field pane: views only registered
    Reference<IViewHost> delegate;
    std::vector<Reference<ViewGroup>> groups;
    Reference<ViewGroup> currentGroup;
    std::vector<Reference<ViewCondition>> conditions;
    std::vector<Reference<ObjectHolder>> holders;
    Reference<EventListener> objectListener;
    Reference<IObjectOwner> listenedOwner;
    Reference<IWindow> toolbar;
    std::vector<Reference<IPersistent>> children;
    std::vector<Reference<HeaderControl>> headers;
    Reference<EventListener> destroyListener;
    bool alive;
};

// A new pane holding itself until its window is destroyed.
RUVELO_EXPORT ObjectPane* createObjectPane(IObject* object, int layout, bool fieldPaneFlag);

// Places a view's label and widget as a row of the field pane, as the form does. A
// label that holds the whole editor goes to the container (the pane's parent) unless
// that is a grid.
RUVELO_EXPORT void placeViewRow(IFieldPane* pane, IView* view, const string& text);
RUVELO_EXPORT void placeViewRow(IFieldPane* pane, IWindow* container, IView* view, const string& text);
