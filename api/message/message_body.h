#pragma once
// The body behind nv::message, shared by the value code, the byte forms and
// the dump. Not for use outside api/message.
#include <stdint.h>
#include <new>

#include "api/message/message.h"

namespace nv {

const uint32_t kEmptyKey = 0xFFFFFFFFu;
const uint32_t kDeletedKey = 0xFFFFFFFEu;
const uint32_t kTagMask = 0xF8000000u;
const uint32_t kShortBit = 0x01000000u;

inline uint32_t tagOf(uint32_t key)
{
    return key & kTagMask;
}

template <class V>
struct Slot {
    uint32_t key;
    V value;
};

// Open addressing with linear probing; slot arrays start at 11 and double.
// Once an edit reference into a table is out (keepSlots), growth never moves a
// slot: a further segment of twice the size takes the new keys instead, so the
// reference stays valid until its field is removed or replaced.
template <class V>
struct HashTable {
    Slot<V>* slots;
    uint32_t capacity;
    uint32_t count;   // live keys of this segment
    HashTable* more;  // the next segment, or null
    bool keepSlots;

    Slot<V>* find(uint32_t key) const;  // in every segment
    V& findOrCreate(uint32_t key);
    bool remove(uint32_t key);
    void initEmpty();                       // capacity 11, all slots empty, one segment
    void copyFrom(const HashTable& other);  // one segment of the same keys and values
    void freeSlots();                       // of every segment
    uint32_t total() const;                 // live keys of every segment

    // Calls f with every live slot, segment after segment.
    template <class F>
    void forEach(F&& f) const
    {
        for (const HashTable* t = this; t; t = t->more)
            for (uint32_t i = 0; i < t->capacity; i++)
                if (t->slots[i].key != kEmptyKey && t->slots[i].key != kDeletedKey)
                    f(t->slots[i]);
    }

private:
    Slot<V>* findHere(uint32_t key) const;
    V& insertHere(uint32_t key);  // key known absent from every segment
    bool full() const { return count + 1 > capacity / 16 + capacity / 2; }
};

typedef HashTable<uint32_t> U32Table;
typedef HashTable<bool> BoolTable;

struct Node {
    uint32_t key;
    Node* next;
};

template <class T>
struct ValueNode : Node {
    T value;
};

struct Body {
    BoolTable* boolTable;
    U32Table u32Table;
    Node* items;
    Node* arrays;
    uint32_t singleBoolKey;
    bool singleBoolValue;
    int32_t refs;
    bool unshareable;
};

// Out of memory stops the process, as for every container of the program.
void* allocOrDie(size_t bytes, const char* what);

Body* newBody();
void freeBody(Body* body);
extern Body sharedEmptyBody;

// Item and array nodes by full key.
Node* findNode(Node* head, uint32_t key);
void freeNode(Node* node);

// Bool, u32, item and array find-or-create without touching the unshareable
// flag: the byte readers fill a body they own alone through these.
bool& bodyBool(Body* body, uint32_t key);
template <class T>
T& bodyItem(Body* body, uint32_t key);
template <class T>
T& bodyArray(Body* body, uint32_t key);

struct MessageAccess {
    static Body* body(const message& m) { return m.body_; }
};

}  // namespace nv
