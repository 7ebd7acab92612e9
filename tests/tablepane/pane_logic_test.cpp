// What the table pane decides without a window: button states for a selection, the
// moves of a row drag, the tabbed window's pane records, and the plain table data.
#include <gtest/gtest.h>

#include <map>

#include "api/tablepane/pane_logic.h"
#include "api/tablepane/pane_records.h"
#include "api/tablepane/table_data.h"
#include "foundation/member.h"
#include "tests/link/link_fixture.h"
#include "tests/object/table_router.h"
#include "tests/object/test_objects.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/settings.h"

namespace {

using nv::keyOf;

const uint32_t kPath[] = {20, 8, 0xFFFFFFFF};

// The order a drag sees: the ids in a list, each followed by the next.
struct ListOrder : TableData {
    std::vector<uint32_t> order;
    // The last id and an id not in the list both give 0xFFFFFFFF, the same value that planRowMoves
    // takes as the end of the table. With {1, 2, 3}, 1 gives 2 and 3 gives 0xFFFFFFFF.
    uint32_t nextIdOf(IBase* object) override
    {
        uint32_t id = dynamic_cast<IObject*>(object)->getID();
        // Written as i + 1 < size() because size() - 1 would wrap to a huge value for an empty
        // list.
        for (size_t i = 0; i + 1 < order.size(); i++)
            if (order[i] == id)
                return order[i + 1];
        return 0xFFFFFFFF;
    }
};

// Rows 1 to 5 are ordinary items, 6 and 7 carry the dynamic flag. The map is not made in SetUp,
// since the tests need different masks and may change the router's grants first.
class PaneLogicTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new TableRouter;
        getLooper()->setProxy(router);
        for (uint32_t id = 1; id <= 5; id++)
            router->putRow(id, itemRow("item", id));
        nv::message fixed = itemRow("dynamic", 6);
        fixed.setBool(keyOf(kItemDynamic, TAG_BOOL), true);
        router->putRow(6, fixed);
        router->putRow(7, fixed);
    }
    void TearDown() override
    {
        // The map is null if a test stops before open(). It is closed while the router is still
        // there, and both go before the link fixture is torn down.
        if (map)
            map->close();
        map = nullptr;
        router = nullptr;
        LinkTest::TearDown();
    }
    void open(uint32_t mask)
    {
        map = createObjectMap(&Item::create, kPath, true, mask);
        map->activate(true);
        // The replies arrive only with the flush; without it the map would still be empty when a
        // test looks at it.
        router->flush();
    }
    Reference<TableRouter> router;
    Reference<ObjectMap> map;
};

TEST_F(PaneLogicTest, ButtonStatesFollowPoliciesAndTheSelection)
{
    open(0);  // every user may change: set, add and remove granted
    struct Case {
        std::vector<uint32_t> selection;
        bool edit, remove;
        PaneButtonStates want;
    };
    auto S = [](bool add, bool remove, bool enable, bool comment, bool copy) {
        PaneButtonStates s;
        s.add = add, s.remove = remove, s.enable = enable, s.comment = comment, s.copy = copy;
        return s;
    };
    // The S arguments stand in the order add, remove, enable, comment, copy. Comment needs exactly
    // one ordinary row, while copy goes by the selection and the edit switch alone: id 99 is no
    // longer in the map, yet copy stays on. Switching edits off leaves only remove, and switching
    // removals off changes nothing but remove.
    const Case cases[] = {
        {{}, true, true, S(true, false, false, false, false)},
        {{1}, true, true, S(true, true, true, true, true)},
        {{1, 2}, true, true, S(true, true, true, false, true)},
        {{6}, true, true, S(true, true, false, false, true)},       // dynamic only: no enable
        {{6, 7}, true, true, S(true, true, false, false, true)},
        {{6, 3}, true, true, S(true, true, true, false, true)},     // one not dynamic
        {{99}, true, true, S(true, false, false, false, true)},     // gone from the map
        {{1}, false, true, S(false, true, false, false, false)},    // edits not allowed
        {{1}, true, false, S(true, false, true, true, true)},       // removals not allowed
    };
    for (const Case& c : cases) {
        PaneButtonStates s = paneButtonStates(map, c.selection, c.edit, c.remove);
        SCOPED_TRACE(::testing::Message() << "selection of " << c.selection.size() << " edit " << c.edit);
        EXPECT_EQ(c.want.add, s.add);
        EXPECT_EQ(c.want.remove, s.remove);
        EXPECT_EQ(c.want.enable, s.enable);
        EXPECT_EQ(c.want.comment, s.comment);
        EXPECT_EQ(c.want.copy, s.copy);
    }
    // Without a map even copy is off, though one row is selected and edits are allowed.
    PaneButtonStates none = paneButtonStates(nullptr, {1}, true, true);
    EXPECT_FALSE(none.add || none.remove || none.enable || none.comment || none.copy);
}

