#pragma once
// What starts and stops the native timers of the timer manager. The system
// clock uses SetTimer/KillTimer; tests install a manual clock that fires due
// timers when told to advance, or a scaled one that shortens every delay, so
// slow timers never have to be slept through.
#include <windows.h>

#include "foundation/export.h"
#include "foundation/vector.h"

class RUVELO_EXPORT ITimerClock {
public:
    virtual ~ITimerClock() {}
    // Like SetTimer: starting an id that runs restarts it with the new delay.
    // The timer repeats until stopped, as a Windows timer does.
    virtual void start(HWND window, unsigned id, unsigned milliseconds) = 0;
    virtual void stop(HWND window, unsigned id) = 0;
    // One WM_TIMER for `id` on the next turn of the loop, queued as a posted message
    // (ahead of paints and of WM_TIMER, which Windows makes only when nothing else
    // waits); it is not repeated.
    virtual void post(HWND window, unsigned id);
};

// Installs a clock (null: the system clock). Install before timers are added:
// timers already running stay with the clock that started them.
RUVELO_EXPORT void setTimerClock(ITimerClock* clock);
RUVELO_EXPORT ITimerClock* getTimerClock();

// SetTimer/KillTimer with every delay divided by `divisor` (at least 1 ms).
class RUVELO_EXPORT ScaledTimerClock : public ITimerClock {
public:
    explicit ScaledTimerClock(unsigned divisor);
    void start(HWND window, unsigned id, unsigned milliseconds) override;
    void stop(HWND window, unsigned id) override;

private:
    unsigned divisor;
};

// Virtual time: nothing fires until advance(), which delivers WM_TIMER to the
// timer's window (SendMessage) for every expiry in order of due time.
class RUVELO_EXPORT ManualTimerClock : public ITimerClock {
public:
    ManualTimerClock();
    ~ManualTimerClock() override;
    void start(HWND window, unsigned id, unsigned milliseconds) override;
    void stop(HWND window, unsigned id) override;
    // Due at the next advance, as a zero-delay timer.
    void post(HWND window, unsigned id) override;

    // Moves the time on by `milliseconds`, firing what falls due on the way.
    void advance(unsigned milliseconds);
    uint64_t now() const { return time; }
    // Native timers currently running.
    unsigned running() const { return timers.size(); }

private:
    struct Pending {
        HWND window;
        unsigned id;
        unsigned period;
        uint64_t due;
        uint64_t serial;  // start order, breaks ties between equal due times
    };
    int indexOf(HWND window, unsigned id) const;

    uint64_t time = 0;
    uint64_t serial = 0;
    vector<Pending> timers;
};
