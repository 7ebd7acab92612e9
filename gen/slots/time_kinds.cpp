#include "gen/slots/time_kinds.h"

#include <string.h>

#include "api/packer/packers.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot_master.h"

STime::STime(Kind k) : kind(k), start(k == AGE ? 0xFFFFFFFFu : 0)
{}

void STime::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, "def") && (kind == INTERVAL || kind == DATE_AND_TIME)) {
            start = (uint32_t)k->intValue(0);
        }
    }
}

Packer* STime::createPacker()
{
    return field.valid() ? createU32Packer(getMbr(), field.number) : nullptr;
}

bool STime::realize(SlotMaster* master)
{
    return placeAndBind(master, start != 0, false, readOnly, optional);
}

member STime::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void STime::ctor(void* record)
{
    memcpy(static_cast<char*>(record) + offset, &start, 4);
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
