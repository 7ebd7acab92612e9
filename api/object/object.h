#pragma once
// The remote object model's base interfaces: window producers, mirrored router
// objects (IObject), named services (IService), the containers that own objects
// (IObjectOwner) and the factories that build them (IObjectFactory).
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/packer.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class IWindow;
class IIcon;
class IFlag;
class CType;
class IObjectOwner;

const uint32_t kNoObjectId = 0xFFFFFFFFu;

// Standard values an object's packer may yield, by value id.
enum : uint32_t {
    OBJ_VALUE_ENABLED = 1,
    OBJ_VALUE_DYNAMIC = 2,
    OBJ_VALUE_COMMENT = 4,
    OBJ_VALUE_SUBTYPE = 5,
    OBJ_VALUE_PROBLEMS = 6,
    OBJ_VALUE_PAGE = 7,
};

// Something the window manager can ask for a window. It derives from IBase
// virtually like every interface here, so an object that is also a listener or
// an event source keeps one count.
class RUVELO_EXPORT IWindowProducer : public virtual IBase {
public:
    ~IWindowProducer() override;
    virtual IWindow* createWindow() = 0;
    virtual IWindow* createWindowFor(void* context);
    virtual string getType() = 0;
    virtual string getSubtype() = 0;
    virtual uint32_t getProducerID() = 0;
};

class RUVELO_EXPORT IObject : public IWindowProducer {
public:
    IObject();
    ~IObject() override;

    void* cast(unsigned id) override;
    IWindow* createWindow() override;
    IWindow* createWindowFor(void* context) override;
    // The owner's type key; an object without owner is a programming error.
    string getType() override;
    // Value 5 of the packer when it yields one.
    string getSubtype() override;
    uint32_t getProducerID() override;
    virtual bool canClone();
    virtual bool canRemove();
    // The packer through which containers unpack and pack this object's record.
    virtual IPacker* getPacker() = 0;
    virtual void setToDefaults();
    virtual string toString();
    virtual string getName();
    virtual string getAlias();
    virtual void getFlags(vector<IFlag*>& flags);
    virtual IIcon* getIcon();
    // A colour reference (0x00BBGGRR); the default is the usual window text colour.
    virtual uint32_t getColor();
    virtual uint32_t getAttrs();
    virtual uint32_t getParentID();
    virtual CType* getCType();

    uint32_t getID() const { return id; }
    bool hasID() const { return id != kNoObjectId; }
    void setID(uint32_t newId) { id = newId; }
    IObjectOwner* getOwner() const { return owner; }
    void setOwner(IObjectOwner* o) { owner = o; }
    uint64_t getOrderLink() const { return orderLink; }
    void setOrderLink(uint64_t link) { orderLink = link; }

    // Unpacks a message into the record through the packer (nothing without one).
    void unpackFrom(const nv::message& m);
    // A value of the record through the packer: false when the packer has no such id.
    bool getValue(uint32_t valueId, void* out);

    // The record the packer works on; by default the object itself.
    virtual void* record();

private:
    IObjectOwner* owner;  // not counted: the owner outlives what it owns
    uint32_t id;
    uint64_t orderLink;
};

class RUVELO_EXPORT IService : public IWindowProducer {
public:
    ~IService() override;
    void* cast(unsigned id) override;
    IWindow* createWindow() override;
    string getType() override;
    uint32_t getProducerID() override;
    virtual void init();
    virtual void start();
    virtual void hook1();
    virtual void hook2();
    // This service when its name is exactly the given one, else null.
    virtual IWindowProducer* getProducer(const string& name);
};

RUVELO_EXPORT IService* castService(IService* service, unsigned id);

class RUVELO_EXPORT IObjectOwner : public virtual IBase {
public:
    ~IObjectOwner() override;
    virtual void addObjectListener(IObject* object, EventListener* listener) = 0;
    virtual void removeObjectListener(IObject* object, EventListener* listener) = 0;
    virtual void submit(IObject* object, EventListener* listener) = 0;
    // Sends only the fields an edit changed (`changes`, taken from the object's
    // record). Owners that can only send whole objects submit the object.
    virtual void submitChanges(IObject* object, const nv::message& changes, EventListener* listener);
    virtual void refresh(IObject* object, uint32_t filter) = 0;
    virtual bool policiesKnown() = 0;
    virtual bool canChange() = 0;
    virtual string getTypeKey() = 0;
};

typedef void* (*ObjectCreator)(const nv::message& m);

class RUVELO_EXPORT IObjectFactory : public virtual IBase {
public:
    ~IObjectFactory() override;
    virtual void setCreator(ObjectCreator creator) = 0;
    virtual IPacker* getPacker() = 0;
    virtual IObject* create(const nv::message& m) = 0;
    virtual IObject* createByKey(uint32_t key) = 0;
    struct Subtype {
        string name;
        uint32_t key;
    };
    virtual void listSubtypes(vector<Subtype>& out) = 0;
};

// The factory behind the function-pointer forms of the container factories.
// Creators return IObject pointers as void*. The type field, when not
// 0xFFFFFFFF, picks the subtype entry whose key equals its u32 value.
class RUVELO_EXPORT FunctionObjectFactory : public IObjectFactory {
public:
    FunctionObjectFactory(ObjectCreator creator, uint32_t typeField);
    ~FunctionObjectFactory() override;
    void setCreator(ObjectCreator c) override { creator = c; }
    IPacker* getPacker() override;
    IObject* create(const nv::message& m) override;
    IObject* createByKey(uint32_t key) override;
    void listSubtypes(vector<Subtype>& out) override;

    void addSubtype(uint64_t key, const string& name, ObjectCreator c, bool listed);

private:
    IObject* build(ObjectCreator c, const nv::message& m);
    ObjectCreator pick(uint32_t key);
    struct Entry {
        uint64_t key;
        string name;
        ObjectCreator creator;
        unsigned char listed;
    };
    ObjectCreator creator;
    uint32_t typeField;
    vector<Entry*> entries;
    Reference<IObject> prototype;
};

// Two bytes per path element (the low 16 bits, little-endian), up to the
// terminating 0xFFFFFFFF.
RUVELO_EXPORT string packArray16(const uint32_t* path);
