#include "gen/slots/set_rules.h"

#include <stdlib.h>
#include <string.h>

#include "api/message/ids.h"
#include "api/message/message.h"
#include "api/object/object.h"
#include "foundation/packer.h"
#include "foundation/stream.h"
#include "foundation/string.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot.h"
#include "vuz/convertor/convertor.h"

namespace {

bool kindIs(Slot* s, const ValueKind& k)
{
    return s && s->valueKind() == k;
}

char* at(void* record, Slot* s)
{
    return static_cast<char*>(record) + s->offset;
}

const char* sourceValue(Slot* s, IObject* o)
{
    return s && o && o->record() ? static_cast<const char*>(o->record()) + s->offset : nullptr;
}

// No "conv": the value goes through the two convertors as text; without a source
// slot the target gets the source object's id through its field binding.
class TextConversion : public SetConversion {
public:
    void convert(Slot* source, IObject* object, Slot* target, void* record) override
    {
        if (!target || !record)
            return;
        if (!source) {
            if (!object || !target->getPacker())
                return;
            // The packer reads the id as the target's own value: only a u32 is one.
            if (!kindIs(target, ValueKind::plain(4))) {
                cout << "WARNING: set rule target <" << orEmpty(target->name) << "> cannot take an id" << endl;
                return;
            }
            uint32_t id = object->getID();
            target->getPacker()->setValue(record, &id);
            return;
        }
        const char* value = sourceValue(source, object);
        IConvertor* from = source->convertor();
        IConvertor* to = target->convertor();
        if (!value || !from || !to)
            return;
        to->parse(at(record, target), from->format(value));
    }
};

class PutConversion : public SetConversion {
public:
    PutConversion(uint32_t value, bool asBool) : value(value), asBool(asBool) {}
    void convert(Slot*, IObject*, Slot* target, void* record) override
    {
        if (!target || !record)
            return;
        if (asBool) {
            if (kindIs(target, ValueKind::plain(1)))
                *at(record, target) = value ? 1 : 0;
        } else if (kindIs(target, ValueKind::plain(4))) {
            memcpy(at(record, target), &value, 4);
        }
    }

private:
    uint32_t value;
    bool asBool;
};

class SecretConversion : public SetConversion {
public:
    void convert(Slot* source, IObject* object, Slot* target, void* record) override
    {
        const char* value = sourceValue(source, object);
        if (!value || !record || !target || !kindIs(source, ValueKind::text()) || !target->convertor())
            return;
        target->convertor()->parse(at(record, target), *reinterpret_cast<const string*>(value));
    }
};

uint32_t element(const vector<unsigned int>& v, uint32_t i)
{
    return i < v.size() ? v[i] : 0;
}

// The conversions that read a plain source value and write a plain target value.
class PlainConversion : public SetConversion {
public:
    enum Kind { VECTOR_U32, U32_NETWORK, VECTOR_PAIR, U32_U32 };
    explicit PlainConversion(Kind kind) : kind(kind) {}
    void convert(Slot* source, IObject* object, Slot* target, void* record) override
    {
        const char* value = sourceValue(source, object);
        if (!value || !record || !target)
            return;
        uint32_t out[2] = {0, 0};
        uint32_t outSize = 4;
        switch (kind) {
        case VECTOR_U32:
        case VECTOR_PAIR: {
            if (!kindIs(source, ValueKind::vectorOf(4)))
                return;
            const vector<unsigned int>& v = *reinterpret_cast<const vector<unsigned int>*>(value);
            out[0] = element(v, 0);
            if (kind == VECTOR_PAIR) {
                out[1] = element(v, 1);
                outSize = 8;
            }
            break;
        }
        case U32_NETWORK:
            if (!kindIs(source, ValueKind::plain(4)))
                return;
            memcpy(&out[0], value, 4);
            out[1] = out[0] ? 0xFFFFFFFFu : 0;
            outSize = 8;
            break;
        case U32_U32:
            if (!kindIs(source, ValueKind::plain(4)))
                return;
            memcpy(&out[0], value, 4);
            break;
        }
        if (!kindIs(target, ValueKind::plain(outSize)))
            return;
        memcpy(at(record, target), out, outSize);
    }

private:
    Kind kind;
};

class IdTextConversion : public SetConversion {
public:
    void convert(Slot*, IObject* object, Slot* target, void* record) override
    {
        if (!object || !record || !kindIs(target, ValueKind::text()))
            return;
        *reinterpret_cast<string*>(at(record, target)) = object->toString();
    }
};

// The source object packed with its own packer; the (address, mask) pair comes from
// two u32 fields of that message, or of the first element of a nested-message array.
class NetworkConversion : public SetConversion {
public:
    NetworkConversion(uint32_t id, uint32_t mid, uint32_t aid, bool nested)
        : id(key(id, TAG_U32)), mid(key(mid, TAG_U32)), aid(key(aid, TAG_MESSAGE_ARRAY)), nested(nested)
    {}
    void convert(Slot*, IObject* object, Slot* target, void* record) override
    {
        if (!object || !record || !kindIs(target, ValueKind::plain(8)))
            return;
        uint32_t pair[2] = {0, 0};
        nv::message m;
        if (object->getPacker() && object->record())
            object->getPacker()->pack(m, object->record());
        if (nested) {
            const vector<nv::bytes>& list = m.getMessageArrayRef(aid);
            if (list.size()) {
                nv::message first(list[0].data(), (uint32_t)list[0].size());
                read(first, pair);
            }
        } else {
            read(m, pair);
        }
        memcpy(at(record, target), pair, 8);
    }

private:
    static uint32_t key(uint32_t number, uint32_t tag) { return (number & 0x07FFFFFFu) | tag; }
    void read(const nv::message& m, uint32_t* pair)
    {
        pair[0] = m.getU32(id, 0);
        pair[1] = m.getU32(mid, 0);
    }
    uint32_t id, mid, aid;
    bool nested;
};

void cleanupDefault();

SetConversion*& theDefault()
{
    static SetConversion* d = nullptr;
    return d;
}

void cleanupDefault()
{
    if (theDefault()) {
        theDefault()->release();
        theDefault() = nullptr;
    }
}

}  // namespace

