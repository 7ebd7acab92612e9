/*
 * Tests the convertors that turn text, secrets, addresses, names and number lists into display
 * text and back, along with the natural and version orders used for sorting. A convertor reaches
 * its value through an untyped pointer, so the tests keep the value in a local of the type the
 * convertor stores and pass its address. Reading is tried with tables of text, verdict and
 * expected value, while format, describe, category and less are called directly. Convertors and
 * listeners are reference counted and held by Reference. Where the router's state matters, the
 * host is declared before the convertor and so outlives it.
 */
#include "vuz/convertor/text.h"

#include <gtest/gtest.h>
#include <stdio.h>
#include <string>

#include "tests/convertor/test_host.h"

#include "foundation/listener.h"
#include "foundation/vector.h"
#include "tests/convertor/round_trip.h"
#include "tests/convertor/test_enum.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/list.h"
#include "vuz/convertor/number.h"

typedef vector<unsigned int> U32s;

// Compares size first, then elements in order, so the loop never indexes past the shorter list.
// The specialisation has to stand before the first use with U32s, or the general template would be
// instantiated instead.
template <>
bool sameValue(const U32s& a, const U32s& b)
{
    if (a.size() != b.size())
        return false;
    for (uint32_t i = 0; i < a.size(); ++i)
        if (a[i] != b[i])
            return false;
    return true;
}

