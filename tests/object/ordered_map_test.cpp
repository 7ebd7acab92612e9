// Ordered, filtered and container maps against the in-process router side: the
// router's order through pages and notifications, positions after any mix of
// changes (checked against a plain vector), moves, filtered views and sub-maps.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <tuple>

#include "api/container/container_map.h"
#include "api/container/filtered_map.h"
#include "api/container/ordered_map.h"
#include "tests/link/link_fixture.h"
#include "tests/object/table_router.h"
#include "tests/object/test_objects.h"

namespace {

using nv::keyOf;

const uint32_t kPath[] = {20, 5, 0xFFFFFFFF};
const uint32_t kNone = 0xFFFFFFFF;

struct Recorder : EventListener {
    void onEvent(IEvent* e) override
    {
        if (MapEvent* me = dynamic_cast<MapEvent*>(e))
            events.push_back(std::make_tuple(me->getKind(), me->getID(), me->hasMore()));
    }
    uint32_t count(uint32_t kind) const
    {
        uint32_t n = 0;
        for (auto& e : events)
            n += std::get<0>(e) == kind;
        return n;
    }
    std::vector<std::tuple<uint32_t, uint32_t, bool>> events;
};

struct Results : EventListener {
    void onEvent(IEvent* e) override
    {
        if (EditResult* r = dynamic_cast<EditResult*>(e))
            failed.push_back(r->isFailed());
    }
    std::vector<bool> failed;
};

nv::message element(uint32_t id, uint32_t number, uint32_t nextId)
{
    nv::message m = itemRow("rule", number);
    m.setU32(keyOf(STD_ID, TAG_U32), id);
    if (nextId != kNone + 1)
        m.setU32(keyOf(STD_NEXTID, TAG_U32), nextId);
    return m;
}
const uint32_t kNoNext = kNone + 1;  // wraps to 0: "leave STD_NEXTID out"

std::vector<unsigned int> ids(ObjectMap* map)
{
    vector<unsigned int> v;
    map->listIDs(v);
    return std::vector<unsigned int>(v.begin(), v.end());
}

class OrderedMapTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new TableRouter;
        getLooper()->setProxy(router);
        events = new Recorder;
    }
    void TearDown() override
    {
        if (map)
            map->close();
        map = nullptr;
        events = nullptr;
        router = nullptr;
        LinkTest::TearDown();
    }
    void open(bool movable = true)
    {
        map = createOrderedObjectMap(&Item::create, kPath, true, movable, 0);
        map->addListener(events);
        map->activate(false);
        router->flush();
    }
    Reference<TableRouter> router;
    Reference<OrderedObjectMap> map;
    Reference<Recorder> events;
};

TEST_F(OrderedMapTest, PagesGiveTheRouterOrderAndNotificationsMoveObjects)
{
    // The router lists 30, 10, 20 (its own order, not the ids').
    router->rows[1] = element(30, 1, 10);
    router->rows[2] = element(10, 2, 20);
    router->rows[3] = element(20, 3, kNoNext);
    router->pageSize = 2;
    open();
    ASSERT_EQ(2u, router->withCmd(CMD_GETALL).size() - 1);  // two pages after the defaults
    EXPECT_EQ(std::vector<unsigned int>({30, 10, 20}), ids(map));
    EXPECT_TRUE(map->isOrdered());
    EXPECT_EQ(10u, map->nextIdOf(map->findObject(30)));
    EXPECT_EQ(kNone, map->nextIdOf(map->findObject(20)));
    EXPECT_EQ(2, map->positionOf(map->findObject(20)));
    EXPECT_EQ(0, map->positionOf(map->findObject(30)));
    EXPECT_EQ(0u, events->count(MAP_MOVED));

    // 10 now comes before 30: changed, then one moved event; positions follow.
    events->events.clear();
    router->notify({element(10, 2, 30)});
    router->flush();
    EXPECT_EQ(std::vector<unsigned int>({10, 30, 20}), ids(map));
    ASSERT_EQ(2u, events->events.size());
    EXPECT_EQ(std::make_tuple(MAP_CHANGED, 10u, false), events->events[0]);
    EXPECT_EQ(std::make_tuple(MAP_MOVED, 10u, false), events->events[1]);
    EXPECT_EQ(0, map->positionOf(map->findObject(10)));
    EXPECT_EQ(1, map->positionOf(map->findObject(30)));
    EXPECT_EQ(2, map->positionOf(map->findObject(20)));

    // A change without STD_NEXTID goes to the end: 20 is there already, no move.
    events->events.clear();
    router->notify({element(20, 9, kNoNext)});
    router->flush();
    EXPECT_EQ(1u, events->count(MAP_CHANGED));
    EXPECT_EQ(0u, events->count(MAP_MOVED));
    // Unchanged order with the next id given: changed only.
    router->notify({element(10, 5, 30)});
    router->flush();
    EXPECT_EQ(0u, events->count(MAP_MOVED));

    // A new object before 30 is added in place, without a move; the iterator and
    // the enumeration follow the list.
    router->notify({element(40, 4, 30)});
    router->flush();
    EXPECT_EQ(std::vector<unsigned int>({10, 40, 30, 20}), ids(map));
    EXPECT_EQ(1u, events->count(MAP_ADDED));
    EXPECT_EQ(0u, events->count(MAP_MOVED));
    EXPECT_EQ(3, map->positionOf(map->findObject(20)));
    Reference<ObjectIterator> it(map->createIterator());
    std::vector<unsigned int> walked;
    while (IObject* o = it->next())
        walked.push_back(o->getID());
    EXPECT_EQ(ids(map), walked);
    vector<unsigned int> values;
    map->asEnum()->values(values);
    EXPECT_EQ(ids(map), std::vector<unsigned int>(values.begin(), values.end()));

    // A dead one leaves the list; the positions after it close up.
    router->notify({[] {
        nv::message d;
        d.setU32(keyOf(STD_ID, TAG_U32), 40);
        d.setU32(keyOf(STD_DEAD, TAG_U32), 1);
        return d;
    }()});
    router->flush();
    EXPECT_EQ(std::vector<unsigned int>({10, 30, 20}), ids(map));
    EXPECT_EQ(2, map->positionOf(map->findObject(20)));
}

