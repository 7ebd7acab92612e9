#pragma once
// Timers: every time-out of the program is a timer of one manager. A timer
// calls its listener after a number of milliseconds, once or repeatedly, on
// the GUI thread: the manager's null window receives WM_TIMER, so timers fire
// only while the message loop runs. A caller names its timers by the pair
// (listener, cookie) or by the id addTimer returns.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"

// Handed to a timer's listener at each firing.
class RUVELO_EXPORT TimerEvent : public virtual IEvent {
public:
    explicit TimerEvent(void* cookie);
    ~TimerEvent() override;
    virtual void* getCookie();

private:
    void* cookie;
};

// Starts a timer and returns its id; the manager holds `listener` until the
// timer is removed (a one-shot timer is removed as it fires).
RUVELO_EXPORT unsigned addTimer(unsigned milliseconds, EventListener* listener, void* cookie, bool repeat);
// Removes every timer of that listener and cookie.
RUVELO_EXPORT void removeTimer(EventListener* listener, void* cookie);
RUVELO_EXPORT void removeTimerByID(unsigned id);
RUVELO_EXPORT bool hasTimer(EventListener* listener, void* cookie);
// Calls `listener` once on the next turn of the message loop, ahead of pending paints
// and timers: a zero-delay timer waits until every window has painted, which puts a
// whole window's first paint between a step and the next. Named and removed as a
// one-shot timer, by (listener, cookie) or by the returned id.
RUVELO_EXPORT unsigned addNextTurn(EventListener* listener, void* cookie);
