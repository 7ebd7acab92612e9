#pragma once
// The action window runs an object action with the parameters of its form: "Start"
// starts it, "Stop" cancels it, and the title says " (Running)" while it runs. Framed
// it is an MDI pane of its own; unframed it is a pane another window embeds.
#include "api/actwin/running_window.h"
#include "api/container/object_action.h"

class RUVELO_EXPORT ActionWindow : public RunningWindow {
public:
    ActionWindow(ObjectAction* action, int layout, bool framed, EventListener* startReplyListener,
                 EventListener* beforeStartListener, bool closeWhenDone);
    ~ActionWindow() override;

    ObjectAction* getAction() { return action; }

protected:
    bool isRunning() override;
    void run() override;
    void stopRun(bool quiet) override;

private:
    void onRunning(IEvent* e);
    void onStopped(IEvent* e);
    void onDestroyed(IEvent* e);

    Reference<ObjectAction> action;
    Reference<EventListener> runningListener;
    Reference<EventListener> startReply;
    Reference<EventListener> beforeStart;
    Reference<EventListener> destroyListener;
};

// A new window holding itself until its frame is destroyed.
RUVELO_EXPORT ActionWindow* createActionWindow(ObjectAction* action, int layout, bool framed,
                                               EventListener* startReplyListener,
                                               EventListener* beforeStartListener, bool closeWhenDone);