// Positions after random inserts, removals, repositions and placements equal a
// vector's indexes, whichever positions were asked for in between; and a full
// walk of positions equals the list order.
TEST_F(OrderedMapTest, PositionsMatchAPlainVectorThroughAnyMixOfChanges)
{
    map = createOrderedObjectMap(&Item::create, kPath, true, true, 0);
    std::vector<uint32_t> model;
    std::mt19937 rng(31);
    uint32_t nextId = 1;
    auto pick = [&]() { return model[rng() % model.size()]; };
    for (int step = 0; step < 6000; step++) {
        uint32_t op = model.size() < 5 ? 0 : rng() % 6;
        if (op == 0) {
            // Insert before a random object or at the end.
            uint32_t before = (rng() % 3 == 0 || model.empty()) ? kNone : pick();
            nv::message m = element(nextId, 0, before);
            Reference<IObject> o(map->createObject(m, nextId));
            map->insert(nextId, o);
            auto at = before == kNone ? model.end() : std::find(model.begin(), model.end(), before);
            model.insert(at, nextId++);
        } else if (op == 1) {
            uint32_t id = pick();
            map->erase(id);
            model.erase(std::find(model.begin(), model.end(), id));
        } else if (op == 2 || op == 3) {
            uint32_t id = pick();
            uint32_t before = rng() % 4 == 0 ? kNone : pick();
            bool moved = map->reposition(map->findObject(id), before);
            auto from = std::find(model.begin(), model.end(), id);
            size_t fromIndex = from - model.begin();
            model.erase(from);
            auto to = (before == kNone || before == id) ? model.end()
                                                        : std::find(model.begin(), model.end(), before);
            EXPECT_EQ(moved, static_cast<size_t>(to - model.begin()) != fromIndex);
            model.insert(to, id);
        } else if (op == 4) {
            uint32_t id = pick();
            uint32_t after = rng() % 4 == 0 ? kNone : pick();
            map->placeAfter(map->findObject(id), after);
            model.erase(std::find(model.begin(), model.end(), id));
            auto to = (after == kNone || after == id) ? model.begin()
                                                      : std::find(model.begin(), model.end(), after) + 1;
            model.insert(to, id);
        } else {
            // A table asks a few positions.
            for (int k = 0; k < 3; k++) {
                uint32_t id = pick();
                size_t want = std::find(model.begin(), model.end(), id) - model.begin();
                ASSERT_EQ((int32_t)want, map->positionOf(map->findObject(id))) << "step " << step;
            }
        }
        if (step % 500 == 0) {
            ASSERT_EQ(std::vector<unsigned int>(model.begin(), model.end()), ids(map));
            for (size_t i = model.size(); i-- > 0;)
                ASSERT_EQ((int32_t)i, map->positionOf(map->findObject(model[i])));
        }
    }
    ASSERT_EQ(std::vector<unsigned int>(model.begin(), model.end()), ids(map));
    for (size_t i = 0; i < model.size(); i++)
        ASSERT_EQ((int32_t)i, map->positionOf(map->findObject(model[i])));
    map->clearAll();
    EXPECT_TRUE(ids(map).empty());
    EXPECT_EQ(nullptr, map->first());
}

