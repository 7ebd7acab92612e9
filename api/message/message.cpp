/*
 * Stores typed fields under keys that carry their type tag, and shares the storage between copies
 * of a message until one of them writes. Bools and u32s live in the body or its hash tables, other
 * types in linked lists of typed nodes. Setters and removers call unshare before they write, so a
 * change reaches one message only. Edit methods call makePrivate, which also bars later sharing,
 * because they hand out a reference into the body. A default-built message points at one static
 * body that is neither counted nor freed, so reading needs no null test.
 */
#include "api/message/message.h"

#include <stdlib.h>
#include <string.h>

#include <type_traits>

#include "api/message/message_body.h"
#include "foundation/heap.h"

namespace nv {

namespace {

// Slots of the shared empty body: constant-initialised, so messages built by
// other start-up code already find a usable body.
Slot<uint32_t> emptySlots[11] = {
    {kEmptyKey, 0}, {kEmptyKey, 0}, {kEmptyKey, 0}, {kEmptyKey, 0}, {kEmptyKey, 0}, {kEmptyKey, 0},
    {kEmptyKey, 0}, {kEmptyKey, 0}, {kEmptyKey, 0}, {kEmptyKey, 0}, {kEmptyKey, 0},
};

// Calls f with a null pointer of the C++ type stored for the tag.
template <class F>
void withItemType(uint32_t tag, F&& f)
{
    // The tag in the key alone decides which ValueNode a Node is cast to when it is copied, merged
    // or destroyed. Plain bools and u32s are not kept in nodes and fall to default, where f is not
    // called.
    switch (tag) {
    case TAG_U64:
        f(static_cast<uint64_t*>(nullptr));
        break;
    case TAG_ADDR6:
        f(static_cast<IPv6Address*>(nullptr));
        break;
    case TAG_STRING:
        f(static_cast<string*>(nullptr));
        break;
    case TAG_MESSAGE:
    case TAG_RAW:
        f(static_cast<bytes*>(nullptr));
        break;
    case TAG_BOOL_ARRAY:
        f(static_cast<bytes*>(nullptr));
        break;
    case TAG_U32_ARRAY:
        f(static_cast<vector<unsigned int>*>(nullptr));
        break;
    case TAG_U64_ARRAY:
        f(static_cast<vector<uint64_t>*>(nullptr));
        break;
    case TAG_ADDR6_ARRAY:
        f(static_cast<vector<IPv6Address>*>(nullptr));
        break;
    case TAG_STRING_ARRAY:
        f(static_cast<vector<string>*>(nullptr));
        break;
    case TAG_MESSAGE_ARRAY:
    case TAG_RAW_ARRAY:
        f(static_cast<vector<bytes>*>(nullptr));
        break;
    default:
        break;
    }
}

template <class T>
ValueNode<T>* newNode(uint32_t key)
{
    // The node is built in raw memory, so freeNode has to call the destructor by hand before free.
    void* p = allocOrDie(sizeof(ValueNode<T>), "nv::message node out of memory");
    ValueNode<T>* n = new (p) ValueNode<T>();
    n->key = key;
    n->next = nullptr;
    return n;
}

Node* copyNode(const Node* src)
{
    Node* out = nullptr;
    withItemType(tagOf(src->key), [&](auto* type) {
        typedef typename std::remove_pointer<decltype(type)>::type T;
        ValueNode<T>* n = newNode<T>(src->key);
        n->value = static_cast<const ValueNode<T>*>(src)->value;
        out = n;
    });
    return out;
}

// Copies a list by walking it from the head and linking each copy at the head
// of the new list, so the copy runs in the reverse order.
Node* copyList(const Node* src)
{
    Node* head = nullptr;
    for (; src; src = src->next) {
        Node* n = copyNode(src);
        n->next = head;
        head = n;
    }
    return head;
}

void freeList(Node* n)
{
    while (n) {
        Node* next = n->next;
        freeNode(n);
        n = next;
    }
}

// New nodes go in front and existing ones do not move, so a reference to a value stays good while
// other fields come and go. The caller must pass the T that belongs to the key's tag.
template <class T>
T& findOrCreateNode(Node*& head, uint32_t key)
{
    Node* n = findNode(head, key);
    if (!n) {
        n = newNode<T>(key);
        n->next = head;
        head = n;
    }
    return static_cast<ValueNode<T>*>(n)->value;
}

template <class T>
const T* findValue(const Node* head, uint32_t key)
{
    for (const Node* n = head; n; n = n->next)
        if (n->key == key)
            return &static_cast<const ValueNode<T>*>(n)->value;
    return nullptr;
}

bool removeNode(Node*& head, uint32_t key)
{
    for (Node** link = &head; *link; link = &(*link)->next) {
        if ((*link)->key == key) {
            Node* n = *link;
            *link = n->next;
            freeNode(n);
            return true;
        }
    }
    return false;
}

template <class T>
const T& emptyValue()
{
    static const T value;
    return value;
}

}  // namespace

Body sharedEmptyBody = {nullptr, {emptySlots, 11, 0, nullptr, false}, nullptr, nullptr, kEmptyKey, false, 0,
                        false};

// Callers use the result without testing it: on failure the message is set and the process is
// ended here.
void* allocOrDie(size_t bytes, const char* what)
{
    void* p = malloc(bytes);
    if (!p) {
        abortMessage = what;
        abortProcess();
    }
    return p;
}

// Hash tables ------------------------------------------------------------

template <class V>
Slot<V>* HashTable<V>::findHere(uint32_t key) const
{
    // Linear probing: key 25 in a table of 11 starts at slot 3 and moves on, wrapping round at the
    // end. An empty slot ends the search, a deleted one does not. Coming back to start ends it in
    // a table where no slot is empty.
    uint32_t start = key % capacity;
    for (uint32_t i = start;;) {
        Slot<V>* s = &slots[i];
        if (s->key == key)
            return s;
        if (s->key == kEmptyKey)
            return nullptr;
        if (++i == capacity)
            i = 0;
        if (i == start)
            return nullptr;
    }
}

template <class V>
Slot<V>* HashTable<V>::find(uint32_t key) const
{
    for (const HashTable* t = this; t; t = t->more)
        if (Slot<V>* s = t->findHere(key))
            return s;
    return nullptr;
}

template <class V>
uint32_t HashTable<V>::total() const
{
    uint32_t n = 0;
    for (const HashTable* t = this; t; t = t->more)
        n += t->count;
    return n;
}

template <class V>
V& HashTable<V>::findOrCreate(uint32_t key)
{
    // In this mode an edit reference may point into slots, so the array is neither moved nor
    // rehashed. A full table gets a further segment of twice the size instead: 11 slots, then 22,
    // then 44. The whole chain is searched first, since the key may lie in a later segment while
    // an earlier one has room again after a removal.
    if (keepSlots) {
        if (Slot<V>* s = find(key))
            return s->value;
        HashTable* t = this;
        while (t->full()) {
            if (!t->more) {
                HashTable* next =
                    static_cast<HashTable*>(allocOrDie(sizeof(HashTable), "nv::message table out of memory"));
                // initEmpty sets the fields of the raw memory; its 11 slots are then replaced by
                // an array of the wanted size.
                next->initEmpty();
                next->freeSlots();
                next->capacity = t->capacity * 2;
                next->slots = static_cast<Slot<V>*>(
                    allocOrDie(next->capacity * sizeof(Slot<V>), "nv::message table out of memory"));
                for (uint32_t i = 0; i < next->capacity; i++) {
                    next->slots[i].key = kEmptyKey;
                    next->slots[i].value = V();
                }
                next->keepSlots = true;
                t->more = next;
            }
            t = t->more;
        }
        return t->insertHere(key);
    }
    // Growth comes first, whether or not the key is present.
    if (full()) {
        // Rehashing leaves the deleted marks behind and counts the live keys afresh as they are
        // inserted, so count restarts at 0 below. References into the old array end here.
        Slot<V>* old = slots;
        uint32_t oldCapacity = capacity;
        capacity *= 2;
        slots =
            static_cast<Slot<V>*>(allocOrDie(capacity * sizeof(Slot<V>), "nv::message table out of memory"));
        for (uint32_t i = 0; i < capacity; i++) {
            slots[i].key = kEmptyKey;
            slots[i].value = V();
        }
        count = 0;
        for (uint32_t i = 0; i < oldCapacity; i++)
            if (old[i].key != kEmptyKey && old[i].key != kDeletedKey)
                findOrCreate(old[i].key) = old[i].value;
        free(old);
    }
    return insertHere(key);
}

// Expects room in the table, which findOrCreate checks with full(). A deleted slot is reused only
// after the probe has shown that the key is not further along: with 11 slots, 3 and 14 both start
// at slot 3, so after 3 is removed, 14 must still be found in slot 4.
template <class V>
V& HashTable<V>::insertHere(uint32_t key)
{
    uint32_t start = key % capacity;
    Slot<V>* firstDeleted = nullptr;
    Slot<V>* stop = nullptr;
    for (uint32_t i = start;;) {
        Slot<V>* s = &slots[i];
        if (s->key == key)
            return s->value;
        if (s->key == kEmptyKey) {
            stop = s;
            break;
        }
        if (s->key == kDeletedKey && !firstDeleted)
            firstDeleted = s;
        if (++i == capacity)
            i = 0;
        if (i == start)
            break;
    }
    Slot<V>* s = firstDeleted ? firstDeleted : stop;
    count++;
    s->key = key;
    s->value = V();
    return s->value;
}

template <class V>
bool HashTable<V>::remove(uint32_t key)
{
    for (HashTable* t = this; t; t = t->more) {
        if (Slot<V>* s = t->findHere(key)) {
            // Marked as deleted, not empty, because an empty slot would end the search for keys
            // that were placed beyond it.
            s->key = kDeletedKey;
            t->count--;
            return true;
        }
    }
    return false;
}

// Sets every field, so it can run on raw memory; an array the table already has is not freed.
template <class V>
void HashTable<V>::initEmpty()
{
    capacity = 11;
    count = 0;
    more = nullptr;
    keepSlots = false;
    slots = static_cast<Slot<V>*>(allocOrDie(capacity * sizeof(Slot<V>), "nv::message table out of memory"));
    for (uint32_t i = 0; i < capacity; i++) {
        slots[i].key = kEmptyKey;
        slots[i].value = V();
    }
}

// Expects a table without slots of its own, as the old pointer is overwritten. The copy starts
// with keepSlots off, since no reference points into it yet.
template <class V>
void HashTable<V>::copyFrom(const HashTable& other)
{
    more = nullptr;
    keepSlots = false;
    if (!other.more) {
        capacity = other.capacity;
        count = other.count;
        slots =
            static_cast<Slot<V>*>(allocOrDie(capacity * sizeof(Slot<V>), "nv::message table out of memory"));
        memcpy(slots, other.slots, capacity * sizeof(Slot<V>));
        return;
    }
    // Segments fold into one table of the ordinary kind.
    initEmpty();
    other.forEach([&](const Slot<V>& s) { findOrCreate(s.key) = s.value; });
}

// Frees the slots and the further segments but not this first table, which is part of a Body or
// freed by freeBody.
template <class V>
void HashTable<V>::freeSlots()
{
    free(slots);
    slots = nullptr;
    HashTable* t = more;
    more = nullptr;
    while (t) {
        HashTable* next = t->more;
        free(t->slots);
        free(t);
        t = next;
    }
}

template struct HashTable<uint32_t>;
template struct HashTable<bool>;

// Bodies and nodes -------------------------------------------------------

Body* newBody()
{
    // No constructor runs on this memory, so each field is set by hand; a field added to Body
    // needs its value here and in sharedEmptyBody. The bool table stays null until a second bool
    // arrives.
    Body* b = static_cast<Body*>(allocOrDie(sizeof(Body), "nv::message body out of memory"));
    b->boolTable = nullptr;
    b->u32Table.initEmpty();
    b->items = nullptr;
    b->arrays = nullptr;
    b->singleBoolKey = kEmptyKey;
    b->singleBoolValue = false;
    b->refs = 1;
    b->unshareable = false;
    return b;
}

void freeBody(Body* b)
{
    if (b->boolTable) {
        b->boolTable->freeSlots();
        free(b->boolTable);
    }
    b->u32Table.freeSlots();
    freeList(b->items);
    freeList(b->arrays);
    free(b);
}

Node* findNode(Node* head, uint32_t key)
{
    for (Node* n = head; n; n = n->next)
        if (n->key == key)
            return n;
    return nullptr;
}

void freeNode(Node* node)
{
    withItemType(tagOf(node->key), [&](auto* type) {
        typedef typename std::remove_pointer<decltype(type)>::type T;
        static_cast<ValueNode<T>*>(node)->~ValueNode<T>();
    });
    free(node);
}

static BoolTable* newBoolTable()
{
    BoolTable* t = static_cast<BoolTable*>(allocOrDie(sizeof(BoolTable), "nv::message table out of memory"));
    t->initEmpty();
    return t;
}

// Returns the stored bool, creating it as false when absent. The first bool sits in the body
// itself and needs no table; one is made for the second. Once there is a table, new bools go there
// even if the single place is free. The caller must have unshared the body.
bool& bodyBool(Body* b, uint32_t key)
{
    if (b->singleBoolKey == key)
        return b->singleBoolValue;
    if (b->boolTable) {
        if (Slot<bool>* s = b->boolTable->find(key))
            return s->value;
    } else if (b->singleBoolKey == kEmptyKey) {
        b->singleBoolKey = key;
        b->singleBoolValue = false;
        return b->singleBoolValue;
    }
    if (!b->boolTable) {
        b->boolTable = newBoolTable();
        b->boolTable->keepSlots = b->unshareable;
    }
    // A second bool: both move into a table, unless an edit reference may point
    // at the single one; then it stays where it is beside the table.
    if (b->singleBoolKey != kEmptyKey && !b->unshareable) {
        b->boolTable->findOrCreate(b->singleBoolKey) = b->singleBoolValue;
        b->singleBoolKey = kEmptyKey;
        b->singleBoolValue = false;
    }
    return b->boolTable->findOrCreate(key);
}

template <class T>
T& bodyItem(Body* b, uint32_t key)
{
    return findOrCreateNode<T>(b->items, key);
}

template <class T>
T& bodyArray(Body* b, uint32_t key)
{
    return findOrCreateNode<T>(b->arrays, key);
}

template uint64_t& bodyItem<uint64_t>(Body*, uint32_t);
template IPv6Address& bodyItem<IPv6Address>(Body*, uint32_t);
template string& bodyItem<string>(Body*, uint32_t);
template bytes& bodyItem<bytes>(Body*, uint32_t);
template bytes& bodyArray<bytes>(Body*, uint32_t);
template vector<unsigned int>& bodyArray<vector<unsigned int>>(Body*, uint32_t);
template vector<uint64_t>& bodyArray<vector<uint64_t>>(Body*, uint32_t);
template vector<IPv6Address>& bodyArray<vector<IPv6Address>>(Body*, uint32_t);
template vector<string>& bodyArray<vector<string>>(Body*, uint32_t);
template vector<bytes>& bodyArray<vector<bytes>>(Body*, uint32_t);

// Life cycle -------------------------------------------------------------

message::message() : body_(&sharedEmptyBody)
{}

message::message(const message& other) : body_(other.body_)
{
    if (body_ != &sharedEmptyBody) {
        // Counted first: unshare copies only when refs is above 1, so without this it would leave
        // both messages on one body.
        body_->refs++;
        // A mutable reference into that body is out: never share it.
        if (body_->unshareable)
            unshare();
    }
}

// A move hands the body over whole: references from edits go with it and
// still reach one message only.
message::message(message&& other) : body_(other.body_)
{
    other.body_ = &sharedEmptyBody;
}

message::message(const unsigned char* data, uint32_t length) : body_(newBody())
{
    parse(data, length);
}

message::message(const unsigned char* begin, const unsigned char* end) : body_(newBody())
{
    parse(begin, static_cast<uint32_t>(end - begin));
}

message::~message()
{
    release();
}

void message::release()
{
    if (body_ == &sharedEmptyBody)
        return;
    // A count of 1 before the decrement means this was the last holder. body_ then moves to the
    // shared body, so the message stays usable.
    if (body_->refs-- <= 1)
        freeBody(body_);
    body_ = &sharedEmptyBody;
}

message& message::operator=(const message& other)
{
    if (this == &other)
        return *this;
    Body* b = other.body_;
    if (b != &sharedEmptyBody)
        b->refs++;
    release();
    body_ = b;
    if (b != &sharedEmptyBody && b->unshareable)
        unshare();
    return *this;
}

message& message::operator=(message&& other)
{
    if (this == &other)
        return *this;
    release();
    body_ = other.body_;
    other.body_ = &sharedEmptyBody;
    return *this;
}

// flat may lie in this message's own body, for example as a reference from editMessage, so it is
// parsed before release can free that body. fresh then gives its body up, or its destructor would
// free it.
message& message::operator=(const bytes& flat)
{
    message fresh;
    fresh.body_ = newBody();
    fresh.parse(flat.begin(), flat.size());
    release();
    body_ = fresh.body_;
    fresh.body_ = &sharedEmptyBody;
    return *this;
}

// Tells where the fields are stored, not whether there are any: a message whose last field was
// removed keeps its own body.
bool message::isOnSharedEmptyBody() const
{
    return body_ == &sharedEmptyBody;
}

// Makes this message the only holder of its body, so that it may write. From the shared empty body
// it moves to a new one; otherwise it copies the contents and gives up its count, which stays
// above zero because refs was at least 2. The copy is shareable even if the old body was not, as
// edit references still point at the old one.
void message::unshare()
{
    Body* old = body_;
    if (old != &sharedEmptyBody && old->refs <= 1)
        return;
    Body* b = newBody();
    if (old != &sharedEmptyBody) {
        b->singleBoolKey = old->singleBoolKey;
        b->singleBoolValue = old->singleBoolValue;
        if (old->boolTable) {
            b->boolTable =
                static_cast<BoolTable*>(allocOrDie(sizeof(BoolTable), "nv::message table out of memory"));
            b->boolTable->copyFrom(*old->boolTable);
        }
        // newBody has already given the table its slots, and copyFrom would overwrite the pointer
        // to them.
        b->u32Table.freeSlots();
        b->u32Table.copyFrom(old->u32Table);
        b->items = copyList(old->items);
        b->arrays = copyList(old->arrays);
        old->refs--;
    }
    body_ = b;
}

// Prepares the body for handing out a reference. unshare comes first, or the marks would land on a
// body that other messages use. The marks are not taken back, so later copies of this message are
// deep and its tables grow by segments.
void message::makePrivate()
{
    unshare();
    body_->unshareable = true;
    body_->u32Table.keepSlots = true;
    if (body_->boolTable)
        body_->boolTable->keepSlots = true;
}

// Bools and u32s ---------------------------------------------------------

bool message::hasBool(uint32_t key) const
{
    // The tag is part of the key, so one id can hold a bool, a u32 and a string at the same time.
    key = keyOf(key, TAG_BOOL);
    if (body_->singleBoolKey == key)
        return true;
    return body_->boolTable && body_->boolTable->find(key);
}

bool message::getBool(uint32_t key, bool def) const
{
    key = keyOf(key, TAG_BOOL);
    if (body_->singleBoolKey == key)
        return body_->singleBoolValue;
    if (body_->boolTable) {
        Slot<bool>* s = body_->boolTable->find(key);
        if (s)
            return s->value;
    }
    return def;
}

void message::setBool(uint32_t key, bool value)
{
    unshare();
    bodyBool(body_, keyOf(key, TAG_BOOL)) = value;
}

// A bool is either the single one or in the table, not both. Its old value may stay behind,
// because the place is set to false when a new key takes it.
void message::removeBool(uint32_t key)
{
    key = keyOf(key, TAG_BOOL);
    unshare();
    if (body_->singleBoolKey == key)
        body_->singleBoolKey = kEmptyKey;
    else if (body_->boolTable)
        body_->boolTable->remove(key);
}

// Creates the bool as false when it is absent, so hasBool is true afterwards even if the caller
// writes nothing.
bool& message::editBool(uint32_t key)
{
    makePrivate();
    return bodyBool(body_, keyOf(key, TAG_BOOL));
}

bool message::hasU32(uint32_t key) const
{
    return body_->u32Table.find(keyOf(key, TAG_U32)) != nullptr;
}

uint32_t message::getU32(uint32_t key, uint32_t def) const
{
    Slot<uint32_t>* s = body_->u32Table.find(keyOf(key, TAG_U32));
    return s ? s->value : def;
}

void message::setU32(uint32_t key, uint32_t value)
{
    unshare();
    body_->u32Table.findOrCreate(keyOf(key, TAG_U32)) = value;
}

void message::removeU32(uint32_t key)
{
    unshare();
    body_->u32Table.remove(keyOf(key, TAG_U32));
}

uint32_t& message::editU32(uint32_t key)
{
    makePrivate();
    return body_->u32Table.findOrCreate(keyOf(key, TAG_U32));
}

// Items ------------------------------------------------------------------

bool message::hasItem(uint32_t key) const
{
    // Takes the full key, tag included, and compares it as it stands, unlike the typed methods,
    // which pass their key through keyOf.
    return findNode(body_->items, key) != nullptr;
}

void message::removeItem(uint32_t key)
{
    unshare();
    removeNode(body_->items, key);
}

uint64_t message::getU64(uint32_t key, uint64_t def) const
{
    const uint64_t* v = findValue<uint64_t>(body_->items, keyOf(key, TAG_U64));
    return v ? *v : def;
}

void message::setU64(uint32_t key, uint64_t value)
{
    unshare();
    bodyItem<uint64_t>(body_, keyOf(key, TAG_U64)) = value;
}

uint64_t& message::editU64(uint32_t key)
{
    makePrivate();
    return bodyItem<uint64_t>(body_, keyOf(key, TAG_U64));
}

IPv6Address message::getAddr6(uint32_t key) const
{
    return getAddr6(key, IPv6Address());
}

IPv6Address message::getAddr6(uint32_t key, const IPv6Address& def) const
{
    const IPv6Address* v = findValue<IPv6Address>(body_->items, keyOf(key, TAG_ADDR6));
    return v ? *v : def;
}

void message::setAddr6(uint32_t key, const IPv6Address& value)
{
    IPv6Address copy = value;
    unshare();
    bodyItem<IPv6Address>(body_, keyOf(key, TAG_ADDR6)) = copy;
}

IPv6Address& message::editAddr6(uint32_t key)
{
    makePrivate();
    return bodyItem<IPv6Address>(body_, keyOf(key, TAG_ADDR6));
}

string message::getString(uint32_t key, const string& def) const
{
    const string* v = findValue<string>(body_->items, keyOf(key, TAG_STRING));
    return v ? *v : def;
}

void message::setString(uint32_t key, const string& value)
{
    key = keyOf(key, TAG_STRING);
    const string* stored = findValue<string>(body_->items, key);
    // Assigning the stored string to itself changes nothing, and stopping here spares a shared
    // body the copy.
    if (stored == &value)
        return;
    unshare();
    bodyItem<string>(body_, key) = value;
}

string& message::editString(uint32_t key)
{
    makePrivate();
    return bodyItem<string>(body_, keyOf(key, TAG_STRING));
}

bytes message::getMessage(uint32_t key, const bytes& def) const
{
    const bytes* v = findValue<bytes>(body_->items, keyOf(key, TAG_MESSAGE));
    return v ? *v : def;
}

void message::setMessage(uint32_t key, const bytes& flat)
{
    unshare();
    bodyItem<bytes>(body_, keyOf(key, TAG_MESSAGE)) = flat;
}

bytes& message::editMessage(uint32_t key)
{
    makePrivate();
    return bodyItem<bytes>(body_, keyOf(key, TAG_MESSAGE));
}

message message::getMessage(uint32_t key, const message& def) const
{
    // Parsed anew on each call: changes to the result do not reach this message until they are
    // stored with setMessage.
    const bytes* v = findValue<bytes>(body_->items, keyOf(key, TAG_MESSAGE));
    return v ? message(v->begin(), v->size()) : def;
}

void message::setMessage(uint32_t key, const message& nested)
{
    bytes flat;
    // Flattened before the write, so a message can be stored in itself and then holds its former
    // state. The swap moves the bytes in without copying them.
    nv::flatten(nested, flat);
    unshare();
    bodyItem<bytes>(body_, keyOf(key, TAG_MESSAGE)).swap(flat);
}

bytes message::getRaw(uint32_t key, const bytes& def) const
{
    const bytes* v = findValue<bytes>(body_->items, keyOf(key, TAG_RAW));
    return v ? *v : def;
}

void message::setRaw(uint32_t key, const bytes& value)
{
    unshare();
    bodyItem<bytes>(body_, keyOf(key, TAG_RAW)) = value;
}

bytes& message::editRaw(uint32_t key)
{
    makePrivate();
    return bodyItem<bytes>(body_, keyOf(key, TAG_RAW));
}

// Arrays -----------------------------------------------------------------

bool message::hasArray(uint32_t key) const
{
    return findNode(body_->arrays, key) != nullptr;
}

void message::removeArray(uint32_t key)
{
    unshare();
    removeNode(body_->arrays, key);
}

// Defines the methods of one array type. An absent array and an empty one look alike to count and
// get; hasArray tells them apart. The reference from the Ref getter points into the body or at a
// static empty value, so it must not be kept past a change to the message. The edit method creates
// the array when there is none.
#define NV_ARRAY_FAMILY(Name, Type, Tag)                                          \
    uint32_t message::count##Name##Array(uint32_t key) const                      \
    {                                                                             \
        const Type* v = findValue<Type>(body_->arrays, keyOf(key, Tag));          \
        return v ? v->size() : 0;                                                 \
    }                                                                             \
    Type message::get##Name##Array(uint32_t key) const                            \
    {                                                                             \
        return get##Name##ArrayRef(key);                                          \
    }                                                                             \
    const Type& message::get##Name##ArrayRef(uint32_t key) const                  \
    {                                                                             \
        const Type* v = findValue<Type>(body_->arrays, keyOf(key, Tag));          \
        return v ? *v : emptyValue<Type>();                                       \
    }                                                                             \
    void message::set##Name##Array(uint32_t key, const Type& values)              \
    {                                                                             \
        set##Name##Array(key, values.begin(), values.end());                      \
    }                                                                             \
    void message::set##Name##Array(uint32_t key, const Type::value_type* first,   \
                                   const Type::value_type* last)                  \
    {                                                                             \
        /* The range may lie in this body: copy it before the body can change. */ \
        Type copy(first, last);                                                   \
        unshare();                                                                \
        bodyArray<Type>(body_, keyOf(key, Tag)).swap(copy);                       \
    }                                                                             \
    Type& message::edit##Name##Array(uint32_t key)                                \
    {                                                                             \
        makePrivate();                                                            \
        return bodyArray<Type>(body_, keyOf(key, Tag));                           \
    }

