// A table window's load under Wine: 10,000 and 100,000 objects of 20 fields from an
// in-process router side (pages of 1,000 through the looper) into a table pane shown
// on the display, beside the same load into the map alone in the same run. Printed:
// the time until the first screen of rows is painted, the time until the load is
// complete (its last page painted), and the heap per row of the map and of the pane.
// Each page is delivered, then the window's pending paint is done, as a link delivers
// pages between the paints of the message loop. Goals: the whole load with the pane
// at most 1.5x the map's own, heap under 1 KB per row. Run it inside the test namespace:
//     tools/ns.sh tools/winerun build/win/bench/object/bench_table_window_load.exe
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <atomic>
#include <new>

#include "api/tablepane/table_pane.h"
#include "bench/heap_counter.h"
#include "bench/host_window.h"
#include "bench/object/pane_on_display.h"
#include "bench/object/rows20.h"
#include "bench/timing.h"
#include "vuz/table/table.h"


namespace {

using benchrows::Link;
using benchrows::Row;
using benchrows::kPath;
using benchrows::rowMessage;
using benchtime::now;

struct Figures {
    double first = 0, whole = 0;
    long long bytes = 0;
    uint32_t rows = 0;
};

// Delivers the router's replies one at a time; after each, `between` runs (a paint).
template <class F>
void deliver(Link& link, F between)
{
    while (!link.router->outbox.empty()) {
        nv::message m = link.router->outbox.front();
        link.router->outbox.pop_front();
        getLooper()->receive(m);
        between();
    }
}

Figures alone(Link& link, uint32_t n)
{
    Figures f;
    long long before = liveBytes;
    double t0 = now();
    Reference<ObjectMap> map(createObjectMap(&Row::create, kPath, false, 0));
    map->activate(true);
    deliver(link, [] {});
    f.whole = now() - t0;
    f.bytes = liveBytes - before;
    f.rows = map->size();
    if (f.rows != n)
        printf("  (the map loaded %u of %u)\n", f.rows, n);
    map->close();
    return f;
}

Figures withPane(Link& link, uint32_t n)
{
    Figures f;
    benchrows::PaneOnDisplay shown;
    benchhost::Host* host = shown.host;
    ITablePane* pane = shown.pane;
    UpdateWindow(host->getHandle());
    TableWindow* table = dynamic_cast<TableWindow*>(pane->getTable());
    HWND tableWindow = table ? table->getHandle() : nullptr;

    long long before = liveBytes;
    double t0 = now();
    Reference<ObjectMap> map(createObjectMap(&Row::create, kPath, false, 0));
    pane->setMap(map);
    map->activate(true);
    bool painted = false;
    deliver(link, [&] {
        // The paint the message loop would do between two pages.
        RedrawWindow(tableWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
        if (!painted && table && table->model().rowCount() > 0) {
            painted = true;
            f.first = now() - t0;
        }
    });
    RedrawWindow(tableWindow, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    f.whole = now() - t0;
    f.bytes = liveBytes - before;
    f.rows = table ? table->model().rowCount() : 0;
    if (f.rows != n)
        printf("  (the table shows %u of %u)\n", f.rows, n);
    if (!benchrows::PaneOnDisplay::showing(tableWindow))
        printf("  (the table is not on the display)\n");
    pane->setMap(nullptr);
    map->close();
    host->destroy();
    return f;
}

// The router side holds n rows and answers in pages of 1,000.
void putRows(Link& link, uint32_t n)
{
    link.router->pageSize = 1000;
    for (uint32_t i = 1; i <= n; i++)
        link.router->putRow(i, rowMessage(i));
}

void load(uint32_t n)
{
    Link link;
    putRows(link, n);
    // In turns, the best of five each: the first load of a run pays for fresh memory, and
    // on a busy machine one load in two or three is slowed by others (the map's own load
    // of 10,000 rows came out between 15 and 25 ms in runs of two).
    Figures a, p;
    for (int round = 0; round < 5; round++) {
        Figures x = alone(link, n);
        Figures y = withPane(link, n);
        if (round == 0 || x.whole < a.whole)
            a = x;
        if (round == 0 || y.whole < p.whole)
            p = y;
    }
    printf("load %6u objects into a table pane on the display: first screen of rows painted %.1f ms, "
           "whole load %.1f ms\n", n, p.first * 1e3, p.whole * 1e3);
    printf("  beside the map alone in this run: %.1f ms: %.2fx (goal <= 1.5x)\n", a.whole * 1e3,
           p.whole / a.whole);
    printf("  heap per row: %lld bytes with the pane (goal < 1024), of which the map's own %lld\n",
           p.bytes / static_cast<long long>(n), a.bytes / static_cast<long long>(n));
}

}  // namespace

int main(int argc, char** argv)
{
    // "pane": twenty loads of 10,000 rows into the pane alone and the best of them, for
    // profiling that part and comparing two builds.
    if (argc > 1 && strcmp(argv[1], "pane") == 0) {
        Link link;
        putRows(link, 10000);
        double best = 1e30;
        for (int i = 0; i < 20; i++)
            best = std::min(best, withPane(link, 10000).whole);
        printf("load  10000 objects into a table pane on the display, best of 20: %.1f ms\n", best * 1e3);
        return 0;
    }
    load(10000);
    load(100000);
    return 0;
}