TEST_F(OrderedMapTest, NewObjectsCarryTheirNextIdAndMovesGoToTheRouter)
{
    router->rows[1] = element(1, 1, kNoNext);
    router->rows[2] = element(2, 2, kNoNext);
    router->rows[3] = element(3, 3, kNoNext);
    open();
    // Made from a message without STD_NEXTID: sends 0xFFFFFFFF (the end).
    Reference<IObject> fresh(map->createObject(nv::message(), kNone));
    nv::message m;
    map->packForCommit(m, fresh);
    EXPECT_EQ(kNone, m.getU32(keyOf(STD_NEXTID, TAG_U32), 0));
    // A link of 0: none at all.
    fresh->setOrderLink(0);
    nv::message n;
    map->packForCommit(n, fresh);
    EXPECT_FALSE(n.hasU32(keyOf(STD_NEXTID, TAG_U32)));
    // Before object 2.
    Reference<IObject> before2(map->createObject(element(kNone, 7, 2), kNone));
    nv::message b;
    map->packForCommit(b, before2);
    EXPECT_EQ(2u, b.getU32(keyOf(STD_NEXTID, TAG_U32), 0));

    // Move 3 before 1: the router hears it, the reply moves it here.
    EXPECT_TRUE(map->isMoveObjEnabled());
    Reference<Results> results(new Results);
    events->events.clear();
    map->move(map->findObject(3), 1, results);
    router->flush();
    ASSERT_EQ(1u, router->moves.size());
    EXPECT_EQ(std::make_pair(3u, 1u), router->moves[0]);
    EXPECT_EQ(std::vector<bool>({false}), results->failed);
    EXPECT_EQ(std::vector<unsigned int>({3, 1, 2}), ids(map));
    EXPECT_EQ(1u, events->count(MAP_MOVED));
    EXPECT_EQ(0, map->positionOf(map->findObject(3)));

    // A refused move reports the failure and reloads: the router's own order (this
    // router keeps its rows as listed, 1 2 3) comes back.
    router->failNextCmd = CMD_MOVEOBJ;
    router->failErrno = ERROR_NOTALLOWED;
    map->move(map->findObject(2), 3, results);
    router->flush();
    EXPECT_EQ(std::vector<bool>({false, true}), results->failed);
    EXPECT_EQ(std::vector<unsigned int>({1, 2, 3}), ids(map));
    EXPECT_EQ(2, map->positionOf(map->findObject(3)));
}

TEST_F(OrderedMapTest, AMapThatIsNotMovableSendsNoMoves)
{
    router->rows[1] = element(1, 1, kNoNext);
    router->rows[2] = element(2, 2, kNoNext);
    open(false);
    EXPECT_FALSE(map->isMoveObjEnabled());
    map->move(map->findObject(2), 1, nullptr);
    router->flush();
    EXPECT_TRUE(router->moves.empty());
    EXPECT_TRUE(router->withCmd(CMD_MOVEOBJ).empty());

    // Read-only: no set, add or remove goes out.
    map->setReadOnly(true);
    EXPECT_FALSE(map->isSetObjEnabled());
    EXPECT_FALSE(map->isAddObjEnabled());
    EXPECT_FALSE(map->isRemoveObjEnabled());
    map->commit(map->findObject(1), nullptr);
    map->remove(map->findObject(2), nullptr);
    Reference<IObject> fresh(map->createObject(nv::message(), kNone));
    map->commit(fresh, nullptr);
    router->flush();
    EXPECT_TRUE(router->withCmd(CMD_SETOBJ).empty());
    EXPECT_TRUE(router->withCmd(CMD_REMOVEOBJ).empty());
    EXPECT_TRUE(router->withCmd(CMD_ADDOBJ).empty());
    map->setReadOnly(false);
    EXPECT_TRUE(map->isSetObjEnabled());
}

struct SmallNumbers : IObjectPredicate {
    bool test(IObject* o) override { return static_cast<Item*>(o)->rec.number < 10; }
};

