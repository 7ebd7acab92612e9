/*
 * Implements the slots whose value is a number, a pair or a list of numbers, plus a lookup slot
 * that places no value of its own. A make function creates the slot and sets what depends on its
 * keyword, then read() takes the settings from the descriptor node. realize() settles the start
 * value and places and binds the slot, after which ctor, copy and dtor work on the record's bytes
 * at `offset`. Convertors, filters, views and columns are built from the same settings, so reading
 * has to come first. Plain values move by memcpy, while lists are constructed and destroyed in
 * place.
 */
#include "gen/slots/number_kinds.h"

#include <new>
#include <stdlib.h>
#include <string.h>

#include "api/packer/packers.h"
#include "foundation/stream.h"
#include "gen/holders/cenum.h"
#include "gen/skin.h"
#include "gen/holders/js_node.h"
#include "gen/type/ctype.h"
#include "api/object/object.h"
#include "gen/slots/kind_support.h"
#include "gen/slots/lookup_convertor.h"
#include "gen/slots/slot_columns.h"
#include "gen/slots/slot_master.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/composite.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/filter.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/rate.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/convertor/text.h"
#include "vuz/convertor/time.h"
#include "vuz/table/table_column.h"
#include "vuz/view/view_factories.h"

namespace {

string decimal(uint64_t v)
{
    // The largest 64-bit value has 20 digits, so 24 places are enough. Digits come out lowest
    // first and are then turned round: 120 is collected as 0, 2, 1. The do loop runs once even for
    // 0, which gives "0" and not an empty text.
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

uint32_t readRadix(const JSNode* k, const char* slotName)
{
    int r = k->intValue(10);
    // 36 is the upper end because ten digits and 26 letters are all the signs there are. A value
    // outside the range is reported and replaced, so the slot stays usable.
    if (r < 2 || r > 36) {
        cout << "WARNING: radix " << r << " of slot " << orEmpty(slotName) << " read as 10" << endl;
        r = 10;
    }
    return (uint32_t)r;
}

const char* keywordOf(const JSNode* node, const char* const* names, const char* fallback)
{
    const JSNode* type = node->typeNode();
    // The pointer returned comes from the static table, not from the node, so a slot can keep it
    // after the node is gone. The table must end with a null entry, which stops the loop.
    for (uint32_t i = 0; names[i]; ++i) {
        if (type->valueIs(names[i]))
            return names[i];
    }
    return fallback;
}

const char* const kNumberKeywords[] = {"number",  "integer", "numbar",    "decimal",   "bytes",
                                       "kbytes",  "unit",    "bitrate",   "as",        "clockdate",
                                       "clocktime", "timezone", nullptr};
const char* const kBigKeywords[] = {"bignumber", "bigdecimal", "bigbytes", "bigunit", "bigbitrate", nullptr};

}  // namespace

// ---- 32-bit ---------------------------------------------------------------------------------

SNumber::SNumber()
    : defaultValue(0xFFFFFFFFu), keyword("number"), minimum(0), maximum(0xFFFFFFFFu), scale(1),
      optValue(0xFFFFFFFFu), radix(10), hasDefault(false), hasOptValue(false), todayDefault(false),
      nowDefault(false), bar(nullptr)
{}

SNumber::~SNumber()
{
    delete bar;
}

SNumber& SNumber::id(nv::u32_id f)
{
    field.letter = 'u';
    field.number = f.id;
    return *this;
}

SNumber& SNumber::def(uint32_t value)
{
    // The unset value follows the default unless "optval" was given, whichever key comes first.
    // def(5) alone makes both 5; with an "optval" of 9 before or after it, the default is 5 and
    // the unset value 9.
    defaultValue = value;
    if (!hasOptValue)
        optValue = value;
    hasDefault = true;
    return *this;
}

bool SNumber::is(const char* kind) const
{
    return keyword && keyIs(keyword, kind);
}

// These two kinds keep signed values in the same unsigned fields. Their limits and defaults are
// cast to int32_t when the convertor is made.
bool SNumber::isInteger() const
{
    return is("integer") || is("numbar");
}

namespace {

// "#rrggbb"; anything else is black.
Color colourOf(const JSNode* n)
{
    if (!n || n->kind != JS_STRING || !n->value.text || n->value.text[0] != '#')
        return Color();
    // The six hex digits are cut into three bytes: "#ff8000" is read as 0xff8000 and gives 255,
    // 128 and 0.
    unsigned long v = strtoul(n->value.text + 1, nullptr, 16);
    return Color((int)((v >> 16) & 0xFF), (int)((v >> 8) & 0xFF), (int)(v & 0xFF));
}

}  // namespace

void SNumber::read(const JSNode* node)
{
    ATextSlot::setup(node);
    bool numbar = is("numbar");
    // Made before the loop because the "max", "offset" and "colors" branches write through `bar`
    // without testing it.
    if (numbar && !bar)
        bar = new Bar();
    bool todaySeen = false, nowSeen = false;
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (keyIs(key, "id")) {
            FieldId f = readFieldId(k);
            // A bar takes any letter: only the number after it counts.
            if (numbar && k->kind == JS_STRING)
                field = FieldId{'u', k->idNumber()};
            else if (numbar)
                continue;
            else
                field = f.is('u') || f.is('b') ? f : FieldId{0, 0};
        } else if (keyIs(key, "def")) {
            // A default that is not a number is passed over and does not count as given, so
            // applyMinimum() can still set the start value.
            if (k->kind == JS_NUMBER)
                def((uint32_t)k->intValue(-1));
        } else if (keyIs(key, "optval")) {
            optValue = (uint32_t)k->intValue(-1);
            hasOptValue = true;
        } else if (keyIs(key, "min")) {
            minimum = (uint32_t)k->intValue(0);
        } else if (keyIs(key, "max")) {
            // As an unsigned value -1 is 0xFFFFFFFF, the top of the range. The bar keeps its own
            // maximum as a signed number, apart from the limit used for the text.
            maximum = (uint32_t)k->intValue(-1);
            if (numbar)
                bar->maximum = k->intValue(-1);
        } else if (keyIs(key, "radix")) {
            // The convertor divides by the radix: only 2 to 36 write digits.
            radix = readRadix(k, name);
        } else if (keyIs(key, "scale")) {
            scale = readDivisor(k, name);
        } else if (numbar && keyIs(key, "offset")) {
            bar->offset = k->intValue(0);
        } else if (numbar && keyIs(key, "colors")) {
            for (const JSNode* c = k->firstChild(); c; c = c->next) {
                if (c->kind != JS_OBJECT)
                    continue;
                const JSNode* level = c->find("level");
                const JSNode* label = c->find("label");
                // The three vectors run in parallel: each object adds one entry to all of them,
                // with 0, an empty text or black for a part that is missing. Skipping one push
                // would shift the later labels or colours to the wrong level.
                bar->levels.push_back(level ? level->intValue(0) : 0);
                bar->labels.push_back(label && label->kind == JS_STRING ? string(label->value.text)
                                                                        : string());
                bar->colours.push_back(colourOf(c->find("color")));
            }
        } else if (is("clockdate") && keyIs(key, "todaydef") && !todaySeen) {
            // The first "todaydef" counts and later ones are passed over. Marking the default as
            // given keeps applyMinimum() from replacing these values with the minimum.
            todaySeen = true;
            defaultValue = optValue = 0xFFFFFFFFu;
            hasDefault = true;
            todayDefault = k->intValue(0) != 0;
        } else if (is("clocktime") && keyIs(key, "nowdef") && !nowSeen) {
            nowSeen = true;
            defaultValue = optValue = 0xFFFFFFFFu;
            hasDefault = true;
            // The key's presence is enough here, whatever its value, while "todaydef" looks at its
            // value.
            nowDefault = true;
        }
    }
}

