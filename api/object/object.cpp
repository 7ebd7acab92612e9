/*
 * Supplies the default behaviour of the object model's base interfaces, so a concrete object
 * overrides only what differs. An object's fields are reached through a packer and a record:
 * unpackFrom, getValue and getSubtype hand record() to whatever getPacker() returns. The
 * function-based factory picks a creator from its subtype entries, falls back to the general
 * creator, and passes the choice through one build step that clears the new object's id.
 */
#include "api/object/object.h"

#include <string.h>

#include "foundation/assert.h"

IWindowProducer::~IWindowProducer()
{}

IWindow* IWindowProducer::createWindowFor(void*)
{
    return nullptr;
}

// ---- IObject ----------------------------------------------------------------

IObject::IObject() : owner(nullptr), id(kNoObjectId), orderLink(0)
{}

IObject::~IObject()
{}

void* IObject::cast(unsigned castId)
{
    if (castId == CAST_RECORD)
        return record();  // where member-bound table columns read the fields
    return castId == CAST_OBJECT ? this : nullptr;
}

IWindow* IObject::createWindow()
{
    return nullptr;
}

IWindow* IObject::createWindowFor(void*)
{
    return nullptr;
}

string IObject::getType()
{
    ASSERT(owner != nullptr);
    return owner->getTypeKey();
}

string IObject::getSubtype()
{
    string text;
    IPacker* p = getPacker();
    // The text is handed back only when the packer reports success; without a packer or such a
    // value the subtype is empty.
    if (p && p->getValue(OBJ_VALUE_SUBTYPE, record(), &text))
        return text;
    return string();
}

uint32_t IObject::getProducerID()
{
    return id;
}

bool IObject::canClone()
{
    return true;
}

bool IObject::canRemove()
{
    return canClone();
}

void IObject::setToDefaults()
{}

string IObject::toString()
{
    return string("unknown");
}

string IObject::getName()
{
    return toString();
}

string IObject::getAlias()
{
    return string();
}

void IObject::getFlags(vector<IFlag*>&)
{}

IIcon* IObject::getIcon()
{
    return nullptr;
}

uint32_t IObject::getColor()
{
    return 0x00000000;
}

uint32_t IObject::getAttrs()
{
    return 0;
}

uint32_t IObject::getParentID()
{
    return kNoObjectId;
}

CType* IObject::getCType()
{
    return nullptr;
}

void* IObject::record()
{
    return this;
}

void IObject::unpackFrom(const nv::message& m)
{
    if (IPacker* p = getPacker())
        p->unpack(m, record());
}

bool IObject::getValue(uint32_t valueId, void* out)
{
    IPacker* p = getPacker();
    return p && p->getValue(valueId, record(), out);
}

// ---- IService -----------------------------------------------------------------

IService::~IService()
{}

void* IService::cast(unsigned castId)
{
    return castId == CAST_OBJECT ? this : nullptr;
}

IWindow* IService::createWindow()
{
    return nullptr;
}

string IService::getType()
{
    return string("srvc");
}

uint32_t IService::getProducerID()
{
    return kNoObjectId;
}

void IService::init()
{}

void IService::start()
{}

void IService::hook1()
{}

void IService::hook2()
{}

IWindowProducer* IService::getProducer(const string& name)
{
    string own = getSubtype();
    // Comparing the lengths first keeps memcmp from reading past the end of the shorter name.
    if (own.length() == name.length() && memcmp(own.c_str(), name.c_str(), name.length()) == 0)
        return this;
    return nullptr;
}

IService* castService(IService* service, unsigned id)
{
    return id == CAST_OBJECT ? service : nullptr;
}

void IObjectOwner::submitChanges(IObject* object, const nv::message&, EventListener* listener)
{
    submit(object, listener);
}

IObjectOwner::~IObjectOwner()
{}

IObjectFactory::~IObjectFactory()
{}

// ---- FunctionObjectFactory ----------------------------------------------------------

FunctionObjectFactory::FunctionObjectFactory(ObjectCreator creator, uint32_t typeField)
    : creator(creator), typeField(typeField)
{}

FunctionObjectFactory::~FunctionObjectFactory()
{
    // The vector holds plain pointers, so the entries made by addSubtype have to be freed here.
    for (Entry* e : entries)
        delete e;
}

void FunctionObjectFactory::addSubtype(uint64_t key, const string& name, ObjectCreator c, bool listed)
{
    entries.push_back(new Entry{key, name, c, static_cast<unsigned char>(listed ? 1 : 0)});
}

ObjectCreator FunctionObjectFactory::pick(uint32_t key)
{
    // Entries are tried in the order they were added, so the first of two equal keys wins. Keys
    // are stored in 64 bits, so one above 0xFFFFFFFF can never match here.
    for (Entry* e : entries)
        if (e->key == key)
            return e->creator;
    return creator;
}

IObject* FunctionObjectFactory::build(ObjectCreator c, const nv::message& m)
{
    if (!c)
        return nullptr;
    // The cast from void* keeps the address as it is, so a creator must convert its result to
    // IObject* before returning it as void*.
    IObject* o = static_cast<IObject*>(c(m));
    if (o)
        o->setID(kNoObjectId);
    return o;
}

IObject* FunctionObjectFactory::create(const nv::message& m)
{
    if (typeField == kNoObjectId)
        return build(creator, m);
    // A message without the type field is looked up as 0xFFFFFFFF, which ends at the general
    // creator unless an entry has that very key.
    return build(pick(m.getU32(nv::keyOf(typeField, TAG_U32), 0xFFFFFFFF)), m);
}

IObject* FunctionObjectFactory::createByKey(uint32_t key)
{
    return build(pick(key), nv::message());
}

IPacker* FunctionObjectFactory::getPacker()
{
    // The packer comes from a sample object built from an empty message on the first call and held
    // from then on. If no object could be built, the next call tries again.
    if (!prototype)
        prototype = build(creator, nv::message());
    return prototype ? prototype->getPacker() : nullptr;
}

void FunctionObjectFactory::listSubtypes(vector<Subtype>& out)
{
    out.clear();
    for (Entry* e : entries)
        if (e->listed)
            out.push_back(Subtype{e->name, static_cast<uint32_t>(e->key)});
}

string packArray16(const uint32_t* path)
{
    string out;
    if (!path)
        return out;
    uint32_t steps = 0;
    // The path must end in 0xFFFFFFFF, as nothing else stops this count.
    while (path[steps] != 0xFFFFFFFFu)
        ++steps;
    out.reserve(steps * 2);  // one block, not a copy every few steps
    for (; *path != 0xFFFFFFFFu; ++path) {
        // An element 0x12345 becomes the bytes 0x45 0x23; its higher bits are dropped.
        char b[2] = {static_cast<char>(*path & 0xFF), static_cast<char>((*path >> 8) & 0xFF)};
        // The explicit length is needed because either byte may be zero.
        out.append(b, 2);
    }
    return out;
}
