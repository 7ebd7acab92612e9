#pragma once
// The form of one object: view groups (one per object shown) whose views sit in rows
// of field panes, checked, committed, loaded and refreshed together. Layout 1 makes
// sections tabs; a larger layout is a grid of that many columns whose cells come one
// by one; 0 and below stack the rows in one field pane under section headers.
#include <vector>

#include "api/actwin/form_host.h"
#include "foundation/export.h"
#include "vuz/persist/persistent.h"

class ViewGroup;
class ITabbedPane;
class IFieldPane;

class RUVELO_EXPORT FormPane : public IFormHost, public IPersistent {
public:
    FormPane(IObject* object, int layout, bool fieldPaneFlag);
    ~FormPane() override;

    void setMargins(const Insets& margins) override;
    void addView(const string& name, IView* view, const string& text) override;
    void registerView(const string& name, IView* view) override;
    void addWindow(IWindow* window) override;
    void addPersistentChild(IPersistent* child) override;
    void setToolbar(IWindow* toolbar) override;
    IView* findView(IObject* object, const string& name) override;
    IObject* setObject(IObject* object) override;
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
    void setDelegate(IFormHost* delegate) override;

    void* cast(unsigned id) override;
    void load(IMessage* record) override;
    void save(IMessage* record, unsigned flags) override;

    IWindow* getWindow() { return container; }
    IObject* getObject() { return object; }

private:
    void onDestroyed(IEvent*);
    IFieldPane* newFieldPane();

    Reference<IObject> object;
    Reference<IObject> current;
    IWindow* container;  // held by its parent once placed; the pane holds it too
    Reference<IWindow> containerHold;
    ITabbedPane* tabs;  // the container when tabbed
    IFieldPane* fieldPane;
    bool fieldPaneFlag;
    Reference<IFormHost> delegate;
    std::vector<Reference<ViewGroup>> groups;
    ViewGroup* group;
    Reference<IWindow> toolbar;
    std::vector<Reference<IPersistent>> children;
    Reference<EventListener> destroyListener;
};

// A new pane (count 0) holding itself until its window is destroyed.
RUVELO_EXPORT FormPane* createFormPane(IObject* object, int layout, bool fieldPaneFlag);
