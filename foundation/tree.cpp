/*
 * Red-black tree core that works on bare nodes and leaves element types to callbacks: a less
 * function, an offset to the key, and maker, copier and deleter functions. The header node is the
 * end position; its parent link is the root and its left and right links are the leftmost and
 * rightmost nodes, so each change of shape has to keep all three right. Insertions first find a
 * parent, then go through insertAndRebalance, which links the node and restores the colours.
 * Removal unlinks the node, repairs the black heights and only then calls the deleter. The colour
 * sits in the low bit of the parent word.
 */
#include "foundation/tree.h"
#include "foundation/assert.h"

namespace {
// A missing child counts as black, so the rebalancing code can ask about uncles and nephews
// without testing for null.
bool isRed(const tree_node_base* n)
{
    return n && n->red();
}

tree_node_base* minimum(tree_node_base* n)
{
    while (n->left)
        n = n->left;
    return n;
}

tree_node_base* maximum(tree_node_base* n)
{
    while (n->right)
        n = n->right;
    return n;
}
}

tree_base::tree_base(tree_less less, uint32_t keyOffset, void* context)
    : count_(0), less_(less), keyOffset_(keyOffset), context_(context)
{
    // The header is red for good: that is how decrement tells it from the root.
    header_.parentWord = 1;
    // An empty tree's header points at itself on both sides, so its leftmost position equals end.
    header_.left = header_.right = &header_;
}

// In-order successor: the leftmost node of the right subtree, else the first ancestor reached from
// a left child. The rightmost node steps to the header. x must be an element, not end.
tree_node_base* tree_base::increment(tree_node_base* x)
{
    if (x->right) {
        x = x->right;
        while (x->left)
            x = x->left;
        return x;
    }
    tree_node_base* y = x->parent();
    while (x == y->right) {
        x = y;
        y = y->parent();
    }
    // Stepping off the rightmost node when it is the root: x is the header then.
    if (x->right != y)
        x = y;
    return x;
}

// In-order predecessor, also valid from end. It relies on the root being black: a red root would
// pass the header test, since root and header are each other's parent.
tree_node_base* tree_base::decrement(tree_node_base* x)
{
    if (x->red()) {
        // Only the header is red with a parent whose parent is itself (the
        // root's parent is the header); an empty tree's header has no root.
        tree_node_base* p = x->parent();
        // Stepping back from the end of an empty tree stays at the end.
        if (!p)
            return x;
        if (p->parent() == x)
            return x->right;  // end steps back to the rightmost node
    }
    if (x->left) {
        x = x->left;
        while (x->right)
            x = x->right;
        return x;
    }
    tree_node_base* y = x->parent();
    while (x == y->left) {
        x = y;
        y = y->parent();
    }
    return y;
}

// Lifts x's right child, which must exist, into x's place; the in-order sequence is unchanged, so
// the header's leftmost and rightmost links stay valid.
void tree_base::rotateLeft(tree_node_base* x)
{
    tree_node_base* y = x->right;
    x->right = y->left;
    if (y->left)
        y->left->setParent(x);
    y->setParent(x->parent());
    // The root is tested first because the header's left and right links are the extremes, not its
    // children.
    if (x == root())
        setRoot(y);
    else if (x == x->parent()->left)
        x->parent()->left = y;
    else
        x->parent()->right = y;
    y->left = x;
    x->setParent(y);
}

void tree_base::rotateRight(tree_node_base* x)
{
    tree_node_base* y = x->left;
    x->left = y->right;
    if (y->right)
        y->right->setParent(x);
    y->setParent(x->parent());
    if (x == root())
        setRoot(y);
    else if (x == x->parent()->right)
        x->parent()->right = y;
    else
        x->parent()->left = y;
    y->right = x;
    x->setParent(y);
}

