#pragma once
// The setup wizard's walk over a setup manager's pages, apart from its window: which
// page shows, what the status line says, when Back and Next are enabled, and how the
// manager's steps end it. The window is the face; the tests give a recorder.
#include <stdint.h>

#include "api/container/setup_manager.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

// Toolbar command ids of the setup window.
enum : int {
    WIZARD_BUTTON_BACK = 0,
    WIZARD_BUTTON_NEXT = 1,
    WIZARD_BUTTON_SEPARATOR = 2,
    WIZARD_BUTTON_CANCEL = 3,
};

class RUVELO_EXPORT IWizardFace : public virtual IBase {
public:
    ~IWizardFace() override;
    // Shows the page at that index (counted from 0) and refreshes its views; false
    // when there is no such page (the shown page then stays).
    virtual bool showPage(int index) = 0;
    virtual void setPageTitle(const string& title) = 0;
    virtual void setButtons(bool backEnabled, bool nextEnabled) = 0;
    // The wizard ended: the window closes, then tells the text.
    virtual void finish(const string& text) = 0;
    // A recoverable refusal: the page stays and the text is told.
    virtual void tell(const string& text) = 0;
};

// The text the end of a setup shows when the router gave none.
RUVELO_EXPORT string setupDoneText(const string& routerText);

class RUVELO_EXPORT WizardSteps : public virtual IBase {
public:
    // Restarts the manager (page 1) and takes its steps.
    WizardSteps(SetupManager* manager, IWizardFace* face);
    ~WizardSteps() override;

    // Shows the manager's current page with the buttons enabled.
    void showCurrent();
    // Sends or advances; the caller has validated and committed the shown page.
    void next(bool pageWasEdited);
    void back();
    // The window goes: no more steps reach it.
    void detach();

    bool buttonsEnabled() const { return enabled; }
    SetupManager* getManager() { return manager; }

private:
    void onStep(IEvent* e);
    void setEnabled(bool on);

    Reference<SetupManager> manager;
    IWizardFace* face;  // not held: the window holds this
    Reference<EventListener> stepListener;
    bool enabled;
};
