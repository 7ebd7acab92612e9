// Row order against Python's sort of the same rows, and the hierarchy's parent-first rule
// on random forests with cycles and parents that arrive late.
#include <gtest/gtest.h>

#include <random>

#include "tests/table/memory_source.h"
#include "tests/table/sort_oracle.h"
#include "vuz/convertor/number.h"
#include "vuz/table/table_model.h"

namespace {

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

struct Table {
    Reference<MemorySource> source = new MemorySource;
    TableModel model{false};
    Table()
    {
        model.addColumn(intColumn(&Item::a), "A", 50, "", true, nullptr, false);
        model.addColumn(intColumn(&Item::b), "B", 50, "", true, nullptr, false);
    }
    std::vector<uint32_t> ids()
    {
        std::vector<uint32_t> out;
        for (uint32_t r = 0; r < model.rowCount(); ++r)
            out.push_back(model.rowId(r));
        return out;
    }
};

template <size_t N, size_t M>
void checkOracle(const OracleRow (&rows)[N], const uint32_t (&order)[M], bool bDescending, bool live)
{
    Table t;
    std::vector<uint32_t> codes{0, bDescending ? 254u : 1u};
    if (!live)
        for (auto& r : rows)
            t.source->add(r.id, r.a, r.b);
    t.model.setSource(t.source);
    t.model.setSortColumns(codes);
    t.model.refresh();
    t.model.attach();
    if (live)  // each row placed by bisection as it arrives
        for (auto& r : rows)
            t.source->liveAdd(r.id, r.a, r.b);
    EXPECT_EQ(std::vector<uint32_t>(order, order + M), t.ids());
}

TEST(SortOracle, RefreshAndLiveInsertsMatchPython)
{
    for (bool live : {false, true}) {
        SCOPED_TRACE(live ? "live" : "refresh");
        checkOracle(dense_rows, dense_order, dense_b_descending, live);
        checkOracle(wide_rows, wide_order, wide_b_descending, live);
        checkOracle(ties_rows, ties_order, ties_b_descending, live);
    }
}

// Every row whose parent has a row comes after that row.
void expectParentsFirst(Table& t)
{
    std::map<uint32_t, uint32_t> rowOf;
    for (uint32_t r = 0; r < t.model.rowCount(); ++r)
        rowOf[t.model.rowId(r)] = r;
    for (uint32_t r = 0; r < t.model.rowCount(); ++r) {
        Item* it = static_cast<Item*>(t.model.rowObject(r));
        auto p = rowOf.find(it->parent);
        if (p != rowOf.end() && it->parent != it->id) {
            // In a cycle one of the links is dropped; only check acyclic ancestry.
            std::set<uint32_t> seen{it->id};
            bool cyclic = false;
            for (uint32_t up = it->parent; rowOf.count(up);) {
                if (!seen.insert(up).second) {
                    cyclic = true;
                    break;
                }
                up = static_cast<Item*>(t.model.rowObject(rowOf[up]))->parent;
            }
            if (!cyclic) {
                EXPECT_LT(p->second, r) << "child " << it->id << " before parent " << it->parent;
            }
        }
    }
}

TEST(Hierarchy, ChildrenFollowTheirParents)
{
    std::mt19937 rng(5);
    for (int round = 0; round < 20; ++round) {
        SCOPED_TRACE(round);
        Table t;
        t.model.setHierarchy(true);
        uint32_t n = 40;
        for (uint32_t id = 1; id <= n; ++id) {
            // Parents: none (0), any id (later ones too), missing ids, itself.
            uint32_t kind = rng() % 10;
            uint32_t parent = kind < 3 ? 0 : kind < 8 ? 1 + rng() % n : kind < 9 ? 1000 + rng() % 5 : id;
            t.source->add(id, static_cast<int32_t>(rng() % 7), static_cast<int32_t>(rng() % 3), parent);
        }
        t.model.setSource(t.source);
        t.model.attach();
        EXPECT_EQ(n, t.model.rowCount());
        expectParentsFirst(t);
        // Late parents, re-parenting into cycles, removals.
        for (int step = 0; step < 30; ++step) {
            uint32_t op = rng() % 3;
            if (op == 0) {
                uint32_t id = 100 + step;
                t.source->liveAdd(id, static_cast<int32_t>(rng() % 7), 0, 1 + rng() % (n + 30));
            } else if (op == 1 && !t.source->items.empty()) {
                Item* it = t.source->items[rng() % t.source->items.size()];
                it->parent = t.source->items[rng() % t.source->items.size()]->id;
                it->a = static_cast<int32_t>(rng() % 7);
                t.source->fire(TABLE_CHANGED, it->id);
            } else if (!t.source->items.empty()) {
                t.source->liveRemove(t.source->items[rng() % t.source->items.size()]->id);
            }
            expectParentsFirst(t);
        }
        EXPECT_EQ(t.source->items.size(), t.model.rowCount());
    }
}

TEST(Hierarchy, SubtreesStayTogetherAndIndent)
{
    Table t;
    t.model.setHierarchy(true);
    // 1 (a=5) has children 3 (a=0) and 4 (a=9); 2 (a=1) has child 5 (a=2); 6 is a
    // child of 4 that arrives before its parent.
    t.source->add(6, 0, 0, 4);
    t.source->add(1, 5, 0, 0);
    t.source->add(3, 0, 0, 1);
    t.source->add(2, 1, 0, 0);
    t.source->add(5, 2, 0, 2);
    t.source->add(4, 9, 0, 1);
    t.model.setSource(t.source);
    EXPECT_EQ(std::vector<uint32_t>({2, 5, 1, 3, 4, 6}), t.ids());
    EXPECT_EQ(0, t.model.depthOf(0));
    EXPECT_EQ(1, t.model.depthOf(1));
    EXPECT_EQ(2, t.model.depthOf(5));
}

}  // namespace
