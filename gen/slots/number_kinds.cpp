#include "gen/slots/number_kinds.h"

#include <new>
#include <string.h>

#include "api/packer/packers.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot_master.h"

namespace {

string decimal(uint64_t v)
{
    char buffer[24];
    int n = 0;
    do {
        buffer[n++] = (char)('0' + v % 10);
        v /= 10;
    } while (v);
    string s;
    while (n)
        s += buffer[--n];
    return s;
}

const char* keywordOf(const JSNode* node, const char* const* names, const char* fallback)
{
    for (uint32_t i = 0; names[i]; ++i) {
        if (node->typeNode()->valueIs(names[i]))
            return names[i];
    }
    return fallback;
}

const char* const kNumberKeywords[] = {"number", "integer", "numbar",  "decimal", "bytes",
                                       "kbytes", "unit",    "bitrate", nullptr};
const char* const kBigKeywords[] = {"bignumber", "bigdecimal", "bigbytes", "bigunit", "bigbitrate", nullptr};

}  // namespace

// ---- 32-bit ---------------------------------------------------------------------------------

SNumber::SNumber()
    : keyword("number"), defaultValue(0), hasDefault(false), minimum(0), maximum(0xFFFFFFFFu), scale(1),
      optValue(0)
{}

SNumber& SNumber::id(nv::u32_id f)
{
    field.letter = 'u';
    field.number = f.id;
    return *this;
}

SNumber& SNumber::def(uint32_t value)
{
    defaultValue = value;
    hasDefault = true;
    return *this;
}

void SNumber::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (!strcmp(key, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') || f.is('b') ? f : FieldId{0, 0};
        } else if (!strcmp(key, "def")) {
            if (k->kind == JS_NUMBER) {
                defaultValue = (uint32_t)k->intValue(0);
                hasDefault = true;
            }
        } else if (!strcmp(key, "min")) {
            minimum = (uint32_t)k->intValue(0);
        } else if (!strcmp(key, "max")) {
            maximum = (uint32_t)k->intValue(-1);
        } else if (!strcmp(key, "scale")) {
            scale = (uint32_t)k->intValue(1);
        } else if (!strcmp(key, "optval")) {
            optValue = (uint32_t)k->intValue(0);
        }
    }
}

void SNumber::applyMinimum()
{
    bool counts = hasDefault || !strcmp(keyword, "integer") || !strcmp(keyword, "numbar");
    if (!counts) {
        defaultValue = minimum;
        optValue = minimum;
    }
}

Packer* SNumber::createPacker()
{
    if (!field.valid())
        return nullptr;
    if (!strcmp(keyword, "numbar"))
        return createU32Packer(getMbr(), field.number);
    if (field.is('b'))
        return createU32AsBoolPacker(getMbr(), field.number);
    return createScaledU32Packer(getMbr(), field.number, scale);
}

bool SNumber::realize(SlotMaster* master)
{
    applyMinimum();
    return placeAndBind(master, defaultValue != 0, false, readOnly, optional);
}

member SNumber::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void SNumber::ctor(void* record)
{
    memcpy(static_cast<char*>(record) + offset, &defaultValue, 4);
}

void SNumber::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

string SNumber::valueText(const void* record)
{
    if (!record)
        return string();
    if (convertor())
        return Slot::valueText(record);
    uint32_t v;
    memcpy(&v, static_cast<const char*>(record) + offset, 4);
    return decimal(v);
}

ValueKind SNumber::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SNumber::kindName() const
{
    return keyword;
}

int32_t SNumber::cellKind()
{
    return 1;
}

// ---- 64-bit ---------------------------------------------------------------------------------

SBigNumber::SBigNumber() : keyword("bignumber"), defaultValue(0)
{}

void SBigNumber::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('q') || f.is('Q') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, "def")) {
            defaultValue = (uint64_t)k->int64Value(0);
        }
    }
}

Packer* SBigNumber::createPacker()
{
    if (!field.valid())
        return nullptr;
    if (field.is('Q'))
        return createU64AsArrayPacker(getMbr(), field.number);
    return createU64Packer(getMbr(), field.number);
}

bool SBigNumber::realize(SlotMaster* master)
{
    return placeAndBind(master, defaultValue != 0, false, readOnly, optional);
}

member SBigNumber::getMbr()
{
    return member(offset, mbr_type_generic(8));
}

void SBigNumber::ctor(void* record)
{
    memcpy(static_cast<char*>(record) + offset, &defaultValue, 8);
}

void SBigNumber::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 8);
}

string SBigNumber::valueText(const void* record)
{
    if (!record)
        return string();
    uint64_t v;
    memcpy(&v, static_cast<const char*>(record) + offset, 8);
    return decimal(v);
}

ValueKind SBigNumber::valueKind() const
{
    return ValueKind::plain(8);
}

const char* SBigNumber::kindName() const
{
    return keyword;
}

int32_t SBigNumber::cellKind()
{
    return 1;
}

SNumber& snumber(const char* name, const char* title)
{
    SNumber* s = new SNumber();
    s->setName(name);
    s->setTitle(title);
    return *s;
}

