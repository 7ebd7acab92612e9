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

// The ManualTimers tests swap in a clock that moves only when a test calls advance, so firings and
// running native timers can be counted exactly; the SystemTimers tests pump real messages and
// check with time limits. Probe is the listener in both: it notes each firing and its cookie, and
// its constructor and destructor keep this global count. Lifetime tests compare the count with its
// value at their start, not with zero.
int g_liveListeners = 0;

// Counts its firings and runs an optional action inside onEvent.
class Probe : public EventListener {
public:
    Probe() { ++g_liveListeners; }
    ~Probe() override { --g_liveListeners; }
    void onEvent(IEvent* e) override
    {
        TimerEvent* t = dynamic_cast<TimerEvent*>(e);
        // -1 marks an event that is no TimerEvent; null would not do, as it is a cookie many tests
        // use.
        lastCookie = t ? t->getCookie() : (void*)-1;
        // Counted before the action runs, so an action reading fired already sees the current
        // firing: 1 in the first call.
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
        // The clock is a member of the fixture and dies with it, so the global pointer to it must
        // be dropped here.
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
    // Only a and c are left, both due at 100: one firing each.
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
        // Only the first firing arms a new timer. The second, due at 10 + 50 = 60, leaves none
        // behind, which TearDown insists on.
        if (p->fired == 1)
            addTimer(50, p, nullptr, false);
    };
    addTimer(10, p, nullptr, false);
    clock.advance(10);
    EXPECT_EQ(p->fired, 1);
    EXPECT_FALSE(hadTimerInside);
    EXPECT_TRUE(hasTimer(p, nullptr));
    // Time is now 59, one short of the second firing.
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
    // Covers the firings at 100 and 200. The one at 300 removes the timer; without that the long
    // advance below would bring fired to 102.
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
    // Both timers with cookie 7 are gone, the repeating and the one-shot; what fired is the one
    // with cookie 8.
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
        // Looks at the pointer's value only: the Probe is already deleted here and must not be
        // dereferenced.
        EXPECT_EQ(p == nullptr, false);
    }
    EXPECT_EQ(g_liveListeners, before) << "a fired one-shot timer releases its listener";

    Probe* q = new Probe;
    addTimer(10, q, nullptr, true);
    addTimer(10, q, (void*)1, true);
    removeTimer(q, nullptr);
    // Each timer holds the listener for itself: with the first removed, the second still keeps it
    // alive.
    EXPECT_EQ(g_liveListeners, before + 1);
    removeTimer(q, (void*)1);
    EXPECT_EQ(g_liveListeners, before);
}

TEST_F(ManualTimers, ListenerMayDropItsLastReferenceWhileRunning)
{
    int before = g_liveListeners;
    // A raw pointer, so that the test itself holds no reference. Were the Probe deleted inside its
    // own call, the std::function being run would go with it, as it is a member.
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
    // Started on the clock directly, past the manager, so the manager has no entry for this id
    // when it fires.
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
    // The limit of 5000 ms only ends a failing run; the condition can be met after some 30 ms,
    // three periods of the repeating timer.
    EXPECT_TRUE(screen::pumpUntil([&] { return once->fired == 1 && repeat->fired >= 3; }, 5000));
    removeTimer(repeat, nullptr);
    // Read after the removal; the 100 ms pumped next would have room for about ten more firings.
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
    // The unsigned difference stays right even when the tick count wraps around between the two
    // readings.
    EXPECT_LT(GetTickCount() - start, 5000u);
    // No fixture resets the clock here, and fast is a local: it must be taken out before it goes
    // out of scope.
    setTimerClock(nullptr);
}

TEST_F(ManualTimers, NextTurnCallsOnceAndCanBeTakenBack)
{
    Reference<Probe> p(new Probe);
    Reference<Probe> gone(new Probe);
    addNextTurn(p, (void*)7);
    addNextTurn(gone, nullptr);
    EXPECT_TRUE(hasTimer(gone, nullptr));
    // A next-turn call is found and taken back by the same listener and cookie pair as a timer.
    removeTimer(gone, nullptr);
    clock.advance(1);
    EXPECT_EQ(p->fired, 1);
    EXPECT_EQ(p->lastCookie, (void*)7);
    EXPECT_EQ(gone->fired, 0);
    clock.advance(100);
    EXPECT_EQ(p->fired, 1) << "a next-turn call repeated";
    EXPECT_EQ(clock.running(), 0u);
}

namespace {
int g_paints = 0;
LRESULT CALLBACK countPaints(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_PAINT) {
        ++g_paints;
        PAINTSTRUCT ps;
        // BeginPaint validates the window; without it Windows would keep sending WM_PAINT and the
        // count would run on.
        BeginPaint(h, &ps);
        EndPaint(h, &ps);
        return 0;
    }
    return DefWindowProcA(h, msg, w, l);
}
}  // namespace

TEST(SystemTimers, NextTurnComesBeforePendingPaintsAndZeroDelayTimers)
{
    // The road from a step to the next must not wait for a window's paint: a zero-delay
    // timer does (Windows makes WM_TIMER only when no paint is pending), a next-turn call
    // does not. A call taken back before its turn never comes.
    WNDCLASSA wc = {};
    wc.lpfnWndProc = countPaints;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "next_turn_paints";
    RegisterClassA(&wc);
    HWND w = CreateWindowA("next_turn_paints", "next turn", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 40, 40, 200,
                           120, nullptr, nullptr, wc.hInstance, nullptr);
    ASSERT_TRUE(w);
    // The window's first paints are got out of the way before paintsBefore is read, so that a
    // later paint can only come from the InvalidateRect below.
    UpdateWindow(w);
    screen::pumpFor(50);
    Reference<Probe> zero(new Probe);
    Reference<Probe> turn(new Probe);
    Reference<Probe> taken(new Probe);
    int paintsBefore = g_paints;
    InvalidateRect(w, nullptr, TRUE);
    addTimer(0, zero, nullptr, false);
    addNextTurn(taken, nullptr);
    addNextTurn(turn, nullptr);
    removeTimer(taken, nullptr);
    MSG msg;
    // Stops right after the message that fires turn, so the checks below see what came before it.
    // The bound of 1000 messages keeps a lost call from looping through other messages for good.
    for (int i = 0; i < 1000 && turn->fired == 0 && GetMessageA(&msg, nullptr, 0, 0) > 0; ++i) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_EQ(turn->fired, 1);
    EXPECT_EQ(g_paints, paintsBefore) << "the next turn came after the paint";
    EXPECT_EQ(zero->fired, 0) << "a zero-delay timer came before the next turn";
    // Shows that the paint and the zero-delay timer were really pending and merely came later.
    EXPECT_TRUE(screen::pumpUntil([&] { return zero->fired == 1 && g_paints > paintsBefore; }, 5000));
    EXPECT_EQ(taken->fired, 0);
    EXPECT_EQ(turn->fired, 1);
    EXPECT_EQ(getTimerManager()->count(), 0u);
    DestroyWindow(w);
}
