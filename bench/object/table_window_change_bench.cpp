// Live changes in a table shown in a window under Wine: a table pane on the display
// holding 10,000 objects of 20 fields receives 2,000 notifications of changed objects
// (spread over the table, so most rows are out of view), delivered through the looper
// in turns of 10 (as one read of the link brings several), each turn followed by what
// the message loop does between two reads: it handles what is queued, paints
// included. Beside the same notifications, in the same turns, into the map alone in
// the same run. Printed: the cost of one change
// with the window and the map's own, and their ratio (goal <= 3x). Run it inside the
// test namespace:
//     tools/ns.sh tools/winerun build/win/bench/object/bench_table_window_change.exe
#include <windows.h>

#include <stdio.h>

#include <vector>

#include "bench/object/pane_on_display.h"
#include "bench/object/rows20.h"
#include "bench/timing.h"
#include "vuz/table/table.h"

namespace {

using namespace benchrows;
using benchtime::now;

const uint32_t kRows = 10000, kChanges = 2000;

std::vector<nv::message> changes()
{
    std::vector<nv::message> out;
    for (uint32_t k = 0; k < kChanges; k++) {
        uint32_t id = (k * 7919) % kRows + 1;
        nv::message e = rowMessage(id);
        e.setU32(nv::keyOf(STD_ID, TAG_U32), id);
        char text[32];
        snprintf(text, sizeof text, "changed %u", k);
        e.setString(nv::keyOf(0x141, TAG_STRING), string(text));
        out.push_back(e);
    }
    return out;
}

const uint32_t kPerTurn = 10;

// Handles what the message loop would find queued; counts the paints among it.
void pump(uint32_t* paints)
{
    MSG msg;
    while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) {
        if (msg.message == WM_PAINT)
            ++*paints;
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

struct Cost {
    double handling = 0;  // microseconds per change: the notifications themselves
    double loop = 0;      // and what the loop then handled, paints included
    uint32_t paints = 0;
};

Cost notifyAll(Link& link, const std::vector<nv::message>& notes)
{
    Cost c;
    double handling = 0, loop = 0;
    for (size_t k = 0; k < notes.size(); k += kPerTurn) {
        double t0 = now();
        for (size_t i = k; i < k + kPerTurn && i < notes.size(); i++) {
            link.router->notify({notes[i]});
            link.router->flush();
        }
        double t1 = now();
        pump(&c.paints);
        handling += t1 - t0;
        loop += now() - t1;
    }
    c.handling = handling * 1e6 / notes.size();
    c.loop = loop * 1e6 / notes.size();
    return c;
}

Cost alone(const std::vector<nv::message>& notes)
{
    Link link;
    for (uint32_t i = 1; i <= kRows; i++)
        link.router->putRow(i, rowMessage(i));
    Reference<ObjectMap> map(createObjectMap(&Row::create, kPath, false, 0));
    map->activate(true);
    link.router->flush();
    Cost c = notifyAll(link, notes);
    map->close();
    return c;
}

Cost withPane(const std::vector<nv::message>& notes)
{
    Link link;
    for (uint32_t i = 1; i <= kRows; i++)
        link.router->putRow(i, rowMessage(i));
    PaneOnDisplay shown;
    benchhost::Host* host = shown.host;
    ITablePane* pane = shown.pane;
    Reference<ObjectMap> map(createObjectMap(&Row::create, kPath, false, 0));
    pane->setMap(map);
    map->activate(true);
    link.router->flush();
    TableWindow* table = dynamic_cast<TableWindow*>(pane->getTable());
    uint32_t paints = 0;
    pump(&paints);
    if (!table || table->model().rowCount() != kRows)
        printf("  (the table shows %u of %u)\n", table ? table->model().rowCount() : 0, kRows);
    Cost c = notifyAll(link, notes);
    if (!PaneOnDisplay::showing(table ? table->getHandle() : nullptr))
        printf("  (the table is not on the display)\n");
    pane->setMap(nullptr);
    map->close();
    host->destroy();
    return c;
}

}  // namespace

int main()
{
    std::vector<nv::message> notes = changes();
    // In turns, the best of two each.
    Cost a, p;
    for (int round = 0; round < 2; round++) {
        Cost x = alone(notes);
        Cost y = withPane(notes);
        if (round == 0 || x.handling < a.handling)
            a = x;
        if (round == 0 || y.handling < p.handling)
            p = y;
    }
    printf("a live change in a %u-row table shown in a window: %.1f us (%u paints for %u changes in turns of %u)\n",
           kRows, p.handling, p.paints, kChanges, kPerTurn);
    printf("  beside the map alone in this run: %.1f us: %.2fx (goal <= 3x)\n", a.handling, p.handling / a.handling);
    printf("  the message loop between the turns, per change: %.1f us with the window, %.1f us without\n", p.loop,
           a.loop);
    return 0;
}