TEST_F(PaneLogicTest, WithoutThePolicyBitsNothingButCopyIsEnabled)
{
    // The grant is withdrawn before open(), so the map never sees it given.
    router->grants[CMD_SETOBJ] = false;
    open(0x20);  // the user (policy 0) lacks the bit
    PaneButtonStates s = paneButtonStates(map, {1}, true, true);
    EXPECT_FALSE(s.add);
    EXPECT_FALSE(s.remove);
    EXPECT_FALSE(s.enable);
    EXPECT_FALSE(s.comment);
    EXPECT_TRUE(s.copy);
}

TEST_F(PaneLogicTest, RowMovesOfADrag)
{
    open(0);
    Reference<ListOrder> order(new ListOrder);
    order->order = {1, 2, 3, 4, 5};
    // Each pair is (id to move, id it goes before), and 0xFFFFFFFF as the second means the end.
    // Moves are planned from the last dragged row backwards, so each row has its successor already
    // in place. For {1, 4} before 3, the first move gives 1 2 4 3 5 and the second 2 1 4 3 5: the
    // dragged rows end up together and in order. A row whose next id is already the right one
    // needs no move.
    typedef std::vector<std::pair<uint32_t, uint32_t>> Moves;
    // Rows 2 and 3 dropped onto 3: they stand there already.
    EXPECT_EQ(Moves{}, planRowMoves(map, order, {2, 3}, 3));
    // Rows 1 and 4 before 3: 4 before 3, then 1 before 4.
    EXPECT_EQ((Moves{{4, 3}, {1, 4}}), planRowMoves(map, order, {1, 4}, 3));
    // Rows 1 and 2 before 3: already in place.
    EXPECT_EQ(Moves{}, planRowMoves(map, order, {1, 2}, 3));
    // Rows 1 and 2 to the end.
    EXPECT_EQ((Moves{{2, 0xFFFFFFFF}, {1, 2}}), planRowMoves(map, order, {1, 2}, 0xFFFFFFFF));
    // Row 5 first.
    EXPECT_EQ((Moves{{5, 1}}), planRowMoves(map, order, {5}, 1));
    // A dragged id the map no longer has is skipped; the others still move.
    EXPECT_EQ((Moves{{4, 2}}), planRowMoves(map, order, {42, 4}, 2));
}

// A pane as the window saves it: what it got and where.
struct RecordingPane : IPersistent {
    // Keeps just the pointer, so a test can tell which record the pane was given; the name is not
    // read back.
    void load(IMessage* r) override { loadedFrom = r; }
    void save(IMessage* r, unsigned flags) override
    {
        savedTo = r;
        savedFlags = flags;
        // Leaves a mark in the record, by which a test can tell whether any pane was saved there.
        r->set("name", name);
    }
    string name;
    IMessage* loadedFrom = nullptr;
    IMessage* savedTo = nullptr;
    unsigned savedFlags = 0;
};

class PaneRecordsTest : public ::testing::Test {
protected:
    // The settings are shared by the whole process, so each test starts from cleared ones and
    // releases them afterwards; otherwise records of one test would show up in the next one's
    // counts.
    void SetUp() override { clearSettings(); }
    void TearDown() override { releaseSettings(); }
    std::vector<Reference<RecordingPane>> panes(int n)
    {
        std::vector<Reference<RecordingPane>> out;
        for (int i = 0; i < n; i++) {
            out.push_back(new RecordingPane);
            out.back()->name = string(std::string(1, char('a' + i)).c_str());
        }
        return out;
    }
    // The pointers are borrowed: the vector of references must outlive the result.
    static std::vector<IPersistent*> raw(const std::vector<Reference<RecordingPane>>& p)
    {
        std::vector<IPersistent*> out;
        for (auto& x : p)
            out.push_back(x.get());
        return out;
    }
    // The empty vector is the fallback when "panes" holds no usable list.
    static vector<unsigned int> listed(IMessage* r) { return unpackArray32Or(r->get("panes"), vector<unsigned int>()); }
};