namespace {

// Signed elements go in as their 32-bit pattern: -5 is passed as static_cast<unsigned>(-5), which
// is 4294967291.
U32s list(std::initializer_list<unsigned> v)
{
    U32s out;
    for (unsigned x : v)
        out.push_back(x);
    return out;
}

// Parallel lists: range i runs from lows[i] to highs[i], and a single number has both ends equal,
// so "5-7, 9" is lows 5, 9 and highs 7, 9. The range list convertor gets the address of the whole
// struct, so the order of the two vectors is part of what it relies on.
struct Ranges {
    U32s lows, highs;
    bool operator==(const Ranges& o) const { return sameValue(lows, o.lows) && sameValue(highs, o.highs); }
};

class Counter : public EventListener {
public:
    int events = 0;
    void onEvent(IEvent*) override { ++events; }
};

// Hiding is on before the test body makes its convertor. The base constructor has already
// installed the host by the time this body runs.
struct PasswordHost : TestConvertorHost {
    PasswordHost() { hiding = true; }
};

TEST(NaturalLess, Orders)
{
    // Digit runs compare as numbers, so "a2" comes before "a10", and "x01" before "x1" settles the
    // tie between equal numbers. Two edges are pinned as well: "v4294967295" sorts before "v5",
    // and the byte 0x80 sorts before a letter, as a signed char would.
    struct {
        const char* a;
        const char* b;
        bool less;
    } cases[] = {
        {"a2", "a10", true},  {"a10", "a2", false}, {"a10", "b1", true},   {"x01", "x1", true},
        {"x1", "x01", false}, {"9", "10", true},    {"10", "9", false},    {"a", "a", false},
        {"ab", "abc", true},  {"a2b", "a2c", true}, {"a2c", "a10b", true}, {"v4294967295", "v5", true},
        {"", "a", true},      {"\x80", "a", true},
    };
    for (auto& k : cases)
        EXPECT_EQ(k.less, naturalLess(k.a, k.b)) << k.a << " < " << k.b;
}

// A table sorts by a text column asking the order of each pair once: it must be the
// order the less gives both ways round, for every kind of text convertor, or the rows
// would sort one way and be found (by the less) another.
TEST(NaturalLess, OrderIsTheLessBothWaysRound)
{
    // The 24 texts are paired with each other and with themselves, so the equal case is covered
    // too. They mix plain words, versions and addresses, because each convertor also meets texts
    // that are not of its own kind.
    const char* texts[] = {"a2",   "a10", "b1",   "x01",     "x1",       "9",         "10",          "a",
                           "ab",   "abc", "a2b",  "a2c",     "a10b",     "v5",        "v4294967295", "",
                           "\x80", "7.1", "6.41", "6.41rc2", "10.0.0.2", "10.0.0.10", "fe80::1",     "a 2"};
    Reference<IConvertor> kinds[] = {textConvertor(0, ~0u, false), versionConvertor(), ipListConvertor(),
                                     secretConvertor(0, ~0u)};
    for (const char* x : texts)
        for (const char* y : texts) {
            string a(x), b(y);
            // The order has to be exactly -1, 0 or 1; some other negative or positive number would
            // fail the comparison.
            int32_t expected = naturalLess(a, b) ? -1 : naturalLess(b, a) ? 1 : 0;
            EXPECT_EQ(expected, naturalOrder(a, b)) << x << " ? " << y;
            for (auto& c : kinds) {
                // Each convertor is held to its own less rather than to naturalLess, since a
                // version list, for one, puts "6.41rc2" before "6.41".
                int32_t fromLess = c->less(&a, &b) ? -1 : c->less(&b, &a) ? 1 : 0;
                EXPECT_EQ(fromLess, c->order(&a, &b)) << c->describe() << ": " << x << " ? " << y;
            }
        }
}

TEST(VersionNumber, Packing)
{
    // Major goes in the top byte, minor in the next, then a stage letter, then a number. "6.40.1"
    // gives 0x06286601: 6, 40, 'f', 1. The letters sort as the stages do: 'a' alpha, 'b' beta, 'c'
    // rc, 'f' final. A "test" suffix stays at 'f' with 0x80 in the low byte, which puts it after
    // the plain version. Text that does not fit the pattern gives 0, as does "6.40.1beta2", where
    // two numbers would need the one low byte.
    struct {
        const char* text;
        uint32_t value;
    } cases[] = {
        {"6.40.1", (6u << 24) | (40u << 16) | ('f' << 8) | 1},
        {"6.41beta3", (6u << 24) | (41u << 16) | ('b' << 8) | 3},
        {"6.41rc2", (6u << 24) | (41u << 16) | ('c' << 8) | 2},
        {"6.41", (6u << 24) | (41u << 16) | ('f' << 8)},
        {"7.1test", (7u << 24) | (1u << 16) | ('f' << 8) | 0x80},
        {"6.41alpha", (6u << 24) | (41u << 16) | ('a' << 8)},
        {"6.41 (stable)", (6u << 24) | (41u << 16) | ('f' << 8)},
        {"6.40.1beta2", 0},
        {"6", 0},
        {"6.", 0},
        {"6.41gamma", 0},
        {"7.1test2", 0},
        {"6.40.", 0},
    };
    for (auto& k : cases)
        EXPECT_EQ(k.value, versionNumber(k.text)) << k.text;
    // 0x06296302 against 0x06296600: the stage letter decides before the last number is looked at.
    EXPECT_LT(versionNumber("6.41rc2"), versionNumber("6.41"));
    Reference<IConvertor> c(versionConvertor());
    string a("6.41rc2"), b("6.41");
    EXPECT_TRUE(c->less(&a, &b));
}

TEST(TextConvertor, LengthsDescriptionsAndCategories)
{
    // Both length limits are inclusive.
    Reference<IConvertor> c(textConvertor(1, 3, false));
    EXPECT_FALSE(c->check(""));
    EXPECT_TRUE(c->check("abc"));
    EXPECT_FALSE(c->check("abcd"));
    EXPECT_EQ(string("text with at least 1 and maximum 3 symbols"), c->describe());
    // A lower limit of 0 and an upper limit of all ones mean no limit, and the description leaves
    // out whichever is not there.
    EXPECT_EQ(string("text"), Reference<IConvertor>(textConvertor(0, 0xFFFFFFFFu, false))->describe());
    EXPECT_EQ(string("text with at least 2 symbols"),
              Reference<IConvertor>(textConvertor(2, 0xFFFFFFFFu, false))->describe());
    EXPECT_EQ(string("text with maximum 8 symbols"),
              Reference<IConvertor>(textConvertor(0, 8, false))->describe());
    string apple("apple"), avocado("Avocado"), empty;
    // The category is the first letter in upper case, so "apple" and "Avocado" fall together under
    // 'A'. Empty text has category 0 with an empty name, even though this convertor would refuse
    // it as input.
    EXPECT_EQ(c->category(&apple), c->category(&avocado));
    EXPECT_EQ('A', c->category(&apple));
    EXPECT_EQ(string("A"), c->categoryName(&apple));
    EXPECT_EQ(0, c->category(&empty));
    EXPECT_EQ(string(""), c->categoryName(&empty));
    // With the last argument true the category name keeps the text's own case: "y", not "Y". Only
    // the difference between the two numbers is checked, not where they start.
    Reference<IConvertor> g(textConvertor(0, 0xFFFFFFFFu, true));
    string x("x"), y("y");
    int32_t first = g->category(&x);
    EXPECT_EQ(first, g->category(&x));
    EXPECT_EQ(first + 1, g->category(&y));
    EXPECT_EQ(string("y"), g->categoryName(&y));
    EXPECT_TRUE(
        roundTrips<string>(textConvertor(0, 0xFFFFFFFFu, false), string("any text, even \"quoted\"")));
}

TEST(SecretConvertor, HidingFollowsTheSwitch)
{
    PasswordHost host;
    Reference<IConvertor> c(secretConvertor(0, 0xFFFFFFFFu));
    string s("abc"), t("xyz");
    EXPECT_EQ(string("***"), c->format(&s));
    // The two secrets begin with different letters yet share the category "*", so grouping rows
    // does not give away a first letter while hiding is on.
    EXPECT_EQ(c->category(&s), c->category(&t));
    EXPECT_EQ(string("*"), c->categoryName(&s));
    Reference<Counter> counter(new Counter);
    c->changeSource()->addListener(counter);
    // The flag is a plain field that notifies nobody. It is changed before the fire, so a listener
    // that formats again on the event sees the new state.
    host.hiding = false;
    host.switchSource->fire(nullptr);
    // The convertor passes the host's event on to its own listeners, once per switch.
    EXPECT_EQ(1, counter->events);
    EXPECT_EQ(string("abc"), c->format(&s));
    c->changeSource()->removeListener(counter);
}

TEST(IpListConvertor, OrderAndCategories)
{
    Reference<IConvertor> c(ipListConvertor());
    string a("10.0.0.2"), b("10.0.0.10"), d("10.0.0.200"), port("1.2.3.4:80"), name("host"),
        v6("2001:db8::1");
    EXPECT_TRUE(c->less(&a, &b));
    EXPECT_FALSE(c->less(&b, &a));
    EXPECT_EQ(c->category(&a), c->category(&d));
    EXPECT_EQ(string("10.0.0.0"), c->categoryName(&d));
    EXPECT_EQ(string("1.2.3.0"), c->categoryName(&port));
    EXPECT_EQ(string("H"), c->categoryName(&name));
    EXPECT_EQ(string("2001:db8::"), c->categoryName(&v6));
}

TEST(EnumTextAndHyperlink, Names)
{
    Reference<TestEnum> e(new TestEnum({{1, "ether1", false}, {2, "ether2", false}}));
    // This convertor takes the name itself as the value and accepts only names the enumeration
    // lists, whereas the hyperlink below stores the number and looks the name up for display.
    Reference<IConvertor> t(enumTextConvertor(e));
    EXPECT_TRUE(t->check("ether1"));
    EXPECT_FALSE(t->check("ether3"));
    EXPECT_EQ(string("selection"), t->describe());
    Reference<IConvertor> h(hyperlinkConvertor(e));
    uint32_t id = 2, missing = 7, none = 0xFFFFFFFFu;
    EXPECT_EQ(string("ether2"), h->format(&id));
    EXPECT_EQ(string("unknown"), h->format(&missing));
    EXPECT_FALSE(h->isSet(&none));
    // A link cannot be typed in: even a name that exists is refused.
    EXPECT_FALSE(h->check("ether2"));
    // The default is all ones, the value that counts as not set. It overwrites id, so this has to
    // come after the format of id above.
    h->setDefault(&id);
    EXPECT_EQ(0xFFFFFFFFu, id);
}

TEST(NumberListConvertor, ReadingAndOrder)
{
    // One trailing comma is allowed, and so is an empty text, but an empty element before or
    // between commas is not. Blanks may surround a comma but not replace it. 4294967296 is one
    // more than 32 bits hold, and "ff" needs radix 16.
    static const ReadCase<U32s> reads[] = {
        {"1, 2 ,3", true, list({1, 2, 3})},
        {"1,", true, list({1})},
        {"", true, list({})},
        {",1", false, list({})},
        {"1,,2", false, list({})},
        {"1 2", false, list({})},
        {"4294967296", false, list({})},
        {"ff", false, list({})},
    };
    expectReads(numberListConvertor(10, 0, 0xFFFFFFFFu), reads);
    Reference<IConvertor> c(numberListConvertor(16, 0, 0xFFFFFFFFu));
    U32s a = list({1, 2}), b = list({1, 3}), longer = list({1, 2, 0});
    // Elements are compared from the front, and a list that is the beginning of a longer one comes
    // first.
    EXPECT_TRUE(c->less(&a, &b));
    EXPECT_TRUE(c->less(&a, &longer));
    EXPECT_FALSE(c->less(&longer, &a));
    EXPECT_TRUE(roundTrips<U32s>(numberListConvertor(16, 0, 0xFFFFFFFFu), list({0xff, 0, 0xFFFFFFFFu})));
    Reference<IConvertor> bounded(numberListConvertor(10, 1, 5));
    EXPECT_FALSE(bounded->check("1,6"));
    // The list starts with an element in it, so finding it empty afterwards shows that the failed
    // read cleared it.
    U32s v = list({9});
    bounded->parse(&v, "1,,");
    EXPECT_TRUE(v.empty());  // a failed read leaves the list empty
}

TEST(CountedLists, CountsBoundsAndDescriptions)
{
    // One to three elements, each from 0 to 100. Unlike the plain number list, this one refuses a
    // trailing comma.
    Reference<IConvertor> u(uintListConvertor(1, 3, 10, 0, 100));
    static const ReadCase<U32s> reads[] = {
        {"1", true, list({1})}, {"1, 2,3", true, list({1, 2, 3})}, {"1,2,3,4", false, list({})},
        {"", false, list({})},  {"101", false, list({})},          {"1,", false, list({})},
    };
    expectReads(u.get(), reads);
    EXPECT_EQ(string("list of numbers in range [0;100] with at least 1 and at most 3 elements"),
              u->describe());
    // With only a lower bound the text names the number just below it: a minimum of 5 reads
    // "greater than 4".
    EXPECT_EQ(string("list of numbers greater than 4"),
              Reference<IConvertor>(uintListConvertor(0, 0xFFFFFFFFu, 10, 5, 0xFFFFFFFFu))->describe());
    EXPECT_EQ(string("list of numbers with at most 2 elements"),
              Reference<IConvertor>(uintListConvertor(0, 2, 10, 0, 0xFFFFFFFFu))->describe());
    Reference<IConvertor> s(intListConvertor(0, 0xFFFFFFFFu, 10, -10, 10));
    static const ReadCase<U32s> signedReads[] = {{"-5, 3", true, list({static_cast<unsigned>(-5), 3})},
                                                 {"-11", false, list({})}};
    expectReads(s.get(), signedReads);
    EXPECT_EQ(string("list of numbers in range [-10;10]"), s->describe());
    // Stored as unsigned, -5 is 4294967291 and would sort after 3; the signed list has to compare
    // the elements as signed.
    U32s neg = list({static_cast<unsigned>(-5)}), pos = list({3});
    EXPECT_TRUE(s->less(&neg, &pos));
    // INT32_MIN is included because its magnitude does not fit a signed 32-bit number.
    EXPECT_TRUE(roundTrips<U32s>(intListConvertor(0, 0xFFFFFFFFu, 10, INT32_MIN, INT32_MAX),
                                 list({static_cast<unsigned>(INT32_MIN), 0, 7})));
}

// The numbers are written in the radix they are read in, so an edit that changes nothing
// stores what was there.
TEST(CountedLists, OtherRadixesKeepTheirValues)
{
    Reference<IConvertor> hex(uintListConvertor(0, 0xFFFFFFFFu, 16, 0, 0xFFFFFFFFu));
    U32s v;
    // In radix 16 "10" is sixteen; written back in decimal it would come out as "16" and be read
    // the next time as 22.
    hex->parse(&v, "10,ff");
    EXPECT_EQ(list({16, 255}), v);
    EXPECT_EQ(string("10,ff"), hex->format(&v));
    EXPECT_TRUE(roundTrips<U32s>(uintListConvertor(0, 0xFFFFFFFFu, 16, 0, 0xFFFFFFFFu),
                                 list({0, 0xABCu, 0xFFFFFFFFu})));
    EXPECT_TRUE(roundTrips<U32s>(uintListConvertor(1, 4, 8, 0, 0xFFFFFFFFu), list({8, 511})));
    EXPECT_TRUE(roundTrips<U32s>(uintListConvertor(0, 0xFFFFFFFFu, 2, 0, 0xFFFFFFFFu), list({5, 0})));
    EXPECT_TRUE(roundTrips<U32s>(intListConvertor(0, 0xFFFFFFFFu, 16, INT32_MIN, INT32_MAX),
                                 list({static_cast<unsigned>(INT32_MIN), static_cast<unsigned>(-255), 0,
                                       static_cast<unsigned>(INT32_MAX)})));
    // A negative number is written as a minus sign and its magnitude, "-ff", not as the 32-bit
    // pattern ffffff01.
    Reference<IConvertor> signedHex(intListConvertor(0, 0xFFFFFFFFu, 16, -300, 300));
    U32s s = list({static_cast<unsigned>(-255), 16});
    EXPECT_EQ(string("-ff,10"), signedHex->format(&s));
}

TEST(RangeListConvertor, NamesRangesAndTrailingDash)
{
    // Value 1 has a name, which is accepted in place of the number and written back by format. The
    // name has to match whole, so "onex" is refused.
    Reference<TestEnum> e(new TestEnum({{1, "one", false}}));
    Reference<IConvertor> c(rangeListConvertor(10, 0, 0xFFFFFFFFu, 0, 0, e));
    static const ReadCase<Ranges> reads[] = {
        {"one,5-7, 9", true, {list({1, 5, 9}), list({1, 7, 9})}},
        {"7-5", false, {}},
        {"1-2-3", false, {}},
        // A trailing "-" would leave the lows one longer than the highs: refused.
        {"5-", false, {}},
        {"5 - ", false, {}},
        {"", true, {}},
        {"onex", false, {}},
        {"5 - 7", true, {list({5}), list({7})}},
    };
    expectReads(c.get(), reads);
    Ranges r;
    c->parse(&r, "one,5-7, 9");
    EXPECT_EQ(string("one,5-7,9"), c->format(&r));
    // r still holds three ranges from the read before, so the empty lists show that a failed read
    // clears both sides.
    c->parse(&r, "5-");
    EXPECT_TRUE(r.lows.empty());
    EXPECT_TRUE(r.highs.empty());
    EXPECT_TRUE(roundTrips<Ranges>(rangeListConvertor(16, 0, 0xFFFFFFFFu, 0, 0, nullptr),
                                   Ranges{list({1, 0x10, 0xff}), list({1, 0x20, 0xff})}));
    Reference<IConvertor> d(rangeListConvertor(10, 0, 100, 10, 20, nullptr));
    // The default is the single range 10-20 given at construction. It replaces what r held and
    // counts as not set.
    d->setDefault(&r);
    EXPECT_FALSE(d->isSet(&r));
    EXPECT_EQ(string("10-20"), d->format(&r));
    // The upper end is held to the bounds as well, not just the lower.
    EXPECT_FALSE(d->check("5-101"));
    // With equal lows the highs decide.
    Ranges a{list({1}), list({1})}, b{list({1}), list({2})};
    EXPECT_TRUE(d->less(&a, &b));
}

}  // namespace

