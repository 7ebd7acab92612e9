#pragma once
// The setup window: a wizard over a setup manager. Each page is a form over the setup
// object, made when the descriptor starts a section; "Back" and "Next" walk the pages
// (Next sends the page when the router has to decide), "Cancel" closes, and the end
// closes the window and tells the router's text or "Setup has completed successfully".
#include <vector>

#include "api/actwin/wizard_steps.h"
#include "api/container/setup_manager.h"
#include "api/objwin/object_pane.h"

class ITabbedPane;
class IToolbar;
class IStatusBar;
class IMDIPane;

class RUVELO_EXPORT SetupWindow : public IViewHost, public IWizardFace {
public:
    explicit SetupWindow(SetupManager* manager);
    ~SetupWindow() override;

    // View-host operations: a section is a page; view placement goes to the last
    // page; the checks and refreshes cover every page.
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
    void addConditionalView(IView* view, ViewCondition* condition, const string& text) override;
    ViewCondition* createCondition(bool hide) override;
    IObject* attachHolder(IObject* object, const uint32_t* path, uint32_t command) override;
    VariantPane* addVariant(IView* selector) override;
    VariantPane* addMemberVariant(IObject* object, const member& field) override;
    // A wizard page is no tab strip: these log and return null.
    VariantPane* addVariantTab(const string& name, IView* selector) override;
    VariantPane* addMemberVariantTab(const string& name, IObject* object, const member& field) override;
    ObjectGrid* addObjectGrid(const string& name, unsigned columns) override;
    CollapsibleGroup* addCollapsibleGroup(const string& title, bool* expanded) override;
    void setDelegate(IViewHost* delegate) override;
    // 1007 this window, 3 the toolbar; the rest the frame.
    void* cast(unsigned id) override;

    // IWizardFace
    bool showPage(int index) override;
    void setPageTitle(const string& title) override;
    void setButtons(bool backEnabled, bool nextEnabled) override;
    void finish(const string& text) override;
    void tell(const string& text) override;

    // What the buttons do.
    void next();
    void back();
    void close();

    int getShownPage() const { return shown; }
    unsigned getPageCount() const { return static_cast<unsigned>(pages.size()); }
    ObjectPane* getPage(unsigned index) { return index < pages.size() ? pages[index].get() : nullptr; }
    IToolbar* getButtons() { return toolbar; }
    IStatusBar* getStatusBar() { return statusBar; }
    IMDIPane* getFrame() { return frame; }

private:
    void onButton(IEvent* e);
    void onDestroyed(IEvent* e);
    ObjectPane* lastPage() { return pages.empty() ? nullptr : pages.back().get(); }
    string objectName();

    Reference<SetupManager> manager;
    Reference<WizardSteps> steps;
    Reference<IMDIPane> frame;
    Reference<ITabbedPane> deck;
    Reference<IToolbar> toolbar;
    Reference<IStatusBar> statusBar;
    std::vector<Reference<ObjectPane>> pages;
    Reference<EventListener> destroyListener;
    Reference<EventListener> buttonListener;
    int shown;
    bool closed;
};

// A new window holding itself until its frame is destroyed.
RUVELO_EXPORT SetupWindow* createSetupWindow(SetupManager* manager);
// The setup manager of the object's owner (interface 1008); null without one.
RUVELO_EXPORT SetupWindow* createSetupWindow(IObject* object);
