#pragma once
// The number kinds: 32-bit numbers ("number", "integer", "numbar", "decimal",
// "bytes", "kbytes", "unit", "bitrate") and 64-bit numbers ("bignumber" and its
// variants). Their values are plain and may sit on 4-byte boundaries, so they are
// read and written with memcpy.
#include "api/message/message.h"
#include "foundation/export.h"
#include "gen/slots/field_id.h"
#include "gen/slots/slot.h"

class RUVELO_EXPORT SNumber : public ATextSlot {
public:
    SNumber();
    SNumber& id(nv::u32_id field);
    SNumber& def(uint32_t value);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    string valueText(const void* record) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t cellKind() override;
    void read(const JSNode* node);
    // Without a "def" (which "integer" and "numbar" always count as given) the
    // start and the "optval" value are the minimum.
    void applyMinimum();

    const char* keyword;
    uint32_t defaultValue;
    bool hasDefault;
    uint32_t minimum;
    uint32_t maximum;
    uint32_t scale;
    uint32_t optValue;

protected:
    Packer* createPacker() override;
};

class RUVELO_EXPORT SBigNumber : public ATextSlot {
public:
    SBigNumber();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    string valueText(const void* record) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t cellKind() override;
    void read(const JSNode* node);

    const char* keyword;
    uint64_t defaultValue;

protected:
    Packer* createPacker() override;
};

// A pair of u32 ("numberrange", "community") or of signed numbers
// ("integerrange"): low, then high. A default low above the default high (also the
// default of both) starts the pair at the bounds instead.
class RUVELO_EXPORT SNumberRange : public ATextSlot {
public:
    enum Kind { RANGE, INTEGER_RANGE, COMMUNITY };
    explicit SNumberRange(Kind kind);
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t cellKind() override;
    void read(const JSNode* node);

    Kind kind;
    FieldId highField;
    uint32_t lowBound;
    uint32_t highBound;
    uint32_t defLow;
    uint32_t defHigh;

protected:
    Packer* createPacker() override;

private:
    NumberPair start() const;
};

// A list of u32 with its default numbers.
class RUVELO_EXPORT SNumberList : public ATextSlot {
public:
    SNumberList();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t textWidth() override;
    int32_t cellKind() override;
    void read(const JSNode* node);

    vector<unsigned int> defaults;

protected:
    Packer* createPacker() override;
};

RUVELO_EXPORT SNumber& snumber(const char* name, const char* title);

Slot* makeNumberSlot(const JSNode* node);
Slot* makeBigNumberSlot(const JSNode* node);
Slot* makeNumberRangeSlot(const JSNode* node);
Slot* makeNumberListSlot(const JSNode* node);
