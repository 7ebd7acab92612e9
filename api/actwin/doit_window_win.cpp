// The doit window: the command's form, its button and Cancel at the right, and a
// status bar for the progress text when the descriptor gives one.
#include "api/actwin/doit_window.h"

#include "api/container/command_runner.h"
#include "api/container/object_map.h"
#include "vuz/convertor/convertor.h"
#include "vuz/gdi/dpi.h"
#include "vuz/mdi/mdi.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/toolbar/toolbar.h"

DoitWindow::DoitWindow(IObject* o, const string& buttonText, int layout, const string& progress,
                       const string& confirm)
    : object(o), progressText(progress), confirmText(confirm), asking(false), closed(false)
{
    retain();  // until the frame's window goes
    int em = emToPixels(0.4f);
    IMDIPane* mdi =
        createMDIPane(object ? object->getName() : string(), object ? object->getIcon() : nullptr, em, 0);
    mdi->setAutoExpand(true);
    frame = mdi;
    frame->setInsets(Insets(0, 0, 0, 0));
    destroyListener = createListener(this, &DoitWindow::onDestroyed);
    frame->addDestroyListener(destroyListener);

    pane = createObjectPane(object, layout, true);
    frame->setCenter(pane->getWindow());

    toolbar = createToolbar(true);
    toolbar->setInsets(Insets(em, em, em, em));
    buttonListener = createListener(this, &DoitWindow::onButton);
    addRunButtons(toolbar, doitButtons(buttonText), buttonListener);
    toolbar->setDefaultButton(RUN_BUTTON_START);
    frame->setRight(toolbar);
    if (progressText.length())
        makeStatusBar();
}

DoitWindow::~DoitWindow()
{}

void* DoitWindow::cast(unsigned id)
{
    if (id == CAST_TOOLBAR)
        return toolbar ? toolbar->cast(id) : nullptr;
    if (id == CAST_OBJECT_WINDOW)
        return pane ? pane->cast(id) : nullptr;
    // Refused here instead of being passed on to the frame, so a caller looking for an action
    // window never takes this one for it.
    if (id == CAST_ACTION_WINDOW)
        return nullptr;
    return frame ? frame->cast(id) : nullptr;
}

void DoitWindow::addStatusText(string*)
{}

void DoitWindow::addStatusField(void*, IConvertor* convertor, bool, int)
{
    // Nothing is stored, but taking and dropping a reference frees a convertor that was handed
    // over with a count of zero.
    Reference<IConvertor> drop(convertor);
}

void DoitWindow::setButtonsEnabled(bool on)
{
    toolbar->setButtonEnabled(RUN_BUTTON_START, on);
    toolbar->setButtonEnabled(RUN_BUTTON_STOP, on);
}

void DoitWindow::onButton(IEvent* e)
{
    ToolbarEvent* t = dynamic_cast<ToolbarEvent*>(e);
    if (!t || closed)
        return;
    // close() can lead to onDestroyed and its release(), so this reference keeps the object valid
    // until the handler returns.
    Reference<DoitWindow> self(this);
    if (t->getId() == RUN_BUTTON_START)
        run();
    else if (t->getId() == RUN_BUTTON_STOP)
        close();
}

void DoitWindow::run()
{
    // One run at a time: the buttons stay off until its answer.
    if (closed || asking || pending)
        return;
    Reference<DoitWindow> self(this);
    // The form's values must be in the object before it is submitted. When a check fails nothing
    // has changed yet, and the buttons stay usable for a correction.
    if (!pane->validateAndCommit(true))
        return;
    setButtonsEnabled(false);
    if (!confirmText.length()) {
        send();
        return;
    }
    // Covers the time between the question and its answer, when pending is still null and would
    // not hold back a second run.
    asking = true;
    showQuestionBox(object ? object->getName() : string(), confirmText,
                    createRefListener(this, &DoitWindow::onAnswer));
}

void DoitWindow::onAnswer(IEvent* e)
{
    asking = false;
    if (closed)
        return;
    Reference<DoitWindow> self(this);
    BoxButtonEvent* b = dynamic_cast<BoxButtonEvent*>(e);
    // Value 0, or an event that is no button event, counts as a refusal. It closes the whole
    // window and does not go back to the form.
    if (!b || b->getValue() == 0) {
        close();
        return;
    }
    send();
}

void DoitWindow::send()
{
    IObjectOwner* owner = object ? object->getOwner() : nullptr;
    // Without an owner there is nobody to submit to and no answer will come, so the buttons that
    // run() turned off are turned on again here.
    if (!owner) {
        setButtonsEnabled(true);
        return;
    }
    setStatus(0, progressText);
    // pending is set before submit, so an answer given during the call finds it and can clear it.
    // The local reference then keeps the listener alive although onResult has already dropped the
    // member.
    pending = createRefListener(this, &DoitWindow::onResult);
    Reference<EventListener> l(pending);
    owner->submit(object, l);
}

void DoitWindow::onResult(IEvent* e)
{
    EditResult* r = dynamic_cast<EditResult*>(e);
    // Cleared before the tests below, so that run() admits another try after a failure, and
    // onDestroyed, reached through close() after a success, finds no run to detach from.
    pending = nullptr;
    if (closed || !r)
        return;
    Reference<DoitWindow> self(this);
    if (!r->isFailed()) {
        close();
        return;
    }
    // The runner has shown the error: the window stays for another try.
    setStatus(0, string());
    setButtonsEnabled(true);
}

void DoitWindow::onDestroyed(IEvent*)
{
    if (closed)
        return;
    // Blocks a second pass, and with it a second release() of the constructor's single hold. The
    // handlers for the button, the question and the result test it too.
    closed = true;
    Reference<DoitWindow> self(this);
    // A run still in flight completes, but its answer no longer reaches this window.
    if (pending && object && object->getOwner()) {
        // The listener can be taken off only where the owner offers the command interface.
        // onResult also tests closed for an answer that still arrives.
        if (IObjectCommand* c = castTo<IObjectCommand>(object->getOwner(), CAST_OBJECT_1013))
            c->removeListener(pending);
    }
    pending = nullptr;
    release();
}

DoitWindow* createDoitWindow(IObject* object, const string& buttonText, int layout,
                             const string& progressText, const string& confirmText)
{
    return new DoitWindow(object, buttonText, layout, progressText, confirmText);
}