NV_ARRAY_FAMILY(Bool, bytes, TAG_BOOL_ARRAY)
NV_ARRAY_FAMILY(U32, vector<unsigned int>, TAG_U32_ARRAY)
NV_ARRAY_FAMILY(U64, vector<uint64_t>, TAG_U64_ARRAY)
NV_ARRAY_FAMILY(Addr6, vector<IPv6Address>, TAG_ADDR6_ARRAY)
NV_ARRAY_FAMILY(String, vector<string>, TAG_STRING_ARRAY)
NV_ARRAY_FAMILY(Message, vector<bytes>, TAG_MESSAGE_ARRAY)
NV_ARRAY_FAMILY(Raw, vector<bytes>, TAG_RAW_ARRAY)

#undef NV_ARRAY_FAMILY

vector<string> message::getStringArray(uint32_t key, const vector<string>& def) const
{
    // def stands in for an absent array only; a stored empty array comes back empty.
    const vector<string>* v = findValue<vector<string>>(body_->arrays, keyOf(key, TAG_STRING_ARRAY));
    return v ? *v : def;
}

// Whole message ----------------------------------------------------------

uint32_t message::count() const
{
    // Counts fields, not elements: two u32s, a bool and an array of five strings make 4.
    uint32_t n = body_->u32Table.total();
    if (body_->singleBoolKey != kEmptyKey)
        n++;
    if (body_->boolTable)
        n += body_->boolTable->total();
    for (Node* i = body_->items; i; i = i->next)
        n++;
    for (Node* a = body_->arrays; a; a = a->next)
        n++;
    return n;
}

