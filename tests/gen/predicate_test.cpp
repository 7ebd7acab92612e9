// Predicates read from descriptor text and evaluated against fake login facts and
// fake objects.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "gen/predicate/predicate.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/descriptor_fixture.h"

namespace {

// The Doc is a local, so it is gone by the time a caller evaluates the result. A refused
// descriptor comes back as an empty pointer, which callers check before they evaluate it.
std::unique_ptr<Predicate> read(const char* text)
{
    Doc d(text);
    EXPECT_NE(nullptr, d.root) << text;
    return std::unique_ptr<Predicate>(readPredicate(d.root));
}

bool installedAddon(const char* name)
{
    // Equality rather than a prefix test: "wire" must not pass for "wireless".
    return strcmp(name, "wireless") == 0;
}

// Gives each test the same login facts and package query. The facts are set outside the
// predicates, so a test can change them after reading a predicate and evaluate it again.
class PredicateTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        boardName = "hq-router-9";
        boardFamily = "hx";
        boardArch = "arm64";
        daughter = "dx1";
        // Cleared first so that exactly one word remains. Capability 32 would be bit 0 of a second
        // word and must therefore be false.
        boardFeatures.clear();
        boardFeatures.push_back(1u << 5);
        // Binary 10, so only bit 1 is set. Bit 33 gives the same answer because 33 modulo 32 is 1.
        qsCaps = 2;
        hasPwd = false;
        setPackagePresentQuery(installedAddon);
    }
    void TearDown() override
    {
        // Both hooks are installed through setters and would otherwise carry over into the next
        // test. The finder is cleared here too, although only the slot test installs one.
        setPackagePresentQuery(nullptr);
        setSlotFieldFinder(nullptr);
    }
    LoginFacts facts;
};

// Tests of the router: the argument is ignored.
struct RouterCase {
    const char* text;
    bool expected;
};

TEST_F(PredicateTest, RouterFacts)
{
    // The expected results follow from the facts in SetUp: capability 5 is present, capability 4
    // is not, and there is no password. So the first "or" holds through its syscap test, and the
    // second has nothing that holds.
    const RouterCase cases[] = {
        {"{type:'or',pred:[{type:'syscap',value:5},{type:'haspwd'}]}", true},
        {"{type:'or',pred:[{type:'syscap',value:4},{type:'haspwd'}]}", false},
        {"{type:'not',pred:{type:'ruvelo'}}", false},
        {"{type:'ruvelo'}", true},
        {"{type:'supportmsgid'}", false},
        {"{type:'haspwd'}", false},
        {"{type:'syscap',value:5}", true},
        {"{type:'syscap',value:32}", false},  // one word of features
        {"{type:'syscap'}", false},
        {"{type:'qscap',bit:33}", true},  // bit 1
        {"{type:'qscap',bit:1}", true},
        {"{type:'qscap'}", false},
        {"{type:'qscap',bit:0,bit:1}", true},  // the last of a repeated key counts
        {"{type:'board',value:'^hq',re:1}", true},
        {"{type:'board',value:'^router',re:1}", false},
        {"{type:'board',value:'router',re:1}", true},  // searched anywhere
        {"{type:'board',value:'r-9$',re:1}", true},
        {"{type:'board',value:'hq'}", false},  // literal: whole family or name only
        {"{type:'board',value:'hx'}", true},
        {"{type:'board',value:'hq-router-9'}", true},
        {"{type:'board',value:'hq-router-9 '}", false},
        {"{type:'board',value:'HQ-ROUTER-9'}", false},
        {"{type:'board',re:1}", false},
        {"{type:'board',value:'[hq',re:1}", false},  // does not compile: compared literally
        {"{type:'arch',value:'arm64'}", true},
        {"{type:'arch',value:'arm'}", false},
        {"{type:'arch',value:7}", false},
        {"{type:'daughterboard',value:'dx1'}", true},
        {"{type:'daughterboard'}", false},
        {"{type:'addon',value:'wireless'}", true},
        {"{type:'addon',value:'wire'}", false},
        {"{type:'or'}", false},
        {"{type:'or',pred:{type:'ruvelo'}}", false},  // not an array: an empty list
        {"{type:'or',pred:[{type:'frobnicate'},{type:'ruvelo'}]}", true},
        {"{type:'not'}", false},  // nothing to negate
        {"{type:'not',pred:{type:'not',pred:{type:'qscap',bit:1}}}", true},
    };
    for (const RouterCase& c : cases) {
        LogCapture log;
        std::unique_ptr<Predicate> p = read(c.text);
        // Even descriptors with missing parts, such as an "or" without a list, must give a
        // predicate that evaluates to false. The assertion stops the test before a null pointer is
        // dereferenced.
        ASSERT_TRUE(p) << c.text;
        EXPECT_EQ(c.expected, p->evaluate(nullptr)) << c.text;
    }
}

