/*
 * Checks the array accessors, the list convertor built on them, the filter operator helpers and
 * the defaults of display-only convertors. An accessor gets a raw pointer to a container and a raw
 * element buffer, so the accessor tests lay out both by hand and move elements with get and
 * append. The list convertor joins an accessor with an element convertor to give a container a
 * text, an order and a category. Objects are held in Reference, which releases them when its scope
 * ends; the test of joined event sources depends on that moment.
 */
#include "vuz/convertor/accessor.h"

#include <gtest/gtest.h>
#include <stddef.h>

#include "foundation/listener.h"
#include "foundation/vector.h"
#include "tests/convertor/round_trip.h"
#include "vuz/convertor/display_only.h"
#include "vuz/convertor/filter.h"
#include "vuz/convertor/list.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"

namespace {

typedef vector<unsigned int> U32s;

U32s list(std::initializer_list<unsigned> v)
{
    U32s out;
    for (unsigned x : v)
        out.push_back(x);
    return out;
}

TEST(Accessors, VectorLayouts)
{
    Reference<IArrayAccessor> a(arrayAccessor(7));
    EXPECT_EQ(nullptr, a->cast(CAST_CONVERTOR));
    EXPECT_EQ(4u, a->elementSize());
    uint32_t e = 0;
    a->initElement(&e);
    // The 7 given to arrayAccessor is the element default, written over the 0 in e.
    EXPECT_EQ(7u, e);
    U32s v = list({1, 2});
    EXPECT_EQ(2u, a->count(&v));
    a->get(&v, 1, &e);
    EXPECT_EQ(2u, e);
    a->get(&v, 2, &e);  // at the count: unchanged
    EXPECT_EQ(2u, e);
    // The buffer still holds the 2 read above, so {1, 2} becomes {1, 2, 2}.
    a->append(&v, &e);
    EXPECT_EQ(3u, v.size());
    a->clear(&v);
    EXPECT_TRUE(v.empty());

    Reference<IArrayAccessor> s(stringArrayAccessor());
    vector<string> strings;
    // Raw storage for one string. initElement must run before the assignment, which needs a living
    // string, and destroyElement must end it, since a char array runs no destructor.
    alignas(8) char buffer[sizeof(string)];
    s->initElement(buffer);
    *reinterpret_cast<string*>(buffer) = "hello";
    s->append(&strings, buffer);
    s->append(&strings, buffer);
    s->get(&strings, 0, buffer);
    EXPECT_EQ(string("hello"), *reinterpret_cast<string*>(buffer));
    s->destroyElement(buffer);
    EXPECT_EQ(2u, s->count(&strings));
    s->clear(&strings);
    EXPECT_EQ(0u, strings.size());

    Reference<IArrayAccessor> n6(network6ArrayAccessor());
    EXPECT_EQ(20u, n6->elementSize());
    Reference<IArrayAccessor> ip6(ip6ArrayAccessor());
    EXPECT_EQ(16u, ip6->elementSize());
}

TEST(Accessors, PairsBitsAndTristates)
{
    struct {
        U32s firsts, seconds;
    } pairs = {list({1, 2, 3}), list({10})};
    Reference<IArrayAccessor> p(pairArrayAccessor());
    // The accessor gets the address of two adjacent vectors and counts the first, even where the
    // second is shorter.
    EXPECT_EQ(3u, p->count(&pairs));
    // Both halves start at 9, so the 0 expected in e[1] must have been written by get and cannot
    // be a leftover.
    uint32_t e[2] = {9, 9};
    p->get(&pairs, 2, e);
    EXPECT_EQ(3u, e[0]);
    EXPECT_EQ(0u, e[1]);  // the seconds are shorter

    Reference<IArrayAccessor> b(bitsAccessor());
    // 0x16 has bits 1, 2 and 4 set, hence the count of 3 and the ascending values below. Bit 4 of
    // the second word does not raise the count.
    uint32_t words[2] = {0x16, 0x10};
    EXPECT_EQ(3u, b->count(words));
    uint32_t bit = 0;
    uint32_t expected[] = {1, 2, 4};
    for (uint32_t i = 0; i < 3; ++i) {
        b->get(words, i, &bit);
        EXPECT_EQ(expected[i], bit);
    }
    b->get(words, 3, &bit);
    EXPECT_EQ(5u, bit);  // past the last: just above the highest set bit
    bit = 4;
    b->append(words, &bit);
    // Bit 4 was already set in the first word, which stays 0x16, while the second drops from 0x10
    // to 0.
    EXPECT_EQ(0x16u, words[0]);
    EXPECT_EQ(0u, words[1]);
    bit = 36;  // bit numbers wrap at 32
    b->append(words, &bit);
    // 36 modulo 32 is 4, a bit that is already set, so the word is still 0x16.
    EXPECT_EQ(0x16u | 0x10u, words[0]);

    Reference<IArrayAccessor> tb(tristateBitsAccessor());
    uint32_t masks[2] = {0x1, 0x9};  // bit 0 in both, bit 3 negated only
    // Bit 0 counts once although both masks have it, and the first mask decides: it reads as not
    // negated.
    EXPECT_EQ(2u, tb->count(masks));
    TristateElement t = {};
    tb->get(masks, 0, &t);
    EXPECT_EQ(0u, t.value);
    EXPECT_EQ(0, t.negated);
    tb->get(masks, 1, &t);
    EXPECT_EQ(3u, t.value);
    EXPECT_EQ(1, t.negated);

    // Plain numbers come first and negated ones follow, so index 1 is past the single plain value
    // and reads 9 from the second vector.
    struct {
        U32s plain, negated;
    } tri = {list({7}), list({9})};
    Reference<IArrayAccessor> ta(tristateArrayAccessor());
    EXPECT_EQ(2u, ta->count(&tri));
    ta->get(&tri, 0, &t);
    EXPECT_EQ(7u, t.value);
    EXPECT_EQ(0, t.negated);
    ta->get(&tri, 1, &t);
    EXPECT_EQ(9u, t.value);
    EXPECT_EQ(1, t.negated);
    ta->get(&tri, 5, &t);  // beyond the count: unchanged
    EXPECT_EQ(9u, t.value);
}

TEST(Accessors, Tuple)
{
    struct Lists {
        U32s numbers;
        vector<string> names;
    } l;
    l.numbers = list({1, 2, 3});
    l.names.push_back(string("a"));
    l.names.push_back(string("b"));
    l.names.push_back(string("c"));
    l.names.push_back(string("d"));
    l.names.push_back(string("e"));
    // Leaves 2 numbers against 5 names; the tuple's count of 2 below follows the shorter list.
    l.numbers.pop_back();
    // The first member puts the string at byte 8 of an element, after the number at byte 0. The
    // other two say where each list lies within Lists.
    Reference<IArrayAccessor> t(
        tupleAccessor(member(8, nullptr), arrayAccessor(0), member(offsetof(Lists, numbers), nullptr),
                      stringArrayAccessor(), member(offsetof(Lists, names), nullptr)));
    EXPECT_EQ(8u + sizeof(string), t->elementSize());
    EXPECT_EQ(2u, t->count(&l));
    alignas(8) char element[8 + sizeof(string)];
    t->initElement(element);
    t->get(&l, 1, element);
    EXPECT_EQ(2u, *reinterpret_cast<uint32_t*>(element));
    EXPECT_EQ(string("b"), *reinterpret_cast<string*>(element + 8));
    t->append(&l, element);
    // One append pushes a part onto each list without evening them out: the number lands at index
    // 2 and the name at index 5.
    EXPECT_EQ(3u, l.numbers.size());
    EXPECT_EQ(6u, l.names.size());
    t->destroyElement(element);
}

TEST(ListConvertor, TextsOrderAndCategories)
{
    Reference<IConvertor> c(listConvertor(arrayAccessor(0), numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0), 0));
    U32s a = list({1, 2, 3}), empty;
    EXPECT_EQ(string("1, 2, 3"), c->format(&a));
    EXPECT_EQ(string(""), c->format(&empty));
    EXPECT_FALSE(c->isSet(&empty));
    // With no elements there is no category, which is reported as -1.
    EXPECT_EQ(-1, c->category(&empty));
    EXPECT_EQ(10, c->category(&a));
    EXPECT_EQ(string("10"), c->categoryName(&a));
    Reference<IConvertor> only(listConvertor(arrayAccessor(0), numberConvertor(10, 0, 0xFFFFFFFFu, 0, 0), 1));
    // With 1 as the last argument zeros are left out wherever they stand, so the one between 5 and
    // 6 goes too.
    U32s leading = list({0, 5, 0, 6});
    EXPECT_EQ(string("5, 6"), only->format(&leading));
    // The first differing element decides, so {1, 3} is not less than {1, 2, 9} whatever the
    // lengths. If one list is the beginning of the other, the shorter is less.
    struct {
        U32s a, b;
        bool less;
    } order[] = {{list({1, 2}), list({1, 2, 0}), true},
                 {list({1, 3}), list({1, 2, 9}), false},
                 {list({}), list({0}), true},
                 {list({0}), list({}), false}};
    for (auto& k : order)
        EXPECT_EQ(k.less, c->less(&k.a, &k.b));
    // Lists are for display: the text that format gives does not pass check.
    EXPECT_FALSE(c->check("1, 2, 3"));
    EXPECT_EQ(string("decimal number"), c->describe());
    Reference<IConvertor> strings(
        listConvertor(stringArrayAccessor(), textConvertor(0, 0xFFFFFFFFu, false), 0));
    vector<string> names;
    names.push_back(string("a"));
    names.push_back(string("b"));
    EXPECT_EQ(string("a, b"), strings->format(&names));
}

