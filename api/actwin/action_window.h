#pragma once
// The action window runs an object action with the parameters of its form: "Start"
// starts it, "Stop" cancels it, and the title says " (Running)" while it runs. Framed
// it is an MDI pane of its own; unframed it is a pane another window embeds.
#include "api/actwin/run_window.h"
#include "api/actwin/run_buttons.h"
#include "api/container/object_action.h"

class RUVELO_EXPORT ActionWindow : public RunWindow, public IRunFace {
public:
    ActionWindow(ObjectAction* action, int layout, bool framed, EventListener* startReplyListener,
                 EventListener* beforeStartListener, bool closeWhenDone);
    ~ActionWindow() override;

    // 3 the toolbar, 1006 this window (as PaneWindow), 1007 the form; the rest the frame.
    void* cast(unsigned id) override;

    // IRunFace
    void setButtonEnabled(int id, bool enabled) override;
    void setDefaultButton(int id) override;
    void setTitle(const string& title) override;
    void closeWindow() override;

    // What the buttons do.
    void start();
    void stop();

    ObjectAction* getAction() { return action; }

private:
    void onButton(IEvent* e);
    void onRunning(IEvent* e);
    void onPendingDone(IEvent* e);
    void onStopped(IEvent* e);
    void onDestroyed(IEvent* e);
    void run();

    Reference<ObjectAction> action;
    Reference<EventListener> runningListener;
    Reference<EventListener> startReply;
    Reference<EventListener> beforeStart;
    Reference<EventListener> destroyListener;
    Reference<EventListener> buttonListener;
    bool closeWhenDone;
    bool closed;
};

// A new window holding itself until its frame is destroyed.
RUVELO_EXPORT ActionWindow* createActionWindow(ObjectAction* action, int layout, bool framed,
                                               EventListener* startReplyListener,
                                               EventListener* beforeStartListener, bool closeWhenDone);