TEST_F(OrderedMapTest, AFilteredMapTurnsChangedOutOfTheFilterIntoRemoved)
{
    router->rows[1] = element(1, 1, kNoNext);
    router->rows[2] = element(2, 20, kNoNext);
    router->rows[3] = element(3, 3, kNoNext);
    open();
    Reference<FilteredMap> view(createFilteredMap(map, new SmallNumbers, nullptr, false));
    Reference<Recorder> seen(new Recorder);
    view->addListener(seen);
    EXPECT_EQ(std::vector<unsigned int>({1, 3}), [&] {
        vector<unsigned int> v;
        view->listIDs(v);
        return std::vector<unsigned int>(v.begin(), v.end());
    }());
    EXPECT_EQ(nullptr, view->findObject(2));
    EXPECT_EQ(map->findObject(3), view->findObject(3));
    EXPECT_FALSE(view->isAddObjEnabled());
    EXPECT_FALSE(view->isRemoveObjEnabled());
    EXPECT_TRUE(map->isAddObjEnabled());
    EXPECT_EQ(static_cast<ITableSource*>(view.get()), view->cast(CAST_ROW_SOURCE));
    EXPECT_EQ(map->cast(CAST_OBJECT_MAP), view->cast(CAST_OBJECT_MAP));
    EXPECT_TRUE(view->isOrdered());

    // 3 leaves the filter: removed; 2 comes in: changed; 1 changes inside: changed.
    router->notify({element(3, 30, kNoNext), element(2, 2, 3), element(1, 5, 2)});
    router->flush();
    ASSERT_GE(seen->events.size(), 3u);
    EXPECT_EQ(std::make_tuple(MAP_REMOVED, 3u, false), seen->events[0]);
    EXPECT_EQ(MAP_CHANGED, std::get<0>(seen->events[1]));
    EXPECT_EQ(2u, std::get<1>(seen->events[1]));
    EXPECT_EQ(1u, seen->count(MAP_REMOVED));
    EXPECT_EQ(0u, seen->count(MAP_MOVED));

    // The row iterator skips what the filter refuses.
    Reference<ITableIterator> rowsIt(view->objects());
    std::vector<uint32_t> rowIds;
    while (IBase* b = rowsIt->next())
        rowIds.push_back(static_cast<IObject*>(b->cast(CAST_OBJECT))->getID());
    EXPECT_EQ(std::vector<uint32_t>({1, 2}), rowIds);

    // New objects come from its factory and belong to the source.
    Reference<IObject> fresh(view->createObject(nv::message(), kNone));
    EXPECT_EQ(static_cast<IObjectOwner*>(map.get()), fresh->getOwner());
    // An add through a view that is not editable goes nowhere.
    size_t adds = router->withCmd(CMD_ADDOBJ).size();
    view->commit(fresh, nullptr);
    router->flush();
    EXPECT_EQ(adds, router->withCmd(CMD_ADDOBJ).size());

    // The last own listener gone, the view stops listening to the map.
    view->removeListener(seen);
    seen->events.clear();
    router->notify({element(1, 6, 2)});
    router->flush();
    EXPECT_TRUE(seen->events.empty());
}

TEST_F(OrderedMapTest, AContainerMapKeepsOneSubMapPerParentAndActivatesThem)
{
    const uint32_t containerPath[] = {30, 0xFFFFFFFF};
    Reference<ContainerMap> c(createOrderedContainerMap(&Item::create, containerPath, true));
    c->setDefaultFilter(0x11);
    ObjectMap* a = c->getMap(7);
    EXPECT_EQ(a, c->getMap(7));
    EXPECT_TRUE(a->isOrdered());
    EXPECT_FALSE(a->isSubscribed());
    c->activateAll();
    router->flush();
    EXPECT_TRUE(a->isSubscribed());
    // Made after activateAll: active at once; its requests go to the parent's table.
    size_t before = router->withCmd(CMD_SUBSCRIBE).size();
    ObjectMap* b = c->getMap(9);
    router->flush();
    EXPECT_NE(a, b);
    EXPECT_TRUE(b->isSubscribed());
    std::vector<nv::message> subs = router->withCmd(CMD_SUBSCRIBE);
    ASSERT_EQ(before + 1, subs.size());
    EXPECT_EQ(std::vector<unsigned int>({30, 9}), path(subs.back(), linkid::kTo));
    EXPECT_EQ(9u, b->getParentValue());
    std::vector<nv::message> lists = router->withCmd(CMD_GETALL);
    ASSERT_FALSE(lists.empty());
    EXPECT_EQ(std::vector<unsigned int>({30, 9}), path(lists.back(), linkid::kTo));
    EXPECT_EQ(0x11u, lists.back().getU32(keyOf(STD_FILTER, TAG_U32), 0));
    c->deactivateAll();
    EXPECT_FALSE(a->isSubscribed());
    EXPECT_FALSE(b->isSubscribed());
    EXPECT_EQ(2u, c->size());
    a->close();
    b->close();
}

}  // namespace