// Links z under y, which must have a free place on the chosen side, and rebalances. An empty tree
// passes the header as y. The key is compared again here unless forceLeft is set.
tree_node_base* tree_base::insertAndRebalance(bool forceLeft, tree_node_base* y, tree_node_base* z)
{
    // A node maker that failed to allocate hands in no node: out of memory is fatal.
    ASSERT(y && z);
    if (forceLeft || y == &header_ || less(keyOf(z), y)) {
        y->left = z;  // for the header this makes z the leftmost node
        if (y == &header_) {
            setRoot(z);
            header_.right = z;
        } else if (y == header_.left) {
            header_.left = z;
        }
    } else {
        y->right = z;
        if (y == header_.right)
            header_.right = z;
    }
    // The new node starts red, which leaves every black height as it was; only a red parent can
    // now break a rule.
    z->parentWord = reinterpret_cast<uintptr_t>(y) | 1;
    z->left = z->right = nullptr;

    tree_node_base* x = z;
    // A red parent is never the root, so the grandparent is a real node. Inserting 1, 2, 3 puts
    // red 3 under red 2 with no uncle: 2 turns black, 1 red, and rotating 1 left makes 2 the root.
    while (x != root() && x->parent()->red()) {
        tree_node_base* xp = x->parent();
        tree_node_base* xpp = xp->parent();
        if (xp == xpp->left) {
            tree_node_base* uncle = xpp->right;
            // With a red uncle, recolouring is enough locally, but the grandparent is now red and
            // may clash with its own parent, so the loop goes on from there.
            if (isRed(uncle)) {
                xp->setRed(false);
                uncle->setRed(false);
                xpp->setRed(true);
                x = xpp;
            } else {
                // An inner grandchild is first turned into an outer one, so that the single
                // rotation below can finish the job.
                if (x == xp->right) {
                    x = xp;
                    rotateLeft(x);
                }
                x->parent()->setRed(false);
                x->parent()->parent()->setRed(true);
                rotateRight(x->parent()->parent());
            }
        } else {
            tree_node_base* uncle = xpp->left;
            if (isRed(uncle)) {
                xp->setRed(false);
                uncle->setRed(false);
                xpp->setRed(true);
                x = xpp;
            } else {
                if (x == xp->left) {
                    x = xp;
                    rotateRight(x);
                }
                x->parent()->setRed(false);
                x->parent()->parent()->setRed(true);
                rotateLeft(x->parent()->parent());
            }
        }
    }
    root()->setRed(false);
    ++count_;
    return z;
}

// First node whose key is not less than key, or end. With 10, 20, 30 under root 20, key 15 records
// 20, goes left to 10, then right to nothing, and returns 20. Among equal keys it gives the first.
tree_node_base* tree_base::lowerBound(const void* key) const
{
    tree_node_base* y = end();
    tree_node_base* x = root();
    while (x) {
        if (!less(x, key)) {
            y = x;
            x = x->left;
        } else {
            x = x->right;
        }
    }
    return y;
}

tree_node_base* tree_base::find(const void* key) const
{
    tree_node_base* j = lowerBound(key);
    return (j == end() || less(key, j)) ? end() : j;
}

// Adds a node only if no equal key exists; the maker is not called for a duplicate. The descent
// compares once per level, and one last comparison with the in-order predecessor of the free place
// detects equality. With 10 and 20 under root 10, key 15 ends left of 20, steps back to 10, finds
// it smaller and is inserted.
tree_base::InsertResult tree_base::insertUnique(const void* key, tree_node_maker maker, const void* argument)
{
    tree_node_base* y = end();
    tree_node_base* x = root();
    bool wentLeft = true;
    while (x) {
        y = x;
        wentLeft = less(key, x);
        x = wentLeft ? x->left : x->right;
    }
    tree_node_base* j = y;
    if (wentLeft) {
        // No predecessor means no possible duplicate. An empty tree also comes here, as y and the
        // leftmost link are both the header.
        if (j == header_.left)
            return {insertAndRebalance(false, y, maker(argument)), true};
        j = decrement(j);
    }
    if (less(j, key))
        return {insertAndRebalance(false, y, maker(argument)), true};
    return {j, false};
}

