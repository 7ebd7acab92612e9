#pragma once
// The object window: one router object as the user reads and edits it. A frame with
// the object's form (an object pane), a column of command buttons (OK, Cancel, Apply,
// Enable or Disable, Comment, Copy, Remove) and a status bar with the object's flags.
// It commits the edits through the object's owner, follows the object as it changes
// on the router and reacts when the router removes it. Windows only.
#include <stdint.h>

#include "api/objwin/object_pane.h"
#include "api/objwin/window_logic.h"
#include "foundation/export.h"

class IConvertor;
class IStatusBar;
class IToolbar;
class ISurroundedPane;

// The operations of IViewHost forwarded to an inner object pane: the base of the
// object window and of the action, query and doit windows. A window that makes its
// pane only once its frame exists passes null and sets `pane` itself.
class RUVELO_EXPORT PaneWindow : public IViewHost {
public:
    explicit PaneWindow(ObjectPane* pane);
    ~PaneWindow() override;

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

    // What the descriptor engine calls after filling the form, in this order, on any
    // window that answers as an action window. Each window keeps what it shows; these
    // keep nothing.
    virtual void setTitleView(const string& name, IView* view, const string& title);
    virtual void addStatusText(string* value);
    virtual void addStatusField(void* value, IConvertor* convertor, bool hideWhenUnset, int width);
    virtual void addBottomWindow(IWindow* window);
    // An empty text hides the button.
    virtual void setButtonText(int id, const string& text);

    ObjectPane* getPane() { return pane; }

protected:
    // Field `key` of the bar (already added) gets the weight, when one is given, and a
    // view in the form that writes the value there.
    void addStatusView(IStatusBar* bar, int key, void* value, IConvertor* convertor, bool hideWhenUnset,
                       int width);

    Reference<ObjectPane> pane;
};

class RUVELO_EXPORT ObjectWindow : public PaneWindow {
public:
    ObjectWindow(IObject* object, int layout, bool readOnly, bool embedded);
    ~ObjectWindow() override;
    void* cast(unsigned id) override;
    bool isEdited() override;

    void setTitleView(const string& name, IView* view, const string& title) override;
    void addStatusText(string* value) override;
    void addStatusField(void* value, IConvertor* convertor, bool hideWhenUnset, int width) override;
    void addBottomWindow(IWindow* window) override;
    void setButtonText(int id, const string& text) override;

    // The commands, as the buttons run them.
    void ok();
    void apply();
    void toggleEnabled();
    void copy();
    void remove();
    void close();

    IObject* getObject() { return object; }
    IToolbar* getToolbar() { return toolbar; }
    IStatusBar* getStatusBar() { return statusBar; }
    IWindow* getFrame();
    bool isReadOnly();
    bool isClosed() const { return closed; }

private:
    enum After { CLOSE, RELOAD };
    void commitAndSubmit(After after);
    // The form's values into the record, after the record's values were kept as the
    // baseline of the next set.
    bool commitForm(bool showErrors);
    void takeBaseline();
    void submit(After after);
    void setEnabledAndSend(bool enabled);
    void makeCopy();
    void refresh();
    bool mayBeSent();
    void onToolbar(IEvent* event);
    void onObjectEvent(IEvent* event);
    void onDestroyed(IEvent* event);
    void onSubmitResult(IEvent* event);
    void noteResult(IEvent* event);
    void keepUserValues();
    void onReloadResult(IEvent* event);
    void onRemoveResult(IEvent* event);
    void onPendingForClose(IEvent* event);
    void onPendingForReload(IEvent* event);
    void onPendingForToggle(IEvent* event);
    void onPendingForCopy(IEvent* event);
    void onToggleAnswer(IEvent* event);
    void onCopyAnswer(IEvent* event);
    void onRemovedAnswer(IEvent* event);
    void onEnableErrorClosed(IEvent* event);

    Reference<IObject> object;
    Reference<ISurroundedPane> frame;
    Reference<IToolbar> toolbar;
    Reference<IStatusBar> statusBar;
    Reference<IWindow> bottom;
    Reference<EventListener> objectListener;
    Reference<IObjectOwner> owner;
    Reference<EventListener> destroyListener;
    bool readOnlyFlag;
    bool embedded;
    bool customTitle;
    bool closed;
    bool removed;       // the router removed the object; nothing is sent until the user makes a copy
    bool pendingState;  // the state Enable or Disable is to set
    // The router refused the last commit: the user's values, kept in the form while
    // the map reloads the router's, and the form counts as edited until sent again.
    bool refused;
    nv::message userValues;
    nv::message baseline;
    bool baselineTaken = false;
    int fieldCount;
    int flagCount;
};

// A new window (holding itself until its frame's window is destroyed). The descriptor
// engine's containers make their objects' windows with it.
RUVELO_EXPORT ObjectWindow* createObjectWindow(IObject* object, int layout, bool readOnly, bool embedded);
