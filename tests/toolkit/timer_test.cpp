// Timers: one-shot and repeating firing, removal by owner and by id, listener
// lifetime, and firing through real WM_TIMER messages of the message loop.
// Virtual time (ManualTimerClock) keeps the slow cases instant.
#include <gtest/gtest.h>

#include <functional>

#include "tests/toolkit/screen.h"
#include "vuz/window/timer.h"
#include "vuz/window/timer_clock.h"
#include "vuz/window/timer_manager.h"

namespace {

int g_liveListeners = 0;

// Counts its firings and runs an optional action inside onEvent.
class Probe : public EventListener {
public:
    Probe() { ++g_liveListeners; }
    ~Probe() override { --g_liveListeners; }
    void onEvent(IEvent* e) override
    {
        TimerEvent* t = dynamic_cast<TimerEvent*>(e);
        lastCookie = t ? t->getCookie() : (void*)-1;
        ++fired;
        if (action)
            action();
    }
    int fired = 0;
    void* lastCookie = nullptr;
    std::function<void()> action;
};

class ManualTimers : public ::testing::Test {
protected:
    void SetUp() override { setTimerClock(&clock); }
    void TearDown() override
    {
        EXPECT_EQ(getTimerManager()->count(), 0u) << "a test left timers behind";
        setTimerClock(nullptr);
    }
    ManualTimerClock clock;
};

}  // namespace

// Must stay the first test of the program: ids count from the process start.
TEST_F(ManualTimers, IdsAreConsecutiveFromZeroAndRemoveByIdIsExact)
{
    Reference<Probe> p(new Probe);
    unsigned a = addTimer(100, p, nullptr, false);
    unsigned b = addTimer(100, p, (void*)1, false);
    unsigned c = addTimer(100, p, (void*)2, false);
    EXPECT_EQ(a, 0u);
    EXPECT_EQ(b, a + 1);
    EXPECT_EQ(c, b + 1);
    removeTimerByID(b);
    EXPECT_TRUE(hasTimer(p, nullptr));
    EXPECT_FALSE(hasTimer(p, (void*)1));
    EXPECT_TRUE(hasTimer(p, (void*)2));
    removeTimerByID(b);  // unknown now: nothing
    clock.advance(100);
    EXPECT_EQ(p->fired, 2);
    EXPECT_EQ(clock.running(), 0u);
}

TEST_F(ManualTimers, OneShotFiresOnceWhenDueWithItsCookie)
{
    Reference<Probe> p(new Probe);
    addTimer(1000, p, (void*)0x55, false);
    clock.advance(999);
    EXPECT_EQ(p->fired, 0);
    clock.advance(1);
    EXPECT_EQ(p->fired, 1);
    EXPECT_EQ(p->lastCookie, (void*)0x55);
    clock.advance(5000);
    EXPECT_EQ(p->fired, 1);
    EXPECT_FALSE(hasTimer(p, (void*)0x55));
    EXPECT_EQ(clock.running(), 0u) << "a fired one-shot timer must stop its native timer";
}

TEST_F(ManualTimers, OneShotListenerSeesItselfGoneAndCanRearm)
{
    Reference<Probe> p(new Probe);
    bool hadTimerInside = true;
    p->action = [&] {
        hadTimerInside = hasTimer(p, nullptr);
        if (p->fired == 1)
            addTimer(50, p, nullptr, false);
    };
    addTimer(10, p, nullptr, false);
    clock.advance(10);
    EXPECT_EQ(p->fired, 1);
    EXPECT_FALSE(hadTimerInside);
    EXPECT_TRUE(hasTimer(p, nullptr));
    clock.advance(49);
    EXPECT_EQ(p->fired, 1);
    clock.advance(1);
    EXPECT_EQ(p->fired, 2);
    EXPECT_FALSE(hasTimer(p, nullptr));
}

TEST_F(ManualTimers, RepeatingFiresUntilRemovedFromInside)
{
    Reference<Probe> p(new Probe);
    p->action = [&] {
        if (p->fired == 3)
            removeTimer(p, nullptr);
    };
    addTimer(100, p, nullptr, true);
    clock.advance(250);
    EXPECT_EQ(p->fired, 2);
    clock.advance(10000);
    EXPECT_EQ(p->fired, 3);
    EXPECT_FALSE(hasTimer(p, nullptr));
}

