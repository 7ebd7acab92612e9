/*
 * Wraps the slots a test gives into a document of one type, loads it and creates one object, so
 * that a test can check a slot's stored value, text, view or packed form. Slots are found by name,
 * and a slot's offset into the object's record leads to its value. Loading problems show as a null
 * type or object, which a test has to check before it uses the record.
 */
#pragma once
// One descriptor type of a few slots with an object of it, for the kinds' tests: the
// text, view and packing each slot gives for that object.
#include <string.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "api/message/message.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "gen/type/generic_packer.h"
#include "tests/gen/type_loader.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/recorded/recorded_view.h"
#include "vuz/view/view.h"

namespace kinds {

inline std::string str(const string& s)
{
    // Copying by length keeps a NUL inside the text.
    return std::string(s.c_str(), s.length());
}

inline vector<unsigned int> u32s(std::initializer_list<unsigned int> v)
{
    vector<unsigned int> out;
    for (unsigned int x : v)
        out.push_back(x);
    return out;
}
inline std::vector<unsigned int> std32(const vector<unsigned int>& v)
{
    return std::vector<unsigned int>(v.begin(), v.end());
}

inline uint32_t u32Key(uint32_t id)
{
    return nv::keyOf(id, TAG_U32);
}
inline uint32_t boolKey(uint32_t id)
{
    return nv::keyOf(id, TAG_BOOL);
}

// One type from a fixture, with an object of it.
struct Loaded {
    // Destroyed after the destructor's body, so the types are still there when the object is
    // released.
    LoadedTypes types;
    CType* t = nullptr;
    DescriptorObject* o = nullptr;

    // extra is pasted right after the path, so it must begin with its own comma.
    explicit Loaded(const std::string& slots, const char* extra = "")
    {
        std::string doc = "[{title:'T', path:[5]" + std::string(extra) + ", c:[" + slots + "]}]";
        loadTypes(types, doc.data(), doc.size());
        t = types.byTitle("T");
        if (t) {
            o = t->createObject();
            if (o)
                o->retain();
        }
    }
    ~Loaded()
    {
        if (o)
            o->release();
    }
    Slot* slot(const char* n) { return t ? t->slot(n) : nullptr; }
    char* record() { return static_cast<char*>(o->record()); }
    template <class T>
    T& at(const char* n)
    {
        // Nothing checks T: it must be the type the slot stores, and the slot must exist.
        return *reinterpret_cast<T*>(record() + slot(n)->offset);
    }
    std::string text(const char* n)
    {
        Slot* s = slot(n);
        IConvertor* c = s ? s->convertor() : nullptr;
        return c ? str(c->format(record() + s->offset)) : std::string("<none>");
    }
    std::string view(const char* n, bool readOnly = false)
    {
        Reference<IView> v(slot(n)->createView(nullptr, o, readOnly));
        return str(describeView(v.get()));
    }
    nv::message pack()
    {
        nv::message m;
        t->packer->pack(m, o);
        return m;
    }
};

}  // namespace kinds
