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
    : RunningWindow(closeWhenDone), action(a), startReply(startReplyListener),
      beforeStart(beforeStartListener)
{
    // Balanced by the release() in onDestroyed, so the window outlives the caller's interest in it
    // for as long as its frame exists.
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

    makeButtons(actionButtons(framed, closeWhenDone), em);
    frame->setRight(toolbar);
    // The action may already be running when the window opens, so the first button state is read
    // from it instead of waiting for a running event.
    showRunButtons(action->isRunning());
}

ActionWindow::~ActionWindow()
{}

bool ActionWindow::isRunning()
{
    return action->isRunning();
}

void ActionWindow::run()
{
    // The local reference keeps the listener alive through its own call. closed is tested after
    // it, so a listener that closes the window prevents the start.
    if (beforeStart) {
        Reference<IEvent> e(createEvent());
        Reference<EventListener> l(beforeStart);
        l->onEvent(e);
    }
    if (!closed)
        action->start(startReply);
}

void ActionWindow::stopRun(bool quiet)
{
    // A quiet stop passes no listener, so the "stopped" status is never written for it.
    action->stop(quiet ? nullptr : createRefListener(this, &ActionWindow::onStopped));
}

void ActionWindow::onStopped(IEvent*)
{
    // The answer to a stop can arrive after the frame has gone, when there is no status bar left
    // to write to.
    if (!closed)
        setStatus(0, string("stopped"));
}

void ActionWindow::onRunning(IEvent* e)
{
    RunningEvent* r = dynamic_cast<RunningEvent*>(e);
    if (!r || closed)
        return;
    // The name is read again at each change, because the title is rebuilt from it with or without
    // the running mark.
    IObject* object = action->getArgument();
    applyRunning(this, r->isRunning(), object ? object->getName() : string(), closeWhenDone);
}

void ActionWindow::onDestroyed(IEvent*)
{
    if (closed)
        return;
    // Set before anything else, so that callbacks set off by the teardown return at once.
    closed = true;
    Reference<ActionWindow> self(this);
    if (pane)
        pane->resetAll();
    // The listener comes off before the stop, so the change of state that the stop causes isn't
    // reported to a window being torn down. self keeps the object valid until the function ends,
    // past the release() that gives up the constructor's hold.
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
