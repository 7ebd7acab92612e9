#include "gen/slots/number_kinds.h"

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

const char* const kNumberKeywords[] = {"number", "integer", "numbar", "decimal", "bytes",
                                       "kbytes", "unit",    "bitrate", nullptr};
const char* const kBigKeywords[] = {"bignumber", "bigdecimal", "bigbytes", "bigunit", "bigbitrate", nullptr};

}  // namespace

// ---- 32-bit ---------------------------------------------------------------------------------

SNumber::SNumber()
    : keyword("number"),
      defaultValue(0),
      hasDefault(false),
      minimum(0),
      maximum(0xFFFFFFFFu),
      scale(1),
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

SBigNumber::SBigNumber() : keyword("bignumber"), defaultValue(0) {}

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
