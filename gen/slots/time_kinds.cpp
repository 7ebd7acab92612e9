/*
 * Holds a time in the record as one 32-bit number and serves four kinds of it with one class.
 * makeTimeSlot picks the kind from the descriptor's type, and the kind then decides which keys
 * read accepts, which packer carries the value and which convertor and filter present it. Reading
 * comes first, since realize passes on the defaults and createPacker the field ids that read has
 * stored. Once the slot is placed, ctor, copy and the packer all work on the four bytes at offset.
 */
#include "gen/slots/time_kinds.h"

#include <string.h>

#include "api/packer/packers.h"
#include "gen/holders/cenum.h"
#include "gen/holders/js_node.h"
#include "gen/slots/kind_packers.h"
#include "gen/slots/kind_support.h"
#include "gen/slots/slot_master.h"
#include "vuz/convertor/enum_convertor.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/convertor/time.h"

// An age starts at 0xFFFFFFFF rather than 0, and read takes no "def" for it, so that start value
// stays.
STime::STime(Kind k)
    : kind(k), start(k == AGE ? 0xFFFFFFFFu : 0), minimum(0), maximum(0xFFFFFFFFu), scale(1), timeField{0, 0},
      todayDefault(false), relative(false), timeZone(false)
{}

void STime::read(const JSNode* node)
{
    ATextSlot::setup(node);
    bool idSeen = false;
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (keyIs(key, "id")) {
            FieldId f = readFieldId(k);
            if (kind == DATE && idSeen)
                continue;  // a date looks at its first id only
            // Set even when that id proves unusable, so a date whose first id is not a 'u' field
            // ends up without one.
            idSeen = true;
            if (kind == DATE_AND_TIME) {
                if (f.is('u'))
                    field = f;  // the last usable one wins
            } else {
                // For an interval or an age the latest id decides: an unusable one wipes the field
                // an earlier id gave.
                field = f.is('u') ? f : FieldId{0, 0};
            }
        } else if (keyIs(key, "def") && (kind == INTERVAL || kind == DATE_AND_TIME)) {
            start = (uint32_t)k->intValue(0);
        } else if (kind == INTERVAL && keyIs(key, "min")) {
            minimum = (uint32_t)k->intValue(0);
        } else if (kind == INTERVAL && keyIs(key, "max")) {
            maximum = (uint32_t)k->intValue(-1);
        } else if (kind != DATE && keyIs(key, "scale")) {
            scale = readDivisor(k, name);
        } else if (kind == DATE_AND_TIME && keyIs(key, "timeid")) {
            FieldId f = readFieldId(k);
            timeField = f.is('u') ? f : FieldId{0, 0};
        } else if (kind == DATE_AND_TIME && keyIs(key, "todaydef")) {
            todayDefault = k->intValue(0) != 0;
        } else if (kind == DATE_AND_TIME && keyIs(key, "relative")) {
            relative = k->intValue(0) != 0;
        } else if (kind == DATE_AND_TIME && keyIs(key, "tz")) {
            timeZone = k->intValue(0) != 0;
        }
    }
}

Packer* STime::createPacker()
{
    if (!field.valid())
        return nullptr;
    if (kind == DATE_AND_TIME)
        return createDateAndTimePacker(getMbr(), field.key(), timeField.valid() ? timeField.key() : 0xFFFFFFFFu);
    return createU32Packer(getMbr(), field.number);
}

bool STime::realize(SlotMaster* master)
{
    // True when ctor may write something other than zero, so this test has to follow ctor whenever
    // the defaults change.
    return placeAndBind(master, start != 0 || todayDefault, false, readOnly, optional);
}

member STime::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void STime::ctor(void* record)
{
    uint32_t v = start;
    if (todayDefault) {
        uint32_t now = routerNow();
        // Cuts the clock back to a multiple of 86400 seconds: 200000 % 86400 is 27200, which gives
        // 172800. It replaces any "def" value.
        v = now - now % 86400;
    }
    memcpy(static_cast<char*>(record) + offset, &v, 4);
}

void STime::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

ValueKind STime::valueKind() const
{
    return ValueKind::plain(4);
}

const char* STime::kindName() const
{
    static const char* const names[] = {"interval", "age", "date", "dateandtime"};
    // Indexed by Kind, so the names must keep the enum's order.
    return names[kind];
}

Slot* makeTimeSlot(const JSNode* node)
{
    const JSNode* t = node->typeNode();
    STime::Kind k = t->valueIs("age")           ? STime::AGE
                    : t->valueIs("date")        ? STime::DATE
                    : t->valueIs("dateandtime") ? STime::DATE_AND_TIME
                                                : STime::INTERVAL;
    STime* s = new STime(k);
    s->read(node);
    return s;
}

int32_t STime::textWidth()
{
    return kind == INTERVAL || kind == AGE ? 11 : 12;
}

int32_t STime::cellKind()
{
    return kind == DATE ? -1 : 1;
}

IConvertor* STime::createConvertor()
{
    IConvertor* c = kind == INTERVAL ? intervalConvertor(minimum, maximum, scale)
                    : kind == AGE    ? ageConvertor(scale)
                    : kind == DATE   ? dateConvertor()
                                     : dateAndTimeConvertor(relative ? 1 : 0, scale, timeZone ? 1 : 0);
    IEnum* e = values ? values->get() : nullptr;
    if (kind == DATE || !e)
        return c;
    // Counts a reference to c across the call; afterwards c lives on only if the new convertor
    // holds it.
    Reference<IConvertor> keep(c);
    return namedValueConvertor(e, c);
}

IFilter* STime::createFilterFor(IEnum*)
{
    if (kind == INTERVAL)
        return intervalFilter(getMbr(), scale);
    if (kind == AGE)
        return ageFilter(getMbr());
    return nullptr;
}