TEST_F(PaneRecordsTest, ThreePanesOverTwoSavedIdsKeepThemAndMakeOneRecord)
{
    unsigned windowId = 0;
    IMessage* window = getSettings(SETTINGS_NEW, &windowId, 0);
    std::vector<Reference<RecordingPane>> two = panes(2);
    saveTabbedPanes(window, raw(two), 1, 4);
    vector<unsigned int> first = listed(window);
    ASSERT_EQ(2u, first.size());
    // The caller passed 4, and both the pane and its record show 5: the save adds bit 1 to the
    // given flags.
    EXPECT_EQ(5u, two[0]->savedFlags);
    EXPECT_EQ(5u, settingsFlags(first[0]));

    // These are new pane objects, so the ids below can match only by position in the list, not by
    // pane.
    std::vector<Reference<RecordingPane>> three = panes(3);
    saveTabbedPanes(window, raw(three), 2, 4);
    vector<unsigned int> ids = listed(window);
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ(first[0], ids[0]);
    EXPECT_EQ(first[1], ids[1]);
    EXPECT_NE(ids[2], ids[0]);
    EXPECT_NE(ids[2], ids[1]);
    EXPECT_NE(ids[2], windowId);
    unsigned active = 0;
    EXPECT_TRUE(unpackData(window->get("active"), active));
    EXPECT_EQ(2u, active);
    EXPECT_EQ(getSettings(ids[2], nullptr, 0x4000), three[2]->savedTo);

    // Loading with more ids than panes ignores the extra ones.
    std::vector<Reference<RecordingPane>> again = panes(2);
    // The result is the saved active index as it stands: 2, although just panes 0 and 1 are loaded
    // here. It is not clamped to the number of panes.
    EXPECT_EQ(2, loadTabbedPanes(window, raw(again)));
    EXPECT_EQ(getSettings(ids[0], nullptr, 0x4000), again[0]->loadedFrom);
    EXPECT_EQ(getSettings(ids[1], nullptr, 0x4000), again[1]->loadedFrom);
}

TEST_F(PaneRecordsTest, IdsCutFromTheListLoseTheirRecords)
{
    unsigned windowId = 0;
    IMessage* window = getSettings(SETTINGS_NEW, &windowId, 0);
    // Counted after the window's record was made, so the sums below add pane records alone.
    size_t before = settingsIds().size();
    std::vector<Reference<RecordingPane>> three = panes(3);
    saveTabbedPanes(window, raw(three), 0, 0);
    vector<unsigned int> ids = listed(window);
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ(before + 3, settingsIds().size());

    // Add and remove cycles: the file keeps exactly the records of the panes listed.
    for (int cycle = 0; cycle < 5; cycle++) {
        std::vector<Reference<RecordingPane>> one = panes(1);
        saveTabbedPanes(window, raw(one), 0, 0);
        EXPECT_EQ(1u, listed(window).size());
        EXPECT_EQ(before + 1, settingsIds().size());
        // The first pane takes over the first id, while the records of the ids cut from the list
        // are gone. The look-up with 0x4000 gives null for them instead of making new ones, so
        // checking does not disturb the counts.
        EXPECT_TRUE(getSettings(ids[0], nullptr, 0x4000));
        EXPECT_FALSE(getSettings(ids[1], nullptr, 0x4000));
        EXPECT_FALSE(getSettings(ids[2], nullptr, 0x4000));
        std::vector<Reference<RecordingPane>> four = panes(4);
        saveTabbedPanes(window, raw(four), 3, 0);
        EXPECT_EQ(4u, listed(window).size());
        EXPECT_EQ(before + 4, settingsIds().size());
        // Growing from one pane to four makes three new ids, so the list is read again for the
        // next cycle to check the ones it will cut.
        ids = listed(window);
    }
    EXPECT_TRUE(getSettings(windowId, nullptr, 0x4000));
}

