#pragma once
// A small router object for the object-model tests: a name, a number, the
// enabled and dynamic flags and a comment, bound by one shared packer.
#include <stddef.h>

#include "api/message/ids.h"
#include "api/object/object.h"
#include "api/packer/packer_group.h"
#include "api/packer/packers.h"

const uint32_t kItemName = 0xFE0010;   // string
const uint32_t kItemNumber = 0x10002;  // u32
const uint32_t kItemDisabled = 0xFE000A;
const uint32_t kItemDynamic = 0xFE0007;
const uint32_t kItemComment = 0xFE0009;

class Item : public IObject {
public:
    struct Rec {
        string name;
        uint32_t number;
        unsigned char enabled;
        unsigned char dynamic;
        string comment;
    };
    Rec rec;

    Item() { rec.number = 0, rec.enabled = 1, rec.dynamic = 0; }
    IPacker* getPacker() override { return packer(); }
    void* record() override { return &rec; }
    string toString() override { return rec.name; }

    static IPacker* packer()
    {
        static Reference<IPacker> p;
        if (!p) {
            p = createPacker();
            p->add(createStringPacker(member(offsetof(Rec, name), mbr_type_string), kItemName), 0x100);
            p->add(createU32Packer(member(offsetof(Rec, number), mbr_type_generic(4)), kItemNumber), 0x101);
            p->add(
                createInvertedBoolPacker(member(offsetof(Rec, enabled), mbr_type_generic(1)), kItemDisabled),
                OBJ_VALUE_ENABLED);
            p->addReadOnly(
                createBoolPacker(member(offsetof(Rec, dynamic), mbr_type_generic(1)), kItemDynamic),
                OBJ_VALUE_DYNAMIC);
            p->add(createStringPacker(member(offsetof(Rec, comment), mbr_type_string), kItemComment),
                   OBJ_VALUE_COMMENT);
        }
        return p;
    }

    static void* create(const nv::message&) { return static_cast<IObject*>(new Item); }
};

// A router row of an Item.
inline nv::message itemRow(const char* name, uint32_t number)
{
    nv::message m;
    m.setString(nv::keyOf(kItemName, TAG_STRING), string(name));
    m.setU32(nv::keyOf(kItemNumber, TAG_U32), number);
    return m;
}

// What a router answers a running action: the start's reply with the run's id, and a
// poll's progress row ("ping" at that number), the last one marked finished.
inline nv::message withId(uint32_t id)
{
    nv::message m;
    m.setU32(nv::keyOf(STD_ID, TAG_U32), id);
    return m;
}

inline nv::message progress(uint32_t number, bool finished)
{
    nv::message m = itemRow("ping", number);
    if (finished)
        m.setBool(nv::keyOf(STD_FINISHED, TAG_BOOL), true);
    return m;
}
