// The object map as a table's row source, its provider look-ups and its request
// decorator, against an in-process router side; the table model stands for the table.
#include <gtest/gtest.h>

#include <string.h>

#include <algorithm>

#include "api/container/object_map.h"
#include "foundation/provider.h"
#include "tests/link/link_fixture.h"
#include "tests/object/name_column.h"
#include "tests/object/table_router.h"
#include "tests/object/test_objects.h"
#include "vuz/convertor/text.h"
#include "vuz/table/table_column.h"
#include "vuz/table/table_model.h"
#include "vuz/table/table_source.h"

namespace {

using nv::keyOf;

const uint32_t kPath[] = {20, 7, 0xFFFFFFFF};

std::vector<uint32_t> shownIds(const TableModel& model)
{
    std::vector<uint32_t> ids;
    for (uint32_t r = 0; r < model.rowCount(); r++)
        ids.push_back(dynamic_cast<IObject*>(model.rowObject(r))->getID());
    std::sort(ids.begin(), ids.end());
    return ids;
}

struct Consumer : IObjectConsumer {
    void consume(IBase* o) override
    {
        calls++;
        got = o;
    }
    int calls = 0;
    Reference<IBase> got;
};

struct Nothing : EventListener {
    void onEvent(IEvent*) override {}
};

class MapRowsTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new TableRouter;
        getLooper()->setProxy(router);
    }
    void TearDown() override
    {
        if (map)
            map->close();
        map = nullptr;
        router = nullptr;
        LinkTest::TearDown();
    }
    void rows(uint32_t n, uint32_t first = 1)
    {
        for (uint32_t i = 0; i < n; i++)
            router->putRow(first + i, itemRow("item", first + i));
    }
    void open()
    {
        map = createObjectMap(&Item::create, kPath, true, 0);
        map->activate(true);
        router->flush();
    }
    nv::message element(uint32_t id, const char* name, uint32_t number)
    {
        nv::message e = itemRow(name, number);
        e.setU32(keyOf(STD_ID, TAG_U32), id);
        return e;
    }
    nv::message dead(uint32_t id)
    {
        nv::message e;
        e.setU32(keyOf(STD_ID, TAG_U32), id);
        e.setU32(keyOf(STD_DEAD, TAG_U32), 1);
        return e;
    }

    Reference<TableRouter> router;
    Reference<ObjectMap> map;
};

TEST_F(MapRowsTest, ATableOverTheMapFollowsNotificationsRowByRow)
{
    rows(5);
    open();
    TableModel model(false);
    model.setSource(map);
    model.attach();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5}), shownIds(model));
    ITableSource* source = castTo<ITableSource>(map, CAST_ROW_SOURCE);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(source, model.getSource());
    EXPECT_EQ(5u, source->totalCount());

    // A change, an addition and a removal in one notification.
    router->notify({element(2, "two", 22), element(9, "nine", 9), dead(4)});
    router->flush();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 5, 9}), shownIds(model));
    Item* two = dynamic_cast<Item*>(source->lookup(2));
    ASSERT_NE(nullptr, two);
    EXPECT_EQ(22u, two->rec.number);
    EXPECT_EQ(3u, source->nextIdOf(two));
    EXPECT_EQ(0xFFFFFFFFu, source->nextIdOf(source->lookup(9)));
    EXPECT_EQ(-1, source->positionOf(two));

    // Fifty at once come as one reread, which the table follows too.
    std::vector<nv::message> many;
    for (uint32_t i = 100; i < 150; i++)
        many.push_back(element(i, "bulk", i));
    router->notify(many);
    router->flush();
    EXPECT_EQ(55u, model.rowCount());

    // Detached, the table's listener has left the map.
    model.detach();
    router->notify({dead(1)});
    router->flush();
    EXPECT_EQ(55u, model.rowCount());
}

TEST_F(MapRowsTest, TheTableKeepsTheMapItShows)
{
    rows(3);
    open();
    TableModel model(false);
    model.setSource(map);
    model.attach();
    map = nullptr;  // only the table's row source holds the map now
    ITableSource* s = model.getSource();
    ASSERT_NE(nullptr, s);
    EXPECT_EQ(3u, s->totalCount());
    router->notify({element(3, "three", 33)});
    router->flush();
    EXPECT_EQ(33u, dynamic_cast<Item*>(s->lookup(3))->rec.number);
    model.setSource(nullptr);  // lets the map go
}

