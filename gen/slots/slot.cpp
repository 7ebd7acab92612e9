#include "gen/slots/slot.h"

#include "vuz/view/view.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/stream.h"
#include "gen/holders/js_node.h"
#include "gen/slots/enum_seam.h"
#include "gen/slots/slot_master.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/filter.h"

void descriptorAssert(const char* source, int line)
{
    cout << "ASSERT in " << source << ":" << line << endl;
}

bool releaseFrom(vector<Slot*>& held, Slot* slot)
{
    for (uint32_t i = 0; i < held.size(); ++i) {
        if (held[i] == slot) {
            held.erase(held.begin() + i);
            slot->release();
            return true;
        }
    }
    return false;
}

char* dupText(const char* text)
{
    return text ? keepText(text, strlen(text)) : nullptr;
}

namespace {

void replaceText(char*& field, const JSNode* node)
{
    freeText(field);
    field = node->dupText();
}

void replaceText(char*& field, const char* text)
{
    char* copy = dupText(text);
    freeText(field);
    field = copy;
}

void readFlag(uint8_t& flags, uint8_t bit, const JSNode* node)
{
    if (node->intValue(0) != 0)
        flags |= bit;
    else
        flags &= (uint8_t)~bit;
}

}  // namespace

SlotMaster::~SlotMaster()
{}

Slot::Slot()
    : caches_(nullptr), name(nullptr), title(nullptr), conditionName(nullptr), postfix(nullptr),
      values(nullptr), index(-1), offset(0), owner(nullptr), condition(nullptr), tag(-1),
      width(0), field{0, 0}, flags(0)
{}

Slot::~Slot()
{
    // Most slots have no title, condition or postfix, and freeing null is a call into
    // the C runtime all the same (a few nanoseconds each on Windows, per slot).
    for (char* text : {name != nameRoom ? name : nullptr, title, conditionName, postfix})
        if (text)
            freeText(text);
    delete values;
    delete caches_;
}

void Slot::keepName(const char* text)
{
    char* old = name != nameRoom ? name : nullptr;
    if (!text) {
        name = nullptr;
    } else {
        // Most names fit the room: measured and copied inline, a byte at a time
        // forward, which is also right when the text is the room's own (or a tail).
        size_t n = 0;
        while (n < sizeof nameRoom && text[n])
            ++n;
        if (n < sizeof nameRoom) {
            for (size_t i = 0; i <= n; ++i)
                nameRoom[i] = text[i];
            name = nameRoom;
        } else {
            name = dupText(text);
        }
    }
    // Freed last: the text may be the old name.
    freeText(old);
}

void Slot::setName(const char* text)
{
    keepName(text);
}

void Slot::setTitle(const char* text)
{
    replaceText(title, text);
}

void Slot::setConditionName(const char* text)
{
    replaceText(conditionName, text);
}

bool Slot::readCommonKey(const JSNode* k)
{
    const char* key = k->name;
    if (!key)
        return false;
    if (keyIs(key, "name"))
        keepName(k->kind == JS_STRING ? k->value.text : nullptr);
    else if (keyIs(key, "title"))
        replaceText(title, k);
    else if (keyIs(key, "on"))
        replaceText(conditionName, k);
    else if (keyIs(key, "postfix"))
        replaceText(postfix, k);
    else if (keyIs(key, "tag"))
        tag = k->intValue(-1);
    else if (keyIs(key, "width"))
        width = k->intValue(0);
    else if (keyIs(key, "hide"))
        readFlag(flags, FLAG_HIDE, k);
    else if (keyIs(key, "nonpublic"))
        readFlag(flags, FLAG_NONPUBLIC, k);
    else if (keyIs(key, "override"))
        readFlag(flags, FLAG_OVERRIDE, k);
    else if (keyIs(key, "hardfilter"))
        readFlag(flags, FLAG_HARDFILTER, k);
    else if (keyIs(key, "inlinepostfix"))
        readFlag(flags, FLAG_INLINEPOSTFIX, k);
    else if (keyIs(key, "hidebydefault"))
        readFlag(flags, FLAG_HIDEBYDEFAULT, k);
    else if (keyIs(key, "lastcol"))
        readFlag(flags, FLAG_LASTCOL, k);
    else
        return false;
    return true;
}

void Slot::setup(const JSNode* node)
{
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next)
        readCommonKey(k);
}

void Slot::setPacker(Packer* p)
{
    flags &= (uint8_t)~FLAG_PACKERDUE;
    packer = p;
}

Slot::Caches& Slot::caches()
{
    if (!caches_)
        caches_ = new Caches();
    return *caches_;
}

IConvertor* Slot::convertor()
{
    Caches& c = caches();
    if (!c.convertor)
        c.convertor = createConvertor();
    return c.convertor;
}

IFilter* Slot::filter()
{
    Caches& c = caches();
    if (!c.filter)
        c.filter = createFilter(nullptr);
    return c.filter.get();
}