TEST_F(PaneRecordsTest, ADamagedListNeverTakesTheMainOrTheWindowsOwnRecord)
{
    unsigned windowId = 0;
    IMessage* window = getSettings(SETTINGS_NEW, &windowId, 0);
    IMessage* main = getSettings(SETTINGS_MAIN, nullptr, 0);
    main->set("secret", string("kept"));
    // Four ids for two panes put each bad value in both roles. The first 0 and windowId stand
    // where ids are reused, and must be replaced by new ones; the second pair stands where ids are
    // cut, and must not have its records removed.
    vector<unsigned int> damaged;
    damaged.push_back(0);
    damaged.push_back(windowId);
    damaged.push_back(windowId);
    damaged.push_back(0);
    window->set("panes", packArray32(damaged));
    std::vector<Reference<RecordingPane>> two = panes(2);
    saveTabbedPanes(window, raw(two), 0, 0);
    vector<unsigned int> ids = listed(window);
    ASSERT_EQ(2u, ids.size());
    EXPECT_NE(0u, ids[0]);
    EXPECT_NE(windowId, ids[0]);
    EXPECT_NE(windowId, ids[1]);
    EXPECT_NE(ids[0], ids[1]);
    EXPECT_TRUE(getSettings(windowId, nullptr, 0x4000));  // the cut copy of its id stayed
    // Each pane writes "name" when saved, so its absence shows that no pane was saved into the
    // main record.
    EXPECT_FALSE(main->get("name"));
    // A list of absent records loads nothing; a short "active" is ignored.
    window->set("active", string("\x01", 1));
    vector<unsigned int> gone;
    gone.push_back(0x7777);
    window->set("panes", packArray32(gone));
    std::vector<Reference<RecordingPane>> one = panes(1);
    // With no usable active index the result is -1. The pane's load is not called for an id
    // without a record, so loadedFrom stays null.
    EXPECT_EQ(-1, loadTabbedPanes(window, raw(one)));
    EXPECT_EQ(nullptr, one[0]->loadedFrom);
}

struct Seen : EventListener {
    void onEvent(IEvent* e) override
    {
        ITableChange* c = dynamic_cast<ITableChange*>(e);
        IEnumEvent* ee = dynamic_cast<IEnumEvent*>(e);
        // Kind and id come from two interfaces of the same event. A failed assertion returns from
        // onEvent, so neither null pointer is used below.
        ASSERT_TRUE(c && ee);
        kinds.push_back(c->getKind());
        ids.push_back(ee->getValue());
    }
    std::vector<uint32_t> kinds, ids;
};

TEST(TableDataTest, RowsTakeTheirIndexAndTheListenersHearOfThem)
{
    Reference<TableData> data(createTableData());
    Reference<Seen> seen(new Seen);
    data->addListener(seen);
    // The table data is its own row source: the cast gives the same object, not a wrapper.
    EXPECT_EQ(data.get(), castTo<ITableSource>(data, CAST_ROW_SOURCE));
    Reference<Item> a(new Item), b(new Item);
    data->addRow(a);
    data->addRow(b);
    // The ids come from addRow, as the row's index at that time: 0 for the first, 1 for the
    // second.
    EXPECT_EQ(0u, a->getID());
    EXPECT_EQ(1u, b->getID());
    EXPECT_EQ(1u, data->nextIdOf(a));
    EXPECT_EQ(0xFFFFFFFFu, data->nextIdOf(b));
    EXPECT_EQ(nullptr, data->lookup(2));
    Reference<ITableIterator> it(data->objects());
    // Both sides are compared as IBase pointers, since the address of a base part can differ from
    // that of the whole Item.
    EXPECT_EQ(static_cast<IBase*>(a.get()), it->next());
    EXPECT_EQ(static_cast<IBase*>(b.get()), it->next());
    EXPECT_EQ(nullptr, it->next());
    data->clear();
    EXPECT_EQ(0u, data->totalCount());
    // Each added row is told with kind 0 and its index. Clearing two rows gives a single event,
    // kind 4 with 0xFFFFFFFF for the id, not one per row.
    EXPECT_EQ((std::vector<uint32_t>{0, 0, 4}), seen->kinds);
    EXPECT_EQ((std::vector<uint32_t>{0, 1, 0xFFFFFFFF}), seen->ids);
    data->removeListener(seen);
}

}  // namespace
