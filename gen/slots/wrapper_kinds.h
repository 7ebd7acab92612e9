#pragma once
// The wrapper and reference kinds; of them "alias" and "columnalias" are built
// here so far: a second name for a slot of the same type, sharing its value.
#include "foundation/export.h"
#include "gen/slots/slot.h"

class RUVELO_EXPORT SAlias : public Slot {
public:
    explicit SAlias(bool column);
    bool realize(SlotMaster* master) override;
    void unrealize() override;
    member getMbr() override;
    string valueText(const void* record) override;
    bool isHiddenFromLookup() override;
    ValueKind valueKind() const override;
    const char* kindName() const override;

    bool column;  // "columnalias": a table column only
    Slot* target;
};

Slot* makeAliasSlot(const JSNode* node);
Slot* makeColumnAliasSlot(const JSNode* node);