TEST_F(MapRowsTest, RowStyleCommentsAndTheEmptyTexts)
{
    rows(2);
    nv::message off = itemRow("off", 2);
    off.setBool(keyOf(kItemDisabled, TAG_BOOL), true);
    off.setString(keyOf(kItemComment, TAG_STRING), string("a note"));
    router->putRow(2, off);
    open();
    ITableSource* s = castTo<ITableSource>(map, CAST_ROW_SOURCE);
    Reference<IBase> hold(s);
    RowStyle on, disabled;
    s->rowStyle(s->lookup(1), &on);
    s->rowStyle(s->lookup(2), &disabled);
    EXPECT_TRUE(on.enabled);
    EXPECT_FALSE(disabled.enabled);
    EXPECT_EQ(string("a note"), s->commentOf(s->lookup(2)));
    EXPECT_EQ(string(), s->commentOf(s->lookup(1)));

    // Too many rows: the limit text shows, with the link that loads them all.
    map->setLimit(1, string("Too many items"));
    router->failNextCmd = CMD_GETALL;
    router->failErrno = ERROR_TOOMUCH;
    map->loadAll(0);
    router->flush();
    bool link = false;
    EXPECT_EQ(string("Too many items"), s->emptyText(&link));
    EXPECT_TRUE(link);
    s->showAll(nullptr);
    router->flush();
    EXPECT_EQ(string(), s->emptyText(&link));
    EXPECT_FALSE(link);
}

TEST_F(MapRowsTest, TheMapProvidesItsObjectsByTypeKey)
{
    rows(3);
    map = createObjectMap(&Item::create, kPath, true, 0);
    string key = map->getTypeKey();
    Reference<Consumer> c(new Consumer);
    // Not held yet: fetched with a get, then the map goes live.
    lookupObject(key, string(), 2, c);
    EXPECT_EQ(0, c->calls);
    router->flush();
    ASSERT_EQ(1, c->calls);
    ASSERT_TRUE(c->got);
    EXPECT_EQ(2u, dynamic_cast<IObject*>(c->got.get())->getID());
    std::vector<nv::message> get = router->withCmd(CMD_GETOBJ);
    ASSERT_EQ(1u, get.size());
    EXPECT_EQ(2u, get[0].getU32(keyOf(STD_ID, TAG_U32), 0));
    EXPECT_TRUE(map->isSubscribed());

    // Held: at once, before any message goes out.
    Reference<Consumer> again(new Consumer);
    size_t sent = router->received.size();
    lookupObject(key, string(), 2, again);
    EXPECT_EQ(1, again->calls);
    EXPECT_EQ(c->got.get(), again->got.get());
    EXPECT_EQ(sent, router->received.size());

    // An id the router does not know: null.
    Reference<Consumer> none(new Consumer);
    lookupObject(key, string(), 77, none);
    router->flush();
    EXPECT_EQ(1, none->calls);
    EXPECT_FALSE(none->got);

    // A closed map provides nothing any more.
    map->close();
    Reference<Consumer> closed(new Consumer);
    lookupObject(key, string(), 2, closed);
    EXPECT_EQ(1, closed->calls);
    EXPECT_FALSE(closed->got);
}

struct SiteDecorator : IRequestDecorator {
    void decorate(nv::message& m) override { m.setU32(keyOf(0x10099, TAG_U32), 5); }
    bool accepts(const nv::message& e) override { return e.getU32(keyOf(0x10099, TAG_U32), 0) == 5; }
};

TEST_F(MapRowsTest, ADecoratorMarksEveryRequestAndChoosesTheNotifiedElements)
{
    rows(2);
    map = createObjectMap(&Item::create, kPath, true, 0);
    map->setDecorator(new SiteDecorator);
    map->activate(true);
    router->flush();
    std::vector<nv::message> pages = router->withCmd(CMD_GETALL);
    ASSERT_EQ(2u, pages.size());  // the defaults of new objects (a plain request), then the load
    EXPECT_EQ(5u, pages[1].getU32(keyOf(0x10099, TAG_U32), 0));
    nv::message mine = element(10, "mine", 1);
    mine.setU32(keyOf(0x10099, TAG_U32), 5);
    nv::message other = element(11, "other", 1);
    other.setU32(keyOf(0x10099, TAG_U32), 6);
    router->notify({mine, other, dead(1)});
    router->flush();
    EXPECT_TRUE(map->findObject(10));
    EXPECT_FALSE(map->findObject(11));
    EXPECT_FALSE(map->findObject(1));  // removals pass whatever they carry

    // setParent with a field is such a decorator; null takes it away.
    map->setParent(0x10088, 3);
    map->loadAll(0);
    EXPECT_EQ(3u, router->received.back().getU32(keyOf(0x10088, TAG_U32), 0));
    EXPECT_FALSE(router->received.back().hasU32(keyOf(0x10099, TAG_U32)));
    router->flush();
    map->setDecorator(nullptr);
    map->loadAll(0);
    EXPECT_FALSE(router->received.back().hasU32(keyOf(0x10088, TAG_U32)));
    router->flush();
}

}  // namespace

