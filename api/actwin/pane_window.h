#pragma once
// PaneWindow: the base of the windows that wrap one object form. It forwards every
// form-host operation to its inner FormPane and adds the object window's operations
// (title view, status fields, bottom windows, button texts) that the descriptor engine
// calls after filling the form. The action, query and doit windows derive from it.
#include <stdint.h>

#include <vector>

#include "api/actwin/form_pane.h"
#include "api/actwin/run_buttons.h"
#include "foundation/export.h"

class IConvertor;
class IStatusBar;
class IToolbar;
class ISurroundedPane;

class RUVELO_EXPORT PaneWindow : public IFormHost {
public:
    PaneWindow();
    ~PaneWindow() override;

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

    // The object window's operations, in its order; each window says which it keeps.
    virtual void setTitleView(const string& name, IView* view, const string& title);
    virtual void addStatusText(void* value);
    virtual void addStatusField(void* value, IConvertor* convertor, bool hideWhenUnset, int width);
    virtual void addBottomWindow(IWindow* window);
    // An empty text hides the button.
    virtual void setButtonText(int id, const string& text);

    FormPane* getPane() { return pane; }
    IToolbar* getButtons() { return toolbar; }
    IStatusBar* getStatusBar() { return statusBar; }
    ISurroundedPane* getFrame() { return frame; }
    // Destroys the frame: the window goes with it.
    void close();

protected:
    // Places a status bar at the frame's bottom (once) with field 0.
    void makeStatusBar();
    void setStatus(int key, const string& text);

    Reference<FormPane> pane;
    Reference<ISurroundedPane> frame;
    Reference<IToolbar> toolbar;
    Reference<IStatusBar> statusBar;
    int32_t fieldCounter;
};

// Adds the buttons in order, all to one listener; a separator is added hidden.
RUVELO_EXPORT void addRunButtons(IToolbar* toolbar, const std::vector<RunButton>& buttons,
                                 EventListener* listener);

// A form view without a widget that writes its value into a status-bar field, so the
// field is loaded and refreshed with the form.
RUVELO_EXPORT IView* statusFieldView(IStatusBar* bar, int32_t key, void* value, IConvertor* convertor,
                                     bool hideWhenUnset);