void SNumber::applyMinimum()
{
    // A number without a default starts at its minimum: with "min" 1 and no "def", both the start
    // and the unset value are 1. The signed kinds are left out, since their minimum would
    // otherwise become their start value. The default is not marked as given, so a second call
    // gives the same result.
    if (!hasDefault && !isInteger()) {
        defaultValue = minimum;
        optValue = minimum;
    }
}

Packer* SNumber::createPacker()
{
    if (!field.valid())
        return nullptr;
    // A bar's number is bound as it is, without the scale; createConvertor() applies the scale to
    // the text instead. For the kinds below, the scale goes to the packer.
    if (keyIs(keyword, "numbar"))
        return createU32Packer(getMbr(), field.number);
    if (field.is('b'))
        return createU32AsBoolPacker(getMbr(), field.number);
    return createScaledU32Packer(getMbr(), field.number, scale);
}

bool SNumber::packerOnDemand()
{
    return field.valid();
}

bool SNumber::realize(SlotMaster* master)
{
    // Needed here too for slots built in code with snumber(), which do not pass through
    // makeNumberSlot(). It has to come before the next line, which decides by the default value
    // whether the record needs ctor().
    applyMinimum();
    return placeAndBind(master, defaultValue != 0, false, readOnly, optional);
}

member SNumber::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void SNumber::ctor(void* record)
{
    // The clock kinds start from the router's clock, not from their "def": a date
    // today (or nothing), a time now.
    uint32_t v = defaultValue;
    // A day has 86400 seconds. With a clock of 1000000, the date part is 950400, the start of that
    // day, and the time part is 49600, which is 13:46:40. The other kinds do not ask for the
    // clock.
    uint32_t now = is("clockdate") || is("clocktime") ? routerNow() : 0;
    if (is("clockdate"))
        v = todayDefault ? now - now % 86400 : 0;
    else if (is("clocktime"))
        v = now % 86400;
    memcpy(static_cast<char*>(record) + offset, &v, 4);
}

