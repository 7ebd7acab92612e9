/*
 * Does the pointer work of the list without knowing its value type. The sentinel closes the ring
 * at both ends, so linking and cutting need no null checks, even in an empty list.
 */
#include "foundation/list.h"

list_base::list_base() : sentinel_(static_cast<list_link*>(allocateNode(sizeof(list_link))))
{
    sentinel_->next = sentinel_->prev = sentinel_;
}

list_base::~list_base()
{
    // The derived list has already cleared its nodes by now, as its destructor runs first.
    nodeFree(sentinel_);
}

void* list_base::allocateNode(size_t bytes)
{
    void* p = nodeAlloc(bytes);
    if (!p) {
        abortMessage = "list::hook out of memory";
        abortProcess();
    }
    return p;
}

list_link* list_base::hook(list_link* node, list_link* position)
{
    node->prev = position->prev;
    node->next = position;
    // Must run before position->prev changes, which still names the old predecessor.
    position->prev->next = node;
    position->prev = node;
    return node;
}

list_link* list_base::unhook(list_link* node)
{
    list_link* next = node->next;
    node->prev->next = next;
    next->prev = node->prev;
    return next;
}

list_link* list_base::unlink(list_link* first, list_link* last)
{
    if (first != last) {
        first->prev->next = last;
        last->prev = first->prev;
    }
    return last;
}
