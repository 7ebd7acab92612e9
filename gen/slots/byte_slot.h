#pragma once
// A slot whose value is one byte (0 or 1): the base of "bool" and the status kinds.
#include "gen/slots/slot.h"

class RUVELO_EXPORT AByteSlot : public ATextSlot {
public:
    AByteSlot() : start(0) {}
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    string valueText(const void* record) override;
    ValueKind valueKind() const override;
    uint8_t valueIn(const void* record) const;

    uint8_t start;  // what a new record holds
};
