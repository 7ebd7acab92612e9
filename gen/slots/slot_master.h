#pragma once
// What a slot is realized against: the type that lays out the record and owns the
// packer. CType implements it.
#include <stdint.h>

#include "foundation/export.h"

class Slot;
class CType;

class RUVELO_EXPORT SlotMaster {
public:
    virtual ~SlotMaster();
    // Reserves the slot's value in the record. False when the slot overrides a value
    // of another size or form (refused with a log line): the slot is then dropped.
    virtual bool placeSlot(Slot* slot, uint32_t size, bool construct, bool destroy) = 0;
    virtual void bindSlot(Slot* slot, bool readOnly, bool optional) = 0;
    // The dependent's field is packed only while the controller is.
    virtual void addPair(Slot* controller, Slot* dependent) = 0;
    virtual void addChild(Slot* owner, Slot* child) = 0;
    virtual Slot* slot(const char* name) = 0;
    virtual CType* type() = 0;
};
