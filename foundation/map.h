#pragma once
// Ordered key -> value map over tree_base. Keys compare with their own <
// (string::compare for strings, unsigned order for numbers). Positions are node
// pointers: iterate from begin() to end() with next().
#include <new>
#include <utility>
#include "foundation/export.h"
#include "foundation/keyed_tree.h"

template <class K, class V>
struct map_node : tree_node_base {
    K key;
    V value;
};

template <class K, class V>
class map : public keyed_tree<K, map_node<K, V>> {
    typedef keyed_tree<K, map_node<K, V>> base;

public:
    typedef typename base::node node;
    typedef typename base::InsertResult InsertResult;

    // The value under key; an absent key is added with a default value first.
    V& operator[](const K& key)
    {
        node* lb = this->lower(key);
        if (lb == this->end() || key < lb->key) {
            Pair pair{&key, nullptr};
            lb = this->insertAt(lb, key, makeDefault, &pair);
        }
        return lb->value;
    }

    InsertResult insert(const K& key, const V& value)
    {
        Pair pair{&key, &value};
        return this->insertNew(key, makeNode, &pair);
    }

    node* lowerBound(const K& key) const { return this->lower(key); }
    // The value under key, or null.
    V* get(const K& key) const
    {
        node* n = this->find(key);
        return n == this->end() ? nullptr : &n->value;
    }

private:
    struct Pair {
        const K* key;
        const V* value;
    };

    static tree_node_base* makeNode(const void* argument)
    {
        const Pair* p = static_cast<const Pair*>(argument);
        node* n = base::allocate();
        if (n) {
            new (&n->key) K(*p->key);
            new (&n->value) V(*p->value);
        }
        return n;
    }
    static tree_node_base* makeDefault(const void* argument)
    {
        const Pair* p = static_cast<const Pair*>(argument);
        node* n = base::allocate();
        if (n) {
            new (&n->key) K(*p->key);
            new (&n->value) V();
        }
        return n;
    }
};
