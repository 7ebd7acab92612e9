#pragma once
// How predicates and enumerations reach another slot's value inside an object's
// native record: the object's type names the slot, and the slot says where its
// value lies and what kind of value it is.
//
// The object types install the finder when they come up; until then (and for an
// object without a type) no slot is found, and every reader treats that as a slot
// that does not exist.
#include <stdint.h>

#include <utility>
#include <vector>

#include "foundation/export.h"
#include "foundation/string.h"
#include "gen/slots/value_kind.h"

class CType;
class IObject;

// The value kinds the predicates and enumerations read.
inline ValueKind boolValueKind()
{
    return ValueKind::plain(1);
}
inline ValueKind u32ValueKind()
{
    return ValueKind::plain(4);
}
inline ValueKind bytesValueKind()
{
    return ValueKind::vectorOf(1);
}
inline ValueKind u32VectorValueKind()
{
    return ValueKind::vectorOf(4);
}
inline ValueKind stringVectorValueKind()
{
    return ValueKind::vectorOf((uint8_t)sizeof(string));
}

struct SlotField {
    uint32_t offset;  // in the object's native record
    ValueKind kind;
};

// Finds the slot of that name in the type: false when there is none.
typedef bool (*SlotFieldFinder)(CType* type, const char* name, SlotField* out);

RUVELO_EXPORT void setSlotFieldFinder(SlotFieldFinder finder);
// The finder used while none is installed: the object types set it when the first
// one is made.
RUVELO_EXPORT void setDefaultSlotFieldFinder(SlotFieldFinder finder);
RUVELO_EXPORT bool findSlotField(CType* type, const char* name, SlotField* out);

// A slot named by a descriptor, looked up once per object type and remembered for
// that type: two types may hold a slot of the same name at different places, so a
// slot found in one type is never used to read an object of another.
class RUVELO_EXPORT SlotFieldRef {
public:
    // The name is not copied: it must live as long as the reference.
    explicit SlotFieldRef(const char* name) : name(name) {}
    const char* getName() const { return name; }
    // Where the slot lies in this object's record; false without an object, a type
    // or such a slot.
    bool lookup(IObject* object, SlotField* out);
    // The address of the slot's value inside the object's record when the slot
    // exists and holds a value of that kind; null otherwise (a value of another kind
    // is never read as this one).
    void* valueIn(IObject* object, ValueKind kind);

private:
    const char* name;
    // (type, found, field): short, as an item meets few types.
    struct Entry {
        CType* type;
        bool found;
        bool warned;  // a read of another kind was refused and logged
        SlotField field;
    };
    Entry* entryFor(IObject* object);
    std::vector<Entry> types;
};
