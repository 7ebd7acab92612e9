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

// Live changes re-link records and place only the rows they touch; on a forest without
// cycles the result must be the order a full refresh of the same objects gives, and no
// record may be left over.
struct LiveForest {
    Table t;
    std::mt19937 rng;
    explicit LiveForest(unsigned seed) : rng(seed)
    {
        t.model.setHierarchy(true);
        t.model.setSource(t.source);
        t.model.attach();
    }
    // Whether making p the parent of x would put x under itself (through the source).
    bool wouldCycle(uint32_t x, uint32_t p)
    {
        std::set<uint32_t> seen;
        for (uint32_t up = p; seen.insert(up).second;) {
            if (up == x)
                return true;
            Item* it = static_cast<Item*>(t.source->lookup(up));
            if (!it)
                return false;
            up = it->parent;
        }
        return true;
    }
    uint32_t anyId() { return t.source->items[rng() % t.source->items.size()]->id; }
    void expectSameAsRefresh()
    {
        Table fresh;
        fresh.model.setHierarchy(true);
        fresh.source = t.source;
        fresh.model.setSource(t.source);
        EXPECT_EQ(fresh.ids(), t.ids());
        EXPECT_EQ(fresh.model.hierarchyRecordCount(), t.model.hierarchyRecordCount());
        for (uint32_t r = 0; r < t.model.rowCount(); ++r)
            EXPECT_EQ(fresh.model.depthOf(r), t.model.depthOf(r)) << "row " << r;
    }
};

TEST(Hierarchy, LiveChangesGiveTheOrderOfAFullRefresh)
{
    for (unsigned seed = 1; seed <= 8; ++seed) {
        SCOPED_TRACE(seed);
        LiveForest f(seed);
        // Ids arrive in random order: children before their parents, parents that
        // never come (1000+), and parent 0 for roots.
        std::vector<uint32_t> order;
        for (uint32_t id = 1; id <= 60; ++id)
            order.push_back(id);
        std::shuffle(order.begin(), order.end(), f.rng);
        std::map<uint32_t, uint32_t> parentOf;
        for (uint32_t id = 1; id <= 60; ++id) {
            uint32_t k = f.rng() % 10;
            parentOf[id] = k < 2 ? 0 : k < 3 ? 1000 + f.rng() % 3 : (id > 1 ? 1 + f.rng() % (id - 1) : 0);
        }
        for (uint32_t id : order) {
            f.t.source->liveAdd(id, static_cast<int32_t>(f.rng() % 9), 0, parentOf[id]);
            expectParentsFirst(f.t);
        }
        f.expectSameAsRefresh();
        for (int step = 0; step < 80; ++step) {
            uint32_t op = f.rng() % 5;
            if (op == 0) {  // a key change moves the row and its whole subtree
                Item* it = static_cast<Item*>(f.t.source->lookup(f.anyId()));
                it->a = static_cast<int32_t>(f.rng() % 9);
                f.t.source->fire(TABLE_CHANGED, it->id);
            } else if (op == 1) {  // re-parenting without a cycle
                Item* it = static_cast<Item*>(f.t.source->lookup(f.anyId()));
                uint32_t p = f.rng() % 5 == 0 ? 0 : f.anyId();
                if (f.wouldCycle(it->id, p))
                    continue;
                it->parent = p;
                f.t.source->fire(TABLE_CHANGED, it->id);
            } else if (op == 2 && f.t.source->items.size() > 5) {
                f.t.source->liveRemove(f.anyId());
            } else if (op == 3) {  // a move in the source's order keeps the sorted place
                f.t.source->liveMove(f.anyId(), f.anyId());
            } else {  // a parent that arrives late, or a new leaf
                uint32_t id = 200 + static_cast<uint32_t>(step);
                uint32_t p = f.rng() % 3 == 0 ? 1000 + f.rng() % 3 : f.anyId();
                f.t.source->liveAdd(id, static_cast<int32_t>(f.rng() % 9), 0, p);
            }
            expectParentsFirst(f.t);
            f.expectSameAsRefresh();
            if (::testing::Test::HasFailure())
                return;
        }
        // Every record goes with the last row.
        while (!f.t.source->items.empty())
            f.t.source->liveRemove(f.t.source->items.back()->id);
        EXPECT_EQ(0u, f.t.model.rowCount());
        EXPECT_EQ(0u, f.t.model.hierarchyRecordCount());
    }
}

