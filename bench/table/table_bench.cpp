// The table model with 100,000 rows from an in-memory source: a full refresh (every row
// measured and placed, then the Shell sort of the key chain), a re-sort by another key,
// and the heap the model holds for the rows (beyond the row objects themselves), beside
// std::sort of the same keys (with the same id tie-break) in the same run. Goal: at most
// 300 bytes per row.
#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <atomic>
#include <new>
#include <vector>

#include "bench/heap_counter.h"
#include "bench/timing.h"
#include "tests/table/memory_source.h"
#include "vuz/convertor/number.h"
#include "vuz/table/table_model.h"


namespace {

using benchtime::now;

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

}  // namespace

int main()
{
    const uint32_t n = 100000;
    Reference<MemorySource> source = new MemorySource;
    unsigned seed = 1;
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        Item* it = source->add(i * 7919u % 1000003u, static_cast<int32_t>((seed >> 8) % 5000),
                               static_cast<int32_t>((seed >> 4) % 97));
        (void)it;
    }
    // The source's look-ups are linear in this fixture; refresh and sort never use them.
    TableModel model(false);
    model.addColumn(intColumn(&Item::a), "A", 50, string(), true, nullptr, false);
    model.addColumn(intColumn(&Item::b), "B", 50, string(), true, nullptr, false);
    long long before = liveBytes;
    model.setSource(source);  // refreshes: rows and the sort by A
    long long perRow = (liveBytes - before) / n;
    double t0 = 0, refresh = 1e30;
    // Reference: std::sort of the same keys and ids.
    struct Key {
        int32_t a;
        uint32_t id;
        Item* item;
    };
    std::vector<Key> keys;
    for (auto& it : source->items)
        keys.push_back({it->a, it->id, it.get()});
    t0 = now();
    std::sort(keys.begin(), keys.end(),
              [](const Key& x, const Key& y) { return x.a != y.a ? x.a < y.a : x.id < y.id; });
    double stdSort = now() - t0;
    // Same keys through the convertor (what each comparison of the table costs), from the
    // source's order as the table gets them: sorting the sorted keys again would leave the
    // reference next to nothing to do.
    // Taken in turns, the best of three each, so a busy moment of the machine weighs on
    // neither alone.
    Reference<ITableColumn> column(intColumn(&Item::a));
    double stdSortConvertor = 1e30;
    for (int round = 0; round < 3; ++round) {
        t0 = now();
        model.refresh();
        refresh = std::min(refresh, now() - t0);
        keys.clear();
        for (auto& it : source->items)
            keys.push_back({it->a, it->id, it.get()});
        t0 = now();
        std::sort(keys.begin(), keys.end(), [&](const Key& x, const Key& y) {
            if (column->less(x.item, y.item))
                return true;
            if (column->less(y.item, x.item))
                return false;
            return x.id < y.id;
        });
        stdSortConvertor = std::min(stdSortConvertor, now() - t0);
    }

    t0 = now();
    model.toggleSortKey(5);  // B first, then A: a full re-sort
    double resort = now() - t0;

    printf("table, %u rows: refresh %.1f ms, re-sort %.1f ms\n", n, refresh * 1000, resort * 1000);
    printf("  reference std::sort of the keys: plain %.1f ms, through the column's less %.1f ms\n",
           stdSort * 1000, stdSortConvertor * 1000);
    printf("  refresh beside std::sort through the column's less: %.2fx (goal <= 3x)\n",
           refresh / stdSortConvertor);
    printf("  heap held for the rows: %lld bytes per row (goal <= 300)\n", perRow);
    return 0;
}