string Slot::titleText() const
{
    if (title)
        return string(title);
    if (name)
        return string(name);
    return string();
}

string Slot::formPostfix(bool formReadOnly)
{
    if (!isReadOnly() && !formReadOnly && postfix)
        return string(postfix);
    return string();
}

bool Slot::placeAndBind(SlotMaster* master, bool construct, bool destroy, bool readOnly, bool optional)
{
    if (!master->placeSlot(this, valueKind().size, construct, destroy))
        return false;
    if (!packer) {
        if (packerOnDemand())
            flags |= FLAG_PACKERDUE;
        else
            setPacker(createPacker());
    }
    master->bindSlot(this, readOnly, optional);
    return true;
}

bool Slot::isReadOnly()
{
    return false;
}

bool Slot::realize(SlotMaster*)
{
    return true;
}

void Slot::unrealize()
{
    setPacker(nullptr);
    // Taken off first: what the cached objects release may ask this slot again.
    Caches* gone = caches_;
    caches_ = nullptr;
    delete gone;
}

member Slot::getMbr()
{
    return member(offset, nullptr);
}

Packer* Slot::createPacker()
{
    return nullptr;
}

bool Slot::packerOnDemand()
{
    return false;
}

Packer* Slot::packerOnFirstUse() const
{
    if (!hasFlag(FLAG_PACKERDUE))
        return nullptr;
    // A const getter: making the packer changes no value the slot shows.
    Slot* self = const_cast<Slot*>(this);
    self->setPacker(self->createPacker());
    return packer;
}

IConvertor* Slot::createConvertor()
{
    return nullptr;
}

uint32_t Slot::addFlags(vector<IFlag*>&, const void*)
{
    return 0;
}

uint32_t Slot::rowColor(uint32_t color, const void*)
{
    return color;
}

void Slot::ctor(void*)
{}

void Slot::dtor(void*)
{}

void Slot::copy(void*, const void*)
{}

void Slot::update(void*)
{}

bool Slot::isHiddenFromLookup()
{
    return false;
}

bool Slot::isLayoutSlot()
{
    return false;
}

bool Slot::controlsChildren()
{
    return false;
}

bool Slot::excludesChild(Slot*, const void*)
{
    return false;
}

const void* Slot::childRecord(const void* record)
{
    return record;
}

bool Slot::hasChildRecords() const
{
    return false;
}

Slot* Slot::findSlot(const char*)
{
    return nullptr;
}

string Slot::valueText(const void* record)
{
    IConvertor* c = convertor();
    if (!c || !record || !valueKind().hasValue())
        return string();
    return c->format(static_cast<const char*>(record) + offset);
}

bool Slot::acceptsChild(Slot*, bool, bool)
{
    return true;
}

bool Slot::forgetChild(Slot*)
{
    return true;  // a kind without children lists none
}

bool Slot::refersTo(const Slot*) const
{
    return false;
}

ValueKind Slot::valueKind() const
{
    return ValueKind::none();
}

bool Slot::isSecret() const
{
    return false;
}

const char* Slot::kindName() const
{
    return "slot";
}

AFieldSlot::AFieldSlot() : readOnly(false), optional(false)
{}

bool AFieldSlot::isReadOnly()
{
    return readOnly;
}

bool AFieldSlot::readFieldKey(const JSNode* k)
{
    if (readCommonKey(k))
        return true;
    if (keyIs(k->name, "ro"))
        readOnly = k->intValue(0) != 0;
    else if (keyIs(k->name, "opt"))
        optional = k->intValue(0) != 0;
    else
        return false;
    return true;
}

void AFieldSlot::setup(const JSNode* node)
{
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next)
        readFieldKey(k);
}

ATextSlot::ATextSlot() : sorted(false)
{}

void ATextSlot::unrealize()
{
    Slot::unrealize();
}

bool ATextSlot::readTextKey(const JSNode* k)
{
    if (readFieldKey(k))
        return true;
    if (keyIs(k->name, "sorted")) {
        sorted = k->intValue(0) != 0;
    } else if (keyIs(k->name, "values")) {
        delete values;
        values = readEnum(k);
    } else {
        return false;
    }
    return true;
}

void ATextSlot::setup(const JSNode* node)
{
    // One pass over the keys: every slot of every descriptor is read here.
    for (const JSNode* k = node ? node->firstChild() : nullptr; k; k = k->next)
        readTextKey(k);
}

int32_t ATextSlot::textWidth()
{
    return 5;
}

int32_t ATextSlot::cellKind()
{
    return -1;
}

Views::Views(uint32_t n) : places(n)
{
    for (uint32_t i = 0; i < n; ++i)
        places[i] = nullptr;
}

Views::~Views()
{
    for (IView* v : places)
        if (v)
            v->release();
}

void Views::add(Slot* slot, IView* view)
{
    if (!slot || slot->index < 0 || (uint32_t)slot->index >= places.size())
        return;
    IView*& place = places[slot->index];
    if (view)
        view->retain();
    if (place)
        place->release();
    place = view;
}