// Tries to place the key just before h without a descent. A wrong hint costs only time: the
// ordinary insertion takes over, and also returns the existing node for an equal key.
tree_node_base* tree_base::insertUnique(tree_node_base* h, const void* key, tree_node_maker maker,
                                        const void* argument)
{
    if (h == header_.left) {
        // In an empty tree end is also the leftmost position, so the count keeps the header from
        // being compared as an element.
        if (count_ > 0 && less(key, h))
            return insertAndRebalance(true, h, maker(argument));
    } else if (h == &header_) {
        if (less(header_.right, key))
            return insertAndRebalance(false, header_.right, maker(argument));
    } else {
        tree_node_base* p = decrement(h);
        if (less(p, key) && less(key, h)) {
            // Of two neighbours, either p has no right child or h, the leftmost node below it, has
            // no left child, so one place is always free.
            if (!p->right)
                return insertAndRebalance(false, p, maker(argument));
            return insertAndRebalance(true, h, maker(argument));
        }
    }
    return insertUnique(key, maker, argument).node;
}

// Equal keys go right, so a new element lands after those already present with the same key.
tree_node_base* tree_base::insertEqual(const void* key, tree_node_maker maker, const void* argument)
{
    tree_node_base* y = end();
    tree_node_base* x = root();
    while (x) {
        y = x;
        x = less(key, x) ? x->left : x->right;
    }
    return insertAndRebalance(false, y, maker(argument));
}

// Unlinks z by relinking nodes, never by moving elements, so pointers to other nodes stay valid. x
// is the child that moves up and may be null, which is why its parent is tracked separately.
void tree_base::erase(tree_node_base* z, tree_node_deleter deleter)
{
    tree_node_base* y = z;
    tree_node_base* x = nullptr;
    tree_node_base* xParent = nullptr;
    if (!y->left) {
        x = y->right;
    } else if (!y->right) {
        x = y->left;
    } else {
        y = minimum(y->right);  // the successor takes z's place
        x = y->right;
    }
    bool removedRed;
    if (y != z) {
        z->left->setParent(y);
        y->left = z->left;
        if (y != z->right) {
            xParent = y->parent();
            if (x)
                x->setParent(xParent);
            xParent->left = x;
            y->right = z->right;
            z->right->setParent(y);
        } else {
            // The successor is z's own right child: it keeps its right subtree and becomes the
            // parent of x.
            xParent = y;
        }
        if (root() == z)
            setRoot(y);
        else if (z->parent()->left == z)
            z->parent()->left = y;
        else
            z->parent()->right = y;
        y->setParent(z->parent());
        // y takes over z's colour; the colour taken out of the tree is y's.
        removedRed = y->red();
        y->setRed(z->red());
    } else {
        xParent = y->parent();
        if (x)
            x->setParent(xParent);
        if (root() == z)
            setRoot(x);
        else if (z->parent()->left == z)
            z->parent()->left = x;
        else
            z->parent()->right = x;
        // Only a node lacking a child can be an extreme, so this is not needed in the two-child
        // case. Erasing the last node stores the header, its parent, in both links, which is the
        // empty state.
        if (header_.left == z)
            header_.left = z->right ? minimum(x) : z->parent();
        if (header_.right == z)
            header_.right = z->left ? maximum(x) : z->parent();
        removedRed = z->red();
    }
    // Taking out a black node leaves the paths through x one black short. The loop moves that
    // deficit up or settles it by rotation; a red x or the root simply absorbs it by turning
    // black.
    if (!removedRed) {
        while (x != root() && !isRed(x)) {
            if (x == xParent->left) {
                tree_node_base* w = xParent->right;
                // A red sibling is rotated up first, so the cases below always see a black one.
                // The sibling exists because its side still has the greater black height.
                if (w->red()) {
                    w->setRed(false);
                    xParent->setRed(true);
                    rotateLeft(xParent);
                    w = xParent->right;
                }
                // Reddening the sibling evens out both sides, but the whole subtree is now one
                // short, so the parent is next.
                if (!isRed(w->left) && !isRed(w->right)) {
                    w->setRed(true);
                    x = xParent;
                    xParent = xParent->parent();
                } else {
                    // The red nephew is on the inner side; this rotation brings it to the outer
                    // side for the final one.
                    if (!isRed(w->right)) {
                        w->left->setRed(false);
                        w->setRed(true);
                        rotateRight(w);
                        w = xParent->right;
                    }
                    w->setRed(xParent->red());
                    xParent->setRed(false);
                    if (w->right)
                        w->right->setRed(false);
                    rotateLeft(xParent);
                    break;
                }
            } else {
                tree_node_base* w = xParent->left;
                if (w->red()) {
                    w->setRed(false);
                    xParent->setRed(true);
                    rotateRight(xParent);
                    w = xParent->left;
                }
                if (!isRed(w->right) && !isRed(w->left)) {
                    w->setRed(true);
                    x = xParent;
                    xParent = xParent->parent();
                } else {
                    if (!isRed(w->left)) {
                        w->right->setRed(false);
                        w->setRed(true);
                        rotateLeft(w);
                        w = xParent->left;
                    }
                    w->setRed(xParent->red());
                    xParent->setRed(false);
                    if (w->left)
                        w->left->setRed(false);
                    rotateRight(xParent);
                    break;
                }
            }
        }
        if (x)
            x->setRed(false);
    }
    deleter(z);
    --count_;
}

