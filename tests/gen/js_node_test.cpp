// Node query helpers and icon lists on parsed documents: typed values with their
// defaults, lookup by whole key, paths, typed field ids.
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include "gen/holders/icon_list.h"
#include "gen/holders/strtoul32.h"
#include "gen/js_parser.h"

namespace {

// One parser serves the whole test and each parse call restarts it, so the tests finish with one
// tree before they ask for the next.
class JSNodeTest : public ::testing::Test {
protected:
    JSNode* parse(const char* text)
    {
        // init has to come first: a parser fed before it answers every chunk with an error.
        parser.init();
        parser.feed(text, (uint32_t)strlen(text));
        JSNode* r = parser.finish();
        // EXPECT_NE records the failure but still hands the null back, so a test that must not go
        // on needs its own ASSERT_NE.
        EXPECT_NE(r, nullptr) << text;
        return r;
    }
    JSParser parser;
};

TEST_F(JSNodeTest, ValuesAndDefaults)
{
    // n is 2^32 + 2, one past what 32 bits can hold by enough to show the cut: intValue gives 2,
    // int64Value the whole number.
    JSNode* r = parse("{n:4294967298,s:'text',o:{},a:[1,2,3],big:0xFFFFFFFFFFFFFFFF,type:'map'}");
    ASSERT_NE(r, nullptr);
    JSNode* n = r->find("n");
    JSNode* s = r->find("s");
    JSNode* o = r->find("o");
    JSNode* a = r->find("a");
    EXPECT_EQ(n->intValue(-1), 2);  // low 32 bits
    EXPECT_EQ(n->int64Value(-1), 4294967298LL);
    // All 64 bits are set, which reads as -1 when signed; the default of 0 shows that this is the
    // value and not the fallback.
    EXPECT_EQ(r->find("big")->int64Value(0), -1LL);
    EXPECT_EQ(s->intValue(-1), -1);
    EXPECT_EQ(o->int64Value(7), 7);
    EXPECT_TRUE(s->valueIs("text"));
    EXPECT_FALSE(s->valueIs("tex"));
    // A number never equals a text, even one with the same digits.
    EXPECT_FALSE(n->valueIs("4294967298"));
    char* copy = s->dupText();
    ASSERT_NE(copy, nullptr);
    EXPECT_STREQ(copy, "text");
    // The copy has storage of its own, apart from the node's text, and the caller gives it back
    // with freeText.
    EXPECT_NE(copy, s->value.text);
    freeText(copy);
    EXPECT_EQ(n->dupText(), nullptr);
    EXPECT_EQ(a->childCount(), 3u);
    EXPECT_EQ(r->childCount(), 6u);
    EXPECT_EQ(o->childCount(), 0u);
    EXPECT_EQ(s->childCount(), 0u);
    EXPECT_EQ(o->firstChild(), nullptr);
    EXPECT_EQ(s->firstChild(), nullptr);
    EXPECT_EQ(a->firstChild()->value.number, 1u);
    EXPECT_EQ(r->typeNode(), r->find("type"));
    EXPECT_EQ(o->typeNode(), nullptr);
}

TEST_F(JSNodeTest, FindMatchesTheWholeKey)
{
    JSNode* r = parse("{abcdef:1,abcd:2,abc:3,'a b':4,abcd:5,x:[{abcd:6}]}");
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(r->find("abcd")->intValue(0), 2);  // the first of two
    EXPECT_EQ(r->find("abc")->intValue(0), 3);
    EXPECT_EQ(r->find("abcdef")->intValue(0), 1);
    EXPECT_EQ(r->find("a b")->intValue(0), 4);
    // Shares six characters with abcdef, as abcdX shares four with abcd; both must miss.
    EXPECT_EQ(r->find("abcdefg"), nullptr);  // agrees only in its first characters
    EXPECT_EQ(r->find("abcdX"), nullptr);
    EXPECT_EQ(r->find("ab"), nullptr);
    EXPECT_EQ(r->find(""), nullptr);
    // The object inside the array does hold abcd, but find looks at a node's own members and does
    // not descend.
    EXPECT_EQ(r->find("x")->find("abcd"), nullptr);  // arrays have no keys
    EXPECT_EQ(r->find("abc")->find("abc"), nullptr);

    // "type" that is not a string is not looked past.
    JSNode* t = parse("{type:1,type:'x'}");
    // The first type is the number 1, so the answer is null although a string type follows it.
    EXPECT_EQ(t->typeNode(), nullptr);
}

TEST_F(JSNodeTest, PathsAndFieldIds)
{
    JSNode* r =
        parse("{p:[24,1,'x',4294967295],o:{a:3,b:4},s:'u1F',e:'',z:'s 2a',w:'qzz',m:'b-1',h:'s0x10'}");
    ASSERT_NE(r, nullptr);
    // The array ends with 0xFFFFFFFF and 'x', not being a number, becomes 0; four elements
    // therefore give five entries.
    uint32_t* path = r->find("p")->toPath();
    const uint32_t want[] = {24, 1, 0, 0xFFFFFFFF, 0xFFFFFFFF};  // the last id is a value
    EXPECT_EQ(memcmp(path, want, sizeof want), 0);
    uint32_t* copy = copyPath(path);  // stops at the first 0xFFFFFFFF
    // The copy took the id 0xFFFFFFFF for the end, so it has only four entries to compare.
    EXPECT_EQ(memcmp(copy, want, 4 * sizeof(uint32_t)), 0);
    freePath(copy);
    freePath(path);
    // An object gives its members' values in order; the keys play no part.
    path = r->find("o")->toPath();
    EXPECT_EQ(path[0], 3u);
    EXPECT_EQ(path[1], 4u);
    EXPECT_EQ(path[2], 0xFFFFFFFFu);
    freePath(path);
    // A string has no elements, yet the result is a path holding just the end mark, not null.
    path = r->find("s")->toPath();
    EXPECT_EQ(path[0], 0xFFFFFFFFu);
    freePath(path);
    EXPECT_EQ(copyPath(nullptr), nullptr);

    JSNode* s = r->find("s");
    EXPECT_TRUE(s->idLetterIs('u'));
    EXPECT_FALSE(s->idLetterIs('U'));
    // The first character is the letter and the rest is read as hexadecimal.
    EXPECT_EQ(s->idNumber(), 0x1Fu);
    EXPECT_FALSE(r->find("e")->idLetterIs('u'));
    // The empty text's first byte is 0, but that must not count as a letter.
    EXPECT_FALSE(r->find("e")->idLetterIs(0));
    EXPECT_EQ(r->find("e")->idNumber(), 0u);
    EXPECT_EQ(r->find("z")->idNumber(), 0x2Au);        // blanks skipped
    EXPECT_EQ(r->find("w")->idNumber(), 0u);           // no hex digit
    EXPECT_EQ(r->find("m")->idNumber(), 0xFFFFFFFFu);  // strtoul negates a minus
    EXPECT_EQ(r->find("h")->idNumber(), 0x10u);        // base 16 takes a 0x prefix
    EXPECT_EQ(r->find("p")->idNumber(), 0u);
    EXPECT_FALSE(r->find("p")->idLetterIs('u'));
}

// unsigned long has 32 bits on Windows, so larger values stop at 0xFFFFFFFF even where the host's
// own type is wider. Base 0 goes by the prefix: 0x10 is 16, 010 is 8, and 09 ends at the 9 and
// leaves 0.
TEST(Strtoul32, AsTheWindowsRuntime)
{
    struct Case {
        const char* text;
        int base;
        uint32_t value;
    } cases[] = {
        {"3", 0, 3},
        {"0x10", 0, 16},
        {"010", 0, 8},
        {"x", 0, 0},
        {"", 0, 0},
        {"  12z", 10, 12},
        {"0x", 16, 0},
        {"0xg", 0, 0},
        {"ffffffff", 16, 0xFFFFFFFF},
        {"100000000", 16, 0xFFFFFFFF},
        {"99999999999", 0, 0xFFFFFFFF},
        {"-1", 10, 0xFFFFFFFF},
        {"+7", 0, 7},
        {"-0x10", 0, 0xFFFFFFF0},
        {"09", 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(strtoul32(c.text, c.base), c.value) << c.text << " base " << c.base;
}

TEST_F(JSNodeTest, IconListFromADescriptor)
{
    // Keys are read as numbers with their prefix: '0x2' is state 2, '010' is state 8, and x,
    // having no digits, is state 0. The text 'no' gives index 0.
    JSNode* r = parse("{icons:{'0':12,'0x2':7,x:5,'010':3,'4':'no'},other:[1]}");
    ASSERT_NE(r, nullptr);
    CIconList list;
    list.read(r->find("icons"));
    ASSERT_EQ(list.size(), 5u);
    const int32_t states[] = {0, 2, 0, 8, 4};
    const int32_t indexes[] = {12, 7, 5, 3, 0};
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_EQ(list[i].state, states[i]);
        EXPECT_EQ(list[i].index, indexes[i]);
        // Reading the descriptor makes no icons; that waits for the first get.
        EXPECT_EQ(list[i].icon, nullptr);
    }
    EXPECT_EQ(list.entry(0), &list[0]);  // the first of two with state 0
    EXPECT_EQ(list.entry(9), nullptr);
    EXPECT_EQ(list.get(9), nullptr);
    // The index comes first, then the state.
    list.add(40, 9);
    EXPECT_EQ(list.entry(9)->index, 40);

    CIconList none;
    none.read(r->find("other"));
    EXPECT_EQ(none.size(), 0u);
    none.read(nullptr);
    EXPECT_EQ(none.size(), 0u);
}

}  // namespace