Slot* makeNumberSlot(const JSNode* node)
{
    SNumber* s = new SNumber();
    s->keyword = keywordOf(node, kNumberKeywords, "number");
    s->read(node);
    // Known at once, so a number that only shares another slot's field (an enm's
    // other-value slot, never realized itself) starts right too.
    s->applyMinimum();
    return s;
}

Slot* makeBigNumberSlot(const JSNode* node)
{
    SBigNumber* s = new SBigNumber();
    s->keyword = keywordOf(node, kBigKeywords, "bignumber");
    s->read(node);
    return s;
}

// ---- pairs and lists ---------------------------------------------------------------------

SNumberRange::SNumberRange(Kind k)
    : kind(k), highField{0, 0}, lowBound(k == INTEGER_RANGE ? 0x80000000u : 0),
      highBound(k == INTEGER_RANGE ? 0x7FFFFFFFu : 0xFFFFFFFFu), defLow(1), defHigh(0)
{}

void SNumberRange::read(const JSNode* node)
{
    ATextSlot::setup(node);
    const char* highKey = kind == INTEGER_RANGE ? "idhigh" : "highid";
    const char* lowName = kind == INTEGER_RANGE ? "low" : "min";
    const char* highName = kind == INTEGER_RANGE ? "high" : "max";
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, highKey)) {
            FieldId f = readFieldId(k);
            highField = f.is('u') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, lowName)) {
            lowBound = (uint32_t)k->intValue((int)lowBound);
        } else if (!strcmp(k->name, highName)) {
            highBound = (uint32_t)k->intValue((int)highBound);
        } else if (!strcmp(k->name, "deflow")) {
            defLow = (uint32_t)k->intValue(1);
        } else if (!strcmp(k->name, "defhigh")) {
            defHigh = (uint32_t)k->intValue(0);
        }
    }
}

NumberPair SNumberRange::start() const
{
    bool above = kind == INTEGER_RANGE ? (int32_t)defLow > (int32_t)defHigh : defLow > defHigh;
    if (above)
        return NumberPair{lowBound, highBound};
    return NumberPair{defLow, defHigh};
}

Packer* SNumberRange::createPacker()
{
    if (!field.valid())
        return nullptr;
    return createU32PairPacker(getMbr(), field.number, highField.valid() ? highField.number : kNoField,
                               kNoField);
}

bool SNumberRange::realize(SlotMaster* master)
{
    NumberPair p = start();
    return placeAndBind(master, p.first != 0 || p.second != 0, false, readOnly, optional);
}

member SNumberRange::getMbr()
{
    return member(offset, mbr_type_NumberPair);
}

void SNumberRange::ctor(void* record)
{
    NumberPair p = start();
    memcpy(static_cast<char*>(record) + offset, &p, 8);
}

void SNumberRange::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 8);
}

ValueKind SNumberRange::valueKind() const
{
    return ValueKind::plain(8);
}

const char* SNumberRange::kindName() const
{
    return kind == INTEGER_RANGE ? "integerrange" : kind == COMMUNITY ? "community" : "numberrange";
}

int32_t SNumberRange::cellKind()
{
    return 1;
}

SNumberList::SNumberList()
{}

void SNumberList::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('U') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, "def")) {
            defaults.clear();
            for (const JSNode* n = k->firstChild(); n; n = n->next)
                defaults.push_back((uint32_t)n->intValue(0));
        }
    }
}

Packer* SNumberList::createPacker()
{
    return field.valid() ? createU32ArrayPacker(getMbr(), field.number, kNoField, false) : nullptr;
}

bool SNumberList::realize(SlotMaster* master)
{
    return placeAndBind(master, true, true, readOnly, optional);
}

member SNumberList::getMbr()
{
    return member(offset, mbr_type_Array);
}

void SNumberList::ctor(void* record)
{
    new (static_cast<char*>(record) + offset) vector<unsigned int>(defaults);
}

void SNumberList::dtor(void* record)
{
    reinterpret_cast<vector<unsigned int>*>(static_cast<char*>(record) + offset)->~vector();
}

void SNumberList::copy(void* record, const void* source)
{
    *reinterpret_cast<vector<unsigned int>*>(static_cast<char*>(record) + offset) =
        *reinterpret_cast<const vector<unsigned int>*>(static_cast<const char*>(source) + offset);
}

ValueKind SNumberList::valueKind() const
{
    return ValueKind::vectorOf(4);
}

const char* SNumberList::kindName() const
{
    return "numberlist";
}

int32_t SNumberList::textWidth()
{
    return 22;
}

int32_t SNumberList::cellKind()
{
    return 1;
}

Slot* makeNumberRangeSlot(const JSNode* node)
{
    const JSNode* t = node->typeNode();
    SNumberRange* s = new SNumberRange(t->valueIs("integerrange") ? SNumberRange::INTEGER_RANGE
                                       : t->valueIs("community")  ? SNumberRange::COMMUNITY
                                                                  : SNumberRange::RANGE);
    s->read(node);
    return s;
}

Slot* makeNumberListSlot(const JSNode* node)
{
    SNumberList* s = new SNumberList();
    s->read(node);
    return s;
}
