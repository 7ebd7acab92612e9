/*
 * Checks the convertors built out of other convertors: a choice between alternatives, display-only
 * decorations, optional values and two fields joined by a separator. Each test lays out a small
 * struct or plain number, gives the factory the inner convertors and, where it takes them, the
 * offsets of their fields, then compares fields after parse and texts after format. The factories
 * return raw pointers, which go into a Reference or straight to roundTrips.
 */
#include "vuz/convertor/composite.h"

#include <gtest/gtest.h>
#include <stddef.h>

#include "tests/convertor/round_trip.h"
#include "tests/convertor/test_enum.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"

namespace {

// A host given as an address or a name, each in its own field.
struct Host {
    uint32_t address;
    string name;
};

vector<member> fields(std::initializer_list<member> m)
{
    vector<member> out;
    for (const member& x : m)
        out.push_back(x);
    return out;
}
// Each raw pointer from a factory goes into a Reference here, so the vector keeps the convertors
// alive.
vector<Reference<IConvertor>> convertors(std::initializer_list<IConvertor*> c)
{
    vector<Reference<IConvertor>> out;
    for (IConvertor* x : c)
        out.push_back(Reference<IConvertor>(x));
    return out;
}

IConvertor* hostConvertor()
{
    return altConvertor(fields({mbr<uint32_t>(offsetof(Host, address)), mbr<string>(offsetof(Host, name))}),
                        convertors({ipConvertor(0), textConvertor(1, 0xFFFFFFFFu, false)}));
}

TEST(AltConvertor, AlternativesInTheirOwnFields)
{
    Reference<IConvertor> c(hostConvertor());
    Host h = {0, "old"};
    ASSERT_TRUE(c->check("10.0.0.1"));
    c->parse(&h, "10.0.0.1");
    EXPECT_EQ(string("10.0.0.1"), c->format(&h));
    EXPECT_TRUE(h.name.empty());  // the other alternative is reset
    c->parse(&h, "router.lan");
    EXPECT_EQ(0u, h.address);
    EXPECT_EQ(string("router.lan"), h.name);
    EXPECT_EQ(string("router.lan"), c->format(&h));
    EXPECT_EQ(string("non zero ip address or text with at least 1 symbols"), c->describe());
    // Neither alternative takes the empty text: the name needs at least one symbol.
    EXPECT_FALSE(c->check(""));
    Host empty = {0, ""};
    EXPECT_FALSE(c->isSet(&empty));
    EXPECT_TRUE(c->showsEmpty(&empty));
    Host byName = {0, "b"}, byAddress = {1, ""};
    // Exactly one direction must hold; which alternative sorts first is left open.
    EXPECT_TRUE(c->less(&byAddress, &byName) != c->less(&byName, &byAddress));
    Reference<IConvertor> none(altConvertor(vector<member>(), vector<Reference<IConvertor>>()));
    EXPECT_EQ(string(""), none->format(&h));
    EXPECT_FALSE(none->check("x"));
}

struct Selected {
    uint32_t selector;
    uint32_t number;
    string text;
};

TEST(AltConvertor, SelectorForm)
{
    // The entry at index i is what parse stores in the selector for alternative i: 1 for the
    // number, 2 for the text.
    vector<unsigned int> values;
    values.push_back(1);
    values.push_back(2);
    Reference<IConvertor> c(altConvertor(
        mbr<uint32_t>(offsetof(Selected, selector)),
        fields({mbr<uint32_t>(offsetof(Selected, number)), mbr<string>(offsetof(Selected, text))}),
        convertors({numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0), textConvertor(0, 0xFFFFFFFFu, false)}),
        values));
    Selected s = {7, 42, "t"};
    EXPECT_EQ(string("42"), c->format(&s));  // an unknown selector shows alternative 0
    EXPECT_FALSE(c->isSet(&s));
    Selected o = {7, 43, "a"};
    // Alternative 0 also decides the order under an unknown selector: 42 comes before 43, although
    // "t" would come after "a".
    EXPECT_TRUE(c->less(&s, &o));
    c->parse(&s, "name");
    EXPECT_EQ(2u, s.selector);
    EXPECT_EQ(string("name"), s.text);
    // The number is asked before the text, so "12" moves the selector back from 2 to 1.
    c->parse(&s, "12");
    EXPECT_EQ(1u, s.selector);
    EXPECT_EQ(12u, s.number);
    EXPECT_TRUE(c->isSet(&s));
}

// The tristate wrapper is given no offsets, so this layout, the value and then the flag, has to
// match what it reads.
struct Tri {
    uint32_t value;
    unsigned char negated;
};