// Removes at most one node, the first of equal keys, and returns the number removed.
int tree_base::eraseKey(const void* key, tree_node_deleter deleter)
{
    tree_node_base* n = find(key);
    if (n == end())
        return 0;
    erase(n, deleter);
    return 1;
}

void tree_base::eraseSubtree(tree_node_base* node, tree_node_deleter deleter)
{
    // Right subtrees recursively, the left spine in a loop: depth stays logarithmic.
    while (node) {
        eraseSubtree(node->right, deleter);
        // The left link is read before the deleter ends the node's life.
        tree_node_base* left = node->left;
        deleter(node);
        node = left;
    }
}

void tree_base::clear(tree_node_deleter deleter)
{
    if (count_ == 0)
        return;
    eraseSubtree(root(), deleter);
    setRoot(nullptr);
    header_.left = header_.right = &header_;
    count_ = 0;
}

// Duplicates the shape node for node without comparing keys. No colour is set here, so the copier
// must deliver it with the node; the links are all overwritten.
tree_node_base* tree_base::copySubtree(const tree_node_base* node, tree_node_base* parent,
                                       tree_node_copier copier)
{
    tree_node_base* top = copier(node);
    ASSERT(top);
    top->setParent(parent);
    top->left = top->right = nullptr;
    if (node->right)
        top->right = copySubtree(node->right, top, copier);
    tree_node_base* p = top;
    for (const tree_node_base* x = node->left; x; x = x->left) {
        tree_node_base* y = copier(x);
        ASSERT(y);
        y->setParent(p);
        y->left = y->right = nullptr;
        p->left = y;
        if (x->right)
            y->right = copySubtree(x->right, y, copier);
        p = y;
    }
    return top;
}

// Call this on an empty tree: existing nodes would be dropped without a deleter, and an empty
// source leaves the target as it is.
void tree_base::copy(const tree_base& other, tree_node_copier copier)
{
    if (other.count_ == 0)
        return;
    tree_node_base* r = copySubtree(other.root(), &header_, copier);
    setRoot(r);
    header_.left = minimum(r);
    header_.right = maximum(r);
    count_ = other.count_;
}
