#pragma once
// The enumerated and structured kinds; of them "bool" is built here so far.
#include "foundation/export.h"
#include "gen/slots/byte_slot.h"
#include "gen/slots/field_id.h"

class RUVELO_EXPORT SBool : public AByteSlot {
public:
    SBool();
    bool realize(SlotMaster* master) override;
    const char* kindName() const override;
    void read(const JSNode* node);

    int32_t bit;  // mask within a u32 field, -1 for none
    bool inverted;

protected:
    Packer* createPacker() override;
};

RUVELO_EXPORT SBool& sbool(const char* name, const char* title);

Slot* makeBoolSlot(const JSNode* node);
