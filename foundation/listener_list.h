#pragma once
// A list of listeners that one notification calls in turn, and an event that carries
// no data for listeners that need no payload.
//
// Listeners may add and remove listeners (themselves included) while a notification
// runs: the one being called is held until its call returns, a listener removed before
// its turn is not called, one added is called in the same pass, and removing an earlier
// entry never makes the pass skip the next one.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"

class RUVELO_EXPORT ListenerList : public virtual IBase {
public:
    ~ListenerList() override;
    // Appends the listener and holds it; the same listener may be added twice.
    virtual void add(EventListener* listener) = 0;
    // Removes the first entry of the listener and drops that hold; absent: nothing.
    virtual void remove(EventListener* listener) = 0;
    // Calls every listener with the event, holding the event meanwhile: an event that
    // nobody else holds is deleted when the call returns.
    virtual void notify(IEvent* event) = 0;
};

RUVELO_EXPORT ListenerList* createListenerList();
RUVELO_EXPORT IEvent* createEvent();
