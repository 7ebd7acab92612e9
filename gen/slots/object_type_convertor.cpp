#include "gen/slots/object_type_convertor.h"

#include <string.h>

#include "api/object/object.h"
#include "gen/type/ctype.h"
#include "vuz/convertor/convertor.h"

namespace {

class ObjectTypeConvertor : public IConvertor {
public:
    ObjectTypeConvertor(CType* fallback, bool recordsAreObjects) : fallback(fallback), objects(recordsAreObjects)
    {}

    string format(const void* value) override
    {
        CType* type = typeOf(value);
        return type && type->title ? string(type->title) : string();
    }
    // Only the router decides what an object is.
    void parse(void*, const string&) override {}
    bool check(const string&) override { return false; }
    bool isSet(const void*) override { return true; }
    void setDefault(void*) override {}
    string describe() override { return string(); }
    IEventSource* changeSource() override { return nullptr; }
    bool less(const void* a, const void* b) override { return strcmp(format(a).c_str(), format(b).c_str()) < 0; }

private:
    CType* typeOf(const void* value)
    {
        // The record starts with the object (IObject::record is the object itself).
        if (objects && value) {
            IObject* o = static_cast<IObject*>(const_cast<void*>(value));
            if (CType* t = o->getCType())
                return t;
        }
        return fallback;
    }

    CType* fallback;
    bool objects;
};

}  // namespace

IConvertor* objectTypeConvertor(CType* fallback, bool recordsAreObjects)
{
    return new ObjectTypeConvertor(fallback, recordsAreObjects);
}
