/*
 * Keeps timers in one map keyed by id and runs them against a counter that only advanceFakeTime
 * moves. Adding a timer stores its due time; removal erases entries by listener and cookie, or by
 * id. Advancing picks due entries one at a time and calls their listeners from the same thread.
 * Resetting empties the map but leaves the clock and the id counter as they were.
 */
#include "tests/link/fake_timers.h"

#include <map>

#include "api/connection/link_timer.h"

namespace {
struct Entry {
    uint64_t due;
    Reference<EventListener> listener;
    void* cookie;
    bool repeat;
    uint32_t period;
};

class FakeTimerEvent : public IEvent {
public:
    explicit FakeTimerEvent(void* c) : cookie(c) {}
    void* cookie;
};

uint64_t now = 0;
unsigned lastId = 0;
std::map<unsigned, Entry>& timers()
{
    static std::map<unsigned, Entry> t;
    return t;
}
}  // namespace

unsigned addTimer(unsigned ms, EventListener* listener, void* cookie, bool repeat)
{
    unsigned id = lastId++;
    Entry e;
    e.due = now + ms;
    e.listener = listener;
    e.cookie = cookie;
    e.repeat = repeat;
    e.period = ms;
    timers()[id] = e;
    return id;
}

// Fake time has no paints to get ahead of: the next turn is a zero-delay timer.
unsigned addNextTurn(EventListener* listener, void* cookie)
{
    return addTimer(0, listener, cookie, false);
}

void removeTimer(EventListener* listener, void* cookie)
{
    for (auto it = timers().begin(); it != timers().end();) {
        if (it->second.listener == listener && it->second.cookie == cookie)
            it = timers().erase(it);
        else
            ++it;
    }
}

void removeTimerByID(unsigned id)
{
    timers().erase(id);
}

bool hasTimer(EventListener* listener, void* cookie)
{
    for (auto& t : timers())
        if (t.second.listener == listener && t.second.cookie == cookie)
            return true;
    return false;
}

void advanceFakeTime(uint32_t ms)
{
    uint64_t end = now + ms;
    // The search starts afresh after each callback, because a listener may add or remove timers. A
    // repeating timer of 200 set at time 0 fires twice in one advance of 400.
    for (;;) {
        // The earliest due timer, ids breaking ties, as a real timer queue would.
        auto best = timers().end();
        for (auto it = timers().begin(); it != timers().end(); ++it)
            if (it->second.due <= end && (best == timers().end() || it->second.due < best->second.due))
                best = it;
        if (best == timers().end())
            break;
        if (best->second.due > now)
            now = best->second.due;
        // Listener and cookie are copied out first: the entry may be erased below or by the
        // callback itself.
        Reference<EventListener> l(best->second.listener);
        void* cookie = best->second.cookie;
        // A zero period counts as 1, or the timer would stay due at this instant and the loop
        // would never end.
        if (best->second.repeat)
            best->second.due = now + (best->second.period ? best->second.period : 1);
        else
            timers().erase(best);
        Reference<IEvent> e(new FakeTimerEvent(cookie));
        l->onEvent(e);
    }
    now = end;
}

uint32_t fakeTimerCount()
{
    return (uint32_t)timers().size();
}

void resetFakeTimers()
{
    timers().clear();
}
