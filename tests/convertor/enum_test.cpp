/*
 * Checks how enumeration values become names and names become values: plain selections, names
 * mixed with numbers, bit sets, booleans, and enumerations combined out of others. TestEnum
 * supplies the entries, each a value, a name that may be null, and a flag, and its source member
 * lets a test fire a change. A convertor or a combined enumeration passes such changes on through
 * changeSource, where a listener can count them.
 */
#include "vuz/convertor/enum_convertor.h"

#include <gtest/gtest.h>

#include "foundation/listener.h"
#include "tests/convertor/round_trip.h"
#include "tests/convertor/test_enum.h"
#include "vuz/convertor/number.h"


namespace {

// The event itself is not looked at, so the tests can fire with a null one.
class Counter : public EventListener {
public:
    int events = 0;
    void onEvent(IEvent*) override { ++events; }
};

// Entries are searched in list order, so of two equal names the first wins: 3, not the lower 1. A
// failed search, a null enumeration included, returns false; the output is reset to 99 beforehand
// to show that it stays untouched.
TEST(String2Enum, FirstExactName)
{
    Reference<TestEnum> e(new TestEnum({{3, "same", false}, {1, "same", false}, {2, "Other", false}}));
    unsigned v = 99;
    EXPECT_TRUE(string2enum("same", e, &v));
    EXPECT_EQ(3u, v);
    v = 99;
    EXPECT_FALSE(string2enum("other", e, &v));  // case matters
    EXPECT_EQ(99u, v);
    EXPECT_FALSE(string2enum("sam", e, &v));
    EXPECT_FALSE(string2enum("same", nullptr, &v));
}

TEST(EnumConvertor, NamesOrderAndStyle)
{
    Reference<TestEnum> e(new TestEnum({{1, "item10", false}, {2, "item2", true}, {7, nullptr, false}}));
    // The 2 is the default value, which setDefault writes below; false orders by name and true by
    // value.
    Reference<IConvertor> c(enumConvertor(e, 2, false));
    // Both sides go through IEnum before becoming void pointers, since the address of a base may
    // differ from that of the whole object.
    EXPECT_EQ(static_cast<void*>(static_cast<IEnum*>(e.get())), c->cast(CAST_ENUM));
    EXPECT_EQ(static_cast<void*>(c.get()), c->cast(CAST_CONVERTOR));
    uint32_t a = 7, b = 1, d = 2, unknown = 9;
    EXPECT_EQ(string("unknown"), c->format(&unknown));
    EXPECT_FALSE(c->isSet(&unknown));
    EXPECT_EQ(string(""), c->categoryName(&unknown));
    EXPECT_TRUE(c->less(&a, &b));  // unnamed before named
    // Digits inside a name compare as a number; plain text order would put "item10" first.
    EXPECT_TRUE(c->less(&d, &b));  // item2 before item10
    EXPECT_FALSE(c->less(&b, &d));
    // The style comes from the flag of the entry: set for 2, clear for 1.
    EXPECT_EQ(1, c->textStyle(&d));
    EXPECT_EQ(0, c->textStyle(&b));
    uint32_t v = 0;
    // An unknown name still writes the field, with all bits set, so callers have to ask check
    // first.
    c->parse(&v, "nothing");
    EXPECT_EQ(0xFFFFFFFFu, v);
    c->setDefault(&v);
    EXPECT_EQ(2u, v);
    EXPECT_EQ(string("selection"), c->describe());
    EXPECT_EQ(static_cast<IEventSource*>(e->source.get()), c->changeSource());
    EXPECT_TRUE(roundTrips<uint32_t>(enumConvertor(e, 0, true), 1u));
    Reference<IConvertor> byValue(enumConvertor(e, 0, true));
    EXPECT_TRUE(byValue->less(&b, &d));
    // The enumeration is held by the convertor.
    Reference<IConvertor> held(enumConvertor(new TestEnum({{5, "five", false}}), 0, false));
    uint32_t five = 5;
    EXPECT_EQ(string("five"), held->format(&five));
}

TEST(EnumOrValueConvertor, NumbersWithNames)
{
    Reference<TestEnum> e(new TestEnum({{5, "five", false}}));
    Reference<IConvertor> c(enumOrValueConvertor(e, numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0)));
    // The convertor acts as an enumeration itself and names values its own entries lack: 7 is
    // called "7" by the number convertor.
    IEnum* face = static_cast<IEnum*>(c->cast(CAST_ENUM));
    ASSERT_TRUE(face);
    uint32_t v = 5;
    EXPECT_EQ(string("5 (five)"), c->format(&v));
    string name;
    EXPECT_TRUE(face->name(7, &name));
    EXPECT_EQ(string("7"), name);
    // The number in front decides: "7 (seven)" reads as 7 although no entry is called "seven".
    static const ReadCase<uint32_t> reads[] = {
        {"5 (five)", true, 5}, {"five", true, 5}, {"7", true, 7}, {"x", false, 0}, {"7 (seven)", true, 7},
    };
    expectReads(c.get(), reads);
    for (uint32_t x : {5u, 7u, 0u})
        EXPECT_TRUE(
            roundTrips<uint32_t>(enumOrValueConvertor(e, numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0)), x));
    // Both change sources are joined.
    Reference<IEventSource> source(c->changeSource());
    EXPECT_EQ(static_cast<IEventSource*>(e->source.get()), source.get());  // the number has none
}

