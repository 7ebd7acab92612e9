#include "gen/slots/graph_kinds.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot_master.h"
#include "gen/slots/tick_source.h"
#include "gen/type/ctype.h"

namespace {

// A plain value that only reserves room in the record.
class Storage : public Slot {
public:
    explicit Storage(uint32_t n) : size(n) {}
    ValueKind valueKind() const override { return ValueKind::plain(size); }
    uint32_t size;
};

uint64_t load(const void* record, uint32_t offset, uint32_t n)
{
    uint64_t v = 0;
    memcpy(&v, static_cast<const char*>(record) + offset, n);  // little-endian low bytes
    return v;
}

void store(void* record, uint32_t offset, uint32_t n, uint64_t v)
{
    memcpy(static_cast<char*>(record) + offset, &v, n);
}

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

}  // namespace

SChangeRate::SChangeRate(Kind k)
    : kind(k), counterName(nullptr), counter(nullptr), previous(nullptr), tick(nullptr),
      scale(k == BIG_BIT_RATE ? 8000 : 1000)
{}

SChangeRate::~SChangeRate()
{
    free(counterName);
    if (previous)
        previous->release();
    if (tick)
        tick->release();
}

void SChangeRate::read(const JSNode* node)
{
    ATextSlot::setup(node);
    for (const JSNode* k = node->firstChild(); k; k = k->next) {
        if (!k->name)
            continue;
        if (!strcmp(k->name, "value")) {
            free(counterName);
            counterName = k->dupText();
        } else if (!strcmp(k->name, "scale")) {
            scale = (uint64_t)(uint32_t)k->intValue(kind == BIG_BIT_RATE ? 8 : 1) * 1000u;
        }
    }
}

bool SChangeRate::realize(SlotMaster* master)
{
    readOnly = true;
    if (!counterName) {
        descriptorAssert("gen/slots", kind == RATE ? 9035 : 9140);
        return false;
    }
    Slot* c = master->slot(counterName);
    if (!c) {
        descriptorAssert("gen/slots", kind == RATE ? 9037 : 9142);
        return false;
    }
    // The counter is read as a number of the rate's width at its offset.
    if (c->valueKind() != ValueKind::plain(width())) {
        cout << "ERROR: " << kindName() << " <" << (name ? name : "") << ">: slot <" << counterName
             << "> is not a " << width() * 8 << "-bit counter" << endl;
        return false;
    }
    counter = c;
    if (!previous) {
        previous = new Storage(width());
        previous->retain();
        tick = new Storage(4);
        tick->retain();
    }
    if (!master->placeSlot(previous, width(), false, false) || !master->placeSlot(tick, 4, false, false) ||
        !master->placeSlot(this, width(), false, false))
        return false;
    master->type()->addPostUnpack(this);
    return true;
}

member SChangeRate::getMbr()
{
    return member(offset, mbr_type_generic(width()));
}

void SChangeRate::copy(void* record, const void* source)
{
    uint32_t n = width();
    store(record, offset, n, load(source, offset, n));
    store(record, previous->offset, n, load(source, previous->offset, n));
    store(record, tick->offset, 4, load(source, tick->offset, 4));
}

void SChangeRate::update(void* record)
{
    if (!counter)
        return;
    uint32_t n = width();
    uint64_t c = load(record, counter->offset, n);
    uint64_t p = load(record, previous->offset, n);
    uint32_t t = (uint32_t)load(record, tick->offset, 4);
    uint32_t now = descriptorTicks();
    if (t == 0 && p == 0) {
        store(record, tick->offset, 4, now);
        store(record, previous->offset, n, c);
        return;
    }
    uint32_t elapsed = now - t;
    if (elapsed <= 900)
        return;
    bool grew = n == 4 ? (int32_t)((uint32_t)c - (uint32_t)p) >= 0 : (int64_t)(c - p) >= 0;
    if (grew) {
        uint64_t diff = n == 4 ? (uint64_t)((uint32_t)c - (uint32_t)p) : c - p;
        store(record, offset, n, diff * scale / elapsed);
    }
    store(record, previous->offset, n, c);
    store(record, tick->offset, 4, now);
}

string SChangeRate::valueText(const void* record)
{
    return record ? decimal(load(record, offset, width())) : string();
}

ValueKind SChangeRate::valueKind() const
{
    return ValueKind::plain(width());
}

const char* SChangeRate::kindName() const
{
    return kind == RATE ? "changerate" : kind == BIG_RATE ? "bigchangerate" : "bigbitchangerate";
}

SToggle::SToggle()
{}

bool SToggle::realize(SlotMaster* master)
{
    // The chosen mode stays in the window: placed, never bound.
    return master->placeSlot(this, 4, false, false);
}

member SToggle::getMbr()
{
    return member(offset, mbr_type_generic(4));
}

ValueKind SToggle::valueKind() const
{
    return ValueKind::plain(4);
}

const char* SToggle::kindName() const
{
    return "toggle";
}

Slot* makeChangeRateSlot(const JSNode* node)
{
    const JSNode* t = node->typeNode();
    SChangeRate::Kind k = t->valueIs("bigchangerate")      ? SChangeRate::BIG_RATE
                          : t->valueIs("bigbitchangerate") ? SChangeRate::BIG_BIT_RATE
                                                           : SChangeRate::RATE;
    SChangeRate* s = new SChangeRate(k);
    s->read(node);
    return s;
}

Slot* makeToggleSlot(const JSNode* node)
{
    SToggle* s = new SToggle();
    s->setup(node);
    return s;
}
