#pragma once
// Circular doubly linked list with a heap sentinel. The list object is one
// pointer to its sentinel, so it may live inside a vector. Positions are node
// pointers: iterate from begin() until end() (the sentinel) comes round again.
#include <cstdint>
#include <new>
#include <utility>
#include "foundation/export.h"
#include "foundation/heap.h"

struct list_link {
    list_link* next;
    list_link* prev;
};

template <class T>
struct list_node : list_link {
    T value;
    list_node* nextNode() const { return static_cast<list_node*>(next); }
    list_node* prevNode() const { return static_cast<list_node*>(prev); }
};

class RUVELO_EXPORT list_base {
public:
    // Links node in before position and returns it.
    static list_link* hook(list_link* node, list_link* position);
    // Links the node's neighbours to each other; returns the node that followed
    // it. The node itself is left alone (not freed).
    static list_link* unhook(list_link* node);
    // Cuts [first, last) out of its list without freeing it; returns last.
    static list_link* unlink(list_link* first, list_link* last);

protected:
    list_base();
    ~list_base();
    list_base(const list_base&) = delete;
    list_base& operator=(const list_base&) = delete;
    static void* allocateNode(size_t bytes);

    list_link* sentinel_;
};

template <class T>
class list : private list_base {
public:
    typedef list_node<T> node;

    list() {}
    list(const list& other) : list_base()
    {
        for (node* n = other.begin(); n != other.end(); n = n->nextNode())
            push_back(n->value);
    }
    list& operator=(const list& other)
    {
        if (this != &other) {
            clear();
            for (node* n = other.begin(); n != other.end(); n = n->nextNode())
                push_back(n->value);
        }
        return *this;
    }
    ~list() { clear(); }

    node* begin() const { return static_cast<node*>(sentinel_->next); }
    node* end() const { return static_cast<node*>(sentinel_); }
    bool empty() const { return sentinel_->next == sentinel_; }
    uint32_t size() const
    {
        uint32_t n = 0;
        for (const list_link* l = sentinel_->next; l != sentinel_; l = l->next)
            ++n;
        return n;
    }
    T& front() { return begin()->value; }
    T& back() { return static_cast<node*>(sentinel_->prev)->value; }

    node* insert(node* position, const T& value)
    {
        node* n = static_cast<node*>(allocateNode(sizeof(node)));
        new (&n->value) T(value);
        return static_cast<node*>(hook(n, position));
    }
    node* push_back(const T& value) { return insert(end(), value); }
    node* push_front(const T& value) { return insert(begin(), value); }

    // Removes and frees the node; returns the one after it.
    node* erase(node* position)
    {
        node* next = static_cast<node*>(unhook(position));
        destroy(position);
        return next;
    }
    node* erase(node* first, node* last)
    {
        while (first != last)
            first = erase(first);
        return last;
    }
    void clear()
    {
        list_link* l = sentinel_->next;
        while (l != sentinel_) {
            list_link* next = l->next;
            destroy(static_cast<node*>(l));
            l = next;
        }
        sentinel_->next = sentinel_->prev = sentinel_;
    }
    // The first node in [first, last) whose value equals value, else last.
    static node* find(node* first, node* last, const T& value)
    {
        for (; first != last; first = first->nextNode())
            if (first->value == value)
                return first;
        return last;
    }
    node* find(const T& value) const { return find(begin(), end(), value); }

    using list_base::hook;
    using list_base::unhook;
    using list_base::unlink;

private:
    static void destroy(node* n)
    {
        n->value.~T();
        nodeFree(n);
    }
};