void SNumber::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

string SNumber::valueText(const void* record)
{
    if (!record)
        return string();
    // With a convertor the text is the one the base class makes; without one the number is still
    // written, as plain decimal digits. A null record gives an empty text.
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

SBigNumber::SBigNumber() : keyword("bignumber"), defaultValue(0), minimum(0), maximum(~(uint64_t)0)
{}

void SBigNumber::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            // Both letters carry a 64-bit number, and the letter is kept because createPacker()
            // chooses the packer by it. Another letter leaves the slot with the empty id.
            field = f.is('q') || f.is('Q') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "def")) {
            // The cast keeps the bits, so a limit or default above the signed range can be written
            // as a negative number: -1 stands for the largest 64-bit value.
            defaultValue = (uint64_t)k->int64Value(0);
        } else if (keyIs(k->name, "min")) {
            minimum = (uint64_t)k->int64Value(0);
        } else if (keyIs(k->name, "max")) {
            maximum = (uint64_t)k->int64Value(-1);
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

bool SBigNumber::packerOnDemand()
{
    return field.valid();
}

bool SBigNumber::realize(SlotMaster* master)
{
    // A default of 0 asks for no ctor() call, and a plain number has nothing to destroy.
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
    // The convertor is not asked, unlike in SNumber: the byte, unit and rate kinds also give their
    // bare digits here.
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
    // Handed out by reference so that id() and def() can be chained onto the call.
    SNumber* s = new SNumber();
    s->setName(name);
    s->setTitle(title);
    return *s;
}

Slot* makeNumberSlot(const JSNode* node)
{
    SNumber* s = new SNumber();
    // The keyword must be set before read(), which looks at it to accept the bar and clock keys.
    // The signed limits below also come first, so that keys in the node replace them and not the
    // other way round.
    s->keyword = keywordOf(node, kNumberKeywords, "number");
    if (s->isInteger()) {
        // Signed, starting at 0, 0 counting as unset.
        s->defaultValue = s->optValue = 0;
        s->hasDefault = true;
        // Read as signed numbers, the two limits are -2147483648 and 2147483647.
        s->minimum = 0x80000000u;
        s->maximum = 0x7FFFFFFFu;
    }
    if (s->is("numbar"))
        s->readOnly = true;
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
    : kind(k), highField{0, 0}, radix(10), unit(false), lowBound(k == INTEGER_RANGE ? 0x80000000u : 0),
      highBound(k == INTEGER_RANGE ? 0x7FFFFFFFu : 0xFFFFFFFFu), defLow(1), defHigh(0)
{}

void SNumberRange::read(const JSNode* node)
{
    ATextSlot::setup(node);
    // The kinds name the same settings differently: "integerrange" uses "idhigh", "low" and
    // "high", the others "highid", "min" and "max". Picking the names once lets one loop serve all
    // of them.
    const char* highKey = kind == INTEGER_RANGE ? "idhigh" : "highid";
    const char* lowName = kind == INTEGER_RANGE ? "low" : "min";
    const char* highName = kind == INTEGER_RANGE ? "high" : "max";
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, highKey)) {
            FieldId f = readFieldId(k);
            highField = f.is('u') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, lowName)) {
            // The bound set by the constructor is passed as the fallback, so the signed kind falls
            // back to its signed limits and the others to theirs.
            lowBound = (uint32_t)k->intValue((int)lowBound);
        } else if (!strcmp(k->name, highName)) {
            highBound = (uint32_t)k->intValue((int)highBound);
        } else if (keyIs(k->name, "deflow")) {
            defLow = (uint32_t)k->intValue(1);
        } else if (keyIs(k->name, "defhigh")) {
            defHigh = (uint32_t)k->intValue(0);
        } else if (kind != INTEGER_RANGE && keyIs(k->name, "radix")) {
            radix = readRadix(k, name);
        } else if (kind != INTEGER_RANGE && keyIs(k->name, "unit")) {
            unit = k->intValue(0) != 0;
        }
    }
}

