// Live changes per second on a 100,000-row table in hierarchy mode (a forest of 10,000
// parents with nine children each, a few of them parents of their own), beside what one
// change costs when it rebuilds every hierarchy record and sorts all rows again (a full
// refresh of the same table), measured in the same run.
#include <stdio.h>

#include <random>
#include <unordered_map>

#include "bench/timing.h"
#include "tests/table/memory_source.h"
#include "vuz/convertor/number.h"
#include "vuz/table/table_model.h"

namespace {

using benchtime::now;

// The test source with hashed look-ups (its own are linear), as an object map has.
class HashedSource : public MemorySource {
public:
    std::unordered_map<uint32_t, Item*> byId;
    void index()
    {
        byId.clear();
        for (auto& it : items)
            byId[it->id] = it.get();
    }
    IBase* lookup(uint32_t id) override
    {
        auto f = byId.find(id);
        return f == byId.end() ? nullptr : static_cast<IBase*>(f->second);
    }
};

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

}  // namespace

int main()
{
    const uint32_t parents = 10000, perParent = 9;
    Reference<HashedSource> source = new HashedSource;
    std::mt19937 rng(14);
    for (uint32_t p = 1; p <= parents; ++p) {
        // Every tenth parent hangs under an earlier one: three levels in places.
        uint32_t up = p % 10 == 0 && p > 10 ? 1 + rng() % (p - 1) : 0;
        source->add(p, static_cast<int32_t>(rng() % 5000), 0, up);
        for (uint32_t c = 0; c < perParent; ++c)
            source->add(100000 + p * perParent + c, static_cast<int32_t>(rng() % 5000), 0, p);
    }
    source->index();
    uint32_t n = static_cast<uint32_t>(source->items.size());

    TableModel model(false);
    model.addColumn(intColumn(&Item::a), "A", 50, string(), true, nullptr, false);
    model.setHierarchy(true);
    model.setSource(source);
    model.setPageHeight(40 * model.rowHeight());
    model.attach();

    // Reference: a full rebuild of the records and sort of all rows.
    const int refreshes = 3;
    double t0 = now();
    for (int i = 0; i < refreshes; ++i)
        model.refresh();
    double refresh = (now() - t0) / refreshes;

    // Live changes: new sort keys (of leaves and of parents, whose subtrees move along)
    // and leaves that change their parent.
    // At most 3000 changes or about 5 seconds, whichever comes first.
    int changes = 0;
    t0 = now();
    for (int i = 0; i < 3000 && (i % 16 != 0 || now() - t0 < 5); ++i, ++changes) {
        Item* it = source->items[rng() % n];
        if (i % 4 == 3 && it->id > 100000)
            it->parent = 1 + rng() % parents;
        else
            it->a = static_cast<int32_t>(rng() % 5000);
        source->fire(TABLE_CHANGED, it->id);
    }
    double live = now() - t0;
    if (model.rowCount() != n)
        printf("  wrong row count %u\n", model.rowCount());

    printf("table hierarchy, %u rows: %.0f live changes per second (%.3f ms each)\n", n, changes / live,
           live * 1000 / changes);
    printf("  reference, a full rebuild and sort per change: %.1f ms = %.1f changes per second\n",
           refresh * 1000, 1 / refresh);
    return 0;
}
