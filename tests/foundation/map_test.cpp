// The typed layers over the tree: map and set instances the program uses.
#include <gtest/gtest.h>
#include <map>
#include <random>
#include "foundation/map.h"
#include "foundation/set.h"
#include "foundation/string.h"

namespace {

TEST(Map, IndexInsertsDefaultOnce)
{
    map<string, string> m;
    // The reference leads to the stored value itself, so the assignment through v below is what
    // the next lookup finds.
    string& v = m[string("absent")];
    EXPECT_TRUE(v.empty());
    EXPECT_EQ(m.size(), 1u);
    v = "set";
    EXPECT_TRUE(m[string("absent")] == "set");
    EXPECT_EQ(m.size(), 1u);

    map<string, uint32_t> n;
    // A new number starts at zero, which is what lets the += below count up from an absent key.
    EXPECT_EQ(n[string("x")], 0u);
    n[string("x")] += 5;
    EXPECT_EQ(n[string("x")], 5u);
    EXPECT_EQ(n.size(), 1u);
}

TEST(Map, StringKeysUseSignedByteOrder)
{
    map<string, uint32_t> m;
    m[string("b")] = 2;
    // As a signed char this byte is -128 and sorts before 'a' (97); compared unsigned it would be
    // 128 and come last. A prefix such as "a" sorts before "ab".
    m[string("\x80", 1)] = 0;
    m[string("a")] = 1;
    m[string("ab")] = 3;
    const char* want[] = {"\x80", "a", "ab", "b"};
    int i = 0;
    for (auto* n = m.begin(); n != m.end(); n = m.next(n))
        EXPECT_TRUE(n->key == want[i++]);
    EXPECT_EQ(i, 4);
}

TEST(Map, InsertFindErase)
{
    map<uint32_t, string> m;
    auto r = m.insert(7, string("seven"));
    EXPECT_TRUE(r.inserted);
    // Inserting a key that is present changes nothing: the result points at the old node, which
    // still says "seven". Overwriting takes the index operator.
    auto again = m.insert(7, string("other"));
    EXPECT_FALSE(again.inserted);
    EXPECT_EQ(again.position, r.position);
    EXPECT_TRUE(again.position->value == "seven");
    m.insert(0xFFFFFFFFu, string("max"));
    m.insert(1, string("one"));
    EXPECT_EQ(m.begin()->key, 1u);  // unsigned order
    // Stepping back from the end gives the greatest key. In signed order 0xFFFFFFFF would be -1
    // and come first.
    EXPECT_EQ(m.prev(m.end())->key, 0xFFFFFFFFu);
    ASSERT_NE(m.get(7), nullptr);
    EXPECT_TRUE(*m.get(7) == "seven");
    EXPECT_EQ(m.get(8), nullptr);
    EXPECT_EQ(m.find(8), m.end());
    // The first key not below 2: of 1, 7 and 0xFFFFFFFF that is 7.
    EXPECT_EQ(m.lowerBound(2)->key, 7u);
    // Erasing by key returns how many entries went, so the repeated call gives 0.
    EXPECT_EQ(m.erase(7), 1);
    EXPECT_EQ(m.erase(7), 0);
    m.erase(m.begin());
    EXPECT_EQ(m.size(), 1u);
    m.clear();
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.begin(), m.end());
}

TEST(Map, CopyIsDeep)
{
    map<string, string> m;
    // Keys are 1 to 20 letters long and each value is one letter shorter than its key, so "k" maps
    // to an empty text. That is what shows below that the copy didn't follow the change.
    for (int i = 0; i < 20; ++i)
        m[string(static_cast<uint32_t>(i + 1), 'k')] = string(static_cast<uint32_t>(i), 'v');
    map<string, string> c(m);
    EXPECT_EQ(c.size(), 20u);
    m[string("k")] = "changed";
    EXPECT_TRUE(c[string("k")].empty());
    map<string, string> d;
    d[string("gone")] = "x";
    // Assignment replaces the old entries and doesn't merge with them, so "gone" disappears.
    d = c;
    EXPECT_EQ(d.size(), 20u);
    EXPECT_FALSE(d.contains(string("gone")));
    // Self-assignment must not clear the entries before copying them.
    d = d;
    EXPECT_EQ(d.size(), 20u);
}

TEST(Map, AgreesWithStdMap)
{
    map<uint32_t, uint32_t> m;
    std::map<uint32_t, uint32_t> model;
    // The fixed seed gives the same operations on each run, so a failure can be repeated.
    std::mt19937 rng(99);
    for (int i = 0; i < 5000; ++i) {
        // With 5000 steps over 700 keys, each key comes up about seven times, so hits and misses
        // both occur for insert and erase.
        uint32_t k = rng() % 700;
        switch (rng() % 3) {
        case 0:
            m[k] = i;
            model[k] = i;
            break;
        case 1:
            EXPECT_EQ(m.insert(k, i).inserted, model.insert({k, i}).second);
            break;
        default:
            EXPECT_EQ(m.erase(k), static_cast<int>(model.erase(k)));
        }
    }
    // Must hold before the walk, which steps both maps together and checks only the end of m.
    ASSERT_EQ(m.size(), model.size());
    auto it = model.begin();
    for (auto* n = m.begin(); n != m.end(); n = m.next(n), ++it) {
        EXPECT_EQ(n->key, it->first);
        EXPECT_EQ(n->value, it->second);
    }
}

TEST(Set, InsertFindClear)
{
    set<unsigned int> s;
    EXPECT_TRUE(s.insert(3).inserted);
    EXPECT_TRUE(s.insert(1).inserted);
    EXPECT_FALSE(s.insert(3).inserted);
    EXPECT_TRUE(s.insert(0xFFFFFFFFu).inserted);
    EXPECT_EQ(s.size(), 3u);
    EXPECT_TRUE(s.contains(1));
    EXPECT_FALSE(s.contains(2));
    unsigned int want[] = {1, 3, 0xFFFFFFFFu};
    int i = 0;
    for (auto* n = s.begin(); n != s.end(); n = s.next(n))
        EXPECT_EQ(n->key, want[i++]);
    EXPECT_EQ(s.erase(3), 1);
    set<unsigned int> copy(s);
    s.clear();
    EXPECT_TRUE(s.empty());
    EXPECT_EQ(copy.size(), 2u);
    // A cleared set must take new keys again.
    s.insert(5);
    EXPECT_EQ(s.size(), 1u);
}

}  // namespace
