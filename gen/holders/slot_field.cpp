/*
 * Resolves a slot name to its place in an object's record through a replaceable finder function.
 * SlotFieldRef asks the finder once per object type and answers later lookups from its own short
 * list. Reads then add the stored offset to the record's address, after checking the value kind.
 */
#include "gen/holders/slot_field.h"

#include "api/object/object.h"
#include "foundation/stream.h"

namespace {
SlotFieldFinder installedFinder = nullptr;
SlotFieldFinder defaultFinder = nullptr;
}

void setDefaultSlotFieldFinder(SlotFieldFinder finder)
{
    defaultFinder = finder;
}

void setSlotFieldFinder(SlotFieldFinder finder)
{
    installedFinder = finder;
}

bool findSlotField(CType* type, const char* name, SlotField* out)
{
    // An explicitly installed finder takes precedence; setting it back to null brings the default
    // into use again.
    SlotFieldFinder finder = installedFinder ? installedFinder : defaultFinder;
    if (!finder || !type || !name)
        return false;
    return finder(type, name, out);
}

SlotFieldRef::Entry* SlotFieldRef::entryFor(IObject* object)
{
    if (!object)
        return nullptr;
    CType* type = object->getCType();
    if (!type)
        return nullptr;
    for (Entry& e : types) {
        if (e.type == type)
            return &e;
    }
    Entry e{type, false, false, SlotField{0, ValueKind::none()}};
    // A miss is remembered too, so a finder set later is not asked again for this type.
    e.found = findSlotField(type, name, &e.field);
    types.push_back(e);
    // Valid until the next push_back, which may move the entries.
    return &types.back();
}

bool SlotFieldRef::lookup(IObject* object, SlotField* out)
{
    Entry* e = entryFor(object);
    if (!e || !e->found)
        return false;
    *out = e->field;
    return true;
}

void* SlotFieldRef::valueIn(IObject* object, ValueKind kind)
{
    Entry* e = entryFor(object);
    if (!e || !e->found)
        return nullptr;
    if (e->field.kind != kind) {
        if (!e->warned) {
            e->warned = true;
            cout << "slot " << (name ? name : "") << " holds another kind of value" << endl;
        }
        return nullptr;
    }
    char* record = static_cast<char*>(object->record());
    return record ? record + e->field.offset : nullptr;
}
