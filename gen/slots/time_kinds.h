#pragma once
// The time kinds with a base of their own: "interval", "age", "date",
// "dateandtime" (u32 values). "clockdate", "clocktime" and "timezone" are number
// kinds (number_kinds.h).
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
    int32_t textWidth() override;
    int32_t cellKind() override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    void read(const JSNode* node);

    Kind kind;
    uint32_t start;
    uint32_t minimum;
    uint32_t maximum;
    uint32_t scale;  // never 0
    FieldId timeField;  // dateandtime: the time of day, else invalid
    bool todayDefault;
    bool relative;
    bool timeZone;

protected:
    Packer* createPacker() override;
};

Slot* makeTimeSlot(const JSNode* node);