// Lists of thousands of elements come out as one text, every element in order and
// nothing lost where the text's buffer grows; the text reads back to the same list.
TEST(ListTexts, LongListsComeOutWhole)
{
    const uint32_t n = 3000;
    U32s values;
    Ranges ranges;
    std::string decimal, hex, ranged, spaced;
    char one[32];
    for (uint32_t i = 0; i < n; ++i) {
        // The product wraps modulo 2^32, which is defined for unsigned numbers, and gives values
        // of varying length: 0, 2654435761, 1013904226 and so on.
        uint32_t v = i * 2654435761u;
        values.push_back(v);
        ranges.lows.push_back(i * 10);
        // One element in three is a real range and the others single numbers: 0-5, 10, 20, 30-35.
        // The expected text below has to follow the same rule.
        ranges.highs.push_back(i % 3 ? i * 10 : i * 10 + 5);
        const char* comma = i ? "," : "";
        snprintf(one, sizeof one, "%s%u", comma, v);
        decimal += one;
        snprintf(one, sizeof one, "%s%x", comma, v);
        hex += one;
        if (i % 3)
            snprintf(one, sizeof one, "%s%u", comma, i * 10);
        else
            snprintf(one, sizeof one, "%s%u-%u", comma, i * 10, i * 10 + 5);
        ranged += one;
        snprintf(one, sizeof one, "%s%u", i ? ", " : "", v);
        spaced += one;
    }
    // The expected texts are held by reference and must outlive the table. The convertors are raw
    // pointers until the loop takes them over.
    struct Case {
        IConvertor* convertor;
        const void* value;
        const std::string& want;
    } cases[] = {
        {numberListConvertor(10, 0, 0xFFFFFFFFu), &values, decimal},
        {uintListConvertor(0, 0xFFFFFFFFu, 16, 0, 0xFFFFFFFFu), &values, hex},
        {rangeListConvertor(10, 0, 0xFFFFFFFFu, 0, 0, nullptr), &ranges, ranged},
        {listConvertor(arrayAccessor(0), numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0), 0), &values, spaced},
    };
    for (uint32_t k = 0; k < sizeof cases / sizeof cases[0]; ++k) {
        // Takes over the new convertor and releases it at the end of the turn, so a table entry
        // can be used once only.
        Reference<IConvertor> c(cases[k].convertor);
        string text = c->format(cases[k].value);
        // A wrong length ends the test here, before the contents are compared.
        ASSERT_EQ(text.size(), cases[k].want.size()) << "case " << k;
        EXPECT_TRUE(std::string(text.data(), text.size()) == cases[k].want) << "case " << k;
        // The terminating zero must also be in place after the buffer has grown.
        EXPECT_EQ(text.c_str()[text.size()], 0) << "case " << k;
    }
    EXPECT_TRUE(roundTrips<U32s>(numberListConvertor(10, 0, 0xFFFFFFFFu), values));
    EXPECT_TRUE(roundTrips<Ranges>(rangeListConvertor(10, 0, 0xFFFFFFFFu, 0, 0, nullptr), ranges));
}
