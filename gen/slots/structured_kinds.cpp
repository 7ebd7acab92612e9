#include "gen/slots/structured_kinds.h"

#include <string.h>

#include "api/packer/packers.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot_master.h"

SBool::SBool() : bit(-1), inverted(false) {}

void SBool::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') || f.is('b') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, "bit")) {
            bit = k->intValue(-1);
        } else if (!strcmp(k->name, "inv")) {
            inverted = k->intValue(0) != 0;
        } else if (!strcmp(k->name, "def")) {
            start = k->intValue(0) != 0 ? 1 : 0;
        }
    }
}

Packer* SBool::createPacker()
{
    if (field.is('u')) {
        if (bit == -1)
            return createBoolAsU32Packer(getMbr(), field.number);
        if (inverted)
            return createInvertedBitmaskPacker(getMbr(), field.number, (uint32_t)bit);
        return createBitmaskPacker(getMbr(), field.number, (uint32_t)bit);
    }
    if (field.is('b')) {
        if (inverted)
            return createInvertedBoolPacker(getMbr(), field.number);
        if (optional)
            return createOptionalBoolPacker(getMbr(), field.number);
        return createBoolPacker(getMbr(), field.number);
    }
    return nullptr;
}

bool SBool::realize(SlotMaster* master)
{
    return placeAndBind(master, start != 0, false, readOnly, optional);
}

const char* SBool::kindName() const
{
    return "bool";
}

SBool& sbool(const char* name, const char* title)
{
    SBool* s = new SBool();
    s->setName(name);
    s->setTitle(title);
    return *s;
}

Slot* makeBoolSlot(const JSNode* node)
{
    SBool* s = new SBool();
    s->read(node);
    return s;
}