NumberPair SNumberRange::start() const
{
    // A low default above the high one means that no default was given, which is how the
    // constructor leaves them (1 and 0); the pair then spans the whole allowed range. With
    // "deflow" 5 and "defhigh" 10 it is 5 to 10. The signed kind needs the signed comparison: -5
    // is stored as 0xFFFFFFFB, which compared unsigned would lie above 3 and throw the default
    // away.
    bool above = kind == INTEGER_RANGE ? (int32_t)defLow > (int32_t)defHigh : defLow > defHigh;
    if (above)
        return NumberPair{lowBound, highBound};
    return NumberPair{defLow, defHigh};
}

Packer* SNumberRange::createPacker()
{
    if (!field.valid())
        return nullptr;
    // The second id is optional: without it the packer is told that there is no field for the high
    // number.
    return createU32PairPacker(getMbr(), field.number, highField.valid() ? highField.number : kNoField,
                               kNoField);
}

bool SNumberRange::realize(SlotMaster* master)
{
    // Worked out from the settings and not stored, so ctor() arrives at the same pair later. A
    // pair of two zeros asks for no ctor() call.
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

SNumberList::SNumberList() : radix(10), minimum(0), maximum(0xFFFFFFFFu)
{}

void SNumberList::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            // A list needs the array letter; an id with another letter becomes the empty one, and
            // createPacker() then makes no packer.
            field = f.is('U') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "def")) {
            // Cleared first, so a repeated "def" replaces the earlier list instead of adding to
            // it. An empty array gives an empty default list.
            defaults.clear();
            for (const JSNode* n = k->firstChild(); n; n = n->next)
                defaults.push_back((uint32_t)n->intValue(0));
        } else if (keyIs(k->name, "radix")) {
            radix = readRadix(k, name);
        } else if (keyIs(k->name, "min")) {
            minimum = (uint32_t)k->intValue(0);
        } else if (keyIs(k->name, "max")) {
            maximum = (uint32_t)k->intValue(-1);
        }
    }
}

Packer* SNumberList::createPacker()
{
    return field.valid() ? createU32ArrayPacker(getMbr(), field.number, kNoField, false) : nullptr;
}

bool SNumberList::realize(SlotMaster* master)
{
    // Both flags are true even when the default list is empty: a vector has to be constructed
    // before it can be assigned to, and destroyed to release its elements.
    return placeAndBind(master, true, true, readOnly, optional);
}

member SNumberList::getMbr()
{
    return member(offset, mbr_type_Array);
}

void SNumberList::ctor(void* record)
{
    // The record is raw memory at this point, so the vector is built in place as a copy of the
    // defaults. Assigning instead would treat whatever bytes lie there as a live vector.
    new (static_cast<char*>(record) + offset) vector<unsigned int>(defaults);
}

void SNumberList::dtor(void* record)
{
    // Runs the destructor alone; the memory of the vector object itself belongs to the record and
    // is not freed here.
    reinterpret_cast<vector<unsigned int>*>(static_cast<char*>(record) + offset)->~vector();
}

// Vector assignment copies the elements, so the two records share no storage afterwards. Both must
// have been through ctor(), since the target's old elements are released or reused.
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
    // The kind goes to the constructor because it sets the default bounds, and read() chooses its
    // key names by it. A type that is neither of the two named here makes a plain range.
    SNumberRange* s = new SNumberRange(t->valueIs("integerrange") ? SNumberRange::INTEGER_RANGE
                                       : t->valueIs("community")  ? SNumberRange::COMMUNITY
                                                                  : SNumberRange::RANGE);
    s->read(node);
    return s;
}

Slot* makeNumberListSlot(const JSNode* node)
{
    return readSlotOf<SNumberList>(node);
}

// ---- range lists, fixed point, hyperlinks -----------------------------------------------

namespace {

typedef VectorPair<unsigned int> RangeLists;

RangeLists& rangesAt(void* record, uint32_t offset)
{
    // Valid only between ctor() and dtor() of the record, as it treats the bytes as a live object.
    return *reinterpret_cast<RangeLists*>(static_cast<char*>(record) + offset);
}

}  // namespace

