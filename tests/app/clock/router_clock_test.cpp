// The router clock on the tests' manual clock: the uptime ticker lets the router's
// first four notices through and then advances a second at a time, reading the router
// again every 60 ticks; the clock ticker keeps at most one timer, reads the router at
// each whole minute and at once on the router's clock notification; the boot time
// holds against two seconds of jitter and does not wrap after 497 days.
#include <gtest/gtest.h>

#include <vector>

#include "api/object/object.h"
#include "app/clock/router_clock.h"
#include "app/main/main_hooks.h"
#include "gen/slots/number_kinds.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "tests/gdi/log_capture.h"
#include "tests/link/fake_timers.h"

namespace {

// The owner of a router object as the holders are: listeners per object, refreshes
// counted (each one request to the router).
class FakeOwner : public IObjectOwner {
public:
    void addObjectListener(IObject*, EventListener* l) override { listeners.push_back(l); }
    void removeObjectListener(IObject*, EventListener* l) override
    {
        for (size_t i = 0; i < listeners.size(); ++i)
            if (listeners[i].get() == l) {
                listeners.erase(listeners.begin() + i);
                return;
            }
    }
    void submit(IObject*, EventListener*) override {}
    void refresh(IObject*, uint32_t) override { ++refreshes; }
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override { return string("fake"); }
    // The router's answer: every listener told of a change.
    void changed()
    {
        std::vector<Reference<EventListener>> now(listeners);
        for (auto& l : now)
            l->onEvent(nullptr);
    }
    std::vector<Reference<EventListener>> listeners;
    int refreshes = 0;
};

uint32_t& u32(IObject* o, CType& t, const char* name)
{
    return *reinterpret_cast<uint32_t*>(static_cast<char*>(o->record()) + t.slot(name)->offset);
}

class RouterClock : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetFakeTimers();
        resourceType.add(snumber("Uptime", nullptr)).add(snumber("CPU Load", nullptr));
        if (withJiffies())
            resourceType.add(snumber("jiffies", nullptr));
        resourceType.resolve();
        clockType.add(snumber("Time", nullptr)).add(snumber("Date", nullptr)).add(snumber("GMT Offset", nullptr));
        clockType.resolve();
        resource = resourceType.createObject();
        clock = clockType.createObject();
        resourceOwner = new FakeOwner;
        clockOwner = new FakeOwner;
    }
    void TearDown() override
    {
        stopRouterClock();
        resetFakeTimers();
    }
    virtual bool withJiffies() { return false; }

    CType resourceType, clockType;
    Reference<IObject> resource, clock;
    Reference<FakeOwner> resourceOwner, clockOwner;
};

class RouterClockJiffies : public RouterClock {
protected:
    bool withJiffies() override { return true; }
};

}  // namespace

TEST_F(RouterClock, UptimeComesFromTheRouterForFourNoticesThenTicksAndIsRereadEvery60)
{
    startRouterClockOn(resource, resourceOwner, clock, clockOwner);
    ASSERT_EQ(1u, resourceOwner->listeners.size());
    u32(resource, resourceType, "Uptime") = 1000;
    for (int i = 0; i < 4; ++i)
        resourceOwner->changed();
    // Still the router's values: nothing ticks.
    EXPECT_EQ(1u, resourceOwner->listeners.size());
    advanceFakeTime(5000);
    EXPECT_EQ(1000u, routerClockUptime());
    // The fifth notice stops the listening and starts the seconds.
    resourceOwner->changed();
    EXPECT_EQ(0u, resourceOwner->listeners.size());
    advanceFakeTime(999);
    EXPECT_EQ(1000u, routerClockUptime());
    advanceFakeTime(1);
    EXPECT_EQ(1001u, routerClockUptime());
    advanceFakeTime(58000);
    EXPECT_EQ(1059u, routerClockUptime());
    EXPECT_EQ(0, resourceOwner->refreshes);
    // The 60th tick asks the router once and listens again; no timer runs meanwhile.
    advanceFakeTime(1000);
    EXPECT_EQ(1060u, routerClockUptime());
    EXPECT_EQ(1, resourceOwner->refreshes);
    EXPECT_EQ(1u, resourceOwner->listeners.size());
    advanceFakeTime(5000);
    EXPECT_EQ(1060u, routerClockUptime());
    // The router's answer stops the listening and the ticking goes on.
    u32(resource, resourceType, "Uptime") = 2000;
    resourceOwner->changed();
    EXPECT_EQ(0u, resourceOwner->listeners.size());
    advanceFakeTime(1000);
    EXPECT_EQ(2001u, routerClockUptime());
}

