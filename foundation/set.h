/*
 * Supplies keyed_tree with a typed node and the callback that builds it; insert passes the key's
 * address through the tree to makeNode.
 */
#pragma once
// Ordered set of keys over tree_base; keys compare with their own <.
#include <new>
#include "foundation/export.h"
#include "foundation/keyed_tree.h"

template <class K>
struct set_node : tree_node_base {
    K key;
};

template <class K>
class set : public keyed_tree<K, set_node<K>> {
    typedef keyed_tree<K, set_node<K>> base;

public:
    typedef typename base::node node;
    typedef typename base::InsertResult InsertResult;

    InsertResult insert(const K& key) { return this->insertNew(key, makeNode, &key); }

private:
    // Returns null when allocation fails, before any key is constructed.
    static tree_node_base* makeNode(const void* argument)
    {
        node* n = base::allocate();
        if (n)
            new (&n->key) K(*static_cast<const K*>(argument));
        return n;
    }
};