SNumberRangeList::SNumberRangeList() : radix(10), minimum(0), maximum(0xFFFFFFFFu), defLow(0), defHigh(0)
{}

void SNumberRangeList::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('U') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "radix")) {
            radix = readRadix(k, name);
        } else if (keyIs(k->name, "min")) {
            minimum = (uint32_t)k->intValue(0);
        } else if (keyIs(k->name, "max")) {
            maximum = (uint32_t)k->intValue(-1);
        } else if (keyIs(k->name, "deflow")) {
            // The two defaults do not fill the record, whose lists start empty in ctor(). They are
            // handed to the convertor.
            defLow = (uint32_t)k->intValue(0);
        } else if (keyIs(k->name, "defhigh")) {
            defHigh = (uint32_t)k->intValue(0);
        }
    }
}

Packer* SNumberRangeList::createPacker()
{
    return field.valid() ? createU32RangeListPacker(getMbr(), field.number) : nullptr;
}

bool SNumberRangeList::realize(SlotMaster* master)
{
    return placeAndBind(master, true, true, readOnly, optional);
}

member SNumberRangeList::getMbr()
{
    return member(offset, mbr_type_generic(sizeof(RangeLists)));
}

void SNumberRangeList::ctor(void* record)
{
    new (static_cast<char*>(record) + offset) RangeLists();
}

void SNumberRangeList::dtor(void* record)
{
    rangesAt(record, offset).~RangeLists();
}

void SNumberRangeList::copy(void* record, const void* source)
{
    // The const is cast away just to share rangesAt(); the source is read and not changed.
    rangesAt(record, offset) = rangesAt(const_cast<void*>(source), offset);
}

ValueKind SNumberRangeList::valueKind() const
{
    return ValueKind::composite(sizeof(RangeLists));
}

const char* SNumberRangeList::kindName() const
{
    return "numberrangelist";
}

int32_t SNumberRangeList::cellKind()
{
    return 1;
}

SFixedPoint::SFixedPoint()
    : defaultValue(0), scale(1), barOffset(0), low((int32_t)0x80000000u), high(0x7FFFFFFF), barMaximum(-1),
      trimZeros(false)
{}

void SFixedPoint::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (keyIs(key, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') ? f : FieldId{0, 0};
        } else if (keyIs(key, "def")) {
            // The default is in stored units, before the scale: with a scale of 100, a value of
            // 2.5 is written as 250. The packer carries that same whole number, and the scale is
            // applied by the convertor, the filter and the bar column.
            defaultValue = k->intValue(0);
        } else if (keyIs(key, "scale")) {
            scale = readDivisor(k, name);
        } else if (keyIs(key, "offset")) {
            barOffset = k->intValue(0);
        } else if (keyIs(key, "low")) {
            low = k->intValue((int)0x80000000u);
        } else if (keyIs(key, "high")) {
            high = k->intValue(0x7FFFFFFF);
        } else if (keyIs(key, "max")) {
            // -1 means that no bar is wanted, and createTableColumn() then falls back to the
            // ordinary column.
            barMaximum = k->intValue(-1);
        } else if (keyIs(key, "trimzeros")) {
            trimZeros = true;  // its presence, whatever its value
        }
    }
}

Packer* SFixedPoint::createPacker()
{
    return field.valid() ? createU32Packer(getMbr(), field.number) : nullptr;
}

bool SFixedPoint::realize(SlotMaster* master)
{
    // Done here and not while reading, because "low" may follow "def" in the node. With a low
    // limit of 10 and no default, the value starts at 10. It must come before placing, which tests
    // the default against 0.
    if (defaultValue < low)
        defaultValue = low;
    return placeAndBind(master, defaultValue != 0, false, readOnly, optional);
}

member SFixedPoint::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void SFixedPoint::ctor(void* record)
{
    memcpy(static_cast<char*>(record) + offset, &defaultValue, 4);
}

void SFixedPoint::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

ValueKind SFixedPoint::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SFixedPoint::kindName() const
{
    return "fixedpoint";
}

int32_t SFixedPoint::cellKind()
{
    return 1;
}

SHyperlink::SHyperlink() : path(nullptr), linked(nullptr)
{}

SHyperlink::~SHyperlink()
{
    // The enumeration was made from `path`, so it goes before the path does.
    delete linked;
    freePath(path);
}

