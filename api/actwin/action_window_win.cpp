// The action window: a form, Start/Stop/Close at the right, a status bar when the
// descriptor asks for status fields.
#include "api/actwin/action_window.h"

#include "foundation/listener_list.h"
#include "vuz/gdi/dpi.h"
#include "vuz/mdi/mdi.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/toolbar/toolbar.h"

ActionWindow::ActionWindow(ObjectAction* a, int layout, bool framed, EventListener* startReplyListener,
                           EventListener* beforeStartListener, bool closeWhenDone)
    : action(a), startReply(startReplyListener), beforeStart(beforeStartListener),
      closeWhenDone(closeWhenDone), closed(false)
{
    retain();  // until the frame's window goes
    int em = emToPixels(0.4f);
    IObject* object = action->getArgument();
    string name = object ? object->getName() : string();
    if (framed) {
        IMDIPane* mdi = createMDIPane(name, object ? object->getIcon() : nullptr, em, 0);
        mdi->setAutoExpand(true);
        frame = mdi;
    } else {
        frame = createSurroundedPane(em, 0);
    }
    frame->setInsets(Insets(0, 0, 0, 0));
    destroyListener = createListener(this, &ActionWindow::onDestroyed);
    frame->addDestroyListener(destroyListener);

    pane = createObjectPane(object, layout, true);
    IWindow* form = pane->getWindow();
    frame->setCenter(form);

    runningListener = createListener(this, &ActionWindow::onRunning);
    action->setRunningListener(runningListener);

    toolbar = createToolbar(true);
    toolbar->setInsets(Insets(em, em, em, em));
    buttonListener = createListener(this, &ActionWindow::onButton);
    addRunButtons(toolbar, actionButtons(framed, closeWhenDone), buttonListener);
    frame->setRight(toolbar);
    bool running = action->isRunning();
    setDefaultButton(running ? RUN_BUTTON_STOP : RUN_BUTTON_START);
    setButtonEnabled(RUN_BUTTON_START, !running);
    setButtonEnabled(RUN_BUTTON_STOP, running);
}

ActionWindow::~ActionWindow()
{}

void* ActionWindow::cast(unsigned id)
{
    if (id == CAST_TOOLBAR)
        return toolbar ? toolbar->cast(id) : nullptr;
    if (id == CAST_ACTION_WINDOW)
        return static_cast<PaneWindow*>(this);
    if (id == CAST_OBJECT_WINDOW)
        return pane ? pane->cast(id) : nullptr;
    return frame ? frame->cast(id) : nullptr;
}

// ---- IRunFace -------------------------------------------------------------------------

void ActionWindow::setButtonEnabled(int id, bool enabled)
{
    if (toolbar)
        toolbar->setButtonEnabled(id, enabled);
}

void ActionWindow::setDefaultButton(int id)
{
    if (toolbar)
        toolbar->setDefaultButton(id);
}

void ActionWindow::setTitle(const string& title)
{
    if (frame)
        frame->setText(title);
}

void ActionWindow::closeWindow()
{
    close();
}

// ---- buttons ------------------------------------------------------------------------

void ActionWindow::onButton(IEvent* e)
{
    ToolbarEvent* t = dynamic_cast<ToolbarEvent*>(e);
    if (!t || closed)
        return;
    Reference<ActionWindow> self(this);
    switch (static_cast<int>(t->getId())) {
    case RUN_BUTTON_START:
        start();
        break;
    case RUN_BUTTON_STOP:
        stop();
        break;
    case RUN_BUTTON_CLOSE:
        action->stop(nullptr);
        close();
        break;
    default:
        break;
    }
}

void ActionWindow::start()
{
    if (closed || action->isRunning())
        return;
    Reference<ActionWindow> self(this);
    if (pane->validateAndCommit(false)) {
        run();
        return;
    }
    // A host-name look-up may still make the form acceptable: try again when it ends.
    Reference<EventListener> later(createRefListener(this, &ActionWindow::onPendingDone));
    if (pane->setPendingListener(later))
        return;
    pane->validateAndCommit(true);
}

void ActionWindow::onPendingDone(IEvent*)
{
    if (closed)
        return;
    Reference<ActionWindow> self(this);
    if (pane->validateAndCommit(true))
        run();
}

void ActionWindow::run()
{
    if (beforeStart) {
        Reference<IEvent> e(createEvent());
        Reference<EventListener> l(beforeStart);
        l->onEvent(e);
    }
    if (!closed)
        action->start(startReply);
}

void ActionWindow::stop()
{
    if (closed)
        return;
    Reference<ActionWindow> self(this);
    pane->resetAll();
    pane->updateAll();
    action->stop(createRefListener(this, &ActionWindow::onStopped));
}

void ActionWindow::onStopped(IEvent*)
{
    if (!closed)
        setStatus(0, string("stopped"));
}

void ActionWindow::onRunning(IEvent* e)
{
    RunningEvent* r = dynamic_cast<RunningEvent*>(e);
    if (!r || closed)
        return;
    IObject* object = action->getArgument();
    applyRunning(this, r->isRunning(), object ? object->getName() : string(), closeWhenDone);
}

void ActionWindow::onDestroyed(IEvent*)
{
    if (closed)
        return;
    closed = true;
    Reference<ActionWindow> self(this);
    if (pane)
        pane->resetAll();
    action->clearRunningListener();
    action->stop(nullptr);
    release();
}

ActionWindow* createActionWindow(ObjectAction* action, int layout, bool framed,
                                 EventListener* startReplyListener, EventListener* beforeStartListener,
                                 bool closeWhenDone)
{
    return new ActionWindow(action, layout, framed, startReplyListener, beforeStartListener, closeWhenDone);
}
