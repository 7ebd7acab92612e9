/*
 * Tests the convertors for intervals, ages, dates, clock parts and time zones, which hold a count
 * of seconds, or of fractions of a second, and show it as text. Router state comes from a host
 * that installs itself when constructed, so it is declared before the convertors that ask it.
 * Uptime, boot time and zone change only when a test sets them, and the timer fires only through
 * tick. Round trips check that a formatted value reads back unchanged, and the calendar is checked
 * against tables of known dates and by walking through days one by one.
 */
#include "vuz/convertor/time.h"

#include <gtest/gtest.h>

#include "tests/convertor/test_host.h"

#include "foundation/listener.h"
#include "tests/convertor/oracle_cases.h"
#include "tests/convertor/round_trip.h"
#include "vuz/convertor/host.h"

namespace {

// A router clock and a timer the test steps by hand.
class TestHost : public TestConvertorHost {
public:
    // Checks that the convertor asks for one second, then leaves the recording and counting to the
    // base.
    void startTimer(unsigned ms, EventListener* l, void* c) override
    {
        EXPECT_EQ(1000u, ms);
        TestConvertorHost::startTimer(ms, l, c);
    }
    // Fires the one-shot timer as the toolkit would: dropped first, then called.
    void tick()
    {
        // The local reference keeps the listener alive through the call. The timer is cleared
        // before the call because the listener may start it again from inside onEvent; clearing it
        // afterwards would wipe out the new one.
        Reference<EventListener> l = timer;
        timer = nullptr;
        if (l)
            l->onEvent(nullptr);
    }
};

class Counter : public EventListener {
public:
    int events = 0;
    void onEvent(IEvent*) override { ++events; }
};

TEST(IntervalConvertor, TextsAndReading)
{
    // The arguments are the lowest and highest value and the units per second.
    Reference<IConvertor> c(intervalConvertor(0, 0xFFFFFFFFu, 1));
    // Days appear only when there are some: 90061 is one day, one hour, one minute and one second.
    // All ones is an ordinary interval here, 49710 days and 23295 seconds, not a "none".
    struct {
        uint32_t v;
        const char* text;
    } shown[] = {{0, "00:00:00"},
                 {86400 + 3600 + 61, "1d 01:01:01"},
                 {59, "00:00:59"},
                 {0xFFFFFFFFu, "49710d 06:28:15"}};
    for (auto& k : shown) {
        EXPECT_EQ(string(k.text), c->format(&k.v));
        EXPECT_TRUE(roundTrips<uint32_t>(intervalConvertor(0, 0xFFFFFFFFu, 1), k.v));
    }
    // A bare number is seconds, otherwise hours, minutes and seconds must all be there: 1:30:15 is
    // 3600 + 1800 + 15 = 5415. The blank after the days is optional. A fraction is refused at one
    // unit per second, and so is a total that does not fit 32 bits.
    static const ReadCase<uint32_t> reads[] = {
        {"90", true, 90},
        {"1:30:15", true, 5415},
        {"2d 1:00:00", true, 2 * 86400 + 3600},
        {"1:30", false, 0},
        {"1.5", false, 0},
        {"-5", false, 0},
        {"2d1:00:00", true, 2 * 86400 + 3600},
        {"0:0:-1", false, 0},
        {"4294967296", false, 0},
        {"99999999d 0:0:0", false, 0},
        {"0:0:1x", false, 0},
    };
    expectReads(c.get(), reads);
}

TEST(IntervalConvertor, FractionsAndLongRests)
{
    Reference<IConvertor> c(intervalConvertor(0, 0xFFFFFFFFu, 100));
    // At 100 units per second 150 is one and a half seconds. The fraction is left out when it is
    // zero.
    uint32_t v = 150;
    EXPECT_EQ(string("00:00:01.50"), c->format(&v));
    v = 100;
    EXPECT_EQ(string("00:00:01"), c->format(&v));
    // Fraction digits count by their place, so "1.2" is 120 units and not 102.
    static const ReadCase<uint32_t> reads[] = {
        {"1.5", true, 150}, {"0:0:1.25", true, 125}, {"0:0:1.2", true, 120}};
    expectReads(c.get(), reads);
    for (uint32_t x : {1u, 99u, 150u, 8640000u + 1u})
        EXPECT_TRUE(roundTrips<uint32_t>(intervalConvertor(0, 0xFFFFFFFFu, 100), x)) << x;
    // A rest far longer than any fixed buffer (the text may come from a session file).
    string longRest("0:0:1.");
    longRest.append(5000, '7');
    EXPECT_TRUE(c->check(longRest));
    c->parse(&v, longRest);
    // Digits beyond the unit are cut off, not rounded: 1.777... seconds gives 177, not 178.
    EXPECT_EQ(177u, v);
    string longWord("0:0:");
    longWord.append(5000, 'x');
    EXPECT_FALSE(c->check(longWord));
}

TEST(IntervalConvertor, Descriptions)
{
    EXPECT_EQ(string("time interval"),
              Reference<IConvertor>(intervalConvertor(0, 0xFFFFFFFFu, 1))->describe());
    // The router's own wording, kept.
    EXPECT_EQ(string("timer interval greater than 00:00:09"),
              Reference<IConvertor>(intervalConvertor(10, 0xFFFFFFFFu, 1))->describe());
    EXPECT_EQ(string("time interval in range [00:00:01;1d 00:00:00]"),
              Reference<IConvertor>(intervalConvertor(1, 86400, 1))->describe());
    // Both bounds are inclusive: 0:1:0 is exactly 60 and passes, 0:1:1 is 61 and does not.
    Reference<IConvertor> bounded(intervalConvertor(10, 60, 1));
    EXPECT_FALSE(bounded->check("9"));
    EXPECT_TRUE(bounded->check("0:1:0"));
    EXPECT_FALSE(bounded->check("0:1:1"));
}

TEST(AgeConvertor, TextsAndNone)
{
    TestHost host;
    // The value is a moment on the uptime clock and the text is the time passed since: 1000 - 400
    // = 600 seconds, ten minutes.
    host.uptime = 1000;
    Reference<IConvertor> c(ageConvertor(1));
    uint32_t v = 400;
    EXPECT_EQ(string("00:10:00"), c->format(&v));
    v = 0xFFFFFFFFu;
    EXPECT_EQ(string(""), c->format(&v));
    EXPECT_FALSE(c->isSet(&v));
    // With a divisor the all-ones "none" is tested before dividing.
    Reference<IConvertor> d(ageConvertor(100));
    // v is still all ones. Divided by 100 first it would be 42949672 and no longer be recognised
    // as "none".
    EXPECT_EQ(string(""), d->format(&v));
    EXPECT_FALSE(d->isSet(&v));
    // 40000 / 100 = 400, so the age is the same ten minutes as above.
    v = 40000;
    EXPECT_EQ(string("00:10:00"), d->format(&v));
    static const char* const texts[] = {"", "00:10:00", "5"};
    expectDisplayOnly<uint32_t>(ageConvertor(1), 400, texts, 3);
}

TEST(AgeConvertor, TicksWhileListenedTo)
{
    TestHost host;
    Reference<IConvertor> c(ageConvertor(1));
    // Both ways to the event source must lead to the same object, hence the comparison of plain
    // addresses.
    EXPECT_EQ(static_cast<void*>(c->changeSource()), c->cast(CAST_EVENT_SOURCE));
    Reference<Counter> a(new Counter), b(new Counter);
    c->changeSource()->addListener(a);
    EXPECT_EQ(1, host.starts);
    c->changeSource()->addListener(b);
    EXPECT_EQ(1, host.starts);  // only the first listener starts the timer
    host.tick();
    EXPECT_EQ(1, a->events);
    EXPECT_EQ(1, b->events);
    EXPECT_EQ(2, host.starts);  // started again while listeners remain
    // The timer keeps running, because b still listens; the single stop counted further down comes
    // only when b leaves too.
    c->changeSource()->removeListener(a);
    host.tick();
    EXPECT_EQ(1, a->events);
    EXPECT_EQ(2, b->events);
    c->changeSource()->removeListener(b);
    EXPECT_EQ(1, host.stops);
    EXPECT_FALSE(host.timer);
    // Destroyed with a listener left: the timer stops and the listener is released.
    c->changeSource()->addListener(a);
    // Read after the listener was added, so the count includes the reference the convertor's
    // source holds. Destroying the convertor must give back exactly that one.
    int32_t before = a->refCount();
    c = nullptr;
    EXPECT_EQ(2, host.stops);
    EXPECT_EQ(before - 1, a->refCount());
}

TEST(DateTexts, AgreeWithGmtime)
{
    for (const DateCase& k : dateCases) {
        EXPECT_EQ(string(k.dateTime), dateText(k.seconds, true)) << k.seconds;
        EXPECT_EQ(string(k.date), dateText(k.seconds, false)) << k.seconds;
    }
    Reference<IConvertor> c(dateConvertor());
    // At midnight the convertor leaves the time out; at any other moment, such as 43200 (noon), it
    // shows it.
    uint32_t v = 0;
    EXPECT_EQ(string("Jan/01/1970"), c->format(&v));
    v = 43200;
    EXPECT_EQ(string("Jan/01/1970 12:00:00"), c->format(&v));
}

TEST(DateReader, AgreesWithTimegmAndKeepsItsRules)
{
    for (const DayCase& k : dayCases) {
        // Starts at 1, so an expected 0 passes only if the reader really wrote it.
        uint32_t s = 1;
        EXPECT_TRUE(readDate(k.text, &s)) << k.text;
        EXPECT_EQ(k.seconds, s) << k.text;
    }
    // Months are three letters in either case and years run from 1970 to 2105. A time may follow
    // the date, and so may blanks, but nothing else.
    static const ReadCase<uint32_t> reads[] = {
        {"Jan/1/1970", true, 0},
        {"feb/29/2024", true, 1709164800},
        // 2100 is no leap year.
        {"Mar/1/2100", true, 4107542400u},
        {"Feb/28/2100", true, 4107542400u - 86400},
        {"Jan/1/1969", false, 0},
        {"Jan/1/2106", false, 0},
        {"Jan/1/1970x", false, 0},
        {"Jan/1/1970 12:00:00", true, 43200},
        {"Jan/1/1970   ", true, 0},
        {"Jan/1/1970 24:00:00", false, 0},
        {"Jan/32/1970", false, 0},
        {"January/1/1970", false, 0},
        {"ja/1/1970", false, 0},
    };
    expectReads(dateConvertor(), reads);
    // Up to the last day the reader takes (Dec/31/2105).
    for (const DateCase& k : dateCases) {
        // The first weeks of 2106 still fit 32 bits and can be shown, but the reader refuses that
        // year, so such moments cannot make the round trip.
        if (k.seconds < 4291747200u) {
            EXPECT_TRUE(roundTrips<uint32_t>(dateConvertor(), k.seconds)) << k.seconds;
        }
    }
}

// Every day the reader takes at the end of its range, 2100 (no leap year) among them, reads
// back as the moment the calendar shows for it; 2106 lies past the 32-bit range.
TEST(DateReader, TheLastCenturyOfTheRangeFollowsTheCalendar)
{
    const uint32_t jan2099 = 4070908800u, jan2106 = 4291747200u;
    // Seven years, 2556 days: 2104 is the only leap year among them. The assertions stop at the
    // first wrong day, since a slip in the calendar would carry on through the days after it.
    for (uint32_t s = jan2099; s < jan2106; s += 86400) {
        uint32_t back = 0;
        string text = dateText(s, false);
        ASSERT_TRUE(readDate(text, &back)) << text.c_str();
        ASSERT_EQ(s, back) << text.c_str();
        // An hour past midnight makes the text carry a time, so that form is tried for each day as
        // well.
        ASSERT_TRUE(roundTrips<uint32_t>(dateConvertor(), s + 3600)) << text.c_str();
    }
    uint32_t v = 0;
    EXPECT_FALSE(readDate("Jan/1/2106", &v));
    EXPECT_FALSE(readDate("Feb/7/2106", &v));
}

TEST(DateAndTimeConvertor, OffsetAndRelativeFormsReadBack)
{
    TestHost host;
    host.offset = 3600;
    // With the last argument set the router's zone is added for display, so moment 0 shows as one
    // o'clock at an offset of 3600.
    Reference<IConvertor> gmt(dateAndTimeConvertor(0, 1, 1));
    uint32_t v = 0;
    EXPECT_EQ(string("Jan/01/1970 01:00:00"), gmt->format(&v));
    // Shown in the router's zone and read back from it: Apply does not move the moment.
    for (uint32_t x : {0u, 86400u, 1709164800u})
        EXPECT_TRUE(roundTrips<uint32_t>(dateAndTimeConvertor(0, 1, 1), x)) << x;
    host.offset = 0;
    // The relative form counts from the router's boot. The values tried are whole hundreds, which
    // at 100 units per second are whole seconds (123400 is 1234), since the text shows nothing
    // finer.
    host.boot = 3000000000u;
    for (uint32_t x : {0u, 100u, 123400u})
        EXPECT_TRUE(roundTrips<uint32_t>(dateAndTimeConvertor(1, 100, 0), x)) << x;
    // A moment before the router booted cannot be stored in the relative form.
    Reference<IConvertor> rel(dateAndTimeConvertor(1, 100, 0));
    EXPECT_FALSE(rel->check("Jan/1/1970"));
    EXPECT_EQ(string("date and time"), rel->describe());
}

TEST(ClockConvertors, DateKeepsTimeOfDay)
{
    Reference<IConvertor> d(clockDateConvertor());
    // 12:00:05 on the first day. Reading a date replaces the day and keeps these 43205 seconds, so
    // v must hold a proper value before parse.
    uint32_t v = 43200 + 5;
    EXPECT_EQ(string("Jan/01/1970"), d->format(&v));
    ASSERT_TRUE(d->check("feb/29/2024"));
    d->parse(&v, "feb/29/2024");
    EXPECT_EQ(1709164800u + 43205u, v);
    EXPECT_TRUE(d->isSet(&v));
    Reference<IConvertor> t(clockTimeConvertor());
    static const ReadCase<uint32_t> reads[] = {
        {"23:59:59", true, 86399}, {"24:00:00", false, 0}, {"1:2", false, 0}, {"0:60:0", false, 0}};
    expectReads(t.get(), reads);
    // Three days and 3661 seconds: only the part within the day is shown.
    v = 86400 * 3 + 3661;
    EXPECT_EQ(string("01:01:01"), t->format(&v));
    t->parse(&v, "0:0:1");
    EXPECT_EQ(1u, v);  // the whole value is replaced
}

TEST(TimezoneConvertor, TextsAndReading)
{
    Reference<IConvertor> c(timezoneConvertor());
    // The offset is cut to whole minutes, and the sign follows what is left, so -30 seconds shows
    // as "+00:00". INT32_MIN has no positive counterpart in 32 bits, yet must come out as 596523
    // hours and 14 minutes.
    struct {
        int32_t v;
        const char* text;
    } shown[] = {
        {3600, "+01:00"}, {-19800, "-05:30"}, {-30, "+00:00"}, {0, "+00:00"}, {INT32_MIN, "-596523:14"}};
    for (auto& k : shown)
        EXPECT_EQ(string(k.text), c->format(&k.v)) << k.v;
    // The sign applies to hours and minutes together: "-5:30" is -(18000 + 1800) = -19800.
    static const ReadCase<int32_t> reads[] = {
        {"-5:30", true, -19800}, {"+05:30", true, 19800}, {"5", false, 0},
        {"5:30x", false, 0},     {"--5:30", false, 0},
    };
    expectReads(c.get(), reads);
    // Whole minutes only; an offset with odd seconds would lose them in the text.
    for (int32_t x : {3600, -19800, 0, 45 * 60})
        EXPECT_TRUE(roundTrips<int32_t>(timezoneConvertor(), x)) << x;
}

}  // namespace