void SHyperlink::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (keyIs(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') ? f : FieldId{0, 0};
        } else if (keyIs(k->name, "path") && (k->kind == JS_ARRAY)) {
            // The slot owns its path, so the earlier one is freed before a repeated key replaces
            // it.
            freePath(path);
            path = k->toPath();
        }
    }
}

Packer* SHyperlink::createPacker()
{
    return field.valid() ? createU32Packer(getMbr(), field.number) : nullptr;
}

bool SHyperlink::realize(SlotMaster* master)
{
    // A link without a path has no objects to point to, so it is refused before it takes any place
    // in the record.
    if (!path) {
        descriptorAssert("gen/slots", 1358);
        return false;
    }
    // Made once and kept, so realizing the slot again goes on with the same enumeration.
    if (!linked)
        linked = cenum(path);
    // Construction is asked for in all cases, because a link starts at 0xFFFFFFFF and not at 0.
    return placeAndBind(master, true, false, readOnly, optional);
}

IEnum* SHyperlink::objects()
{
    // Null until realize() has made the enumeration; createConvertor() and createView() then
    // return null as well.
    return linked ? linked->get() : nullptr;
}

member SHyperlink::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void SHyperlink::ctor(void* record)
{
    uint32_t none = 0xFFFFFFFFu;
    memcpy(static_cast<char*>(record) + offset, &none, 4);
}

void SHyperlink::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

ValueKind SHyperlink::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SHyperlink::kindName() const
{
    return "hyperlink";
}

Slot* makeNumberRangeListSlot(const JSNode* node)
{
    return readSlotOf<SNumberRangeList>(node);
}

Slot* makeFixedPointSlot(const JSNode* node)
{
    return readSlotOf<SFixedPoint>(node);
}

Slot* makeHyperlinkSlot(const JSNode* node)
{
    return readSlotOf<SHyperlink>(node);
}

// ---- convertors, filters, views and columns ----------------------------------------------

namespace {

// The well-known communities of RFC 1997, by their first number.
IEnum* wellKnownCommunities()
{
    // Built on the first call and kept for the rest of the program, so later slots share it. Split
    // into 16-bit halves, the first entry, 0xFFFFFF01, is the community 65535:65281. The entry
    // with the null text ends the table.
    static CEnum* names = nullptr;
    if (!names) {
        static const MapEntry table[] = {{0xFFFFFF01u, "no export"},
                                         {0xFFFFFF02u, "no advertise"},
                                         {0xFFFFFF03u, "local as"},
                                         {0, nullptr}};
        names = cenum(table);
    }
    return names->get();
}

IConvertor* withEnum(ATextSlot* slot, IConvertor* c)
{
    IEnum* e = slot->values ? slot->values->get() : nullptr;
    // Without named values the convertor is returned as it came, and a null one stays null.
    if (!e || !c)
        return c;
    // Holds the inner convertor during the call and lets go of it on return, so it lives on only
    // through a reference that the wrapping convertor takes.
    Reference<IConvertor> keep(c);
    return enumOrValueConvertor(e, c);
}

}  // namespace

IConvertor* SNumber::createConvertor()
{
    // A bar without a scale is written like an integer, within its limits. With a scale it falls
    // to the next test and becomes a fixed point text over the whole signed range.
    if (is("integer") || (is("numbar") && scale == 1))
        return integerConvertor((int32_t)minimum, (int32_t)maximum, (int32_t)optValue, (int32_t)defaultValue);
    if (is("numbar"))
        return fixedPointConvertor(scale, (int32_t)0x80000000u, 0x7FFFFFFF, 0);
    if (is("decimal"))
        return decimalConvertor();
    if (is("bytes"))
        return bytesConvertor();
    if (is("kbytes"))
        return kbytesConvertor();
    if (is("unit"))
        return unitConvertor(0, 0xFFFFFFFFu);
    if (is("bitrate"))
        return bitrateConvertor();
    if (is("as"))
        return asDotConvertor();
    if (is("clockdate"))
        return clockDateConvertor();
    if (is("clocktime"))
        return clockTimeConvertor();
    if (is("timezone"))
        return timezoneConvertor();
    // Reached by the plain "number" kind, the one here that uses the radix, the limits and the
    // names of "values".
    return withEnum(this, numberConvertor(radix, minimum, maximum, optValue, defaultValue));
}

IFilter* SNumber::createFilterFor(IEnum* names)
{
    // Signed kinds need a signed comparison; the number filter is given the radix and names
    // instead.
    if (isInteger())
        return integerFilter(getMbr());
    return numberFilter(getMbr(), radix, names);
}