TEST(Hierarchy, RelinksMoveWholeSubtrees)
{
    LiveForest f(1);
    MemorySource& s = *f.t.source;
    // Roots 1 (a=1) and 2 (a=5); 3 and 4 are children of 9, which is not there yet.
    s.liveAdd(1, 1, 0, 0);
    s.liveAdd(2, 5, 0, 0);
    s.liveAdd(3, 0, 0, 9);
    s.liveAdd(4, 7, 0, 9);
    s.liveAdd(5, 2, 0, 4);
    // Without 9, its children sort as roots by their own keys.
    EXPECT_EQ(std::vector<uint32_t>({3, 1, 2, 4, 5}), f.t.ids());
    // 9 arrives under 2: 3, 4 and 4's child 5 follow it there.
    s.liveAdd(9, 6, 0, 2);
    EXPECT_EQ(std::vector<uint32_t>({1, 2, 9, 3, 4, 5}), f.t.ids());
    EXPECT_EQ(2, f.t.model.depthOf(3));  // 4 under 9 under 2
    EXPECT_EQ(3, f.t.model.depthOf(5));
    // 9 moves under 1: the subtree goes with it.
    static_cast<Item*>(s.lookup(9))->parent = 1;
    s.fire(TABLE_CHANGED, 9);
    EXPECT_EQ(std::vector<uint32_t>({1, 9, 3, 4, 5, 2}), f.t.ids());
    // 1's key makes it sort after 2: its whole subtree follows.
    static_cast<Item*>(s.lookup(1))->a = 8;
    s.fire(TABLE_CHANGED, 1);
    EXPECT_EQ(std::vector<uint32_t>({2, 1, 9, 3, 4, 5}), f.t.ids());
    // 9 goes: the link of its record is cut and its children are roots again.
    s.liveRemove(9);
    EXPECT_EQ(std::vector<uint32_t>({3, 2, 4, 5, 1}), f.t.ids());
    EXPECT_EQ(0, f.t.model.depthOf(0));
    f.expectSameAsRefresh();
}

TEST(Hierarchy, ALargeSubtreeMovesWithItsParent)
{
    // More rows than one bisection each: they are sorted alone and merged back.
    LiveForest f(3);
    MemorySource& s = *f.t.source;
    for (uint32_t p = 1; p <= 4; ++p)
        s.add(p, static_cast<int32_t>(p * 10), 0, 0);
    for (uint32_t c = 0; c < 120; ++c)
        s.add(100 + c, static_cast<int32_t>(f.rng() % 50), 0, 1 + c % 4);
    f.t.model.refresh();
    static_cast<Item*>(s.lookup(1))->a = 35;  // parent 1 and its 30 children move between 3 and 4
    s.fire(TABLE_CHANGED, 1);
    f.expectSameAsRefresh();
    EXPECT_EQ(2u * 31, static_cast<uint32_t>(f.t.model.rowOfId(1)));
    // A late grandparent takes parent 2 and its subtree under it.
    static_cast<Item*>(s.lookup(2))->parent = 50;
    s.fire(TABLE_CHANGED, 2);
    s.liveAdd(50, 99, 0, 0);
    f.expectSameAsRefresh();
    EXPECT_EQ(static_cast<int32_t>(f.t.model.rowCount()) - 32, f.t.model.rowOfId(50));
}

TEST(Hierarchy, ASecondarySourceKeyMovesTheSubtree)
{
    // The tree comes from the primary source, the key from a secondary one.
    Reference<MemorySource> tree = new MemorySource, keys = new MemorySource;
    for (uint32_t id = 1; id <= 3; ++id) {
        tree->add(id, 0, 0, 0);
        keys->add(id, static_cast<int32_t>(id * 10));
    }
    for (uint32_t id = 10; id < 40; ++id) {
        tree->add(id, 0, 0, 1 + id % 3);
        keys->add(id, static_cast<int32_t>(id % 7));
    }
    auto build = [&](TableModel& m) {
        m.setHierarchy(true);
        m.setSource(tree);
        m.addSource(keys);
        m.addColumn(intColumn(&Item::a), "A", 50, "", true, nullptr, false);
        m.refresh();
    };
    TableModel live(false);
    build(live);
    live.attach();
    auto order = [](TableModel& m) {
        std::vector<uint32_t> ids;
        for (uint32_t r = 0; r < m.rowCount(); ++r)
            ids.push_back(m.rowId(r));
        return ids;
    };
    EXPECT_EQ(1u, order(live)[0]);
    static_cast<Item*>(keys->lookup(1))->a = 25;  // parent 1 now sorts between 2 and 3
    keys->fire(TABLE_CHANGED, 1);
    TableModel fresh(false);
    build(fresh);
    EXPECT_EQ(order(fresh), order(live));
    EXPECT_EQ(2u, order(live)[0]);
    EXPECT_EQ(11u, static_cast<uint32_t>(live.rowOfId(1)));  // after 2 and its ten children
}