namespace {

using ItemNameColumn = RecordNameColumn<Item>;

TEST_F(MapRowsTest, ASortedColumnPlacesNotifiedRows)
{
    router->putRow(1, itemRow("beta", 1));
    router->putRow(2, itemRow("alpha", 2));
    open();
    TableModel model(false);
    model.addColumn(new ItemNameColumn, string("Name"), 100,
                    string(), true, nullptr, false);
    model.setSource(map);
    model.attach();
    router->notify({element(3, "gamma", 3), element(4, "aaa", 4)});
    router->flush();
    ASSERT_EQ(4u, model.rowCount());
    const char* want[] = {"aaa", "alpha", "beta", "gamma"};
    for (uint32_t r = 0; r < 4; r++)
        EXPECT_EQ(string(want[r]), ItemNameColumn::name(model.rowObject(r)));
}

// Sorts by the item's number and counts its comparisons: the work a table does.
class CountingNumberColumn : public ITableColumn {
public:
    static uint32_t number(IBase* o)
    {
        Item* i = dynamic_cast<Item*>(o);
        return i ? i->rec.number : 0;
    }
    bool isAlwaysShown() override { return true; }
    bool isSet(IBase*) override { return true; }
    string getText(IBase*) override { return string(); }
    bool less(IBase* a, IBase* b) override
    {
        calls++;
        return number(a) < number(b);
    }
    IEventSource* changeSource() override { return nullptr; }
    int32_t category(IBase*) override { return -1; }
    string categoryName(IBase*) override { return string(); }
    uint64_t calls = 0;
};

// The rows of a table, in its order.
std::vector<IBase*> rowOrder(const TableModel& model)
{
    std::vector<IBase*> out;
    for (uint32_t r = 0; r < model.rowCount(); r++)
        out.push_back(model.rowObject(r));
    return out;
}

// A table that reads the map from scratch, sorted the same way: what the user must see.
std::vector<IBase*> freshOrder(ObjectMap* map)
{
    TableModel fresh(false);
    fresh.addColumn(new CountingNumberColumn, string("Number"), 100, string(), true, nullptr, false);
    fresh.setSource(map);
    fresh.attach();
    std::vector<IBase*> out = rowOrder(fresh);
    fresh.detach();
    fresh.setSource(nullptr);
    return out;
}

// A table attached while its map loads in pages shows every page sorted in, yet sorts
// only what each page brings: a reread of everything per page made the load quadratic.
// The count of objects a router gives with its pages is its word, not room to take: a
// table over a map that claims billions holds the rows there are, whether it comes to
// the loaded map or takes the pages as they arrive.
TEST_F(MapRowsTest, ARoutersObjectCountIsNoMeasureOfTheRowsToMakeRoomFor)
{
    router->reportedCount = 0xFFFFFFF0u;
    router->pageSize = 2;
    rows(5);
    TableModel paged(false);
    paged.addColumn(new CountingNumberColumn, string("Number"), 100, string(), true, nullptr, false);
    map = createObjectMap(&Item::create, kPath, true, 0);
    paged.setSource(map);
    paged.attach();
    map->activate(true);
    router->flush();
    EXPECT_EQ(5u, paged.rowCount());
    ITableSource* source = castTo<ITableSource>(map, CAST_ROW_SOURCE);
    ASSERT_NE(nullptr, source);
    EXPECT_EQ(0xFFFFFFF0u, source->totalCount());

    TableModel later(false);
    later.addColumn(new CountingNumberColumn, string("Number"), 100, string(), true, nullptr, false);
    later.setSource(map);
    later.attach();
    EXPECT_EQ(5u, later.rowCount());
    later.detach();
    paged.detach();
}

TEST_F(MapRowsTest, ATableLoadedInPagesSortsOnlyWhatEachPageBrings)
{
    const uint32_t kRows = 3000;
    router->pageSize = 100;
    for (uint32_t id = 1; id <= kRows; id++)
        router->putRow(id, itemRow("item", (id * 7919u) % 3001u));  // numbers out of id order
    map = createObjectMap(&Item::create, kPath, true, 0);
    TableModel model(false);
    CountingNumberColumn* column = new CountingNumberColumn;
    model.addColumn(column, string("Number"), 100, string(), true, nullptr, false);
    model.setSource(map);
    model.attach();
    map->activate(true);
    router->flush();
    ASSERT_EQ(kRows, model.rowCount());
    EXPECT_EQ(freshOrder(map), rowOrder(model));
    // Each page: its own sort and a binary search per row (about 2 x 7 x 100 plus
    // 2 x 12 x 100 comparisons); the full reread per page took over a million in all.
    EXPECT_LT(column->calls, 60u * kRows) << column->calls;

    // A large notification: changes that move rows, removals (one selected, one
    // focused) and additions, in one reread that names them.
    model.selectAll();
    std::vector<nv::message> batch;
    for (uint32_t id = 1; id <= 60; id++)
        batch.push_back(element(id, "moved", 5000 + (id * 13) % 60));
    for (uint32_t id = 100; id < 110; id++)
        batch.push_back(dead(id));
    for (uint32_t id = 4000; id < 4020; id++)
        batch.push_back(element(id, "new", id % 7));
    column->calls = 0;
    router->notify(batch);
    router->flush();
    EXPECT_EQ(kRows - 10 + 20, model.rowCount());
    EXPECT_EQ(freshOrder(map), rowOrder(model));
    EXPECT_LT(column->calls, 60u * 80u) << column->calls;
    std::vector<uint32_t> selected;
    model.getSelection(selected);
    EXPECT_EQ(kRows - 10, selected.size());  // the removed rows left the selection
    EXPECT_TRUE(std::find(selected.begin(), selected.end(), 100u) == selected.end());
    model.detach();
}

}  // namespace
