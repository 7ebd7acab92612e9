// The red-black core: invariants after every insertion and erasure, the ends
// kept by the header, unique / equal / hinted insertion, clear and copy.
#include <gtest/gtest.h>
#include <cstdlib>
#include <map>
#include <random>
#include <set>
#include <vector>
#include "foundation/stream.h"
#include "foundation/tree.h"

namespace {

// key has to stay the first member behind the base: Tree passes sizeof(tree_node_base) to the core
// as the place of the key, and lessInt reads an int there.
struct Node : tree_node_base {
    int key;
    int tag;
};

// One set of counts for the whole program, not reset between tests, so a test saves a count first
// and looks only at the difference.
struct Counters {
    int made = 0;
    int deleted = 0;
};
Counters counters;

// The context is an optional int that counts calls; a null context compares without counting.
// HintedInsertion uses it to measure how many comparisons the insertions cost.
bool lessInt(void* context, const void* a, const void* b)
{
    if (context)
        ++*static_cast<int*>(context);
    return *static_cast<const int*>(a) < *static_cast<const int*>(b);
}

// The maker's argument: the key and a tag that tells nodes with equal keys apart.
struct Arg {
    int key;
    int tag;
};

// A plain new Node gives key and tag no value, so both are filled from the argument here. The
// links are blank until the insertion joins the node to the tree.
tree_node_base* make(const void* argument)
{
    const Arg* a = static_cast<const Arg*>(argument);
    Node* n = new Node;
    n->parentWord = 0;
    n->left = n->right = nullptr;
    n->key = a->key;
    n->tag = a->tag;
    ++counters.made;
    return n;
}

// The copy constructor takes the links as well, so the new node still points into the source tree
// until the caller relinks it. ClearAndCopy checks that this has happened.
tree_node_base* copyNode(const tree_node_base* source)
{
    Node* n = new Node(*static_cast<const Node*>(source));
    ++counters.made;
    return n;
}

// The core knows nodes only by their base, so the cast restores the type that make and copyNode
// allocated before the delete.
void destroy(tree_node_base* n)
{
    ++counters.deleted;
    delete static_cast<Node*>(n);
}

class Tree : public tree_base {
public:
    explicit Tree(void* context = nullptr) : tree_base(lessInt, sizeof(tree_node_base), context) {}
    // The core gets its deleter with each call, so the nodes have to be released here, where
    // destroy is known.
    ~Tree() { clear(destroy); }

