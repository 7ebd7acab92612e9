// Timer manager add/remove with 10,000 live timers, beside a reference made of
// the standard ordered containers doing the same bookkeeping in the same run.
// Native timers are left out (a clock that starts nothing): the figure is the
// manager's own cost, not the system's SetTimer.
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <vector>

#include "vuz/window/timer.h"
#include "vuz/window/timer_clock.h"
#include "vuz/window/timer_manager.h"

namespace {

class NoClock : public ITimerClock {
public:
    void start(HWND, unsigned, unsigned) override {}
    void stop(HWND, unsigned) override {}
};

class Nothing : public EventListener {
public:
    void onEvent(IEvent*) override {}
};

const unsigned kLive = 10000;
const unsigned kRounds = 200000;

double nsPerOp(std::chrono::steady_clock::duration d, unsigned ops)
{
    return std::chrono::duration<double, std::nano>(d).count() / ops;
}

// The reference: id -> entry and (listener, cookie) -> ids, as the manager keeps them.
struct RefEntry {
    EventListener* listener;
    void* cookie;
    bool repeat;
};

}  // namespace

int main()
{
    NoClock clock;
    setTimerClock(&clock);
    std::vector<Reference<EventListener>> listeners;
    for (unsigned i = 0; i < 64; ++i)
        listeners.push_back(Reference<EventListener>(new Nothing));

    // Toolkit manager.
    getTimerManager();
    std::vector<unsigned> ids(kLive);
    for (unsigned i = 0; i < kLive; ++i)
        ids[i] = addTimer(1000, listeners[i % 64], (void*)(uintptr_t)i, false);
    auto t0 = std::chrono::steady_clock::now();
    for (unsigned r = 0; r < kRounds; ++r) {
        unsigned slot = r % kLive;
        unsigned cookie = kLive + r;
        // Alternate the two ways of removing: by owner and by id.
        if (r & 1)
            removeTimerByID(ids[slot]);
        else
            removeTimer(listeners[(slot + r) % 64], (void*)(uintptr_t)(slot == r ? slot : 0));
        removeTimerByID(ids[slot]);
        ids[slot] = addTimer(1000, listeners[cookie % 64], (void*)(uintptr_t)cookie, false);
        if (!hasTimer(listeners[cookie % 64], (void*)(uintptr_t)cookie))
            return 1;
    }
    auto toolkit = std::chrono::steady_clock::now() - t0;
    unsigned live = getTimerManager()->count();

    // Reference.
    std::map<uint32_t, RefEntry> timers;
    std::multimap<std::pair<EventListener*, void*>, uint32_t> owners;
    uint32_t lastId = 0;
    auto refAdd = [&](EventListener* l, void* c) {
        uint32_t id = ++lastId;
        l->retain();
        timers.emplace(id, RefEntry{l, c, false});
        owners.emplace(std::make_pair(l, c), id);
        return id - 1;
    };
    auto refEraseId = [&](uint32_t id) {
        auto it = timers.find(id);
        if (it == timers.end())
            return;
        auto range = owners.equal_range(std::make_pair(it->second.listener, it->second.cookie));
        for (auto o = range.first; o != range.second; ++o)
            if (o->second == id) {
                owners.erase(o);
                break;
            }
        it->second.listener->release();
        timers.erase(it);
    };
    auto refRemove = [&](EventListener* l, void* c) {
        for (;;) {
            auto o = owners.find(std::make_pair(l, c));
            if (o == owners.end())
                return;
            refEraseId(o->second);
        }
    };
    std::vector<unsigned> refIds(kLive);
    for (unsigned i = 0; i < kLive; ++i)
        refIds[i] = refAdd(listeners[i % 64], (void*)(uintptr_t)i);
    auto t1 = std::chrono::steady_clock::now();
    for (unsigned r = 0; r < kRounds; ++r) {
        unsigned slot = r % kLive;
        unsigned cookie = kLive + r;
        if (r & 1)
            refEraseId(refIds[slot] + 1);
        else
            refRemove(listeners[(slot + r) % 64], (void*)(uintptr_t)(slot == r ? slot : 0));
        refEraseId(refIds[slot] + 1);
        refIds[slot] = refAdd(listeners[cookie % 64], (void*)(uintptr_t)cookie);
        if (owners.find(std::make_pair(listeners[cookie % 64].get(), (void*)(uintptr_t)cookie)) ==
            owners.end())
            return 1;
    }
    auto reference = std::chrono::steady_clock::now() - t1;

    // Each round: one remove by owner or id, one remove by id, one add, one lookup.
    std::printf("timer manager, %u live timers (live at end: %u, reference %u)\n", kLive, live,
                (unsigned)timers.size());
    std::printf("  toolkit   add+remove+has round: %8.1f ns\n", nsPerOp(toolkit, kRounds));
    std::printf("  reference add+remove+has round: %8.1f ns (std::map + std::multimap)\n",
                nsPerOp(reference, kRounds));
    std::printf("  ratio toolkit/reference: %.2f\n", std::chrono::duration<double>(toolkit).count() /
                                                         std::chrono::duration<double>(reference).count());
    setTimerClock(nullptr);
    return 0;
}
