// Byte strings: block sizes and capacities (the same figures in both builds),
// in-place editing, self-referencing edits, searches and ordering.
#include <gtest/gtest.h>
#include <cstring>
#include "foundation/string.h"

namespace {

std::string bytes(const string& s)
{
    return std::string(s.data(), s.size());
}

// The terminator must follow the text after every operation.
void expectTerminated(const string& s)
{
    // Reads at size() and not at the first zero byte, so it also holds for texts that contain zero
    // bytes.
    EXPECT_EQ(s.c_str()[s.size()], 0) << bytes(s);
}

TEST(String, EmptyStringAllocatesNothing)
{
    string a, b;
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    EXPECT_STREQ(a.c_str(), "");
    // Every empty string shares the one read-only block.
    EXPECT_EQ(a.c_str(), b.c_str());
    // The block is shared by other strings, so clear() has to leave it in place and keep pointing
    // at it.
    a.clear();
    EXPECT_EQ(a.c_str(), b.c_str());
    EXPECT_EQ(blockSize(nullptr), 0u);
}

TEST(String, BlockSizes)
{
    // A copy of an empty text has a block of its own: 16 bytes, capacity 7.
    string empty;
    string copy(empty);
    EXPECT_NE(copy.c_str(), empty.c_str());
    // Here and below the capacity is 9 less than the block, 16 to 7 and 24 to 15; one of those 9
    // bytes is the terminator.
    EXPECT_EQ(copy.capacity(), 7u);

    // Assigning an empty text to a string on the shared block: 24 bytes, capacity 15.
    string s;
    s = "";
    EXPECT_EQ(s.capacity(), 15u);

    struct Case {
        uint32_t reserve;
        uint32_t capacity;
    };
    // reserve() gives at least 15, and above that the next capacity that is one below a multiple
    // of 8: 16 gives 23, and 100 gives 103, because 104 is 13 times 8.
    const Case cases[] = {{0, 15}, {1, 15}, {15, 15}, {16, 23}, {23, 23}, {24, 31}, {100, 103}};
    for (const Case& c : cases) {
        string r;
        r.reserve(c.reserve);
        EXPECT_EQ(r.capacity(), c.capacity) << "reserve " << c.reserve;
        expectTerminated(r);
    }

    // Copies take the smallest block that holds the text: n .. n+7.
    for (uint32_t n = 0; n < 40; ++n) {
        // The minimum of 15 that reserve() gives does not apply here: for n = 0 the bound is 7.
        string t(n, 'x');
        EXPECT_GE(t.capacity(), n);
        EXPECT_LE(t.capacity(), n + 7);
    }
}

TEST(String, GrowthIsExact)
{
    string s;
    uint32_t reallocations = 0;
    const char* last = s.c_str();
    for (int i = 0; i < 80; ++i) {
        s.pushBack(static_cast<char>('a' + i % 26));
        if (s.c_str() != last)
            ++reallocations;
        last = s.c_str();
        // At size 16 the capacity may be at most 23. A string that doubled from 15 to 30 would
        // fail here.
        EXPECT_LE(s.capacity(), s.size() < 15 ? 15u : s.size() + 7);
    }
    // About once every 8 bytes, never doubling.
    EXPECT_GE(reallocations, 9u);
    // Moves at sizes 1, 16, 24, 32 and so on up to 80 make ten. Only addresses are compared, so a
    // new block at the old address would go uncounted.
    EXPECT_LE(reallocations, 10u);
    expectTerminated(s);
}

// A string filled to exactly its capacity keeps its block; the byte after moves it
// to a block just large enough, with the text and terminator intact.
TEST(String, FilledToCapacityThenOneMore)
{
    for (uint32_t reserve = 0; reserve < 48; ++reserve) {
        string s;
        s.reserve(reserve);
        const uint32_t capacity = s.capacity();
        const char* block = s.c_str();
        std::string want;
        // Half of it in one piece, the rest byte by byte, so both appends reach the end.
        want.assign(capacity / 2, 'h');
        s.append(want.data(), static_cast<uint32_t>(want.size()));
        // With a capacity of 15, seven bytes went in above and eight are added here one at a time.
        while (want.size() < capacity) {
            char c = static_cast<char>('a' + want.size() % 26);
            s.pushBack(c);
            want.push_back(c);
        }
        ASSERT_EQ(s.size(), capacity);
        // The same address shows that the last free byte is used before the string moves; a check
        // that is off by one would move it early.
        ASSERT_EQ(s.c_str(), block) << "reserve " << reserve;
        expectTerminated(s);

        s.append("+", 1);
        want += '+';
        EXPECT_NE(s.c_str(), block) << "reserve " << reserve;
        EXPECT_GE(s.capacity(), s.size());
        // One byte past a capacity of 15 makes 16, so the new capacity must lie between 16 and 23.
        EXPECT_LE(s.capacity(), s.size() + 7);
        EXPECT_EQ(bytes(s), want);
        expectTerminated(s);
    }
}

TEST(String, HoldsZeroBytes)
{
    const char raw[] = {'a', 0, 'b', 0};
    // raw has no terminator, so the length must be passed.
    string s(raw, 4);
    EXPECT_EQ(s.size(), 4u);
    EXPECT_EQ(std::memcmp(s.data(), raw, 4), 0);
    string t(s);
    EXPECT_TRUE(t == s);
    // The search has to go on past the zero byte at index 1.
    EXPECT_EQ(s.find('b'), 2u);
}

TEST(String, MoveAndSwap)
{
    string a("hello");
    const char* block = a.c_str();
    // The cast picks the move constructor. The block itself changes hands, so its address stays
    // the same, and the source falls back to the empty state with capacity 0.
    string b(static_cast<string&&>(a));
    EXPECT_EQ(b.c_str(), block);
    EXPECT_EQ(a.size(), 0u);
    EXPECT_EQ(a.capacity(), 0u);
    string c("x");
    // c gives up its own "x" for b's block, and b is left empty as after a move.
    c.takeFrom(b);
    EXPECT_EQ(bytes(c), "hello");
    EXPECT_EQ(b.capacity(), 0u);
    string d("other");
    c.swap(d);
    EXPECT_EQ(bytes(c), "other");
    EXPECT_EQ(bytes(d), "hello");
    c = c;  // self-assignment keeps the text
    EXPECT_EQ(bytes(c), "other");
}

TEST(String, SelfReferencingEdits)
{
    // Each grows the block while reading from the old one.
    string a("abcdefghijklmn");  // 14 bytes, capacity 15
    // 14 + 14 = 28 bytes do not fit a capacity of 15, so the old block must stay readable until
    // its text has been copied twice.
    a.append(a);
    EXPECT_EQ(bytes(a), "abcdefghijklmnabcdefghijklmn");
    expectTerminated(a);

    string b("abcdefghijklmn");
    // The source spans the insertion point at 3. Opening the gap first and then reading the source
    // in one run would pick up the gap as well.
    b.insert(3, b);
    EXPECT_EQ(bytes(b), "abcabcdefghijklmndefghijklmn");

    string c("0123456789");
    // If the 13 bytes fit the block, the tail moves up by 3 and takes the source "567" from offset
    // 5 to offset 8. Reading offset 5 after that move would insert "234".
    c.insert(2, c.data() + 5, 3);  // part of itself, the source behind the gap
    EXPECT_EQ(bytes(c), "0156723456789");

    string d("xyz");
    d.append(d.data() + 1, 2);
    EXPECT_EQ(bytes(d), "xyzyz");

    string e("hello world");
    // The source lies in the text being replaced, so the block cannot be released or refilled
    // before these five bytes are read.
    e.assign(e.data() + 6, 5);
    EXPECT_EQ(bytes(e), "world");

    string f("abc");
    // The replacement is the whole text as it was before the edit: "a", then "abc", then "c".
    f.replace(1, 1, f);
    EXPECT_EQ(bytes(f), "aabcc");
}

TEST(String, InsertEraseResizeReplace)
{
    struct Case {
        const char* name;
        void (*op)(string&);
        const char* expect;
    };
    // Each operation starts from a new "abcde". A count that runs past the end is cut there:
    // erase(2, 100) removes three bytes and replace(3, 99) replaces two.
    const Case cases[] = {
        {"insert chars", [](string& s) { s.insert(2u, 3u, '-'); }, "ab---cde"},
        {"insert at end", [](string& s) { s.insert(5u, string("XY")); }, "abcdeXY"},
        {"insert none", [](string& s) { s.insert(1u, 0u, '-'); }, "abcde"},
        {"insert by position", [](string& s) { s.insert(s.begin() + 1, 2u, '+'); }, "a++bcde"},
        {"erase one", [](string& s) { s.erase(s.begin() + 1); }, "acde"},
        {"erase range", [](string& s) { s.erase(s.begin() + 1, s.begin() + 4); }, "ae"},
        {"erase clipped", [](string& s) { s.erase(2u, 100u); }, "ab"},
        {"resize shorter", [](string& s) { s.resize(2, 'x'); }, "ab"},
        {"resize longer", [](string& s) { s.resize(7, 'x'); }, "abcdexx"},
        {"resize same", [](string& s) { s.resize(5, 'x'); }, "abcde"},
        {"replace longer", [](string& s) { s.replace(1, 2, string("1234")); }, "a1234de"},
        {"replace shorter", [](string& s) { s.replace(1, 3, string("Z")); }, "aZe"},
        {"replace clipped", [](string& s) { s.replace(3, 99, string("!")); }, "abc!"},
        {"replace by empty", [](string& s) { s.replace(0, 2, string()); }, "cde"},
        {"append count", [](string& s) { s.append(3, 'z'); }, "abcdezzz"},
        {"append nothing", [](string& s) { s.append(""); }, "abcde"},
        {"clear", [](string& s) { s.clear(); }, ""},
    };
    for (const Case& c : cases) {
        string s("abcde");
        c.op(s);
        EXPECT_EQ(bytes(s), c.expect) << c.name;
        expectTerminated(s);
    }
}

TEST(String, ClearKeepsTheBlock)
{
    // Unlike the empty string on the shared block, this one owns its block, and clear() keeps it
    // for the next text.
    string s("some text");
    const char* block = s.c_str();
    uint32_t capacity = s.capacity();
    s.clear();
    EXPECT_EQ(s.c_str(), block);
    EXPECT_EQ(s.capacity(), capacity);
    EXPECT_STREQ(s.c_str(), "");
}

TEST(String, ReplaceAll)
{
    struct Case {
        const char* text;
        const char* pattern;
        const char* with;
        const char* expect;
    };
    // The scan goes on behind each replacement. In "aabb" the "ab" at index 1 is removed, and the
    // "ab" formed by the outer letters is left alone. An empty pattern changes nothing; taken as a
    // match at every position it would never get past the start.
    const Case cases[] = {
        {"aaa", "a", "aa", "aaaaaa"},  // never looks at what it inserted
        {"aabb", "ab", "", "ab"},      // nor at what a removal joined
        {"a.b.c", ".", "::", "a::b::c"}, {"abc", "", "x", "abc"},
        {"abc", "abcd", "x", "abc"},     {"", "a", "b", ""},
        {"abab", "ab", "ab", "abab"},
    };
    for (const Case& c : cases) {
        string s(c.text);
        s.replaceAll(string(c.pattern), string(c.with));
        EXPECT_EQ(bytes(s), c.expect) << c.text << " / " << c.pattern;
    }
    string self("xx");
    // The pattern is the very string being edited, so its bytes must not be read from the text
    // once that has begun to change.
    self.replaceAll(self, string("y"));
    EXPECT_EQ(bytes(self), "y");
}

TEST(String, Substr)
{
    string s("abcdef");
    EXPECT_EQ(bytes(s.substr(2, 3)), "cde");
    // Without a count, the rest of the text is taken.
    EXPECT_EQ(bytes(s.substr(4)), "ef");
    EXPECT_EQ(bytes(s.substr(6)), "");
    // A start equal to the size is valid and gives an empty text, but in a block of its own with
    // capacity 7, not on the shared one.
    EXPECT_EQ(s.substr(6).capacity(), 7u);
}

TEST(String, Searches)
{
    const uint32_t npos = string::npos;
    // The largest u32 serves as "not found", and as a start for rfind it means from the end.
    EXPECT_EQ(npos, 0xFFFFFFFFu);
    string s("hello world");
    struct Case {
        const char* what;
        uint32_t got;
        uint32_t expect;
    };
    // In "hello world" the letter o is at 4 and 7, and l at 2, 3 and 9. An empty pattern is found
    // at a start equal to the length but not beyond it. The sized findFirstOf takes set, length,
    // start, where std::string takes set, start, length: with ("xo", 2, 0) swapped, the set would
    // be empty and the result npos.
    const Case cases[] = {
        {"find char", s.find('o'), 4},
        {"find char from", s.find('o', 5), 7},
        {"find char at end", s.find('o', 11), npos},
        {"find string", s.find(string("world")), 6},
        {"find string from", s.find(string("o"), 8), npos},
        {"find missing", s.find(string("worlds")), npos},
        {"find empty at len", string("abcde").find(string(), 5), 5},
        {"find empty past len", string("abcd").find(string(), 5), npos},
        {"find repeats", string("aaab").find(string("aab")), 1},
        {"rfind whole", s.rfind('o'), 7},
        {"rfind -1", s.rfind('h', npos), 0},
        {"rfind before", s.rfind('o', 6), 4},
        {"rfind empty", string().rfind('a'), npos},
        {"first of", s.findFirstOf("wr"), 6},
        {"first of empty set", s.findFirstOf(""), npos},
        {"first of past", s.findFirstOf("h", 11), npos},
        {"first of sized", s.findFirstOf("xo", 2, 0), 4},
        {"last of", s.findLastOf("lo"), 9},
        {"last of from", s.findLastOf("lo", 8), 7},
        {"last of empty set", s.findLastOf(""), npos},
        {"first not of", s.findFirstNotOf("hel"), 4},
        {"first not of char", string("   x").findFirstNotOf(' '), 3},
        {"first not of all", string("aaa").findFirstNotOf('a'), npos},
        {"last not of", string("x  ").findLastNotOf(" "), 0},
        {"last not of none", string("   ").findLastNotOf(" "), npos},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.got, c.expect) << c.what;
}

TEST(String, CompareIsSignedBytewise)
{
    struct Case {
        string a;
        string b;
        int expect;
    };
    // As a signed char 0x80 is -128 and sorts below 'A' at 65; std::string compares unsigned and
    // gives the opposite order. The first differing byte decides, so "b" follows "abc", and length
    // counts only when one text begins the other. Results are exactly -1, 0 or 1, and zero bytes
    // are compared like others.
    const Case cases[] = {
        {string("\x80", 1), string("A"), -1},  // bytes at 0x80 and above sort first
        {string("A"), string("\x80", 1), 1},
        {string("abc"), string("abcd"), -1},
        {string("abcd"), string("abc"), 1},
        {string("abc"), string("abc"), 0},
        {string(), string(""), 0},
        {string("b"), string("abc"), 1},
        {string("a\0b", 3), string("a\0c", 3), -1},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.a.compare(c.b), c.expect) << bytes(c.a) << " vs " << bytes(c.b);
        // Equality must agree with compare(), or a lookup by one and an order by the other would
        // disagree.
        EXPECT_EQ(c.a == c.b, c.expect == 0);
        EXPECT_EQ(c.a.compare(c.b.data(), c.b.size()), c.expect);
    }
    EXPECT_EQ(string("abc").compare("abd"), -1);
    EXPECT_TRUE(string("x") == "x");
    EXPECT_TRUE(string("x") != "y");
    EXPECT_TRUE("x" == string("x"));
    EXPECT_FALSE("x" != string("x"));
}

}  // namespace