IView* SNumber::createView(Skin* skin, IObject* object, bool readOnly)
{
    Skin* entry = skinEntry(skin);
    void* value = valueIn(object);
    // A hidden number still gives a view over its value, an empty one, where the hyperlink and
    // lookup slots return null.
    if (!shownBy(entry, true))
        return emptyView(value);
    bool ro = viewReadOnly(entry, readOnly);
    IConvertor* c = convertor();
    if (!c)
        return nullptr;
    string label = viewLabel(entry);
    if (is("numbar")) {
        // `shown` keeps a reference to whichever convertor is used, so the one with the postfix
        // can replace the slot's own. A postfix of "ms" is written after a space, and a width of
        // 10 becomes 12.
        Reference<IConvertor> shown(c);
        int width = textWidth();
        if (postfix && *postfix) {
            string text(" ");
            text += postfix;
            shown = postfixConvertor(c, text);
            width += (int)strlen(postfix);
        }
        // Stands in when the slot has the bar keyword but read() did not run, so that `bar` is
        // null. Being static, it stays valid for as long as references to it are kept.
        static const Bar kNoBar;
        const Bar& bars = bar ? *bar : kNoBar;
        return historyDisplayView(label, static_cast<uint32_t*>(value), shown.get(), optional, width,
                                  bars.offset, bars.maximum, bars.levels, bars.labels, bars.colours);
    }
    IEnum* e = values ? values->get() : nullptr;
    // Choosing from a list makes sense only when the value can be edited and there are names to
    // choose from; otherwise it is shown as text.
    if (ro || !e)
        return genericTextView(entry, object, ro);
    return withDefault(entry, object,
                       comboView(label, static_cast<uint32_t*>(value), c, e, sorted, (uint32_t)textWidth(), false));
}

IConvertor* SBigNumber::createConvertor()
{
    if (keyIs(keyword, "bigdecimal"))
        return bigDecimalConvertor();
    if (keyIs(keyword, "bigbytes"))
        return bigBytesConvertor();
    if (keyIs(keyword, "bigunit"))
        return bigUnitConvertor(0, ~(uint64_t)0);
    if (keyIs(keyword, "bigbitrate"))
        return bigBitrateConvertor();
    // The limits and the default reach the plain kind alone; the scaled texts above are made
    // without them.
    return bigNumberConvertor(minimum, maximum, defaultValue);
}

IFilter* SBigNumber::createFilterFor(IEnum*)
{
    return bigNumberFilter(getMbr());
}

IConvertor* SNumberRange::createConvertor()
{
    if (kind == INTEGER_RANGE)
        return integerRangeConvertor((int32_t)lowBound, (int32_t)highBound);
    // Only communities get the names of the well-known values; "values" of the slot is not
    // consulted for a range.
    if (kind == COMMUNITY)
        return communityConvertor(wellKnownCommunities());
    return numberRangeConvertor(radix, lowBound, highBound, unit ? 1 : 0);
}

IFilter* SNumberRange::createFilterFor(IEnum*)
{
    if (kind == INTEGER_RANGE)
        return integerRangeFilter(getMbr());
    return rangeFilter(getMbr());
}

IConvertor* SNumberList::createConvertor()
{
    return numberListConvertor(radix, minimum, maximum);
}

IFilter* SNumberList::createFilterFor(IEnum* names)
{
    // The outer member finds the list in the record, while the element filter looks at one number
    // by itself, hence its offset 0. Using the slot's offset there would read past the element.
    return arrayFilter(getMbr(), arrayAccessor(0), numberFilter(member(0, mbr_type_generic(4)), radix, names));
}

IConvertor* SNumberRangeList::createConvertor()
{
    // The convertor is where the default bounds of a range and the optional names come into play.
    return rangeListConvertor(radix, minimum, maximum, defLow, defHigh, values ? values->get() : nullptr);
}

IFilter* SNumberRangeList::createFilterFor(IEnum*)
{
    // The accessor presents the two parallel lists as pairs, so the element filter is made for a
    // NumberPair at offset 0.
    return arrayFilter(getMbr(), pairArrayAccessor(), rangeFilter(member(0, mbr_type_NumberPair)));
}

IConvertor* SFixedPoint::createConvertor()
{
    // Named values take part here too: the fixed point convertor is wrapped when the slot has an
    // enumeration.
    return withEnum(this, fixedPointConvertor(scale, low, high, trimZeros ? 1 : 0));
}