TEST(Filters, OperatorsAndConditions)
{
    // Runs on past the operators that have a text, since 10 has none below, so numbers outside the
    // range must count as not negative too.
    for (unsigned op = 0; op < 12; ++op)
        EXPECT_EQ(op == 1 || op == 3 || op == 5, isNegativeOperator(op)) << op;
    EXPECT_EQ(string("contains not"), string(filterOperatorText(FILTER_CONTAINS_NOT)));
    EXPECT_EQ(string(">="), string(filterOperatorText(FILTER_GREATER_OR_EQUAL)));
    EXPECT_EQ(string(""), string(filterOperatorText(10)));
    class Always : public IFilterCondition {
    public:
        bool matches(const void*) override { return true; }
    };
    Reference<IFilterCondition> c(new Always);
    EXPECT_EQ(nullptr, c->cast(CAST_FILTER_QUERY));
    EXPECT_TRUE(c->matches(nullptr));
}

// Counts deliveries without looking at the event, which lets the test fire a null one.
class Counter : public EventListener {
public:
    int events = 0;
    void onEvent(IEvent*) override { ++events; }
};

TEST(ConvertorBase, DefaultsAndJoinedSources)
{
    // Overrides four methods; the other answers below come from the base. There categoryName falls
    // back to the text of format, even though the category is -1.
    class Plain : public DisplayOnlyConvertor {
    public:
        string format(const void*) override { return "shown"; }
        bool isSet(const void*) override { return true; }
        string describe() override { return "plain"; }
        bool less(const void*, const void*) override { return false; }
    };
    Reference<IConvertor> p(new Plain);
    EXPECT_EQ(static_cast<void*>(p.get()), p->cast(CAST_CONVERTOR));
    EXPECT_EQ(nullptr, p->cast(CAST_ENUM));
    EXPECT_EQ(-1, p->category(nullptr));
    EXPECT_EQ(string("shown"), p->categoryName(nullptr));
    EXPECT_EQ(0, p->textStyle(nullptr));
    EXPECT_FALSE(p->showsEmpty(nullptr));
    EXPECT_EQ(string(""), p->hint("x"));

    Reference<EventSourceList> a(new EventSourceList), b(new EventSourceList);
    EXPECT_EQ(nullptr, mergeChangeSources(nullptr, nullptr));
    // With one source missing the other comes back itself, with no joined object around it.
    EXPECT_EQ(static_cast<IEventSource*>(a.get()), mergeChangeSources(a, nullptr));
    EXPECT_EQ(static_cast<IEventSource*>(b.get()), mergeChangeSources(nullptr, b));
    Reference<Counter> counter(new Counter);
    {
        Reference<IEventSource> joined(mergeChangeSources(a, b));
        joined->addListener(counter);
    }  // released right after adding: the listener stays with both sources
    a->fire(nullptr);
    b->fire(nullptr);
    EXPECT_EQ(2, counter->events);
    // A second joined source can undo what the first one added, because the registration is kept
    // in a and b and not in the joined object.
    Reference<IEventSource> again(mergeChangeSources(a, b));
    again->removeListener(counter);
    EXPECT_EQ(0u, a->listenerCount());
    EXPECT_EQ(0u, b->listenerCount());
}

}  // namespace
