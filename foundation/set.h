#pragma once
// Ordered set of keys over tree_base; keys compare with their own <.
#include <new>
#include "foundation/export.h"
#include "foundation/heap.h"
#include "foundation/tree.h"

template <class K>
struct set_node : tree_node_base {
    K key;
};

template <class K>
class set : private tree_base {
public:
    typedef set_node<K> node;
    // tree_base finds every key right after the three links.
    static_assert(alignof(K) <= alignof(tree_node_base), "key must follow the links directly");
    struct InsertResult {
        node* position;
        bool inserted;
    };

    set() : tree_base(less, sizeof(tree_node_base), nullptr) {}
    set(const set& other) : tree_base(less, sizeof(tree_node_base), nullptr) { copy(other, copyNode); }
    set& operator=(const set& other)
    {
        if (this != &other) {
            clear();
            copy(other, copyNode);
        }
        return *this;
    }
    ~set() { clear(); }

    uint32_t size() const { return static_cast<uint32_t>(tree_base::size()); }
    bool empty() const { return tree_base::empty(); }
    node* begin() const { return static_cast<node*>(tree_base::begin()); }
    node* end() const { return static_cast<node*>(tree_base::end()); }
    static node* next(node* n) { return static_cast<node*>(increment(n)); }
    static node* prev(node* n) { return static_cast<node*>(decrement(n)); }

    InsertResult insert(const K& key)
    {
        tree_base::InsertResult r = tree_base::insertUnique(&key, makeNode, &key);
        return {static_cast<node*>(r.node), r.inserted};
    }
    node* find(const K& key) const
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
        node* lb = static_cast<node*>(y);
        return (lb == end() || key < lb->key) ? end() : lb;
    }
    bool contains(const K& key) const { return find(key) != end(); }
    void erase(node* position) { tree_base::erase(position, deleteNode); }
    int erase(const K& key) { return eraseKey(&key, deleteNode); }
    void clear() { tree_base::clear(deleteNode); }

private:
    static bool less(void*, const void* a, const void* b)
    {
        return *static_cast<const K*>(a) < *static_cast<const K*>(b);
    }
    static tree_node_base* makeNode(const void* argument)
    {
        node* n = static_cast<node*>(blockAlloc(sizeof(node)));
        if (n) {
            n->parentWord = 0;
            n->left = n->right = nullptr;
            new (&n->key) K(*static_cast<const K*>(argument));
        }
        return n;
    }
    static tree_node_base* copyNode(const tree_node_base* source)
    {
        const node* s = static_cast<const node*>(source);
        node* n = static_cast<node*>(blockAlloc(sizeof(node)));
        if (n) {
            n->parentWord = s->parentWord;
            n->left = s->left;
            n->right = s->right;
            new (&n->key) K(s->key);
        }
        return n;
    }
    static void deleteNode(tree_node_base* victim)
    {
        node* n = static_cast<node*>(victim);
        n->key.~K();
        blockFree(n);
    }
};
