// Object maps loading 10,000 and 100,000 objects of 20 fields from an in-process
// router side (pages of 1,000 through the looper and a handler, as over a link),
// beside two references measured in the same run: the message decoder alone on
// the same pages, and std::map inserts of the same keys. Then a notification
// storm on a 50,000-object map: the cost of one notification of one changed
// object, against the 1 ms a storm of 1,000 a second leaves for each. Each runs
// twice: the map alone, and the map with a table attached from the start (sorted by
// the name column, as a table window shows it), so the table's share shows beside the
// map's own cost in the same run.
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

#ifndef _WIN32
#include <sys/resource.h>
#endif

#include "bench/timing.h"
#include "api/connection/connection.h"
#include "api/container/object_map.h"
#include "api/packer/packer_group.h"
#include "api/packer/packers.h"
#include "tests/link/fake_connection.h"
#include "tests/object/name_column.h"
#include "tests/object/table_router.h"
#include "vuz/table/table_column.h"
#include "vuz/table/table_model.h"

namespace {

using benchtime::now;

// Peak resident memory of the process so far, in MiB (0 where not measured).
double peakMiB()
{
#ifndef _WIN32
    struct rusage u;
    getrusage(RUSAGE_SELF, &u);
    return u.ru_maxrss / 1024.0;
#else
    return 0;
#endif
}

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

using NameColumn = RecordNameColumn<Row>;

// A table model attached to the map, as a table window holds one.
struct Table {
    TableModel model{false};
    explicit Table(ObjectMap* map)
    {
        model.addColumn(new NameColumn, string("Name"), 100, string(), true, nullptr, false);
        model.setSource(map);
        model.attach();
    }
    ~Table()
    {
        model.detach();
        model.setSource(nullptr);
    }
};

nv::message rowMessage(uint32_t i)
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

// Time of the whole load, map alone or with a table attached before the first page.
double loadOnce(Link& link, uint32_t n, bool withTable, uint32_t* shown)
{
    double t0 = now();
    Reference<ObjectMap> map(createObjectMap(&Row::create, kPath, false, 0));
    std::unique_ptr<Table> table;
    if (withTable)
        table.reset(new Table(map));
    map->activate(true);
    link.router->flush();
    double t = now() - t0;
    if (map->size() != n)
        printf("  (loaded %u of %u)\n", map->size(), n);
    *shown = table ? table->model.rowCount() : 0;
    table.reset();
    map->close();
    return t;
}

void load(uint32_t n)
{
    Link link;
    for (uint32_t i = 1; i <= n; i++)
        link.router->putRow(i, rowMessage(i));
    // The pages as the router sends them, for the decoder-alone reference.
    std::vector<nv::bytes> pages;
    {
        vector<nv::bytes> objs;
        for (auto& r : link.router->rows) {
            objs.push_back(nv::flatten(r.second));
            if (objs.size() == 1000) {
                nv::message p;
                p.setMessageArray(nv::keyOf(STD_OBJS, TAG_MESSAGE_ARRAY), objs);
                pages.push_back(nv::flatten(p));
                objs = vector<nv::bytes>();
            }
        }
    }
    double before = peakMiB();
    double t0 = now();
    Reference<ObjectMap> map(createObjectMap(&Row::create, kPath, false, 0));
    map->activate(true);
    link.router->flush();
    double tMap = now() - t0;
    double after = peakMiB();
    if (map->size() != n)
        printf("  (loaded %u of %u)\n", map->size(), n);

    t0 = now();
    uint64_t fields = 0;
    for (const nv::bytes& page : pages) {
        nv::message p(page.begin(), page.size());
        for (const nv::bytes& e : p.getMessageArrayRef(nv::keyOf(STD_OBJS, TAG_MESSAGE_ARRAY))) {
            nv::message m(e.begin(), e.size());
            fields += m.count();
        }
    }
    double tDecode = now() - t0;

    t0 = now();
    std::map<uint32_t, Row::Rec> plain;
    for (uint32_t i = 1; i <= n; i++)
        plain[i].n[0] = i;
    double tStdMap = now() - t0;

    // Taken in turns, the best of two each: the first load of a run pays for fresh memory.
    uint32_t shown = 0;
    double tAlone = 1e30, tTable = 1e30;
    for (int round = 0; round < 2; round++) {
        tAlone = std::min(tAlone, loadOnce(link, n, false, &shown));
        tTable = std::min(tTable, loadOnce(link, n, true, &shown));
    }
    printf("load %6u objects: map %8.1f ms (%.2f us/object), peak memory +%.1f MiB (%.1f MiB in all)\n", n,
           tMap * 1e3, tMap * 1e6 / n, after - before, after);
    printf("  with a sorted table attached: %.1f ms beside the map alone %.1f ms in this run: %.2fx (goal <= 1.5x),"
           " %u rows shown\n",
           tTable * 1e3, tAlone * 1e3, tTable / tAlone, shown);
    printf("  reference: decoder alone %8.1f ms (%llu fields), std::map inserts %6.1f ms\n", tDecode * 1e3,
           (unsigned long long)fields, tStdMap * 1e3);
    map->close();
}

double stormOnce(bool withTable);

void storm()
{
    double alone = stormOnce(false);
    double table = stormOnce(true);
    printf("  with a sorted table attached: %.1f us per notification beside the map's own %.1f us: %.2fx"
           " (goal <= 3x)\n",
           table, alone, table / alone);
}

double stormOnce(bool withTable)
{
    const uint32_t n = 50000, notes = 1000;
    Link link;
    for (uint32_t i = 1; i <= n; i++)
        link.router->putRow(i, rowMessage(i));
    Reference<ObjectMap> map(createObjectMap(&Row::create, kPath, false, 0));
    std::unique_ptr<Table> shown;
    if (withTable)
        shown.reset(new Table(map));
    map->activate(true);
    link.router->flush();
    std::vector<nv::message> changes;
    for (uint32_t k = 0; k < notes; k++) {
        nv::message e = rowMessage((k * 7919) % n + 1);
        e.setU32(nv::keyOf(STD_ID, TAG_U32), (k * 7919) % n + 1);
        e.setString(nv::keyOf(0x141, TAG_STRING), string("changed"));
        changes.push_back(e);
    }
    double t0 = now();
    for (uint32_t k = 0; k < notes; k++) {
        link.router->notify({changes[k]});
        link.router->flush();
    }
    double t = now() - t0;
    printf("storm on %u objects%s: %u notifications in %.1f ms, %.1f us each (budget at 1,000/s: 1000 us)\n", n,
           withTable ? " with a table" : "", notes, t * 1e3, t * 1e6 / notes);
    shown.reset();
    map->close();
    return t * 1e6 / notes;
}

}  // namespace

int main()
{
    load(10000);
    load(100000);
    storm();
    return 0;
}
