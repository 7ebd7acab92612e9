#pragma once
// The one ordered container: a red-black tree with a header node. The header
// is the end position and holds the root, the leftmost and the rightmost node,
// so begin, end and stepping off either end take constant time. Key order and
// node handling come in as callbacks, so one compiled core serves every key and
// value type; map and set are thin typed layers over it.
//
// The header points at itself: a tree must never be moved by a byte copy, so
// never store one by value in a vector.
#include <cstdint>
#include "foundation/export.h"

// The links at the start of every node. The parent word carries the node's
// colour in bit 0 (1 = red); bits 0 and 1 are masked off to follow it.
struct tree_node_base {
    uintptr_t parentWord;
    tree_node_base* left;
    tree_node_base* right;

    tree_node_base* parent() const { return reinterpret_cast<tree_node_base*>(parentWord & ~uintptr_t(3)); }
    void setParent(tree_node_base* p) { parentWord = reinterpret_cast<uintptr_t>(p) | (parentWord & 3); }
    bool red() const { return (parentWord & 1) != 0; }
    void setRed(bool red) { parentWord = (parentWord & ~uintptr_t(1)) | (red ? 1 : 0); }
};

// Strict order of the keys at a and b.
typedef bool (*tree_less)(void* context, const void* a, const void* b);
// Builds a node from the caller's argument (a key, or a key and a value); links zeroed.
typedef tree_node_base* (*tree_node_maker)(const void* argument);
// Copies a node: parent word (so the colour), links, key and value.
typedef tree_node_base* (*tree_node_copier)(const tree_node_base* node);
// Destroys key and value and frees the node.
typedef void (*tree_node_deleter)(tree_node_base* node);

class RUVELO_EXPORT tree_base {
public:
    struct InsertResult {
        tree_node_base* node;
        bool inserted;
    };

    tree_base(tree_less less, uint32_t keyOffset, void* context);
    tree_base(const tree_base&) = delete;
    tree_base& operator=(const tree_base&) = delete;

    int32_t size() const { return count_; }
    bool empty() const { return count_ == 0; }
    tree_node_base* root() const { return header_.parent(); }
    tree_node_base* begin() const { return header_.left; }
    tree_node_base* end() const { return const_cast<tree_node_base*>(&header_); }
    tree_node_base* leftmost() const { return header_.left; }
    tree_node_base* rightmost() const { return header_.right; }
    const void* keyOf(const tree_node_base* node) const
    {
        return reinterpret_cast<const char*>(node) + keyOffset_;
    }

    static tree_node_base* increment(tree_node_base* position);
    // From the header (end) this gives the rightmost node.
    static tree_node_base* decrement(tree_node_base* position);

    tree_node_base* lowerBound(const void* key) const;
    tree_node_base* find(const void* key) const;
    InsertResult insertUnique(const void* key, tree_node_maker maker, const void* argument);
    tree_node_base* insertUnique(tree_node_base* hint, const void* key, tree_node_maker maker,
                                 const void* argument);
    tree_node_base* insertEqual(const void* key, tree_node_maker maker, const void* argument);
    void erase(tree_node_base* node, tree_node_deleter deleter);
    int eraseKey(const void* key, tree_node_deleter deleter);
    void clear(tree_node_deleter deleter);
    // Builds a copy of other's nodes and shape into this (empty) tree.
    void copy(const tree_base& other, tree_node_copier copier);

    // The common tail of every insertion: links z under y and rebalances.
    tree_node_base* insertAndRebalance(bool forceLeft, tree_node_base* y, tree_node_base* z);

protected:
    bool less(const tree_node_base* a, const void* key) const { return less_(context_, keyOf(a), key); }
    bool less(const void* key, const tree_node_base* b) const { return less_(context_, key, keyOf(b)); }

private:
    void setRoot(tree_node_base* root) { header_.setParent(root); }
    void rotateLeft(tree_node_base* x);
    void rotateRight(tree_node_base* x);
    static void eraseSubtree(tree_node_base* node, tree_node_deleter deleter);
    static tree_node_base* copySubtree(const tree_node_base* node, tree_node_base* parent,
                                       tree_node_copier copier);

    int32_t count_;
    tree_node_base header_;
    tree_less less_;
    uint32_t keyOffset_;
    void* context_;
};
