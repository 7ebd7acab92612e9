#pragma once
// Ordered key -> value map over tree_base. Keys compare with their own <
// (string::compare for strings, unsigned order for numbers). Positions are node
// pointers: iterate from begin() to end() with next().
#include <new>
#include <utility>
#include "foundation/export.h"
#include "foundation/heap.h"
#include "foundation/tree.h"

template <class K, class V>
struct map_node : tree_node_base {
    K key;
    V value;
};

template <class K, class V>
class map : private tree_base {
public:
    typedef map_node<K, V> node;
    // tree_base finds every key right after the three links.
    static_assert(alignof(K) <= alignof(tree_node_base), "key must follow the links directly");
    struct InsertResult {
        node* position;
        bool inserted;
    };

    map() : tree_base(less, sizeof(tree_node_base), nullptr) {}
    map(const map& other) : tree_base(less, sizeof(tree_node_base), nullptr) { copy(other, copyNode); }
    map& operator=(const map& other)
    {
        if (this != &other) {
            clear();
            copy(other, copyNode);
        }
        return *this;
    }
    ~map() { clear(); }

    uint32_t size() const { return static_cast<uint32_t>(tree_base::size()); }
    bool empty() const { return tree_base::empty(); }
    node* begin() const { return static_cast<node*>(tree_base::begin()); }
    node* end() const { return static_cast<node*>(tree_base::end()); }
    static node* next(node* n) { return static_cast<node*>(increment(n)); }
    static node* prev(node* n) { return static_cast<node*>(decrement(n)); }

    // The value under key; an absent key is added with a default value first.
    V& operator[](const K& key)
    {
        node* lb = lower(key);
        if (lb == end() || key < lb->key) {
            Pair pair{&key, nullptr};
            lb = static_cast<node*>(tree_base::insertUnique(lb, &key, makeDefault, &pair));
        }
        return lb->value;
    }

    InsertResult insert(const K& key, const V& value)
    {
        Pair pair{&key, &value};
        tree_base::InsertResult r = tree_base::insertUnique(&key, makeNode, &pair);
        return {static_cast<node*>(r.node), r.inserted};
    }

    node* find(const K& key) const
    {
        node* lb = lower(key);
        return (lb == end() || key < lb->key) ? end() : lb;
    }
    bool contains(const K& key) const { return find(key) != end(); }
    node* lowerBound(const K& key) const { return lower(key); }
    // The value under key, or null.
    V* get(const K& key) const
    {
        node* n = find(key);
        return n == end() ? nullptr : &n->value;
    }

    void erase(node* position) { tree_base::erase(position, deleteNode); }
    int erase(const K& key) { return eraseKey(&key, deleteNode); }
    void clear() { tree_base::clear(deleteNode); }

private:
    struct Pair {
        const K* key;
        const V* value;
    };

    // The lookup loop written out with the key type's own order.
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

    static bool less(void*, const void* a, const void* b)
    {
        return *static_cast<const K*>(a) < *static_cast<const K*>(b);
    }
    static node* allocate()
    {
        node* n = static_cast<node*>(blockAlloc(sizeof(node)));
        if (!n)
            return nullptr;  // the insertion's own check stops the process
        n->parentWord = 0;
        n->left = n->right = nullptr;
        return n;
    }
    static tree_node_base* makeNode(const void* argument)
    {
        const Pair* p = static_cast<const Pair*>(argument);
        node* n = allocate();
        if (n) {
            new (&n->key) K(*p->key);
            new (&n->value) V(*p->value);
        }
        return n;
    }
    static tree_node_base* makeDefault(const void* argument)
    {
        const Pair* p = static_cast<const Pair*>(argument);
        node* n = allocate();
        if (n) {
            new (&n->key) K(*p->key);
            new (&n->value) V();
        }
        return n;
    }
    static tree_node_base* copyNode(const tree_node_base* source)
    {
        const node* s = static_cast<const node*>(source);
        node* n = allocate();
        if (n) {
            n->parentWord = s->parentWord;
            n->left = s->left;
            n->right = s->right;
            new (&n->key) K(s->key);
            new (&n->value) V(s->value);
        }
        return n;
    }
    static void deleteNode(tree_node_base* victim)
    {
        node* n = static_cast<node*>(victim);
        n->value.~V();
        n->key.~K();
        blockFree(n);
    }
};