TEST(Hierarchy, CyclesFromTheSourceStayHarmless)
{
    LiveForest f(2);
    MemorySource& s = *f.t.source;
    s.liveAdd(1, 1, 0, 2);  // 1 under 2, which is not there yet
    s.liveAdd(2, 2, 0, 1);  // 2 under 1: the link that would close the cycle is dropped
    s.liveAdd(3, 0, 0, 3);  // its own parent
    s.liveAdd(4, 3, 0, 1);
    EXPECT_EQ(4u, f.t.model.rowCount());
    expectParentsFirst(f.t);
    // A change that would close a cycle keeps the previous link.
    static_cast<Item*>(s.lookup(4))->parent = 4;
    s.fire(TABLE_CHANGED, 4);
    static_cast<Item*>(s.lookup(1))->parent = 4;
    s.fire(TABLE_CHANGED, 1);
    static_cast<Item*>(s.lookup(2))->parent = 4;
    s.fire(TABLE_CHANGED, 2);
    EXPECT_EQ(4u, f.t.model.rowCount());
    // 6 under 5 under root 7; 5 becoming its own parent keeps the link it had.
    s.liveAdd(7, 9, 0, 0);
    s.liveAdd(5, 9, 0, 7);
    s.liveAdd(6, 9, 0, 5);
    EXPECT_EQ(2, f.t.model.depthOf(static_cast<uint32_t>(f.t.model.rowOfId(6))));
    static_cast<Item*>(s.lookup(5))->parent = 5;
    s.fire(TABLE_CHANGED, 5);
    EXPECT_EQ(2, f.t.model.depthOf(static_cast<uint32_t>(f.t.model.rowOfId(6))));
    for (uint32_t id = 5; id <= 7; ++id)
        s.liveRemove(id);
    // Random re-parenting among a few ids, cycles included, never hangs or leaks.
    for (int step = 0; step < 300; ++step) {
        Item* it = static_cast<Item*>(s.lookup(1 + f.rng() % 4));
        it->parent = 1 + f.rng() % 5;
        it->a = static_cast<int32_t>(f.rng() % 3);
        s.fire(TABLE_CHANGED, it->id);
        ASSERT_EQ(4u, f.t.model.rowCount());
    }
    for (uint32_t id = 1; id <= 4; ++id)
        s.liveRemove(id);
    EXPECT_EQ(0u, f.t.model.hierarchyRecordCount());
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

// Live changes find their row through the row index, whose places go stale as rows are
// inserted, removed and moved above them: after every kind of change, sorted and in the
// source's own order, each id gives the row that shows it and a gone id none.
TEST(RowIndex, EveryIdFindsItsRowThroughInsertsRemovesMovesAndBatches)
{
    for (bool sorted : {true, false}) {
        SCOPED_TRACE(sorted ? "sorted" : "source order");
        Table t;
        std::mt19937 rng(sorted ? 11 : 12);
        uint32_t next = 1;
        for (; next <= 300; ++next)
            t.source->add(next, static_cast<int32_t>(rng() % 50), 0);
        t.model.setSource(t.source);
        if (!sorted)
            t.model.setStrictOrder(true);
        t.model.refresh();
        t.model.attach();
        auto check = [&](int step) {
            std::vector<uint32_t> shown = t.ids();
            for (uint32_t r = 0; r < shown.size(); ++r)
                ASSERT_EQ(static_cast<int32_t>(r), t.model.rowOfId(shown[r])) << "step " << step;
            ASSERT_EQ(-1, t.model.rowOfId(next + 1000)) << "step " << step;
        };
        for (int step = 0; step < 1500; ++step) {
            uint32_t pick = t.source->items.empty() ? 0 : t.source->items[rng() % t.source->items.size()]->id;
            switch (rng() % 6) {
            case 0:
                t.source->liveAdd(next++, static_cast<int32_t>(rng() % 50), 0);
                break;
            case 1:
                if (pick) {
                    t.source->liveRemove(pick);
                    ASSERT_EQ(-1, t.model.rowOfId(pick));
                }
                break;
            case 2:
            case 3: {
                // A sort key changes: the row moves in sorted order, stays in the other.
                if (!pick)
                    break;
                static_cast<Item*>(t.source->lookup(pick))->a = static_cast<int32_t>(rng() % 50);
                t.source->fire(TABLE_CHANGED, pick);
                break;
            }
            case 4:
                if (pick && t.source->items.size() > 1)
                    t.source->liveMove(pick, t.source->items[rng() % t.source->items.size()]->id);
                break;
            default: {
                // A batch: two added, one changed, one removed.
                std::vector<uint32_t> added{next, next + 1}, changed, removed;
                t.source->add(next, static_cast<int32_t>(rng() % 50), 0);
                t.source->add(next + 1, static_cast<int32_t>(rng() % 50), 0);
                next += 2;
                if (pick) {
                    changed.push_back(pick);
                    static_cast<Item*>(t.source->lookup(pick))->a = static_cast<int32_t>(rng() % 50);
                }
                uint32_t gone = t.source->items[rng() % t.source->items.size()]->id;
                if (gone != pick) {
                    t.source->items.erase(t.source->items.begin() + t.source->indexOf(gone));
                    removed.push_back(gone);
                }
                Reference<ITableChange> e(new TableBatchChange(added, changed, removed));
                t.source->listeners->fire(e);
                break;
            }
            }
            if (step % 7 == 0) {
                ASSERT_NO_FATAL_FAILURE(check(step));
            }
        }
        ASSERT_NO_FATAL_FAILURE(check(-1));
        EXPECT_EQ(t.source->items.size(), t.model.rowCount());
    }
}