    // The key goes in twice: by address for the search and inside Arg for the new node. Both must
    // be equal, or the node would sit in the place of another key. The addresses are of locals,
    // which works because make copies the values.
    tree_node_base* add(int key, int tag = 0)
    {
        Arg a{key, tag};
        return insertEqual(&key, make, &a);
    }
    InsertResult addUnique(int key, int tag = 0)
    {
        Arg a{key, tag};
        return insertUnique(&key, make, &a);
    }
    std::vector<int> keys() const
    {
        std::vector<int> out;
        for (tree_node_base* n = begin(); n != end(); n = increment(n))
            out.push_back(static_cast<Node*>(n)->key);
        return out;
    }
    std::vector<int> keysBackwards() const
    {
        std::vector<int> out;
        // end() is the header and carries no key, so the loop steps back before it reads. Putting
        // each key in front gives ascending order again, ready to compare with keys(). In an empty
        // tree begin() equals end() and the loop does not run.
        for (tree_node_base* n = end(); n != begin();) {
            n = decrement(n);
            out.insert(out.begin(), static_cast<Node*>(n)->key);
        }
        return out;
    }
};

// Black height of the subtree, checking every red-black rule and parent link
// on the way; -1 on a violation.
int blackHeight(const tree_node_base* n, const tree_node_base* parent)
{
    // An absent child counts as one black level. A black root with two red children therefore
    // gives 1 for each child and 1 + 1 = 2 for itself.
    if (!n)
        return 1;
    // For the root the expected parent is the header, which expectValid passes as t.end().
    if (n->parent() != parent)
        return -1;
    if (n->red() && ((n->left && n->left->red()) || (n->right && n->right->red())))
        return -1;
    int key = static_cast<const Node*>(n)->key;
    // Both key tests are strict, so equal keys may lie on either side, as rotations can leave them
    // in a tree with duplicates.
    if (n->left && static_cast<const Node*>(n->left)->key > key)
        return -1;
    if (n->right && static_cast<const Node*>(n->right)->key < key)
        return -1;
    int l = blackHeight(n->left, n), r = blackHeight(n->right, n);
    // A violation on the left is caught by l < 0; one on the right gives r = -1, which differs
    // from any valid l. Either way -1 travels up to the root.
    if (l < 0 || l != r)
        return -1;
    return l + (n->red() ? 0 : 1);
}

void expectValid(const Tree& t)
{
    const tree_node_base* root = t.root();
    // An empty tree has no root, and both ends point back at the header, so begin() equals end().
    if (!root) {
        EXPECT_EQ(t.size(), 0);
        EXPECT_EQ(t.leftmost(), t.end());
        EXPECT_EQ(t.rightmost(), t.end());
        return;
    }
    EXPECT_FALSE(root->red());
    EXPECT_TRUE(t.end()->red());  // the header stays red
    EXPECT_GT(blackHeight(root, t.end()), 0);
    // The ends are found again by walking down from the root, independently of the ones the header
    // keeps, which could go stale after an insertion or erasure.
    const tree_node_base* l = root;
    while (l->left)
        l = l->left;
    const tree_node_base* r = root;
    while (r->right)
        r = r->right;
    EXPECT_EQ(t.leftmost(), l);
    EXPECT_EQ(t.rightmost(), r);
    // keys() walks with increment, so a node the walk skips or a wrong count shows up here.
    EXPECT_EQ(static_cast<int32_t>(t.keys().size()), t.size());
}

TEST(Tree, EmptyTree)
{
    Tree t;
    EXPECT_EQ(t.begin(), t.end());
    int k = 3;
    EXPECT_EQ(t.find(&k), t.end());
    EXPECT_EQ(t.lowerBound(&k), t.end());
    EXPECT_EQ(tree_base::decrement(t.end()), t.end());
    int before = counters.deleted;
    t.clear(destroy);
    EXPECT_EQ(counters.deleted, before);
    expectValid(t);
}

TEST(Tree, InsertKeepsBalanceAndOrder)
{
    Tree t;
    for (int k : {5, 3, 8, 1, 4, 7, 9, 2, 6}) {
        t.add(k);
        expectValid(t);
    }
    EXPECT_EQ(t.keys(), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(t.keysBackwards(), t.keys());
    EXPECT_EQ(static_cast<Node*>(tree_base::decrement(t.end()))->key, 9);
    EXPECT_EQ(tree_base::increment(t.rightmost()), t.end());
    for (int k = 1; k <= 9; ++k) {
        tree_node_base* n = t.find(&k);
        ASSERT_NE(n, t.end());
        EXPECT_EQ(static_cast<Node*>(n)->key, k);
    }
    int missing = 10;
    EXPECT_EQ(t.find(&missing), t.end());
    // 0 is below every key, so the lower bound is the first node, 1.
    int between = 0;
    EXPECT_EQ(static_cast<Node*>(t.lowerBound(&between))->key, 1);
}

TEST(Tree, SingleNodeEnds)
{
    Tree t;
    tree_node_base* n = t.add(1);
    EXPECT_EQ(tree_base::increment(n), t.end());
    EXPECT_EQ(tree_base::decrement(t.end()), n);
    t.erase(n, destroy);
    EXPECT_EQ(t.root(), nullptr);
    EXPECT_EQ(t.leftmost(), t.end());
    EXPECT_EQ(t.rightmost(), t.end());
    EXPECT_EQ(t.size(), 0);
}

TEST(Tree, EqualKeysGoAfterExistingOnes)
{
    Tree t;
    t.add(5, 1);
    t.add(3, 0);
    t.add(5, 2);
    t.add(7, 0);
    t.add(5, 3);
    // The tags were given in insertion order, so reading 1, 2, 3 shows that each equal key went
    // behind the earlier ones, even with 3 and 7 added in between.
    std::vector<int> tags;
    for (tree_node_base* n = t.begin(); n != t.end(); n = tree_base::increment(n))
        if (static_cast<Node*>(n)->key == 5)
            tags.push_back(static_cast<Node*>(n)->tag);
    EXPECT_EQ(tags, (std::vector<int>{1, 2, 3}));
    expectValid(t);
}

TEST(Tree, UniqueInsertOfExistingKeyMakesNothing)
{
    Tree t;
    tree_node_base* first = t.addUnique(4, 1).node;
    t.addUnique(2);
    t.addUnique(6);
    int made = counters.made;
    // Tag 9 marks the refused insertions: finding it in a node would mean that the existing node
    // was overwritten or replaced.
    for (int k : {4, 2, 6}) {
        Tree::InsertResult r = t.addUnique(k, 9);
        EXPECT_FALSE(r.inserted);
        EXPECT_EQ(static_cast<Node*>(r.node)->key, k);
        EXPECT_NE(static_cast<Node*>(r.node)->tag, 9);
    }
    EXPECT_EQ(t.addUnique(4).node, first);
    EXPECT_EQ(counters.made, made);
    EXPECT_EQ(t.size(), 3);
}

TEST(Tree, HintedInsertion)
{
    // Ascending keys hinted at the end go straight in: a search would compare
    // more than twice per insertion.
    int comparisons = 0;
    Tree t(&comparisons);
    for (int k = 0; k < 200; ++k) {
        Arg a{k, 0};
        t.insertUnique(t.end(), &a.key, make, &a);
    }
    EXPECT_LE(comparisons, 2 * 200);
    expectValid(t);
    EXPECT_EQ(t.size(), 200);

    // Right and wrong hints of every kind give the same tree as no hint.
    Tree u;
    // The fixed seed gives the same sequence on every run, so a failure can be repeated.
    std::mt19937 rng(7);
    std::map<int, bool> model;
    for (int i = 0; i < 2000; ++i) {
        int k = static_cast<int>(rng() % 500);
        int pick = static_cast<int>(rng() % 4);
        // Pick 0 hints at the first node, 1 at the end, 2 at the exact place, and 3 one node past
        // it. With 2000 rounds over 500 keys many are repeats, and the call must then return the
        // node already there.
        tree_node_base* hint = pick == 0 ? u.begin() : pick == 1 ? u.end() : u.lowerBound(&k);
        if (pick == 3 && hint != u.end())
            hint = tree_base::increment(hint);  // a wrong hint
        Arg a{k, 0};
        tree_node_base* n = u.insertUnique(hint, &a.key, make, &a);
        EXPECT_EQ(static_cast<Node*>(n)->key, k);
        model[k] = true;
    }
    expectValid(u);
    std::vector<int> want;
    for (auto& kv : model)
        want.push_back(kv.first);
    EXPECT_EQ(u.keys(), want);
}

TEST(Tree, EraseKeepsBalance)
{
    Tree t;
    for (int k = 0; k < 64; ++k)
        t.add(k);
    // Erasing the leftmost makes its successor the leftmost.
    t.erase(t.begin(), destroy);
    EXPECT_EQ(static_cast<Node*>(t.leftmost())->key, 1);
    t.erase(t.rightmost(), destroy);
    EXPECT_EQ(static_cast<Node*>(t.rightmost())->key, 62);
    expectValid(t);
    // 64 keys less both ends leave 62, and erasing 30 leaves 61. The second eraseKey finds nothing
    // and returns 0.
    int k = 30;
    EXPECT_EQ(t.eraseKey(&k, destroy), 1);
    EXPECT_EQ(t.eraseKey(&k, destroy), 0);
    EXPECT_EQ(t.size(), 61);
    expectValid(t);
}

TEST(Tree, RandomOperationsAgainstModel)
{
    Tree t;
    std::multiset<int> model;
    std::mt19937 rng(12345);
    for (int i = 0; i < 4000; ++i) {
        int k = static_cast<int>(rng() % 300);
        // Two rounds in three insert, so the tree grows while erasures are mixed in.
        if (rng() % 3) {
            t.add(k);
            model.insert(k);
        } else {
            int erased = t.eraseKey(&k, destroy);
            // Erasing through the iterator removes one copy, as eraseKey is expected to;
            // model.erase(k) would drop all equal keys at once.
            auto it = model.find(k);
            EXPECT_EQ(erased, it != model.end() ? 1 : 0);
            if (it != model.end())
                model.erase(it);
        }
        if (i % 97 == 0)
            expectValid(t);
    }
    expectValid(t);
    EXPECT_EQ(t.keys(), std::vector<int>(model.begin(), model.end()));
    // Erase everything from the middle outwards.
    while (t.size()) {
        // Taking the root each time mostly removes a node with two children, where another node
        // has to take its place.
        tree_node_base* n = t.root();
        t.erase(n, destroy);
        if (t.size() % 50 == 0)
            expectValid(t);
    }
    expectValid(t);
}

TEST(Tree, ClearAndCopy)
{
    Tree t;
    for (int k : {10, 5, 15, 3, 7, 12, 20, 1})
        t.add(k);
    Tree c;
    c.copy(t, copyNode);
    expectValid(c);
    EXPECT_EQ(c.keys(), t.keys());
    EXPECT_EQ(c.size(), t.size());
    // Same shape, same colours, and no node shared.
    std::vector<std::pair<const tree_node_base*, const tree_node_base*>> todo{{t.root(), c.root()}};
    while (!todo.empty()) {
        auto [a, b] = todo.back();
        todo.pop_back();
        ASSERT_EQ(a == nullptr, b == nullptr);
        if (!a)
            continue;
        EXPECT_NE(a, b);
        EXPECT_EQ(a->red(), b->red());
        EXPECT_EQ(static_cast<const Node*>(a)->key, static_cast<const Node*>(b)->key);
        todo.push_back({a->left, b->left});
        todo.push_back({a->right, b->right});
    }
    // Eight keys were copied, so clearing the copy must delete exactly eight nodes. The later add
    // shows that a cleared tree can be used again.
    int deleted = counters.deleted;
    c.clear(destroy);
    EXPECT_EQ(counters.deleted - deleted, 8);
    expectValid(c);
    EXPECT_TRUE(c.end()->red());
    c.add(2);
    expectValid(c);
}

TEST(TreeDeathTest, MissingNodeStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A node maker that found no memory hands in no node: the insertion stops
    // with its assertion line (the child's log is pointed at standard error).
    Tree t;
    // The statement runs in a child process, so neither the redirected log nor the stop reaches
    // this one. The pattern is matched against the child's standard error.
    EXPECT_DEATH(
        {
            cout.init(cerr.rdbuf());
            t.insertAndRebalance(false, t.end(), nullptr);
        },
        "ASSERT in .*tree\\.cpp:.");
}

}  // namespace
