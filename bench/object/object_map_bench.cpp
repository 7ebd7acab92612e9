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
#include "bench/object/rows20.h"
#include "tests/object/table_router.h"
#include "vuz/table/table_column.h"
#include "vuz/table/table_model.h"

namespace {

using benchtime::now;
using benchrows::Link;
using benchrows::Row;
using benchrows::kPath;
using benchrows::rowMessage;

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

// A table model attached to the map, as a table window holds one, with the program's
// kind of name column.
struct Table {
    TableModel model{false};
    explicit Table(ObjectMap* map)
    {
        model.addColumn(benchrows::nameColumn(), string("Name"), 100, string(), true, nullptr, false);
        model.setSource(map);
        model.attach();
    }
    ~Table()
    {
        model.detach();
        model.setSource(nullptr);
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
    double tAlone, tTable;
    benchtime::bestTimesInTurns(
        2, [&] { return loadOnce(link, n, false, &shown); }, [&] { return loadOnce(link, n, true, &shown); },
        &tAlone, &tTable);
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