// Fields of other replace those with the same key, tag included, and the rest stay: merging the
// u32s 1=5 and 2=6 into 2=9 and 3=7 leaves 1=5, 2=6 and 3=7.
void message::merge(const message& other)
{
    const Body* o = other.body_;
    if (o == body_ || o == &sharedEmptyBody)
        return;
    // With nothing to keep, taking over other's body saves the work field by field; the assignment
    // makes a copy when that body is unshareable.
    if (body_ == &sharedEmptyBody) {
        *this = other;
        return;
    }
    unshare();
    // Read after unshare, which may have changed body_. Values are written in place, so references
    // from earlier edits stay valid.
    Body* b = body_;
    if (o->singleBoolKey != kEmptyKey)
        bodyBool(b, o->singleBoolKey) = o->singleBoolValue;
    if (o->boolTable)
        o->boolTable->forEach([&](const Slot<bool>& s) { bodyBool(b, s.key) = s.value; });
    o->u32Table.forEach([&](const Slot<uint32_t>& s) { b->u32Table.findOrCreate(s.key) = s.value; });
    // Nodes new to this message go to the front one by one, so they end up in reverse order.
    for (const Node* n = o->items; n; n = n->next) {
        withItemType(tagOf(n->key), [&](auto* type) {
            typedef typename std::remove_pointer<decltype(type)>::type T;
            T& dst = findOrCreateNode<T>(b->items, n->key);
            const T& src = static_cast<const ValueNode<T>*>(n)->value;
            if (&dst != &src)
                dst = src;
        });
    }
    for (const Node* n = o->arrays; n; n = n->next) {
        withItemType(tagOf(n->key), [&](auto* type) {
            typedef typename std::remove_pointer<decltype(type)>::type T;
            findOrCreateNode<T>(b->arrays, n->key) = static_cast<const ValueNode<T>*>(n)->value;
        });
    }
}

}  // namespace nv
