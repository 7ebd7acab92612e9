#pragma once
// The time kinds built so far: "interval", "age", "date", "dateandtime" (u32
// values). The router-clock defaults ("todaydef") come with the router clock.
#include "foundation/export.h"
#include "gen/slots/slot.h"

class RUVELO_EXPORT STime : public ATextSlot {
public:
    enum Kind { INTERVAL, AGE, DATE, DATE_AND_TIME };
    explicit STime(Kind kind);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    void read(const JSNode* node);

    Kind kind;
    uint32_t start;

protected:
    Packer* createPacker() override;
};

Slot* makeTimeSlot(const JSNode* node);
