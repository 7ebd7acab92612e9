/*
 * Keeps a name and an active byte in a plain record and describes them to the packer layer by
 * their offsets, so the struct and the packer must change together. All instances share one
 * packer, built on the first request.
 */
#pragma once
// A router object with a name and the page field a page switcher follows.
#include <stddef.h>

#include "api/object/object.h"
#include "api/packer/packer_group.h"
#include "api/packer/packers.h"

const uint32_t kPageName = 0xFE0010;   // STD_NAME, string
const uint32_t kPageActive = 0x10007;  // bool

class PageItem : public IObject {
public:
    struct Rec {
        string name;
        unsigned char active;
    };
    Rec rec;

    PageItem() { rec.active = 0; }
    IPacker* getPacker() override { return packer(); }
    void* record() override { return &rec; }
    string getName() override { return rec.name; }

    static IPacker* packer()
    {
        static Reference<IPacker> p;
        if (!p) {
            p = createPacker();
            p->add(createStringPacker(member(offsetof(Rec, name), mbr_type_string), kPageName), 0x100);
            p->add(createBoolPacker(member(offsetof(Rec, active), mbr_type_generic(1)), kPageActive),
                   OBJ_VALUE_PAGE);
        }
        return p;
    }
    // The cast comes before the conversion to void*, so a receiver must cast back to IObject*, not
    // PageItem*.
    static void* create(const nv::message&) { return static_cast<IObject*>(new PageItem); }
};