IFilter* SFixedPoint::createFilterFor(IEnum*)
{
    return fixedPointFilter(getMbr(), scale);
}

ITableColumn* SFixedPoint::createTableColumn()
{
    // A bar needs a maximum to be measured against; without one the column shows the number as
    // text.
    if (barMaximum == -1)
        return ATextSlot::createTableColumn();
    ITableColumn* bar = numberBarColumn(getMbr(), scale, barOffset, (uint32_t)barMaximum);
    if (!condition)
        return bar;
    // Any condition gates a bar: an empty cell rather than a bar of a value that does
    // not apply.
    return slotColumn(this, bar, true, optional, false, false, string());
}

IConvertor* SHyperlink::createConvertor()
{
    IEnum* e = objects();
    // Without the linked objects there is nothing to turn the number into, so there is no
    // convertor.
    return e ? hyperlinkConvertor(e) : nullptr;
}

IView* SHyperlink::createView(Skin* skin, IObject* object, bool)
{
    Skin* entry = skinEntry(skin);
    // A link is shown even when "nonpublic": it is how the user reaches the object.
    if (!shownBy(entry, false))
        return nullptr;
    IEnum* e = objects();
    if (!e)
        return nullptr;
    // The read-only argument is ignored: the same link view is made either way.
    return linkView(viewLabel(entry), static_cast<uint32_t*>(valueIn(object)), e);
}

// ---- lookup --------------------------------------------------------------------------------

SLookup::SLookup() : path(nullptr), src(nullptr), dst(nullptr), val(nullptr), type(nullptr)
{
    readOnly = true;
}

SLookup::~SLookup()
{
    freePath(path);
    freeText(src);
    freeText(dst);
    freeText(val);
}

void SLookup::read(const JSNode* node)
{
    ATextSlot::setup(node);
    // Set again after setup() has taken the common settings from the node, so that the slot ends
    // up read-only whatever they were.
    readOnly = true;
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        // Picks the member to fill, so that the three text keys share one replacement. A value
        // that is not a string leaves the earlier text in place, and a repeated key frees the old
        // copy before taking the new one.
        char** name = keyIs(k->name, "src") ? &src : keyIs(k->name, "dst") ? &dst
                      : keyIs(k->name, "val")                                ? &val
                                                                                : nullptr;
        if (name) {
            if (k->kind == JS_STRING) {
                freeText(*name);
                *name = dupText(k->value.text);
            }
        } else if (keyIs(k->name, "path") && k->kind == JS_ARRAY) {
            freePath(path);
            path = k->toPath();
        }
    }
}

bool SLookup::realize(SlotMaster* master)
{
    if (!path) {
        descriptorAssert("gen/slots", 1508);
        return false;
    }
    // The convertor is handed all three names together with the path, so a slot that lacks one of
    // them is refused.
    if (!src || !dst || !val) {
        descriptorAssert("gen/slots", 1509);
        return false;
    }
    // Nothing is placed or bound: the slot takes no bytes in the record and no field of the
    // message. It notes the record type, which createConvertor() needs and without which it
    // returns null.
    type = master->type();
    return true;
}

bool SLookup::isReadOnly()
{
    // Answers without looking at the `readOnly` member, so changing that flag later does not make
    // the slot editable.
    return true;
}

const char* SLookup::kindName() const
{
    return "lookup";
}

IConvertor* SLookup::createConvertor()
{
    return type ? lookupConvertor(type, path, src, dst, val) : nullptr;
}

ITableColumn* SLookup::createTableColumn()
{
    IConvertor* c = convertor();
    // The convertor reads the whole record: a column over the row's record itself.
    return c ? textColumn(member(0, mbr_type_generic(4)), c, true) : nullptr;
}

IView* SLookup::createView(Skin* skin, IObject* object, bool)
{
    Skin* entry = skinEntry(skin);
    if (!shownBy(entry, true))
        return nullptr;
    IConvertor* c = convertor();
    // The text is worked out from a whole record, so without an object there is nothing to show.
    if (!c || !object)
        return nullptr;
    // The view gets the start of the record instead of a value at the slot's offset, matching the
    // column, because the convertor works on the record itself.
    return widgetView(viewLabel(entry), object->record(), c, (uint32_t)textWidth(), 0, false);
}

Slot* makeLookupSlot(const JSNode* node)
{
    return readSlotOf<SLookup>(node);
}
