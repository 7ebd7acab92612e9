#include "gen/slots/structured_kinds.h"

#include <stdlib.h>
#include <string.h>

#include "api/packer/packers.h"
#include "gen/holders/js_node.h"
#include "foundation/stream.h"
#include "gen/slots/slot_factory.h"
#include "gen/slots/slot_master.h"

SBool::SBool() : bit(-1), inverted(false)
{}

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

// ---- enm ---------------------------------------------------------------------------------

SEnum::SEnum() : defaultValue(0), hasDefault(false), options(0), other(nullptr)
{}

SEnum::~SEnum()
{
    if (other)
        other->release();
}

void SEnum::read(const JSNode* node)
{
    ATextSlot::setup(node);
    static const char* const optionKeys[] = {"radio",     "compact",  "sortbyvalue",
                                             "noautofix", "selector", "strict"};
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "id")) {
            FieldId f = readFieldId(k);
            field = f.is('u') || f.is('U') || f.is('b') ? f : FieldId{0, 0};
        } else if (!strcmp(k->name, "def")) {
            defaultValue = (uint32_t)k->intValue(0);
            hasDefault = true;
        } else if (!strcmp(k->name, "c")) {
            Slot* s = readSlot(k, nullptr);
            if (s)
                s->retain();
            if (other)
                other->release();
            other = s;
        } else {
            for (uint32_t i = 0; i < 6; ++i) {
                if (!strcmp(k->name, optionKeys[i])) {
                    if (k->intValue(0) != 0)
                        options |= (uint8_t)(1u << i);
                    else
                        options &= (uint8_t) ~(1u << i);
                }
            }
        }
    }
}

Packer* SEnum::createPacker()
{
    if (field.is('b'))
        return createU32AsBoolPacker(getMbr(), field.number);
    if (field.valid())
        return createU32Packer(getMbr(), field.number);
    return nullptr;
}

bool SEnum::realize(SlotMaster* master)
{
    // The other-value slot reads and writes the enm's u32: any other value there
    // would be read as something it is not.
    if (other && other->valueKind() != ValueKind::plain(4)) {
        cout << "ERROR: enm <" << (name ? name : "") << ">: other-value slot of kind " << other->kindName()
             << " cannot share its field" << endl;
        other->release();
        other = nullptr;
    }
    if (!placeAndBind(master, defaultValue != 0 || other, false, readOnly, optional))
        return false;
    if (other)
        other->offset = offset;
    return true;
}

void SEnum::unrealize()
{
    ATextSlot::unrealize();
    if (other)
        other->unrealize();
}

member SEnum::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

void SEnum::ctor(void* record)
{
    if (!hasDefault && other) {
        other->ctor(record);
        return;
    }
    memcpy(static_cast<char*>(record) + offset, &defaultValue, 4);
}

void SEnum::copy(void* record, const void* source)
{
    memcpy(static_cast<char*>(record) + offset, static_cast<const char*>(source) + offset, 4);
}

ValueKind SEnum::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SEnum::kindName() const
{
    return "enm";
}

Slot* makeEnumSlot(const JSNode* node)
{
    SEnum* s = new SEnum();
    s->read(node);
    return s;
}

// ---- tuple -------------------------------------------------------------------------------

STuple::STuple() : separator(nullptr), prefix(nullptr), separate(false), compact(false), right(true)
{}

STuple::~STuple()
{
    for (Slot* c : children)
        c->release();
    free(separator);
    free(prefix);
}

void STuple::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "c")) {
            for (const JSNode* e = k->firstChild(); e; e = e->next) {
                Slot* s = readSlot(e, nullptr);
                if (s) {
                    s->retain();
                    children.push_back(s);
                }
            }
        } else if (!strcmp(k->name, "sep")) {
            free(separator);
            separator = k->dupText();
        } else if (!strcmp(k->name, "prefix")) {
            free(prefix);
            prefix = k->dupText();
        } else if (!strcmp(k->name, "separate")) {
            separate = k->intValue(0) != 0;
        } else if (!strcmp(k->name, "compact")) {
            compact = k->intValue(0) != 0;
        } else if (!strcmp(k->name, "right")) {
            right = k->intValue(0) == 0;
        }
    }
}

bool STuple::realize(SlotMaster* master)
{
    for (Slot* c : children) {
        if (c->index == -1)
            master->addChild(this, c);
    }
    return true;
}

void STuple::unrealize()
{
    ATextSlot::unrealize();
}

member STuple::getMbr()
{
    if (children.size() == 1)
        return children[0]->getMbr();
    return member(offset, nullptr);
}

bool STuple::acceptsChild(Slot* child, bool ro, bool opt)
{
    return owner ? owner->acceptsChild(child, ro, opt) : true;
}

const char* STuple::kindName() const
{
    return "tuple";
}

int32_t STuple::textWidth()
{
    if (children.empty())
        return 0;
    int32_t w = (int32_t)children.size() - 1;
    for (Slot* c : children) {
        ATextSlot* t = dynamic_cast<ATextSlot*>(c);
        w += t ? t->textWidth() : 0;
    }
    return w;
}

Slot* makeTupleSlot(const JSNode* node)
{
    STuple* s = new STuple();
    s->read(node);
    return s;
}
