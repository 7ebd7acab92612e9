/*
 * Delivers WM_TIMER to a window from one of three sources behind one pointer: Windows timers,
 * Windows timers with shortened delays, or a virtual time that moves only in advance().
 * setTimerClock picks the source, with the system clock as the default. An installed clock is not
 * owned here, so it must outlive its use.
 */
#include "vuz/window/timer_clock.h"

void ITimerClock::post(HWND window, unsigned id)
{
    PostMessageA(window, WM_TIMER, id, 0);
}

namespace {
class SystemTimerClock : public ITimerClock {
public:
    void start(HWND window, unsigned id, unsigned milliseconds) override
    {
        SetTimer(window, id, milliseconds, nullptr);
    }
    void stop(HWND window, unsigned id) override { KillTimer(window, id); }
};

SystemTimerClock g_system;
ITimerClock* g_clock = &g_system;
}

void setTimerClock(ITimerClock* clock)
{
    g_clock = clock ? clock : &g_system;
}
ITimerClock* getTimerClock()
{
    return g_clock;
}

ScaledTimerClock::ScaledTimerClock(unsigned d) : divisor(d ? d : 1)
{}

void ScaledTimerClock::start(HWND window, unsigned id, unsigned milliseconds)
{
    // The division may reach 0, which is raised to 1: with a divisor of 100, 1000 ms becomes 10
    // and 50 ms becomes 1.
    unsigned ms = milliseconds / divisor;
    SetTimer(window, id, ms ? ms : 1, nullptr);
}

void ScaledTimerClock::stop(HWND window, unsigned id)
{
    KillTimer(window, id);
}

ManualTimerClock::ManualTimerClock()
{}
ManualTimerClock::~ManualTimerClock()
{}

int ManualTimerClock::indexOf(HWND window, unsigned id) const
{
    for (unsigned i = 0; i < timers.size(); ++i)
        if (timers[i].window == window && timers[i].id == id)
            return (int)i;
    return -1;
}

void ManualTimerClock::start(HWND window, unsigned id, unsigned milliseconds)
{
    // A zero delay still waits for the next advance, as a Windows timer waits
    // for the next pass of the message loop.
    unsigned period = milliseconds ? milliseconds : 1;
    Pending p = {window, id, period, time + period, serial++};
    // Restarting a running id replaces its entry, due time and serial included, so it is not
    // listed twice.
    int i = indexOf(window, id);
    if (i >= 0)
        timers[(unsigned)i] = p;
    else
        timers.push_back(p);
}

void ManualTimerClock::post(HWND window, unsigned id)
{
    start(window, id, 0);
}

void ManualTimerClock::stop(HWND window, unsigned id)
{
    int i = indexOf(window, id);
    if (i >= 0)
        timers.erase(timers.begin() + i);
}

void ManualTimerClock::advance(unsigned milliseconds)
{
    uint64_t end = time + milliseconds;
    for (;;) {
        // The earliest expiry within the step; listeners may start and stop
        // timers, so look again after every delivery.
        int best = -1;
        for (unsigned i = 0; i < timers.size(); ++i) {
            Pending const& p = timers[i];
            if (p.due > end)
                continue;
            if (best < 0 || p.due < timers[(unsigned)best].due ||
                (p.due == timers[(unsigned)best].due && p.serial < timers[(unsigned)best].serial))
                best = (int)i;
        }
        if (best < 0)
            break;
        // The next expiry is set and the window and id copied before sending, because the handler
        // may start or stop timers and so move or erase the entry p refers to. A 30 ms timer
        // started at 0 and advanced by 100 fires at 30, 60 and 90.
        Pending& p = timers[(unsigned)best];
        time = p.due;
        p.due += p.period;
        HWND window = p.window;
        unsigned id = p.id;
        SendMessageA(window, WM_TIMER, id, 0);
    }
    time = end;
}