TEST_F(ManualTimers, RemoveTimerTakesEveryTimerOfThePairOnly)
{
    Reference<Probe> p(new Probe);
    Reference<Probe> other(new Probe);
    addTimer(10, p, (void*)7, true);
    addTimer(20, p, (void*)7, false);
    addTimer(30, p, (void*)8, false);
    addTimer(30, other, (void*)7, false);
    removeTimer(p, (void*)7);
    EXPECT_FALSE(hasTimer(p, (void*)7));
    EXPECT_TRUE(hasTimer(p, (void*)8));
    EXPECT_TRUE(hasTimer(other, (void*)7));
    clock.advance(30);
    EXPECT_EQ(p->fired, 1);
    EXPECT_EQ(p->lastCookie, (void*)8);
    EXPECT_EQ(other->fired, 1);
    removeTimer(p, (void*)99);  // none: nothing
}

TEST_F(ManualTimers, ManagerHoldsTheListenerUntilRemovalOrFiring)
{
    int before = g_liveListeners;
    {
        Probe* p = new Probe;  // count 0: the timer becomes its only holder
        addTimer(10, p, nullptr, false);
        EXPECT_EQ(g_liveListeners, before + 1);
        clock.advance(10);
        EXPECT_EQ(p == nullptr, false);
    }
    EXPECT_EQ(g_liveListeners, before) << "a fired one-shot timer releases its listener";

    Probe* q = new Probe;
    addTimer(10, q, nullptr, true);
    addTimer(10, q, (void*)1, true);
    removeTimer(q, nullptr);
    EXPECT_EQ(g_liveListeners, before + 1);
    removeTimer(q, (void*)1);
    EXPECT_EQ(g_liveListeners, before);
}

TEST_F(ManualTimers, ListenerMayDropItsLastReferenceWhileRunning)
{
    int before = g_liveListeners;
    Probe* p = new Probe;
    bool ran = false;
    p->action = [&] {
        removeTimer(p, nullptr);  // drops the manager's reference: only the call's is left
        ran = true;
        EXPECT_EQ(g_liveListeners, before + 1) << "deleted while its onEvent runs";
    };
    addTimer(5, p, nullptr, true);
    clock.advance(5);
    EXPECT_TRUE(ran);
    EXPECT_EQ(g_liveListeners, before);
}

TEST_F(ManualTimers, TimerNobodyOwnsIsStopped)
{
    // A WM_TIMER whose id has no entry (a timer removed while its message was
    // already queued, or a stray id) stops that native timer.
    HWND h = getTimerManager()->getWindow()->getHandle();
    clock.start(h, 0x7777, 10);
    clock.advance(10);
    EXPECT_EQ(clock.running(), 0u);
}

TEST(SystemTimers, FireThroughTheMessageLoop)
{
    Reference<Probe> once(new Probe);
    Reference<Probe> repeat(new Probe);
    addTimer(20, once, nullptr, false);
    addTimer(10, repeat, nullptr, true);
    EXPECT_TRUE(screen::pumpUntil([&] { return once->fired == 1 && repeat->fired >= 3; }, 5000));
    removeTimer(repeat, nullptr);
    int seen = repeat->fired;
    screen::pumpFor(100);
    EXPECT_EQ(repeat->fired, seen) << "a removed timer fired again";
    EXPECT_EQ(once->fired, 1);
}

TEST(SystemTimers, ScaledClockShortensSlowTimers)
{
    ScaledTimerClock fast(1000);
    setTimerClock(&fast);
    Reference<Probe> p(new Probe);
    DWORD start = GetTickCount();
    addTimer(60000, p, nullptr, false);  // a minute, scaled to 60 ms
    EXPECT_TRUE(screen::pumpUntil([&] { return p->fired == 1; }, 5000));
    EXPECT_LT(GetTickCount() - start, 5000u);
    setTimerClock(nullptr);
}