TEST_F(PredicateTest, FactsAreReadAtEachEvaluation)
{
    // One predicate is kept across the changes below, so a result stored at reading time or at the
    // first evaluation would fail the test. Capability 37 is 32 + 5, which needs a second feature
    // word.
    std::unique_ptr<Predicate> p = read("{type:'or',pred:[{type:'syscap',value:37},{type:'haspwd'}]}");
    EXPECT_FALSE(p->evaluate(nullptr));
    hasPwd = true;
    EXPECT_TRUE(p->evaluate(nullptr));
    // Taken back so that the next true result can come only from the new feature word.
    hasPwd = false;
    boardFeatures.push_back(1u << 5);  // capability 37: bit 5 of the second word
    EXPECT_TRUE(p->evaluate(nullptr));
    // With no query installed, even the addon that installedAddon reports counts as absent.
    setPackagePresentQuery(nullptr);
    EXPECT_FALSE(read("{type:'addon',value:'wireless'}")->evaluate(nullptr));
    // The pattern does not compile and is compared literally. The family now equals it, so the
    // descriptor that is false in RouterFacts holds here.
    boardFamily = "[hq";
    EXPECT_TRUE(read("{type:'board',value:'[hq',re:1}")->evaluate(nullptr));
}

// Tests of a value, given a pointer to it.
TEST_F(PredicateTest, Values)
{
    uint32_t two = 2, four = 4, five = 5, twelve = 12;
    unsigned char yes = 1, no = 0;
    string abc("abc"), abcd("abcd"), empty;
    vector<unsigned char> noBytes, someBytes;
    someBytes.push_back(1);
    vector<unsigned int> list, none;
    list.push_back(1);
    list.push_back(7);
    struct Case {
        const char* text;
        // Untyped, so nothing checks the pairing: each pointer must lead to the type its predicate
        // reads, uint32_t for number and bitmap, unsigned char for bool, and a vector for
        // numarrayany and message.
        void* arg;
        bool expected;
    } cases[] = {
        {"{type:'number',value:[1,2,3]}", &two, true},
        {"{type:'number',value:[1,2,3]}", &four, false},
        {"{type:'number',value:[]}", &two, false},
        {"{type:'number'}", &two, false},
        {"{type:'number',value:2}", &two, false},  // neither an array nor an object
        {"{type:'bitmap',mask:12,value:4}", &five, true},
        {"{type:'bitmap',mask:12,value:4}", &twelve, false},
        {"{type:'bool',value:1}", &yes, true},
        {"{type:'bool',value:1}", &no, false},
        {"{type:'bool'}", &no, true},
        {"{type:'string',value:'abc'}", &abc, true},
        {"{type:'string',value:'abc'}", &abcd, false},
        {"{type:'string'}", &abc, false},
        {"{type:'string'}", &empty, false},
        {"{type:'numarrayany',value:7}", &list, true},
        {"{type:'numarrayany',value:7}", &none, false},
        {"{type:'message'}", &noBytes, true},
        {"{type:'message'}", &someBytes, false},
        {"{type:'not',pred:{type:'number',value:[1,2,3]}}", &four, true},
        {"{type:'or',pred:[{type:'number',value:[5]},{type:'bitmap',mask:2,value:2}]}", &two, true},
        // A value test without a value is false.
        {"{type:'number',value:[0]}", nullptr, false},
        {"{type:'string',value:''}", nullptr, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Predicate> p = read(c.text);
        ASSERT_TRUE(p) << c.text;
        // For the bitmap cases, 5 & 12 is 4 and matches the value, while 12 & 12 is 12 and does
        // not. A bool without a value expects 0, but a string without a value matches nothing, not
        // even an empty string.
        EXPECT_EQ(c.expected, p->evaluate(c.arg)) << c.text;
    }
}

TEST_F(PredicateTest, AnOrOfPredicatesThatReadDifferentValuesKeepsTheFirstKind)
{
    LogCapture log;
    // The router test reads no value, so the number test sets the kind. The string test differs
    // and is dropped with one log line; the bitmap test reads the same kind as the number test and
    // stays.
    std::unique_ptr<Predicate> p = read(
        "{type:'or',pred:[{type:'ruvelo'},{type:'number',value:[2]},{type:'string',value:'x'},"
        "{type:'bitmap',mask:1,value:1}]}");
    EXPECT_EQ("pred or: inner predicates read different values\n", log.text());
    EXPECT_TRUE(p->argumentKind() == u32ValueKind());
    EXPECT_FALSE(p->takesObject());
    uint32_t three = 3;
    EXPECT_TRUE(p->evaluate(&three));  // the router test holds; the string test is gone
    std::unique_ptr<Predicate> slot = read("{type:'not',pred:{type:'slot',slot:'n',pred:{type:'ruvelo'}}}");
    // A "not" reports what its inner predicate takes, here the object whose slot is read.
    EXPECT_TRUE(slot->takesObject());
    EXPECT_FALSE(read("{type:'haspwd'}")->argumentKind().hasValue());
}

TEST_F(PredicateTest, AnUnknownTypeIsLoggedAndRefused)
{
    struct Case {
        const char* text;
        const char* log;
    } cases[] = {
        {"{type:'frobnicate',value:1}", "unknown pred type frobnicate\nASSERT in gen/predicate:331\n"},
        {"{value:1}", "unknown pred type \nASSERT in gen/predicate:331\n"},
        {"{type:1}", "unknown pred type \nASSERT in gen/predicate:331\n"},
        {"{type:'nothing'}", "unknown pred type nothing\nASSERT in gen/predicate:331\n"},
        {"{type:'or '}", "unknown pred type or \nASSERT in gen/predicate:331\n"},
    };
    // The name is matched whole, so "or " with a trailing space is unknown. A missing type and a
    // type that is not a string are both logged as an empty name.
    for (const Case& c : cases) {
        LogCapture log;
        EXPECT_EQ(nullptr, read(c.text)) << c.text;
        EXPECT_EQ(c.log, log.text());
    }
    // A null node is refused as well, without a descriptor to name.
    EXPECT_EQ(nullptr, readPredicate(nullptr));
}

TEST_F(PredicateTest, SlotPredicatesKeepTheirSlotPerType)
{
    setSlotFieldFinder(fakeFinder);
    // Declared before the objects that point to them, so they are destroyed after them.
    FakeType a, b;
    a.slots["n"] = FAKE_SLOT(number, u32ValueKind());
    a.slots["t"] = FAKE_SLOT(text, ValueKind::text());
    // The same slot name leads to a different field in this type, which lets the checks below tell
    // the two places apart.
    b.slots["n"] = FAKE_SLOT(other, u32ValueKind());
    Reference<FakeObject> x(new FakeObject(&a)), y(new FakeObject(&b)), z(new FakeObject(nullptr));
    x->rec.number = 5;
    y->rec.number = 0;
    // With number at 0 and other at 5, a predicate that reused the place found for the first type
    // would read 0 and fail.
    y->rec.other = 5;
    std::unique_ptr<Predicate> p = read("{type:'slot',slot:'n',pred:{type:'number',value:[5]}}");
    EXPECT_TRUE(p->evaluate(x.get()));
    EXPECT_TRUE(p->evaluate(y.get()));  // its own slot, not the first type's offset
    // The values now trade roles: the wrong field holds the matching 5, so reusing the first
    // type's place would wrongly give true.
    y->rec.other = 4;
    y->rec.number = 5;
    EXPECT_FALSE(p->evaluate(y.get()));
    EXPECT_FALSE(p->evaluate(z.get()));  // no type
    EXPECT_FALSE(p->evaluate(nullptr));

    // Two predicates over one name, each with its own memory.
    std::unique_ptr<Predicate> q(pslot("n", readPredicate(Doc("{type:'bitmap',mask:1,value:1}").root)));
    // For x, 5 & 1 is 1 and matches. For y the slot is other, and 4 & 1 is 0.
    EXPECT_TRUE(q->evaluate(x.get()));
    EXPECT_FALSE(q->evaluate(y.get()));

    // A slot of another kind is never read as this one.
    x->rec.text = "abc";
    LogCapture log;
    std::unique_ptr<Predicate> wrongKind = read("{type:'slot',slot:'t',pred:{type:'number',value:[0]}}");
    EXPECT_FALSE(wrongKind->evaluate(x.get()));
    // Evaluated a second time to show that the mismatch is logged once, not at each evaluation.
    EXPECT_FALSE(wrongKind->evaluate(x.get()));
    EXPECT_EQ("slot t holds another kind of value\n", log.text());
    EXPECT_TRUE(read("{type:'slot',slot:'t',pred:{type:'string',value:'abc'}}")->evaluate(x.get()));

    // Missing slot, missing name, missing inner predicate.
    EXPECT_FALSE(read("{type:'slot',slot:'m',pred:{type:'ruvelo'}}")->evaluate(x.get()));
    EXPECT_FALSE(read("{type:'slot',pred:{type:'ruvelo'}}")->evaluate(x.get()));
    EXPECT_FALSE(read("{type:'slot',slot:'n'}")->evaluate(x.get()));
    // A router test under a slot holds when the slot exists.
    EXPECT_TRUE(read("{type:'slot',slot:'n',pred:{type:'ruvelo'}}")->evaluate(x.get()));

    // The same descriptor held for x earlier. Without a finder no slot can be located, so the
    // result is false.
    setSlotFieldFinder(nullptr);
    EXPECT_FALSE(read("{type:'slot',slot:'n',pred:{type:'number',value:[5]}}")->evaluate(x.get()));
}

TEST_F(PredicateTest, DeepNestingEndsInAnOrderlyRefusal)
{
    // Far deeper than any parsed document can be: the reader stops at the
    // parser's own depth instead of running out of stack.
    DeepChain chain(100000, "not", "pred", "ruvelo");
    LogCapture log;
    std::unique_ptr<Predicate> p(readPredicate(chain.top));
    // The refusal still yields a predicate, not null, and one log line for the whole chain.
    ASSERT_TRUE(p);
    EXPECT_EQ("predicate nested too deeply\n", log.text());
    // The result is not checked; the call only has to return.
    p->evaluate(nullptr);

    // At the parser's own depth everything is read.
    std::string text;
    // One level is left for the innermost object, so the text nests exactly kMaxDepth objects.
    for (uint32_t i = 0; i < JSParser::kMaxDepth - 1; ++i)
        text += "{type:'not',pred:";
    text += "{type:'ruvelo'}";
    text += std::string(JSParser::kMaxDepth - 1, '}');
    Doc d(text.c_str());
    ASSERT_TRUE(d.root);
    LogCapture quiet;
    std::unique_ptr<Predicate> q(readPredicate(d.root));
    ASSERT_TRUE(q);
    EXPECT_EQ("", quiet.text());
    // Each "not" flips the true result of the innermost test. Two wrappers would give true, three
    // false.
    EXPECT_EQ((JSParser::kMaxDepth - 1) % 2 == 0, q->evaluate(nullptr));
}

}  // namespace
