// The circular list: sentinel links, hook / unhook / unlink, find, and values
// destroyed with their nodes.
#include <gtest/gtest.h>
#include <vector>
#include "foundation/list.h"
#include "foundation/string.h"
#include "foundation/vector.h"

namespace {

// Copies the values in forward order for comparison with a std::vector. The walk ends at the
// sentinel, which holds no value to read.
template <class T>
std::vector<T> values(const list<T>& l)
{
    std::vector<T> out;
    for (auto* n = l.begin(); n != l.end(); n = n->nextNode())
        out.push_back(n->value);
    return out;
}

TEST(List, EmptySentinelPointsAtItself)
{
    list<int*> l;
    EXPECT_TRUE(l.empty());
    EXPECT_EQ(l.begin(), l.end());
    EXPECT_EQ(l.end()->next, l.end());
    EXPECT_EQ(l.end()->prev, l.end());
    EXPECT_EQ(l.find(nullptr), l.end());
    // An empty range returns its own end without looking at a node; here both bounds are the
    // sentinel.
    EXPECT_EQ(list<int*>::find(l.begin(), l.begin(), nullptr), l.begin());
}

TEST(List, InsertEraseAndWalkBothWays)
{
    list<int> l;
    l.push_back(2);
    l.push_back(3);
    l.push_front(1);
    auto* three = l.find(3);
    // The new node goes in front of the one given, so 25 lands between 2 and 3.
    l.insert(three, 25);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 25, 3}));
    EXPECT_EQ(l.size(), 4u);
    EXPECT_EQ(l.front(), 1);
    EXPECT_EQ(l.back(), 3);
    std::vector<int> back;
    // Walking back from the sentinel checks the prev links, which the forward walk in values()
    // never reads.
    for (auto* n = l.end()->prevNode(); n != l.end(); n = n->prevNode())
        back.push_back(n->value);
    EXPECT_EQ(back, (std::vector<int>{3, 25, 2, 1}));
    // Erasing returns the node that followed, so a caller can go on walking from it.
    EXPECT_EQ(l.erase(l.find(25))->value, 3);
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3}));
    l.erase(l.begin(), l.end());
    EXPECT_TRUE(l.empty());
}

TEST(List, UnhookAndUnlinkLeaveNodesAlone)
{
    list<int> l;
    auto* only = l.push_back(1);
    // Returns the node after the one taken out, here the sentinel. The node is not freed and must
    // be hooked in again or freed by its holder.
    EXPECT_EQ(l.unhook(only), l.end());
    EXPECT_EQ(l.end()->next, l.end());
    EXPECT_EQ(l.end()->prev, l.end());
    l.hook(only, l.end());  // back in, then freed by the list
    EXPECT_EQ(values(l), (std::vector<int>{1}));

    for (int v : {2, 3, 4, 5})
        l.push_back(v);
    auto* second = l.begin()->nextNode();
    auto* fifth = l.end()->prevNode();
    // The range is half open: nodes 2, 3 and 4 leave the list, while fifth stays and is returned.
    EXPECT_EQ(l.unlink(second, fifth), fifth);
    EXPECT_EQ(values(l), (std::vector<int>{1, 5}));
    // The cut run [2, 3, 4] is still linked within itself: put it back.
    auto* n = second;
    // Counted, because the cut run no longer leads to a sentinel that could end the walk.
    for (int i = 0; i < 3; ++i) {
        // Read before hooking, since hook rewrites the node's links: afterwards the next node of 2
        // would be 5, not 3.
        auto* next = n->nextNode();
        l.hook(n, fifth);
        n = next;
    }
    EXPECT_EQ(values(l), (std::vector<int>{1, 2, 3, 4, 5}));
}

TEST(List, OwnsItsValuesAndMovesAsOnePointer)
{
    list<string> l;
    l.push_back(string("alpha"));
    l.push_back(string("beta"));
    // The copy has nodes of its own, so changing the front of l must leave "alpha" in it.
    list<string> copy(l);
    l.front() = "changed";
    EXPECT_TRUE(copy.front() == "alpha");
    // A list is relocatable: a vector of lists may grow.
    vector<list<string>> lists;
    // Nine elements make the vector move its storage on the way; each list must still reach its
    // nodes and sentinel afterwards.
    for (int i = 0; i < 9; ++i)
        lists.push_back(copy);
    EXPECT_EQ(lists[8].size(), 2u);
    EXPECT_TRUE(lists[0].back() == "beta");
    // Assignment drops the two old nodes of that element and copies those of l, changed front
    // included.
    lists[3] = l;
    EXPECT_TRUE(lists[3].front() == "changed");
}

}  // namespace
