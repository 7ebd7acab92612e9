#pragma once
// The number kinds: 32-bit numbers ("number", "integer", "numbar", "decimal",
// "bytes", "kbytes", "unit", "bitrate") and 64-bit numbers ("bignumber" and its
// variants). Their values are plain and may sit on 4-byte boundaries, so they are
// read and written with memcpy.
#include "api/message/message.h"
#include "foundation/geometry.h"
#include "foundation/export.h"
#include "gen/slots/field_id.h"
#include "gen/slots/slot.h"

class CType;

class RUVELO_EXPORT SNumber : public ATextSlot {
public:
    SNumber();
    ~SNumber() override;
    SNumber(const SNumber&) = delete;
    SNumber& operator=(const SNumber&) = delete;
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
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);
    // Without a "def" (which "integer" and "numbar" always count as given) the
    // start and the "optval" value are the minimum.
    void applyMinimum();
    bool is(const char* kind) const;
    // The kinds shown as signed numbers ("integer", "numbar").
    bool isInteger() const;

    // In this order the slot fits three cache lines: the default fills the room the
    // base classes leave before the next 8-byte field, the flags share one word, and
    // what only a bar needs is kept apart.
    uint32_t defaultValue;
    const char* keyword;
    uint32_t minimum;
    uint32_t maximum;
    uint32_t scale;
    uint32_t optValue;
    uint32_t radix;
    bool hasDefault;
    bool hasOptValue;  // an "optval" came: a later "def" leaves the unset value alone
    // "clockdate" with "todaydef" starts at the router's date, "clocktime" with
    // "nowdef" at its time of day.
    bool todayDefault;
    bool nowDefault;
    // "numbar": the bar from offset to maximum, coloured by level.
    struct Bar {
        int32_t offset = 0;
        int32_t maximum = 100;
        vector<int> levels;
        vector<string> labels;
        vector<Color> colours;
    };
    // A numbar's bar, made when its keys are read (owned); the other number slots
    // have none, and freeing them reads one pointer.
    Bar* bar;

protected:
    Packer* createPacker() override;
    bool packerOnDemand() override;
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
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    void read(const JSNode* node);

    const char* keyword;
    uint64_t defaultValue;
    uint64_t minimum;
    uint64_t maximum;

protected:
    Packer* createPacker() override;
    bool packerOnDemand() override;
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
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    void read(const JSNode* node);

    Kind kind;
    FieldId highField;
    uint32_t radix;
    bool unit;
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
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    void read(const JSNode* node);

    vector<unsigned int> defaults;
    uint32_t radix;
    uint32_t minimum;
    uint32_t maximum;

protected:
    Packer* createPacker() override;
};

// A list of (from, to) pairs, kept as the two lists of the range-list binding.
class RUVELO_EXPORT SNumberRangeList : public ATextSlot {
public:
    SNumberRangeList();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void dtor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t cellKind() override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    void read(const JSNode* node);

    uint32_t radix;
    uint32_t minimum;
    uint32_t maximum;
    uint32_t defLow;
    uint32_t defHigh;

protected:
    Packer* createPacker() override;
};

// A signed number stored times its divisor ("scale"); with "max" its column is a bar.
class RUVELO_EXPORT SFixedPoint : public ATextSlot {
public:
    SFixedPoint();
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    int32_t cellKind() override;
    IConvertor* createConvertor() override;
    IFilter* createFilterFor(IEnum* names) override;
    ITableColumn* createTableColumn() override;
    void read(const JSNode* node);

    int32_t defaultValue;
    uint32_t scale;
    int32_t barOffset;
    int32_t low;
    int32_t high;
    int32_t barMaximum;
    bool trimZeros;

protected:
    Packer* createPacker() override;
};

// The id of an object at a router path, shown as a link to that object.
class RUVELO_EXPORT SHyperlink : public ATextSlot {
public:
    SHyperlink();
    ~SHyperlink() override;
    bool realize(SlotMaster* master) override;
    member getMbr() override;
    void ctor(void* record) override;
    void copy(void* record, const void* source) override;
    ValueKind valueKind() const override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);
    IEnum* objects();

    uint32_t* path;  // freed with freePath; null without "path"
    CEnum* linked;   // owned; made at realize

protected:
    Packer* createPacker() override;
};

// The text of another map's object that this object's "src" slot names: always read
// only, no value of its own (its convertor formats the whole record).
class RUVELO_EXPORT SLookup : public ATextSlot {
public:
    SLookup();
    ~SLookup() override;
    bool realize(SlotMaster* master) override;
    bool isReadOnly() override;
    const char* kindName() const override;
    IConvertor* createConvertor() override;
    ITableColumn* createTableColumn() override;
    IView* createView(Skin* skin, IObject* object, bool readOnly) override;
    void read(const JSNode* node);

    uint32_t* path;  // freed with freePath
    char* src;
    char* dst;
    char* val;
    CType* type;  // the type it formats objects of, known at realize
};

RUVELO_EXPORT SNumber& snumber(const char* name, const char* title);

Slot* makeNumberSlot(const JSNode* node);
Slot* makeBigNumberSlot(const JSNode* node);
Slot* makeNumberRangeSlot(const JSNode* node);
Slot* makeNumberListSlot(const JSNode* node);
Slot* makeNumberRangeListSlot(const JSNode* node);
Slot* makeFixedPointSlot(const JSNode* node);
Slot* makeHyperlinkSlot(const JSNode* node);
Slot* makeLookupSlot(const JSNode* node);