TEST_F(RouterClock, TheClockTicksWithOneTimerAndIsReadEachMinuteAndOnTheRoutersNotice)
{
    startRouterClockOn(resource, resourceOwner, clock, clockOwner);
    ClockTicker* t = routerClockTicker();
    ASSERT_TRUE(t);
    // Started: listening, and the clock asked for once.
    EXPECT_EQ(1, clockOwner->refreshes);
    EXPECT_TRUE(t->isListening());
    u32(clock, clockType, "Time") = 3600 + 50;
    u32(clock, clockType, "Date") = 1700000000u - 3650;
    clockOwner->changed();
    EXPECT_FALSE(t->isListening());
    EXPECT_TRUE(t->timerArmed());
    EXPECT_EQ(1u, fakeTimerCount());
    advanceFakeTime(3000);
    EXPECT_EQ(3653u, getRouterTime());
    // A clock set on the router: listen again and read now; the answer keeps one timer.
    routerClockNotification(nv::message());
    EXPECT_TRUE(t->isListening());
    EXPECT_EQ(2, clockOwner->refreshes);
    clockOwner->changed();
    clockOwner->changed();  // a second answer finds no listener and no second timer
    EXPECT_FALSE(t->isListening());
    EXPECT_EQ(1u, fakeTimerCount());
    // Seven seconds to the whole minute: the router is asked and the ticking waits.
    advanceFakeTime(7000);
    EXPECT_EQ(3660u, getRouterTime());
    EXPECT_EQ(3, clockOwner->refreshes);
    EXPECT_TRUE(t->isListening());
    EXPECT_FALSE(t->timerArmed());
    advanceFakeTime(5000);
    EXPECT_EQ(3660u, getRouterTime());
    EXPECT_EQ(1700000000u - 3650, getRouterDate());
}

TEST(BootTimeCache, HoldsWithin200HundredthsAndMovesWithOneLineBeyond)
{
    BootTime b;
    EXPECT_EQ(0u, b.update(0, 1000, 0, false, 0));      // no uptime
    EXPECT_EQ(0u, b.update(10, 0, 0, false, 0));        // no clock
    EXPECT_EQ(0u, b.cached());
    // 1,700,000,000 s now, up 100 s: booted at 1,699,999,900 s.
    EXPECT_EQ(169999990000ull, b.update(100, 1700000000u, 0, false, 0));
    {
        LogCapture log;
        // Two seconds either way: the same boot time, nothing logged.
        EXPECT_EQ(169999990000ull, b.update(100, 1700000002u, 0, false, 0));
        EXPECT_EQ(169999990000ull, b.update(102, 1700000000u, 0, false, 0));
        EXPECT_EQ("", log.text());
    }
    LogCapture log;
    // With jiffies: 201 hundredths moves it, with its line.
    uint64_t moved = b.update(100, 1700000000u, 0, true, 9799);
    EXPECT_EQ(169999990201ull, moved);
    EXPECT_EQ("INF: updating bootTime 169999990000 -> 169999990201 diff:201\n", log.text());
}

TEST(BootTimeCache, ALongUptimeDoesNotWrap)
{
    // 600 days up: uptime × 100 is past 32 bits.
    uint32_t up = 600u * 86400u;
    uint32_t now = 1800000000u;
    BootTime b;
    EXPECT_EQ((uint64_t)(now - up) * 100, b.update(up, now, 0, false, 0));
}

TEST_F(RouterClockJiffies, JiffiesAdvanceWithTheUptimeAndTheBootTimeRestsOnThem)
{
    startRouterClockOn(resource, resourceOwner, clock, clockOwner);
    ASSERT_TRUE(routerUptimeTicker()->hasJiffies());
    u32(resource, resourceType, "Uptime") = 100;
    u32(resource, resourceType, "jiffies") = 10050;
    u32(clock, clockType, "Date") = 1700000000u;
    for (int i = 0; i < 5; ++i)
        resourceOwner->changed();
    advanceFakeTime(2000);
    EXPECT_EQ(102u, routerClockUptime());
    EXPECT_EQ(10250u, u32(resource, resourceType, "jiffies"));
    EXPECT_EQ(170000000000ull - 10250, routerClockBootTime());
}

TEST(RouterClockBeforeLogin, EverythingReadsZero)
{
    stopRouterClock();
    EXPECT_EQ(0u, routerClockUptime());
    EXPECT_EQ(0u, getRouterTime());
    EXPECT_EQ(0u, routerClockBootTime());
    EXPECT_EQ(0, routerClockGmtOffset());
    routerClockNotification(nv::message());  // nothing to tell
}