SetConversion::~SetConversion()
{}

SetConversion* defaultSetConversion()
{
    if (!theDefault()) {
        theDefault() = new TextConversion;
        theDefault()->retain();
        atexit(cleanupDefault);
    }
    return theDefault();
}

SetRule::SetRule() : source(nullptr), target(nullptr), conversion(nullptr), presave(false)
{}

SetRule::~SetRule()
{
    freeText(source);
    freeText(target);
    if (conversion)
        conversion->release();
}

SetRules::SetRules() : presave(false)
{}

SetRules::~SetRules()
{
    clear();
}

void SetRules::clear()
{
    for (SetRule* r : rules)
        delete r;
    rules.clear();
    presave = false;
}

void SetRules::add(const char* source, const char* target, SetConversion* conversion, bool pre)
{
    SetRule* r = new SetRule;
    r->source = dupText(source);
    r->target = dupText(target);
    r->conversion = conversion ? conversion : defaultSetConversion();
    r->conversion->retain();
    r->presave = pre;
    rules.push_back(r);
    if (pre)
        presave = true;
}

bool SetRules::read(const JSNode* node)
{
    if (!node || node->kind != JS_OBJECT)
        return false;
    const JSNode* src = nullptr;
    const JSNode* dst = nullptr;
    const char* conv = nullptr;
    uint32_t val = 0, id = 0, mid = 0, aid = 0;
    bool asBool = false, pre = false;
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        const char* key = k->name;
        if (!key)
            continue;
        if (keyIs(key, "src"))
            src = k;
        else if (keyIs(key, "dst"))
            dst = k;
        else if (keyIs(key, "conv"))
            conv = k->kind == JS_STRING ? k->value.text : nullptr;
        else if (keyIs(key, "val"))
            val = (uint32_t)k->intValue((int)val);
        else if (keyIs(key, "bool"))
            asBool = k->intValue(asBool) != 0;
        else if (keyIs(key, "presave"))
            pre = k->intValue(pre) != 0;
        else if (keyIs(key, "id"))
            id = k->idNumber();
        else if (keyIs(key, "mid"))
            mid = k->idNumber();
        else if (keyIs(key, "aid"))
            aid = k->idNumber();
    }
    SetConversion* c = nullptr;
    if (!conv)
        c = nullptr;
    else if (!strcmp(conv, "put"))
        c = new PutConversion(val, asBool);
    else if (!strcmp(conv, "secret_str"))
        c = new SecretConversion;
    else if (!strcmp(conv, "u32vector_u32"))
        c = new PlainConversion(PlainConversion::VECTOR_U32);
    else if (!strcmp(conv, "u32_network"))
        c = new PlainConversion(PlainConversion::U32_NETWORK);
    else if (!strcmp(conv, "u32_vector_u32pair"))
        c = new PlainConversion(PlainConversion::VECTOR_PAIR);
    else if (!strcmp(conv, "id_str"))
        c = new IdTextConversion;
    else if (!strcmp(conv, "u32_u32"))
        c = new PlainConversion(PlainConversion::U32_U32);
    else if (!strcmp(conv, "any_network"))
        c = new NetworkConversion(id, mid, aid, false);
    else if (!strcmp(conv, "multi_network"))
        c = new NetworkConversion(id, mid, aid, true);
    else {
        cout << "unknown set conversion " << conv << endl;
        descriptorAssert("gen/slots", 11374);
        return false;
    }
    Reference<SetConversion> hold(c);
    add(src && src->kind == JS_STRING ? src->value.text : nullptr,
        dst && dst->kind == JS_STRING ? dst->value.text : nullptr, c, pre);
    return true;
}

void SetRules::readAll(const JSNode* list)
{
    if (!list)
        return;
    if (list->kind == JS_OBJECT) {
        read(list);
        return;
    }
    for (const JSNode* e = list->firstChild(); e; e = e->next)
        read(e);
}
