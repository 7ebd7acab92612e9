/*
 * Moves a whole record to or from a message by letting each slot's own packer handle its part.
 * Unpacking and packing walk separate lists, so a slot may be read without being written. Access
 * to a single field is a linear search by slot tag.
 */
#include "gen/type/generic_packer.h"

#include "api/message/ids.h"
#include "api/message/message.h"
#include "foundation/stream.h"
#include "gen/slots/slot.h"
#include "gen/type/slot_condition.h"

GenericPacker::GenericPacker(int32_t defaults) : defaultsField(defaults)
{}

GenericPacker::~GenericPacker()
{}

void GenericPacker::add(Packer*, uint32_t)
{
    addReadOnly(nullptr, 0);
}

void GenericPacker::addReadOnly(Packer*, uint32_t)
{
    cout << "ERROR: trying to add something to GenericPacker!" << endl;
}

void GenericPacker::unpack(const nv::message& m, void* record)
{
    // The old value ends before a new one is built in its place; constructing over a live value
    // would lose whatever it owns.
    for (Slot* s : resetList) {
        s->dtor(record);
        s->ctor(record);
    }
    for (Slot* s : bound)
        s->getPacker()->unpack(m, record);
    // -1 means the type has no defaults field.
    if (defaultsField != -1) {
        uint32_t key = ((uint32_t)defaultsField & 0x7FFFFFFu) | TAG_MESSAGE;
        if (m.hasItem(key)) {
            nv::message defaults = m.getMessage(key, nv::message());
            for (Slot* s : bound)
                s->getPacker()->unpackNested(defaults, record);
        }
    }
    // Runs last, so the updates see the record after both the message and its defaults.
    for (Slot* s : afterUnpack)
        s->update(record);
}

bool GenericPacker::leftOut(Slot* slot, const void* record)
{
    if (slot->condition && slot->condition->hiddenBy(record))
        return true;
    Slot* child = slot;
    // Only the nearest controlling owner decides, and it is asked about its direct child on the
    // path. For slot S in plain group G in controller C, C is asked about G, not S.
    for (Slot* o = slot->owner; o; child = o, o = o->owner) {
        if (o->controlsChildren())
            return o->excludesChild(child, record);
    }
    return false;
}

void GenericPacker::pack(nv::message& m, const void* record)
{
    for (Slot* s : packed) {
        if (!leftOut(s, record))
            s->getPacker()->pack(m, record);
    }
    for (Pair& p : pairs) {
        // The controller's visibility decides whether its dependent is written.
        if (!leftOut(p.controller, record) && p.dependent->getPacker())
            p.dependent->getPacker()->pack(m, record);
    }
}

bool GenericPacker::setValue(uint32_t tag, void* record, const void* value)
{
    for (Slot* s : bound) {
        // The sign test comes before the cast, since a tag of -1 would otherwise match 0xFFFFFFFF.
        // With duplicate tags the first bound slot wins.
        if (s->tag >= 0 && (uint32_t)s->tag == tag) {
            s->getPacker()->setValue(record, value);
            return true;
        }
    }
    return false;
}

bool GenericPacker::getValue(uint32_t tag, const void* record, void* value)
{
    for (Slot* s : bound) {
        if (s->tag >= 0 && (uint32_t)s->tag == tag) {
            s->getPacker()->getValue(record, value);
            return true;
        }
    }
    return false;
}

bool GenericPacker::hasField(uint32_t tag)
{
    for (Slot* s : bound) {
        if (s->tag >= 0 && (uint32_t)s->tag == tag)
            return true;
    }
    return false;
}

bool GenericPacker::isPacked(uint32_t tag)
{
    // Dependents from the pairs are not searched.
    for (Slot* s : packed) {
        if (s->tag >= 0 && (uint32_t)s->tag == tag)
            return true;
    }
    return false;
}
