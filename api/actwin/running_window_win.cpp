/*
 * Carries button presses to a run and the run's state back to the buttons. onButton calls start()
 * or stop(); start() runs only after the form commits, if need be later from onPendingDone. Once
 * the derived window sets closed, the handlers do nothing. makeButtons has to come before
 * showRunButtons, because the setters skip a null toolbar.
 */
#include "api/actwin/running_window.h"

#include "vuz/panes/surrounded_pane.h"
#include "vuz/toolbar/toolbar.h"

RunningWindow::RunningWindow(bool closeWhenDone) : closeWhenDone(closeWhenDone), closed(false)
{}

RunningWindow::~RunningWindow()
{}

void* RunningWindow::cast(unsigned id)
{
    if (id == CAST_TOOLBAR)
        return toolbar ? toolbar->cast(id) : nullptr;
    if (id == CAST_ACTION_WINDOW)
        return static_cast<PaneWindow*>(this);
    if (id == CAST_OBJECT_WINDOW)
        return pane ? pane->cast(id) : nullptr;
    return frame ? frame->cast(id) : nullptr;
}

void RunningWindow::setButtonEnabled(int id, bool enabled)
{
    if (toolbar)
        toolbar->setButtonEnabled(id, enabled);
}

void RunningWindow::setDefaultButton(int id)
{
    if (toolbar)
        toolbar->setDefaultButton(id);
}

void RunningWindow::setTitle(const string& title)
{
    if (frame)
        frame->setText(title);
}

void RunningWindow::closeWindow()
{
    close();
}

void RunningWindow::makeButtons(const std::vector<RunButton>& buttons, int em)
{
    toolbar = createToolbar(true);
    toolbar->setInsets(Insets(em, em, em, em));
    buttonListener = createListener(this, &RunningWindow::onButton);
    addRunButtons(toolbar, buttons, buttonListener);
}

void RunningWindow::showRunButtons(bool running)
{
    setDefaultButton(running ? RUN_BUTTON_STOP : RUN_BUTTON_START);
    setButtonEnabled(RUN_BUTTON_START, !running);
    setButtonEnabled(RUN_BUTTON_STOP, running);
}

void RunningWindow::onButton(IEvent* e)
{
    ToolbarEvent* t = dynamic_cast<ToolbarEvent*>(e);
    if (!t || closed)
        return;
    // A button can close the window and release its last reference; self keeps it valid until the
    // switch is done.
    Reference<RunningWindow> self(this);
    switch (static_cast<int>(t->getId())) {
    case RUN_BUTTON_START:
        start();
        break;
    case RUN_BUTTON_STOP:
        stop();
        break;
    case RUN_BUTTON_CLOSE:
        stopRun(true);
        close();
        break;
    default:
        break;
    }
}

void RunningWindow::start()
{
    if (closed || isRunning())
        return;
    Reference<RunningWindow> self(this);
    // The first try shows no errors, as a pending look-up could still settle them. If no look-up
    // takes the listener, the form is committed again with its errors shown.
    if (pane->validateAndCommit(false)) {
        run();
        return;
    }
    // A host-name look-up may still make the form acceptable: try again when it ends.
    Reference<EventListener> later(createRefListener(this, &RunningWindow::onPendingDone));
    if (pane->setPendingListener(later))
        return;
    pane->validateAndCommit(true);
}

void RunningWindow::onPendingDone(IEvent*)
{
    if (closed)
        return;
    Reference<RunningWindow> self(this);
    // There is no second wait: what still fails now is shown to the user.
    if (pane->validateAndCommit(true))
        run();
}

void RunningWindow::stop()
{
    if (closed)
        return;
    Reference<RunningWindow> self(this);
    pane->resetAll();
    pane->updateAll();
    stopRun(false);
}
