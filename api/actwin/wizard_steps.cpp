/*
 * Turns the setup manager's step events into calls on the window's face. Next and Back call the
 * manager, and the step handler takes its answers: a done event detaches and finishes, an empty
 * text shows the current page, and another text is told while the page stays. Once detached, the
 * face is null and late calls return early.
 */
#include "api/actwin/wizard_steps.h"

IWizardFace::~IWizardFace()
{}

string setupDoneText(const string& routerText)
{
    return routerText.length() ? routerText : string("Setup has completed successfully");
}

WizardSteps::WizardSteps(SetupManager* m, IWizardFace* f) : manager(m), face(f), enabled(false)
{
    // Restarted before the listener is set: the window shows page 1 itself.
    manager->restart();
    stepListener = createListener(this, &WizardSteps::onStep);
    manager->setStepListener(stepListener);
}

WizardSteps::~WizardSteps()
{
    detach();
}

void WizardSteps::detach()
{
    if (manager && stepListener)
        manager->clearStepListener(stepListener);
    stepListener = nullptr;
    face = nullptr;
}

void WizardSteps::setEnabled(bool on)
{
    enabled = on;
    if (face)
        face->setButtons(on && !manager->isFirstPage(), on);
}

void WizardSteps::showCurrent()
{
    if (!face)
        return;
    // The manager counts pages from 1 and the face from 0, so page 1 becomes index 0.
    face->showPage(static_cast<int>(manager->getPageNumber()) - 1);
    face->setPageTitle(manager->getPageTitle());
    setEnabled(true);
}

void WizardSteps::next(bool pageWasEdited)
{
    if (!face || !enabled)
        return;
    Reference<WizardSteps> self(this);
    // Disabled before the manager is called: a step raised inside that call enables the buttons
    // again, and disabling afterwards would leave them dead.
    setEnabled(false);
    // An unedited page seen before moves on without asking the router.
    manager->next(!pageWasEdited);
}

void WizardSteps::back()
{
    if (!face || !enabled || manager->isFirstPage())
        return;
    Reference<WizardSteps> self(this);
    manager->back();
}

void WizardSteps::onStep(IEvent* e)
{
    SetupEvent* s = dynamic_cast<SetupEvent*>(e);
    if (!s || !face)
        return;
    Reference<WizardSteps> self(this);
    if (s->isDone()) {
        IWizardFace* f = face;
        // Detaching clears the face, so it is copied and held first for the final call.
        Reference<IWizardFace> keep(f);
        detach();
        f->finish(setupDoneText(s->getText()));
        return;
    }
    if (!s->getText().length()) {
        showCurrent();
        return;
    }
    setEnabled(true);
    face->tell(s->getText());
}
