#pragma once
// What map and set share over tree_base: nodes that carry the key right after
// the three links, lookup with the key type's own <, copying, stepping and
// erasing. Node is the container's node type (the key first, then whatever it
// keeps beside it); each container adds its own insertions, since what a new
// node is built from differs.
#include <new>
#include "foundation/export.h"
#include "foundation/heap.h"
#include "foundation/tree.h"

template <class K, class Node>
class keyed_tree : private tree_base {
public:
    typedef Node node;
    // tree_base finds every key right after the three links.
    static_assert(alignof(K) <= alignof(tree_node_base), "key must follow the links directly");
    struct InsertResult {
        node* position;
        bool inserted;
    };

    keyed_tree() : tree_base(less, sizeof(tree_node_base), nullptr) {}
    keyed_tree(const keyed_tree& other) : tree_base(less, sizeof(tree_node_base), nullptr)
    {
        copy(other, copyNode);
    }
    keyed_tree& operator=(const keyed_tree& other)
    {
        if (this != &other) {
            clear();
            copy(other, copyNode);
        }
        return *this;
    }
    ~keyed_tree() { clear(); }

    uint32_t size() const { return static_cast<uint32_t>(tree_base::size()); }
    bool empty() const { return tree_base::empty(); }
    node* begin() const { return static_cast<node*>(tree_base::begin()); }
    node* end() const { return static_cast<node*>(tree_base::end()); }
    static node* next(node* n) { return static_cast<node*>(increment(n)); }
    static node* prev(node* n) { return static_cast<node*>(decrement(n)); }

    node* find(const K& key) const
    {
        node* lb = lower(key);
        return (lb == end() || key < lb->key) ? end() : lb;
    }
    bool contains(const K& key) const { return find(key) != end(); }

    void erase(node* position) { tree_base::erase(position, deleteNode); }
    int erase(const K& key) { return eraseKey(&key, deleteNode); }
    void clear() { tree_base::clear(deleteNode); }

protected:
    // The first node whose key is not below key, or end(): the lookup loop
    // written out with the key type's own order.
    node* lower(const K& key) const
    {
        tree_node_base* y = tree_base::end();
        tree_node_base* x = root();
        while (x) {
            if (!(static_cast<node*>(x)->key < key)) {
                y = x;
                x = x->left;
            } else {
                x = x->right;
            }
        }
        return static_cast<node*>(y);
    }

    // Adds a node built by maker from argument unless key is already there.
    InsertResult insertNew(const K& key, tree_node_maker maker, const void* argument)
    {
        tree_base::InsertResult r = tree_base::insertUnique(&key, maker, argument);
        return {static_cast<node*>(r.node), r.inserted};
    }
    // The same with the position found by a lookup just before as the hint.
    node* insertAt(node* hint, const K& key, tree_node_maker maker, const void* argument)
    {
        return static_cast<node*>(tree_base::insertUnique(hint, &key, maker, argument));
    }

    // Memory for a node with its links cleared; key and the rest are the
    // caller's to construct.
    static node* allocate()
    {
        node* n = static_cast<node*>(nodeAlloc(sizeof(node)));
        if (!n)
            return nullptr;  // the insertion's own check stops the process
        n->parentWord = 0;
        n->left = n->right = nullptr;
        return n;
    }

private:
    static bool less(void*, const void* a, const void* b)
    {
        return *static_cast<const K*>(a) < *static_cast<const K*>(b);
    }
    // Copies the parent word (so the colour), the links, the key and the rest.
    static tree_node_base* copyNode(const tree_node_base* source)
    {
        node* n = static_cast<node*>(nodeAlloc(sizeof(node)));
        if (n)
            new (n) node(*static_cast<const node*>(source));
        return n;
    }
    static void deleteNode(tree_node_base* victim)
    {
        node* n = static_cast<node*>(victim);
        n->~node();
        nodeFree(n);
    }
};
