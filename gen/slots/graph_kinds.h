#pragma once
// The graph and rate kinds; of them the rate kinds ("changerate",
// "bigchangerate", "bigbitchangerate") and "toggle" are built here so far.
#include "foundation/export.h"
#include "gen/slots/slot.h"

// The per-second rate of a counter slot, computed after every unpack. The counter
// is read at its own offset as a 32-bit (or 64-bit) number, so it must be one.
class RUVELO_EXPORT SChangeRate : public ATextSlot {
public:
    enum Kind { RATE, BIG_RATE, BIG_BIT_RATE };
    explicit SChangeRate(Kind kind);
    ~SChangeRate() override;
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void copy(void* record, const void* source) override;
    void update(void* record) override;
    string valueText(const void* record) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);

    Kind kind;
    char* counterName;
    Slot* counter;
    Slot* previous;  // storage only
    Slot* tick;      // storage only
    uint64_t scale;  // "scale" x 1000

private:
    uint32_t width() const { return kind == RATE ? 4 : 8; }
};

class RUVELO_EXPORT SToggle : public Slot {
public:
    SToggle();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
};

Slot* makeChangeRateSlot(const JSNode* node);
Slot* makeToggleSlot(const JSNode* node);
