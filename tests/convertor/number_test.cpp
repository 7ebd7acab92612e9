/*
 * Exercises the number, unit, fixed-point, range and rate convertors: which texts check accepts,
 * what parse stores, and what format, describe and the category calls return. Texts go through
 * expectReads, which parses a text only when its case expects acceptance; values go through
 * roundTrips, from format through check and parse back to the same text. These helpers take hold
 * of the convertor they get, so a fresh one can be passed straight in, while one needed for
 * several calls stays in a Reference of the test.
 */
#include "vuz/convertor/number.h"

#include <gtest/gtest.h>
#include <stdio.h>

#include "tests/convertor/round_trip.h"
#include "vuz/convertor/rate.h"

namespace {

// Two signed ends, low first, as integerRangeConvertor stores them. sameValue compares with ==, so
// the type brings its own operator.
struct IntPair {
    int32_t low, high;
    bool operator==(const IntPair& o) const { return low == o.low && high == o.high; }
};

// The third factory argument is the unset value and the fourth the default, as the next test shows
// with -1 and 20.
TEST(IntegerConvertor, BoundsDefaultAndTexts)
{
    Reference<IConvertor> c(integerConvertor(1, 10, 0, INT32_MAX));
    int32_t v = 99;
    c->setDefault(&v);
    EXPECT_EQ(1, v);  // a default of 0x7FFFFFFF is the minimum
    // A leading space is accepted, a trailing one is not. 4294967297 is 2^32 + 1, which would
    // become an acceptable 1 if the digits were gathered in 32 bits without an overflow test.
    static const ReadCase<int32_t> reads[] = {
        {"11", false, 0}, {" 5", true, 5}, {"5 ", false, 0},         {"", false, 0},   {"10", true, 10},
        {"1", true, 1},   {"0", false, 0}, {"4294967297", false, 0}, {"5x", false, 0},
    };
    expectReads(c.get(), reads);
    Reference<IConvertor> zero(integerConvertor(0, 10, -1, 0));
    EXPECT_TRUE(zero->check(""));  // the empty text reads as 0
    EXPECT_EQ(string("integer"),
              Reference<IConvertor>(integerConvertor(INT32_MIN, INT32_MAX, 0, 0))->describe());
    EXPECT_EQ(string("integer greater than 0"),
              Reference<IConvertor>(integerConvertor(1, INT32_MAX, 0, 0))->describe());
    // The router's own spelling, kept.
    EXPECT_EQ(string("ingeger in range [1;10]"), c->describe());
}

TEST(IntegerConvertor, DefaultIsClampedWhenShown)
{
    // Kept on purpose: a default outside the bounds is shown clamped into them.
    Reference<IConvertor> c(integerConvertor(5, 10, -1, 20));
    int32_t v = 20;
    EXPECT_EQ(string("10"), c->format(&v));
    v = 2;  // not the default: shown as it is
    EXPECT_EQ(string("2"), c->format(&v));
    EXPECT_FALSE(c->isSet(&(v = -1)));
    c->setUnset(&v);
    EXPECT_EQ(-1, v);
}

TEST(IntegerConvertor, Categories)
{
    Reference<IConvertor> c(integerConvertor(INT32_MIN, INT32_MAX, 0, 0));
    // The category is the power of ten at or above the value, from 10 to 10000: 10 stays in 10, 11
    // moves to 100. Negative values join the lowest one, and 10001 is past the last and gets -1.
    struct {
        int32_t value;
        int32_t category;
        const char* name;
    } cases[] = {{7, 10, "10"},        {10, 10, "10"},          {11, 100, "100"},
                 {-5, 10, "10"},       {10000, 10000, "10000"}, {10001, -1, "more than 10000"},
                 {INT32_MIN, 10, "10"}};
    for (auto& k : cases) {
        EXPECT_EQ(k.category, c->category(&k.value)) << k.value;
        EXPECT_EQ(string(k.name), c->categoryName(&k.value));
    }
}

TEST(NumberConvertor, RadixTextsAndRoundTrips)
{
    Reference<IConvertor> hex(numberConvertor(16, 0, 0xFFFFFFFFu, 0, 0));
    uint32_t v = 255;
    EXPECT_EQ(string("ff"), hex->format(&v));
    // 100000000 in hex is 2^32, one past the largest field value. The 0x prefix is accepted though
    // format does not write it, and the empty text reads as 0.
    static const ReadCase<uint32_t> hexReads[] = {
        {"FF", true, 255},       {"0xff", true, 255}, {"", true, 0},
        {"100000000", false, 0}, {"-1", false, 0},    {"g", false, 0},
    };
    expectReads(hex.get(), hexReads);
    Reference<IConvertor> bin(numberConvertor(2, 0, 0xFFFFFFFFu, 0, 0));
    EXPECT_TRUE(bin->check("101"));
    bin->parse(&v, "101");
    EXPECT_EQ(5u, v);
    EXPECT_EQ(string("5"), bin->format(&v));  // radices other than 16 write decimal
    EXPECT_EQ(string("hexadecimal number"), hex->describe());
    EXPECT_EQ(string("binary number greater than 0"),
              Reference<IConvertor>(numberConvertor(2, 1, 0xFFFFFFFFu, 0, 0))->describe());
    EXPECT_EQ(string("7 base number in range [1;5]"),
              Reference<IConvertor>(numberConvertor(7, 1, 5, 0, 0))->describe());
    // The values straddle a change in digit count (9, 10) and the sign bit (0x7FFFFFFF,
    // 0x80000000), where signed arithmetic would go wrong.
    uint32_t values[] = {0, 1, 9, 10, 255, 65535, 0x7FFFFFFF, 0x80000000u, 0xFFFFFFFFu};
    // Only radices whose output reads back belong in this loop. Radix 2 writes 5 as "5", which is
    // not a binary numeral.
    for (unsigned radix : {10u, 16u}) {
        for (uint32_t x : values)
            EXPECT_TRUE(roundTrips<uint32_t>(numberConvertor(radix, 0, 0xFFFFFFFFu, 0, 0), x))
                << radix << " " << x;
    }
    // Against the C library in the same run.
    for (uint32_t x : values) {
        char ref[16];
        snprintf(ref, sizeof ref, "%x", x);
        EXPECT_EQ(string(ref), number2string(x, 16));
        snprintf(ref, sizeof ref, "%u", x);
        EXPECT_EQ(string(ref), number2string(x, 10));
    }
}

TEST(NumberConvertor, DefaultOutsideBoundsShownAsMinimum)
{
    Reference<IConvertor> c(numberConvertor(10, 5, 10, 0, 0));
    uint32_t v = 0;
    // The text says 5 while the field holds 0, so only isSet can tell that the field is unset.
    EXPECT_EQ(string("5"), c->format(&v));
    EXPECT_FALSE(c->isSet(&v));
}

TEST(UnitConvertor, TextsAndReading)
{
    Reference<IConvertor> c(unitConvertor(0, 0xFFFFFFFFu));
    // A suffix is written only when nothing is lost: 2000000 divides by a million and becomes 2M,
    // 1500 does not divide by a thousand and stays. M is the largest suffix written here, so
    // 1000000000 is 1000M.
    struct {
        uint32_t value;
        const char* text;
    } shown[] = {{0, "0"},
                 {999, "999"},
                 {1000, "1k"},
                 {1500, "1500"},
                 {2000000, "2M"},
                 {1000000000, "1000M"},
                 {4294967295u, "4294967295"}};
    for (auto& k : shown) {
        EXPECT_EQ(string(k.text), c->format(&k.value));
        EXPECT_TRUE(roundTrips<uint32_t>(unitConvertor(0, 0xFFFFFFFFu), k.value)) << k.value;
    }
    // 4294968k is 4294968000, over 2^32 - 1; multiplied in 32 bits it would wrap to 704 and look
    // valid. In the same way 4295m would wrap to 32704. A suffix without digits counts as 0.
    static const ReadCase<uint32_t> reads[] = {
        {"5k", true, 5000},
        {"5K", true, 5000},
        {"4294967k", true, 4294967000u},
        {"4294968k", false, 0},
        {"4294M", true, 4294000000u},
        {"4295m", false, 0},
        {"5kb", false, 0},
        {"k", true, 0},
    };
    expectReads(c.get(), reads);
    uint32_t v = 1000;
    EXPECT_EQ(string("1k"), c->categoryName(&v));
    v = 1000001;
    EXPECT_EQ(1000000000, c->category(&v));
    EXPECT_EQ(string("1G"), c->categoryName(&v));
    v = 1000000001;
    EXPECT_EQ(-1, c->category(&v));
    EXPECT_EQ(string("10G"), c->categoryName(&v));
}

TEST(BigUnitConvertor, TextsAndReading)
{
    Reference<IConvertor> c(bigUnitConvertor(0, UINT64_MAX));
    uint64_t v = 1000000000;
    EXPECT_EQ(string("1G"), c->format(&v));
    // Unlike integerConvertor, this kind refuses a leading space, and it refuses the empty text
    // even though its minimum is 0. 18446744073709552G would wrap in 64 bits to 384000000, an
    // ordinary-looking value, unless the multiplication is tested for overflow.
    static const ReadCase<uint64_t> reads[] = {
        {"1g", true, 1000000000},
        {"5k", true, 5000},
        {"-1", false, 0},
        {"", false, 0},
        {" 1", false, 0},
        {"18446744073709551615", true, UINT64_MAX},
        {"18446744073709551616", false, 0},
        {"18446744073709552G", false, 0},
    };
    expectReads(c.get(), reads);
    for (uint64_t x : {0ull, 999ull, 1000ull, 2000000ull, 3000000000ull, 12345ull, 18446744073709551615ull})
        EXPECT_TRUE(roundTrips<uint64_t>(bigUnitConvertor(0, UINT64_MAX), x)) << x;
}

TEST(BigNumberConvertor, UnsetShownAsMinimum)
{
    // Kept on purpose: an unset value outside the range is shown as the minimum.
    Reference<IConvertor> c(bigNumberConvertor(10, 100, 0));
    uint64_t v = 0;
    EXPECT_EQ(string("10"), c->format(&v));
    EXPECT_FALSE(c->isSet(&v));
    EXPECT_FALSE(c->check("5"));
    EXPECT_FALSE(c->check("+50"));
    EXPECT_TRUE(c->check("50"));
    EXPECT_EQ(string("number in range [10;100]"), c->describe());
    EXPECT_TRUE(roundTrips<uint64_t>(bigNumberConvertor(0, UINT64_MAX, 0), UINT64_MAX));
}

TEST(FixedPointConvertor, TextsReadingAndExtremes)
{
    // The text is the value divided by the divisor, with as many decimals as the divisor has
    // zeros: 5 at 100 is 0.05. trim drops trailing zeros and a bare point. -250 at 1000 keeps its
    // sign though its whole part is 0, and INT32_MIN has no positive counterpart in int32_t.
    struct {
        uint32_t divisor;
        bool trim;
        int32_t value;
        const char* text;
    } shown[] = {{1000, true, 1500, "1.5"},
                 {1000, true, 2000, "2"},
                 {1000, true, -250, "-0.25"},
                 {1000, false, 2000, "2.000"},
                 {100, false, 5, "0.05"},
                 {1, false, 7, "7"},
                 {1000, false, INT32_MIN, "-2147483.648"},
                 {10, false, INT32_MAX, "214748364.7"}};
    for (auto& k : shown) {
        Reference<IConvertor> c(fixedPointConvertor(k.divisor, INT32_MIN, INT32_MAX, k.trim));
        EXPECT_EQ(string(k.text), c->format(&k.value)) << k.value;
        EXPECT_TRUE(
            roundTrips<int32_t>(fixedPointConvertor(k.divisor, INT32_MIN, INT32_MAX, k.trim), k.value))
            << k.text;
    }
    // At divisor 100 the text 1.234 gives 123.4, stored as 123: decimals beyond the scale are
    // accepted and dropped.
    static const ReadCase<int32_t> reads[] = {
        {"1.5", true, 150}, {"1.234", true, 123}, {"-0.5", true, -50},       {"1.", true, 100},
        {"1.x", false, 0},  {"1,5", false, 0},    {"99999999999", false, 0},
    };
    expectReads(fixedPointConvertor(100, INT32_MIN, INT32_MAX, 0), reads);
    Reference<IConvertor> whole(fixedPointConvertor(1, INT32_MIN, INT32_MAX, 0));
    EXPECT_FALSE(whole->check("1.5"));
    // Bounds are in stored units: 1000 means 10.00, so 10.01, stored as 1001, is one too many.
    Reference<IConvertor> bounded(fixedPointConvertor(100, 0, 1000, 0));
    EXPECT_FALSE(bounded->check("10.01"));
    EXPECT_TRUE(bounded->check("10"));
}

TEST(NumberRangeConvertor, ReadingAndTexts)
{
    // A single number sets both ends. A missing low end becomes 0, but a missing high end is
    // refused, as are ends in the wrong order.
    static const ReadCase<NumberPair> reads[] = {
        {"5", true, {5, 5}},   {"5-", false, {0, 0}},  {"-5", true, {0, 5}},
        {"3-7", true, {3, 7}}, {"7-3", false, {0, 0}},
    };
    expectReads(numberRangeConvertor(10, 0, 0xFFFFFFFFu, 0), reads);
    static const ReadCase<NumberPair> units[] = {{"1k-2M", true, {1000, 2000000}}};
    expectReads(numberRangeConvertor(10, 0, 0xFFFFFFFFu, 1), units);
    // No maximum (0): a high of 0 below the low is allowed.
    Reference<IConvertor> open(numberRangeConvertor(10, 0, 0, 0));
    EXPECT_TRUE(open->check("5-0"));
    EXPECT_TRUE(open->check("5-99999"));
    NumberPair p = {5, 5};
    EXPECT_EQ(string("5"), open->format(&p));
    for (NumberPair x : {NumberPair{1, 2}, NumberPair{0, 0}, NumberPair{1000, 5000}})
        EXPECT_TRUE(roundTrips<NumberPair>(numberRangeConvertor(16, 0, 0xFFFFFFFFu, 0), x));
    EXPECT_TRUE(
        roundTrips<NumberPair>(numberRangeConvertor(10, 0, 0xFFFFFFFFu, 1), NumberPair{1000, 2000000}));
    EXPECT_EQ(string("range greater than 4"),
              Reference<IConvertor>(numberRangeConvertor(10, 5, 0xFFFFFFFFu, 0))->describe());
}

TEST(IntegerRangeConvertor, ReadingAndTexts)
{
    // The separator is two dots, since a minus may be a sign here; a single dot or a space before
    // the dots gets the text refused.
    static const ReadCase<IntPair> reads[] = {
        {"-5..-1", true, {-5, -1}}, {"5..1", false, {0, 0}},  {"5..", false, {0, 0}},   {"5", true, {5, 5}},
        {"5.1", false, {0, 0}},     {"1..2x", false, {0, 0}}, {"1 ..2", false, {0, 0}},
    };
    expectReads(integerRangeConvertor(INT32_MIN, INT32_MAX), reads);
    for (IntPair x : {IntPair{-5, -1}, IntPair{3, 3}, IntPair{INT32_MIN, INT32_MAX}})
        EXPECT_TRUE(roundTrips<IntPair>(integerRangeConvertor(INT32_MIN, INT32_MAX), x));
    Reference<IConvertor> c(integerRangeConvertor(0, 10));
    EXPECT_FALSE(c->check("-1..5"));
    EXPECT_EQ(string("range in [0;10]"), c->describe());
    IntPair d = {};
    c->setDefault(&d);
    EXPECT_FALSE(c->isSet(&d));
}

TEST(Rates, BitrateTexts)
{
    // Units step by 1024, and a larger one starts at two of it: 2047 stays in bps, 2048 is 2.00
    // kbps. Decimals are rounded, so 3071 / 1024 = 2.999 shows as 3.00.
    struct {
        uint32_t v;
        const char* text;
    } binary[] = {{0, ""},
                  {2047, "2047 bps"},
                  {2048, "2.00 kbps"},
                  {2100, "2.05 kbps"},
                  {3071, "3.00 kbps"},
                  {2097152, "2.00 Mbps"},
                  {0xFFFFFFFFu, "4096.00 Mbps"}};
    for (auto& k : binary)
        EXPECT_EQ(string(k.text), bitrate2string("", k.v)) << k.v;
    EXPECT_EQ(string("tx 5 bps"), bitrate2string("tx ", 5));
    Reference<IConvertor> c(bitrateConvertor());
    // The convertor steps by 1000 and cuts instead of rounding: 1999999 / 1000 = 1999.999 shows as
    // 1999.9.
    struct {
        uint32_t v;
        const char* text;
    } decimal[] = {{1999, "1999 bps"},    {2000, "2.0 kbps"},          {1999999, "1999.9 kbps"},
                   {2000000, "2.0 Mbps"}, {1999999999, "1999.9 Mbps"}, {4294967295u, "4.2 Gbps"}};
    for (auto& k : decimal)
        EXPECT_EQ(string(k.text), c->format(&k.v));
    Reference<IConvertor> big(bigBitrateConvertor());
    uint64_t huge = 5000000000000000000ull;
    EXPECT_EQ(string("5000000000.0 Gbps"), big->format(&huge));
}

TEST(Rates, SizesAndGroups)
{
    // Sizes leave plain bytes at 5000 but divide by 1024 and round: 5000 / 1024 = 4.88 shows as
    // 4.9.
    EXPECT_EQ(string("4999 B"), bytes2string(4999));
    EXPECT_EQ(string("4.9 KiB"), bytes2string(5000));
    EXPECT_EQ(string("4.8 MiB"), bytes2string(5000000));
    Reference<IConvertor> k(kbytesConvertor());
    uint32_t v = 4999;
    EXPECT_EQ(string("4999 KiB"), k->format(&v));
    v = 5000000;
    EXPECT_EQ(string("4.8 GiB"), k->format(&v));
    Reference<IConvertor> bb(bigBytesConvertor());
    uint64_t b = 5000000000ull;
    EXPECT_EQ(string("4.7 GiB"), bb->format(&b));
    EXPECT_EQ(string(""), bb->describe());
    Reference<IConvertor> d(decimalConvertor());
    // At most two groups of three are split off; the rest stays together in front, so 4294967295
    // begins with 4294.
    struct {
        uint32_t v;
        const char* text;
    } groups[] = {{999, "999"}, {1000, "1 000"}, {1000000, "1 000 000"}, {4294967295u, "4294 967 295"}};
    for (auto& g : groups)
        EXPECT_EQ(string(g.text), d->format(&g.v));
    Reference<IConvertor> bd(bigDecimalConvertor());
    int64_t s = -1500;
    EXPECT_EQ(string("-1 500"), bd->format(&s));
    // Negating INT64_MIN overflows int64_t, so its digits have to come from an unsigned value.
    s = INT64_MIN;
    EXPECT_EQ(string("-9223372036854 775 808"), bd->format(&s));
    // Signed values are ordered as unsigned, as stored.
    int64_t minus = -1, one = 1;
    EXPECT_TRUE(bd->less(&one, &minus));
}

TEST(Rates, DisplayOnly)
{
    // Includes texts these kinds write themselves, such as 2.0 kbps for 2000, and even those are
    // refused. The count passed below must equal the number of entries, since the helper gets a
    // plain pointer.
    static const char* const texts[] = {"", "0", "1", "1 000", "2.0 kbps", "5 B"};
    expectDisplayOnly<uint32_t>(bitrateConvertor(), 2000, texts, 6);
    expectDisplayOnly<uint64_t>(bigBitrateConvertor(), 2000, texts, 6);
    expectDisplayOnly<uint32_t>(bytesConvertor(), 5, texts, 6);
    expectDisplayOnly<uint32_t>(kbytesConvertor(), 5, texts, 6);
    expectDisplayOnly<uint64_t>(bigBytesConvertor(), 5, texts, 6);
    expectDisplayOnly<uint32_t>(decimalConvertor(), 1000, texts, 6);
    expectDisplayOnly<int64_t>(bigDecimalConvertor(), 1000, texts, 6);
}

}  // namespace
