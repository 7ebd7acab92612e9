#pragma once
// Slot conditions: per object, whether the slots that name a condition are shown,
// editable or coloured. A condition tests values of the same object through its
// entries (a slot and a predicate each) and may name the next condition of a
// chain of alternatives ("oron"). Also the two small by-name references: a slot of
// an object's type (ASlotRef) and a live object map by path (ObjectMapRef).
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/small_blocks.h"
#include "foundation/vector.h"

struct JSNode;
class Slot;
class CType;
class Predicate;
class IObject;
class ObjectMap;

class RUVELO_EXPORT SlotCondition {
public:
    struct Entry {
        char* slotName;
        Slot* slot;
        char* ownerName;
        Slot* owner;
        Predicate* predicate;  // owned; null holds
    };

    // Descriptors hold one or more per type: from the small-block lists, as slots are.
    RUVELO_SMALL_BLOCKS

    SlotCondition();
    ~SlotCondition();
    SlotCondition(const SlotCondition&) = delete;
    SlotCondition& operator=(const SlotCondition&) = delete;

    SlotCondition& on(const char* slotName, Predicate* p);
    SlotCondition& on(const char* ownerName, const char* slotName, Predicate* p);
    SlotCondition& on(Slot* slot, Predicate* p);
    SlotCondition& on(Predicate* p);
    SlotCondition& orOn(const char* conditionName);

    // Binds the entries to the type's slots and the or-on name to its condition;
    // drops what it cannot bind, with a log line each.
    void resolve(CType* type);

    // Every entry holds (a null record holds at once when an entry tests a slot).
    bool match(const void* record) const;
    // Some condition of the chain matches.
    bool holds(const void* record) const;
    bool hiddenBy(const void* record) const;
    bool readOnlyBy(const void* record) const;
    bool dynamic() const;
    bool hasHide() const;

    char* name;
    vector<Entry> entries;
    uint32_t index;
    bool hide;
    bool makero;
    bool hideDynamically;
    char* orOnName;
    SlotCondition* orOnCondition;
};

// A new condition with that name (copied).
RUVELO_EXPORT SlotCondition* scond(const char* name);
// A condition from its descriptor ("type" "cond").
RUVELO_EXPORT SlotCondition* readCondition(const JSNode* node);

// A slot found by name in an object's type. The slot is remembered per type, so
// one reference evaluated on objects of several types reads each at its own
// type's offset.
class RUVELO_EXPORT ASlotRef {
public:
    explicit ASlotRef(const char* name);
    ~ASlotRef();
    ASlotRef(const ASlotRef&) = delete;
    ASlotRef& operator=(const ASlotRef&) = delete;

    Slot* lookupSlot(IObject* object) const;
    Slot* getSlot(IObject* object) const { return lookupSlot(object); }
    // The slot's value in the object, or null.
    void* getValue(IObject* object) const;
    const char* getName() const { return name; }

private:
    struct Found {
        CType* type;
        Slot* slot;
    };
    char* name;
    mutable vector<Found> found;
};

class RUVELO_EXPORT ObjectMapRef {
public:
    ObjectMapRef(unsigned int first, unsigned int second);
    // Asks the registry each time and remembers the answer, also when none.
    ObjectMap* getObjectMap();

private:
    uint32_t path[3];
    ObjectMap* map;
};