TEST(NamedValueConvertor, NameOrFallback)
{
    Reference<TestEnum> e(new TestEnum({{0, "none", false}}));
    Reference<IConvertor> c(namedValueConvertor(e, numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0)));
    uint32_t v = 0;
    EXPECT_EQ(string("none"), c->format(&v));
    EXPECT_TRUE(c->isSet(&v));  // named, though the number's own isSet says no
    v = 30;
    EXPECT_EQ(string("30"), c->format(&v));
    // Names must match in case, and "None" is no number either, so both ways of reading refuse it.
    static const ReadCase<uint32_t> reads[] = {{"none", true, 0}, {"12", true, 12}, {"None", false, 0}};
    expectReads(c.get(), reads);
}

TEST(SetAndBool, Texts)
{
    Reference<TestEnum> e(
        new TestEnum({{0, "a", false}, {1, "b", false}, {2, "c", false}, {3, nullptr, false}}));
    Reference<IConvertor> s(setConvertor(e));
    // An entry's value is a bit position: 0x5 has bits 0 and 2, hence "a c". In 0x9 bit 3 has an
    // entry without a name and shows as "unknown".
    NumberPair p = {0x5, 0};
    EXPECT_EQ(string("a c"), s->format(&p));
    p.first = 0x9;
    EXPECT_EQ(string("a unknown"), s->format(&p));
    NumberPair x = {0x3, 0x2}, y = {0x2, 0};
    EXPECT_TRUE(s->less(&x, &y));  // 1 < 2 once excluded bits are taken out
    Reference<IConvertor> none(setConvertor(nullptr));
    EXPECT_EQ(string(""), none->format(&p));
    unsigned char t = 1, f = 0;
    // The row is the form passed to boolConvertor, the columns are the texts for true and false.
    // The order stays false before true even in the inverted form.
    const char* forms[3][2] = {{"yes", "no"}, {"no", "yes"}, {"!", ""}};
    for (int i = 0; i < 3; ++i) {
        Reference<IConvertor> b(boolConvertor(i));
        EXPECT_EQ(string(forms[i][0]), b->format(&t));
        EXPECT_EQ(string(forms[i][1]), b->format(&f));
        EXPECT_TRUE(b->less(&f, &t));
        EXPECT_FALSE(b->check("yes"));
    }
    static const char* const texts[] = {"a c", "a", ""};
    expectDisplayOnly<NumberPair>(setConvertor(e), NumberPair{5, 0}, texts, 3);
}

TEST(EnumCombinators, UnionAndExtraValue)
{
    Reference<TestEnum> a(new TestEnum({{1, "one", true}, {2, "two", false}}));
    Reference<TestEnum> b(new TestEnum({{2, "deux", false}, {3, "trois", false}}));
    Reference<IEnum> u(unionEnum(a, b));
    vector<unsigned int> values;
    u->values(values);
    // The lists are joined without removing duplicates, so 2 counts twice. Its name comes from the
    // first enumeration that has one: "two", not "deux".
    ASSERT_EQ(4u, values.size());
    EXPECT_EQ(1u, values[0]);
    EXPECT_EQ(3u, values[3]);
    string n;
    EXPECT_TRUE(u->name(2, &n));
    EXPECT_EQ(string("two"), n);
    EXPECT_TRUE(u->name(3, &n));
    EXPECT_EQ(string("trois"), n);
    EXPECT_TRUE(u->isValueFlagged(1));
    EXPECT_EQ(static_cast<void*>(u.get()), u->cast(CAST_ENUM));
    Reference<Counter> counter(new Counter);
    Reference<IEventSource> joined(u->changeSource());
    joined->addListener(counter);
    b->source->fire(nullptr);
    a->source->fire(nullptr);
    EXPECT_EQ(2, counter->events);
    joined->removeListener(counter);
    // Removing the only listener of the joined source must also detach it from both enumerations.
    EXPECT_EQ(0u, a->source->listenerCount());
    EXPECT_EQ(0u, b->source->listenerCount());

    Reference<IEnum> x(extraValueEnum(a, 0, "none"));
    values.clear();
    x->values(values);
    ASSERT_EQ(3u, values.size());
    // The extra value is put in front of the others.
    EXPECT_EQ(0u, values[0]);
    EXPECT_TRUE(x->name(0, &n));
    EXPECT_EQ(string("none"), n);
    EXPECT_TRUE(x->name(2, &n));
    EXPECT_EQ(string("two"), n);
    // Flags are not passed through: 1 is flagged in the inner enumeration but not here.
    EXPECT_FALSE(x->isValueFlagged(1));
    // A null inner enumeration is allowed; only the extra value then has a name, and there is no
    // change source.
    Reference<IEnum> bare(extraValueEnum(nullptr, 9, "all"));
    EXPECT_FALSE(bare->name(1, &n));
    EXPECT_EQ(nullptr, bare->changeSource());
}

}  // namespace
