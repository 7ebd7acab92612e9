#pragma once
// The rows of the object map benchmarks: objects of 20 fields (ten numbers, two counters,
// three flags, three texts, a MAC and an id list), their router messages, and an
// in-process router side that answers get-all in pages of 1,000 through the looper.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "api/connection/connection.h"
#include "api/container/object_map.h"
#include "api/packer/packer_group.h"
#include "api/packer/packers.h"
#include "tests/link/fake_connection.h"
#include "tests/object/table_router.h"
#include "vuz/convertor/text.h"
#include "vuz/table/table_column.h"

namespace benchrows {

// 20 fields: ten numbers, two counters, three flags, three texts, a MAC and an id list.
struct Row : IObject {
    struct Rec {
        uint32_t n[10];
        uint64_t bytesIn, bytesOut;
        unsigned char flags[3];
        string name, comment, type;
        nv::bytes mac;
        vector<unsigned int> ids;
    } rec;
    Row() : rec() {}
    IPacker* getPacker() override { return packer(); }
    void* record() override { return &rec; }
    static IPacker* packer()
    {
        static Reference<IPacker> p;
        if (!p) {
            p = createPacker();
            uint32_t id = 0x100;
            for (int i = 0; i < 10; i++)
                p->add(createU32Packer(member(offsetof(Rec, n) + 4 * i, mbr_type_generic(4)), id + i),
                       id + i);
            p->add(createU64Packer(member(offsetof(Rec, bytesIn), mbr_type_generic(8)), 0x120), 0x120);
            p->add(createU64Packer(member(offsetof(Rec, bytesOut), mbr_type_generic(8)), 0x121), 0x121);
            for (int i = 0; i < 3; i++)
                p->add(createBoolPacker(member(offsetof(Rec, flags) + i, mbr_type_generic(1)), 0x130 + i),
                       0x130 + i);
            p->add(createStringPacker(member(offsetof(Rec, name), mbr_type_string), 0x140), 0x140);
            p->add(createStringPacker(member(offsetof(Rec, comment), mbr_type_string), 0x141), 0x141);
            p->add(createStringPacker(member(offsetof(Rec, type), mbr_type_string), 0x142), 0x142);
            p->add(createRawPacker(member(offsetof(Rec, mac), mbr_type_Raw), 0x150), 0x150);
            p->add(createU32ArrayPacker(member(offsetof(Rec, ids), mbr_type_Array), 0x160, kNoField, false),
                   0x160);
        }
        return p;
    }
    static void* create(const nv::message&) { return static_cast<IObject*>(new Row); }
};

inline nv::message rowMessage(uint32_t i)
{
    nv::message m;
    for (uint32_t j = 0; j < 10; j++)
        m.setU32(nv::keyOf(0x100 + j, TAG_U32), i * 10 + j);
    m.setU64(nv::keyOf(0x120, TAG_U64), (uint64_t)i << 20);
    m.setU64(nv::keyOf(0x121, TAG_U64), (uint64_t)i << 21);
    for (uint32_t j = 0; j < 3; j++)
        m.setBool(nv::keyOf(0x130 + j, TAG_BOOL), (i >> j) & 1);
    char text[32];
    snprintf(text, sizeof text, "ether%u", i);
    m.setString(nv::keyOf(0x140, TAG_STRING), string(text));
    m.setString(nv::keyOf(0x141, TAG_STRING), string("uplink to the core switch"));
    m.setString(nv::keyOf(0x142, TAG_STRING), string("ether"));
    const unsigned char mac[6] = {
        0x02, 0, 0, (unsigned char)(i >> 16), (unsigned char)(i >> 8), (unsigned char)i};
    m.setRaw(nv::keyOf(0x150, TAG_RAW), nv::bytes(mac, mac + 6));
    const unsigned int ids[3] = {i, i + 1, i + 2};
    m.setU32Array(nv::keyOf(0x160, TAG_U32_ARRAY), vector<unsigned int>(ids, ids + 3));
    return m;
}

const uint32_t kPath[] = {20, 9, 0xFFFFFFFF};

// The name column as the program makes it for a text field of a descriptor: the field
// read from the row's record through a text convertor, sorted in its natural order.
inline ITableColumn* nameColumn()
{
    return textColumn(member(offsetof(Row::Rec, name), mbr_type_string), textConvertor(0, ~0u, false), true);
}

struct Link {
    Reference<FakeConnection> connection{new FakeConnection};
    Reference<TableRouter> router{new TableRouter};
    Link()
    {
        installConnection(connection);
        getLooper()->setProxy(router);
        router->pageSize = 1000;
    }
    ~Link()
    {
        releaseLooper();
        releaseConnection();
    }
};

}  // namespace benchrows
