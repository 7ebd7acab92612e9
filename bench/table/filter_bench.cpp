// A table refresh over 50,000 rows with one applied filter condition that keeps 10% of
// them (a > 4499 of 0..4999), beside a plain loop that applies the same condition to the
// same records in the same run, and beside the unfiltered refresh.
#include <stdio.h>

#include <vector>

#include "bench/timing.h"
#include "tests/table/memory_source.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/table/table_model.h"

namespace {

// The best of a few runs, in milliseconds.
template <class F>
double bestMs(F&& f)
{
    return benchtime::best(5, f) * 1000;
}

}  // namespace

int main()
{
    const uint32_t n = 50000;
    Reference<MemorySource> source = new MemorySource;
    unsigned seed = 7;
    for (uint32_t i = 0; i < n; ++i) {
        seed = seed * 1103515245u + 12345u;
        source->add(i + 1, static_cast<int32_t>((seed >> 8) % 5000), static_cast<int32_t>(i));
    }
    member a = itemMember(&Item::a, mbr_type_generic(4));
    TableModel model(true);  // strict order: the refresh alone, no sort
    model.addColumn(textColumn(a, integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false), "A", 50,
                    string(), true, nullptr, false);
    model.setSource(source);
    double plainRefresh = bestMs([&] { model.refresh(); });

    Reference<IFilter> filter(integerFilter(a));
    AppliedCondition c;
    c.condition = filter->makeCondition(FILTER_GREATER, string("4499"));
    c.sourceIndex = 0;
    model.applyConditions({c});
    uint32_t kept = model.rowCount();
    double filtered = bestMs([&] { model.refresh(); });

    // Reference: the same condition over the same records in a plain loop.
    std::vector<IBase*> out;
    double loop = bestMs([&] {
        out.clear();
        for (auto& it : source->items)
            if (c.condition->matches(static_cast<const void*>(static_cast<IBase*>(it.get()))))
                out.push_back(it.get());
    });

    printf("table refresh, %u rows, filter keeps %u (%.1f%%): %.2f ms\n", n, kept, 100.0 * kept / n,
           filtered);
    printf("  reference plain loop of the same condition: %.2f ms (kept %zu)\n", loop, out.size());
    printf("  unfiltered refresh of the same table: %.2f ms\n", plainRefresh);
    return 0;
}
