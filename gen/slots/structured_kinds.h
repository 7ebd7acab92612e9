#pragma once
// The enumerated and structured kinds; of them "bool", "enm" and "tuple" are
// built here so far.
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

// One value of an enumeration: a u32. Its other-value slot ("c") edits values the
// enumeration does not name and shares the enm's field, so it must hold a u32 too.
class RUVELO_EXPORT SEnum : public ATextSlot {
public:
    SEnum();
    ~SEnum() override;
    bool realize(SlotMaster* master) override;
    void unrealize() override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);

    uint32_t defaultValue;
    bool hasDefault;
    uint8_t options;  // radio, compact, sortbyvalue, noautofix, selector, strict
    Slot* other;      // one reference held

protected:
    Packer* createPacker() override;
};

// Several slots shown as one. A tuple keeps no value: its sub-slots are added to
// the type as its children when it is realized and bind their own fields (as far
// as the tuple's own owner lets them).
class RUVELO_EXPORT STuple : public ATextSlot {
public:
    STuple();
    ~STuple() override;
    bool realize(SlotMaster* master) override;
    void unrealize() override;
    member getMbr() override;
    bool acceptsChild(Slot* child, bool readOnly, bool optional) override;
    const char* kindName() const override;
    int32_t textWidth() override;
    void read(const JSNode* node);

    vector<Slot*> children;  // one reference each
    char* separator;
    char* prefix;
    bool separate;
    bool compact;
    bool right;
};

RUVELO_EXPORT SBool& sbool(const char* name, const char* title);

Slot* makeBoolSlot(const JSNode* node);
Slot* makeEnumSlot(const JSNode* node);
Slot* makeTupleSlot(const JSNode* node);