TEST(Wrappers, TristatePrefixPostfix)
{
    Reference<TestEnum> e(new TestEnum({{1, "tcp", false}, {2, "udp", false}}));
    Reference<IConvertor> t(tristateConvertor(enumConvertor(e, 0, false)));
    Tri plain = {2, 0}, negated = {1, 1};
    EXPECT_EQ(string("!tcp"), t->format(&negated));
    EXPECT_EQ(string("udp"), t->format(&plain));
    // The flag outweighs the value: 2 without it sorts before 1 with it.
    EXPECT_TRUE(t->less(&plain, &negated));
    EXPECT_FALSE(t->less(&negated, &plain));
    EXPECT_FALSE(t->check("!tcp"));
    Reference<IConvertor> post(postfixConvertor(numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0), " ms"));
    uint32_t v = 5;
    EXPECT_EQ(string("5 ms"), post->format(&v));
    EXPECT_FALSE(post->check("5 ms"));
    struct {
        uint32_t pad;
        uint32_t value;
    } r = {0, 0};
    // Offset 4 is the value behind the pad. The last argument hides a zero entirely, where the
    // short form below still shows "#0".
    Reference<IConvertor> pre(
        prefixConvertor(mbr<uint32_t>(4), numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0), "#", true));
    EXPECT_EQ(string(""), pre->format(&r));
    r.value = 3;
    EXPECT_EQ(string("#3"), pre->format(&r));
    Reference<IConvertor> shortPre(prefixConvertor(numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0), "#"));
    v = 0;
    EXPECT_EQ(string("#0"), shortPre->format(&v));
}

// Only the offset of the value is passed to the convertor, so the flag has to stay at the start of
// the struct.
struct Opt {
    unsigned char present;
    int32_t value;
};

TEST(Wrappers, OptionalAndUnsetAsEmpty)
{
    // The last argument decides what the empty text means: with true it reads as an absent value,
    // with false the value is always present.
    Reference<IConvertor> absent(
        optionalConvertor(mbr<int32_t>(offsetof(Opt, value)), integerConvertor(1, 10, 0, 5), true));
    Opt o = {1, 3};
    EXPECT_TRUE(absent->check(""));
    absent->parse(&o, "");
    EXPECT_EQ(0, o.present);
    EXPECT_EQ(string(""), absent->format(&o));
    EXPECT_TRUE(absent->showsEmpty(&o));
    absent->parse(&o, "7");
    EXPECT_EQ(1, o.present);
    EXPECT_EQ(7, o.value);
    Reference<IConvertor> always(
        optionalConvertor(mbr<int32_t>(offsetof(Opt, value)), integerConvertor(1, 10, 0, 5), false));
    EXPECT_FALSE(always->check(""));  // the empty text goes to the integer, which refuses it
    always->setDefault(&o);
    EXPECT_EQ(1, o.present);
    EXPECT_EQ(5, o.value);
    // An absent value sorts before a present one, whatever is left in its field: here 9 against 1.
    Opt none = {0, 9}, some = {1, 1};
    EXPECT_TRUE(always->less(&none, &some));
    EXPECT_FALSE(always->less(&none, &none));

    Reference<IConvertor> u(unsetAsEmptyConvertor(integerConvertor(1, 10, 0, 5)));
    // 0 shows as the empty text, but the empty text reads as the default 5, so an unset value does
    // not survive a round trip.
    int32_t v = 0;
    EXPECT_EQ(string(""), u->format(&v));
    EXPECT_TRUE(u->showsEmpty(&v));
    EXPECT_TRUE(u->check(""));
    v = 3;
    u->parse(&v, "");
    EXPECT_EQ(5, v);  // the integer's default
    EXPECT_TRUE(roundTrips<int32_t>(unsetAsEmptyConvertor(integerConvertor(1, 10, 0, 5)), 7));
}

struct Two {
    uint32_t a;
    uint32_t b;
    bool operator==(const Two& o) const { return a == o.a && b == o.b; }
};

TEST(Wrappers, DoubleField)
{
    Reference<IConvertor> c(
        doubleFieldConvertor(mbr<uint32_t>(0), numberConvertor(10, 0, 100, 0, 0), mbr<uint32_t>(4),
                             unsetAsEmptyConvertor(numberConvertor(10, 0, 100, 0, 0)), "/"));
    Two t = {9, 9};
    // The separator may be missing because the second convertor accepts the empty text; its
    // default 0 then replaces the old 9.
    ASSERT_TRUE(c->check("5"));
    c->parse(&t, "5");
    EXPECT_EQ(5u, t.a);
    EXPECT_EQ(0u, t.b);
    EXPECT_FALSE(c->check("5/101"));
    EXPECT_FALSE(c->check("x/1"));
    c->parse(&t, "5/6");
    EXPECT_EQ(string("5/6"), c->format(&t));
    EXPECT_EQ(string("double field"), c->describe());
    // The first fields are equal, so the second ones decide, as numbers: 9 before 10.
    Two x = {1, 9}, y = {1, 10};
    EXPECT_TRUE(c->less(&x, &y));
    EXPECT_TRUE(
        roundTrips<Two>(doubleFieldConvertor(mbr<uint32_t>(0), numberConvertor(10, 0, 100, 0, 0),
                                             mbr<uint32_t>(4), numberConvertor(10, 0, 100, 0, 0), "/"),
                        Two{3, 4}));
}

}  // namespace
