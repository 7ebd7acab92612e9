// Object maps against an in-process router side: loading in pages, live updates
// with credit, edits and their races, command policies, listeners.
#include <gtest/gtest.h>

#include <tuple>

#include "api/container/object_map.h"
#include "tests/link/link_fixture.h"
#include "tests/object/table_router.h"
#include "tests/object/test_objects.h"
#include "vuz/convertor/filter.h"

namespace {

using nv::keyOf;

// Runs object maps against a router object living in the test and checks two sides: what the map
// holds and which requests it sent. A test puts rows into the router, opens a map on a path, and
// calls flush() to deliver the answers waiting in the router's outbox. withCmd() returns the
// requests of one command sent so far in the test, so later checks count on from earlier ones.
// Recording listeners keep the events and edit results, and advanceFakeTime() drives the timers.
// Paths such as this one end with 0xFFFFFFFF, which is not sent: requests go to {20, 3}.
const uint32_t kPath[] = {20, 3, 0xFFFFFFFF};

struct MapRecorder : EventListener {
    // Events that are not MapEvents are dropped silently, so the counts below cover map events
    // alone.
    void onEvent(IEvent* e) override
    {
        MapEvent* me = dynamic_cast<MapEvent*>(e);
        if (me)
            events.push_back(std::make_tuple(me->getKind(), me->getID(), me->hasMore()));
    }
    // Adds the comparison itself, which is 1 for a match and 0 otherwise.
    uint32_t count(uint32_t kind) const
    {
        uint32_t n = 0;
        for (auto& e : events)
            n += std::get<0>(e) == kind;
        return n;
    }
    std::vector<std::tuple<uint32_t, uint32_t, bool>> events;
};

struct ResultRecorder : EventListener {
    // One entry is appended per EditResult heard, so the length of failed also shows whether a
    // result came twice or not at all.
    void onEvent(IEvent* e) override
    {
        EditResult* r = dynamic_cast<EditResult*>(e);
        if (r)
            failed.push_back(r->isFailed());
    }
    std::vector<bool> failed;
};

vector<unsigned int> V(std::initializer_list<unsigned int> l)
{
    return vector<unsigned int>(l.begin(), l.end());
}

// A missing field reads as 0xFFFFFFFF, so a check against a real value fails instead of matching a
// default of 0. To check that a field is absent, the tests use hasU32() instead.
uint32_t u32(const nv::message& m, uint32_t id)
{
    return m.getU32(keyOf(id, TAG_U32), 0xFFFFFFFF);
}

class ObjectMapTest : public LinkTest {
protected:
    // The router has to be the looper's proxy before a test creates a map, since activation sends
    // requests at once.
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new TableRouter;
        getLooper()->setProxy(router);
        events = new MapRecorder;
    }
    // The map is closed while the router still exists, because closing may send an unsubscribe.
    // Some tests have closed their map already, so close() must bear a second call.
    void TearDown() override
    {
        if (map) {
            map->close();
            map = nullptr;
        }
        events = nullptr;
        router = nullptr;
        LinkTest::TearDown();
    }

    // Rows get the ids first to first + n - 1, and each row's number equals its id. The odd-number
    // filter test relies on that. All of them are named "item".
    void rows(uint32_t n, uint32_t first = 1)
    {
        for (uint32_t i = 0; i < n; i++)
            router->putRow(first + i, itemRow("item", first + i));
    }

    // A map with a listener, activated and loaded.
    void open(bool editable = true, uint32_t mask = 0, const uint32_t* path = kPath)
    {
        // The listener goes in before activation, so the events of the first load are recorded
        // too. Tests that want only later events clear the recorder after open().
        map = createObjectMap(&Item::create, path, editable, mask);
        map->addListener(events);
        map->activate(false);
        router->flush();
    }

    // A read-only map that only polls, every interval, activated and loaded.
    void openPolling(uint32_t intervalMs)
    {
        // setPolling() comes before activate(), so the map is already a polling one when it
        // decides whether to subscribe.
        map = createObjectMap(&Item::create, kPath, false, 0);
        map->setPolling(intervalMs, 0);
        map->addListener(events);
        map->activate(false);
        router->flush();
    }

    // Gives null for an id the map lacks, as casting a null pointer keeps it null. The cast is
    // unchecked, which holds because the maps here are created with Item::create.
    Item* item(uint32_t id) { return static_cast<Item*>(map->findObject(id)); }

    Reference<TableRouter> router;
    Reference<ObjectMap> map;
    Reference<MapRecorder> events;
};

// Follows one activation through its requests. 250 rows at 100 per page make pages of 100, 100 and
// 50, and the two continuations ask from ids 101 and 201.
TEST_F(ObjectMapTest, ActivationAsksDefaultsAndPoliciesThenSubscribesAndLoadsInPages)
{
    rows(250);
    router->pageSize = 100;
    router->defaults = itemRow("new", 77);
    // Puts a flag into the router's defaults that the map must strip, checked below with
    // hasBool().
    router->defaults.setBool(keyOf(STD_DYNAMIC, TAG_BOOL), true);
    open();
    std::vector<nv::message> getall = router->withCmd(CMD_GETALL);
    ASSERT_EQ(4u, getall.size());  // the defaults, then three pages
    // The defaults request is told apart from a page by its filter bit and by asking for 0
    // objects.
    EXPECT_EQ(0x20000000u, u32(getall[0], STD_FILTER));
    EXPECT_EQ(0u, u32(getall[0], STD_MAXOBJS));
    EXPECT_FALSE(getall[1].hasU32(keyOf(STD_GETALLID, TAG_U32)));
    EXPECT_EQ(101u, u32(getall[2], STD_GETALLID));
    EXPECT_EQ(201u, u32(getall[3], STD_GETALLID));
    EXPECT_EQ(5u, u32(getall[3], STD_FILTER));
    EXPECT_EQ(250u, map->size());
    EXPECT_EQ(250u, map->getObjectCount());
    EXPECT_EQ(3u, events->count(MAP_RELOAD));  // pages of 50 or more: one reread each
    EXPECT_EQ(0u, events->count(MAP_ADDED));

    std::vector<nv::message> sub = router->withCmd(CMD_SUBSCRIBE);
    ASSERT_EQ(1u, sub.size());
    // The subscription announces the starting credit: 1000 elements the router may send before the
    // map gives some back.
    EXPECT_EQ(1000u, u32(sub[0], SYS_ORIGINATOR));
    EXPECT_TRUE(sub[0].getBool(0x00FF0017, false));
    EXPECT_EQ(1u, router->withCmd(CMD_GETPOLICIES).size());
    EXPECT_TRUE(map->policiesKnown());
    // New objects start from the defaults, without the flags the router owns.
    EXPECT_FALSE(map->getDefaults().hasBool(keyOf(STD_DYNAMIC, TAG_BOOL)));
    // An empty message and the id for none: the only source left for number 77 is the defaults.
    Reference<IObject> fresh(map->createObject(nv::message(), 0xFFFFFFFF));
    EXPECT_EQ(77u, static_cast<Item*>(fresh.get())->rec.number);
    // Objects come out in id order.
    Reference<ObjectIterator> it(map->createIterator());
    // Starting last at 0 works because the ids start at 1. The strict comparison also catches an
    // id handed out twice.
    uint32_t n = 0, last = 0;
    while (IObject* o = it->next()) {
        EXPECT_GT(o->getID(), last);
        last = o->getID();
        n++;
    }
    EXPECT_EQ(250u, n);
}

// 49 rows stay one below the page size of 50 at which a load fires a single MAP_RELOAD, so each
// object gets its own event. hasMore() is true on the first and false on the last, which lets a
// listener put off its work until the batch ends.
TEST_F(ObjectMapTest, SmallPagesFireOneEventPerObjectAndAPassRemovesWhatNoPageHad)
{
    rows(49);
    open();
    ASSERT_EQ(49u, events->events.size());
    EXPECT_EQ(49u, events->count(MAP_ADDED));
    EXPECT_TRUE(std::get<2>(events->events[0]));
    EXPECT_FALSE(std::get<2>(events->events[48]));

    // Three pages; rows 10 and 40 went away on the router meanwhile.
    router->rows.erase(10);
    // With 47 rows left, pages of 20 hold ids 1 to 21 without 10, then 22 to 42 without 40, then
    // 43 to 49. An id missing from one page proves nothing by itself; it must be missing from the
    // whole pass.
    router->rows.erase(40);
    router->pageSize = 20;
    events->events.clear();
    // Holds the object beyond its removal, so that the test can see the map took its id away.
    Reference<IObject> gone(map->findObject(10));
    map->loadAll(0);
    router->flush();
    // The 2 taken off are the requests of open(): the defaults and its single page.
    EXPECT_EQ(3u, router->withCmd(CMD_GETALL).size() - 2);
    EXPECT_EQ(47u, map->size());
    EXPECT_EQ(2u, events->count(MAP_REMOVED));
    EXPECT_EQ(nullptr, map->findObject(10));
    EXPECT_NE(nullptr, map->findObject(1));  // seen on the first page, kept
    EXPECT_FALSE(gone->hasID());
}

// Covers the other way to continue a load: the router hands out a cookie message, and the map
// sends it back in place of STD_GETALLID. The second half makes a request fail with
// ERROR_UNKNOWNID, which restarts the pass and is not shown as an error.
TEST_F(ObjectMapTest, CookiesContinueAndAStaleContinuationStartsOver)
{
    rows(30);
    router->pageSize = 10;
    router->cookieForm = true;
    open();
    EXPECT_EQ(30u, map->size());
    std::vector<nv::message> getall = router->withCmd(CMD_GETALL);
    ASSERT_EQ(4u, getall.size());
    nv::message cookie = getall[3].getMessage(keyOf(STD_GETALL_COOKIE, TAG_MESSAGE), nv::message());
    // The third page's cookie points at row 21, after two pages of 10.
    EXPECT_EQ(21u, u32(cookie, 1));
    EXPECT_FALSE(getall[3].hasU32(keyOf(STD_GETALLID, TAG_U32)));
    // The router lost the continuation: the pass starts again with its filter.
    router->cookieForm = false;
    router->failNextCmd = CMD_GETALL;
    router->failErrno = ERROR_UNKNOWNID;
    map->loadAll(0x40);
    router->flush();
    getall = router->withCmd(CMD_GETALL);
    // Four requests from open(), the refused one at index 4, then the new pass at 5 to 7. Index 5
    // must carry filter 0x40 again and no start id, or the restart would load something else.
    ASSERT_EQ(8u, getall.size());  // the failed one, then three pages
    EXPECT_EQ(0x40u, u32(getall[5], STD_FILTER));
    EXPECT_FALSE(getall[5].hasU32(keyOf(STD_GETALLID, TAG_U32)));
    EXPECT_EQ(30u, map->size());
    EXPECT_EQ("", map->getStatusText());
}

// Builds the reply by hand, since the router's own answers would not contain an element without an
// id. The bad element stands last on purpose: the good one has by then been announced with
// hasMore() true, so something must still end the batch.
TEST_F(ObjectMapTest, BadElementsAreSkippedAndTheBatchStillCloses)
{
    open();
    events->events.clear();
    // A page whose last element has no id.
    nv::message page;
    vector<nv::bytes> objs;
    nv::message good = itemRow("a", 1);
    good.setU32(keyOf(STD_ID, TAG_U32), 5);
    objs.push_back(nv::flatten(good));
    objs.push_back(nv::flatten(itemRow("no id", 2)));
    page.setMessageArray(keyOf(STD_OBJS, TAG_MESSAGE_ARRAY), objs);
    // Keeps the router from answering, so the handmade page is the one reply to this request.
    router->answerGetAll = false;
    map->loadAll(0);
    nv::message q = router->withCmd(CMD_GETALL).back();
    // A reply finds its request by the swapped address and the same request id; without both, the
    // map could not match the page to its load.
    page.setU32Array(linkid::kTo, q.getU32ArrayRef(linkid::kFrom));
    page.setU32(linkid::kType, TYPE_REPLY);
    page.setU32(linkid::kReqId, q.getU32(linkid::kReqId, 0));
    router->outbox.push_back(page);
    router->flush();
    ASSERT_EQ(2u, events->events.size());
    EXPECT_EQ(std::make_tuple(uint32_t(MAP_ADDED), 5u, true), events->events[0]);
    // The closing event is a MAP_RELOAD, as there is no further object to carry hasMore() false.
    EXPECT_EQ(uint32_t(MAP_RELOAD), std::get<0>(events->events[1]));
    EXPECT_EQ(1u, map->size());
}

// One notification holds three elements, and the map decides each by its id: 2 is known and
// changes, 4 is unknown and is added, 3 carries STD_DEAD and goes. Unlike the objects of a load
// page, each is announced with hasMore() false.
TEST_F(ObjectMapTest, NotificationsChangeAddAndRemove)
{
    rows(3);
    open();
    events->events.clear();
    nv::message changed = itemRow("renamed", 9);
    changed.setU32(keyOf(STD_ID, TAG_U32), 2);
    nv::message added = itemRow("new", 4);
    added.setU32(keyOf(STD_ID, TAG_U32), 4);
    nv::message dead;
    dead.setU32(keyOf(STD_ID, TAG_U32), 3);
    dead.setU32(keyOf(STD_DEAD, TAG_U32), 1);
    router->notify({changed, added, dead});
    router->flush();
    EXPECT_EQ("renamed", item(2)->rec.name);
    EXPECT_NE(nullptr, item(4));
    EXPECT_EQ(nullptr, item(3));
    ASSERT_EQ(3u, events->events.size());
    EXPECT_EQ(std::make_tuple(uint32_t(MAP_CHANGED), 2u, false), events->events[0]);
    EXPECT_EQ(std::make_tuple(uint32_t(MAP_ADDED), 4u, false), events->events[1]);
    EXPECT_EQ(std::make_tuple(uint32_t(MAP_REMOVED), 3u, false), events->events[2]);
    // Without STD_OBJS the whole table is read again.
    size_t before = router->withCmd(CMD_GETALL).size();
    router->notifyRaw(nv::message());
    router->flush();
    EXPECT_EQ(before + 1, router->withCmd(CMD_GETALL).size());
}

// Rows ready to be sent in a notification, with ids first to first + n - 1. The number counts from
// 0 here and does not follow the id.
std::vector<nv::message> manyRows(uint32_t n, uint32_t first)
{
    std::vector<nv::message> out;
    for (uint32_t i = 0; i < n; i++) {
        nv::message m = itemRow("n", i);
        m.setU32(keyOf(STD_ID, TAG_U32), first + i);
        out.push_back(m);
    }
    return out;
}

// Starts at a credit of 1000. 500 elements leave exactly 500, which is not yet below half, so
// nothing is sent. One more leaves 499, and the 501 used go back in one CMD_CREDIT, restoring
// 1000.
TEST_F(ObjectMapTest, CreditGoesBackWhenHalfIsUsedAndNeverWraps)
{
    open();
    router->notify(manyRows(500, 1));
    router->flush();
    EXPECT_TRUE(router->withCmd(CMD_CREDIT).empty());
    EXPECT_EQ(500u, map->getCredit());
    // Id 600 lies outside the 1 to 500 sent before, so this is one more new object.
    router->notify(manyRows(1, 600));
    router->flush();
    std::vector<nv::message> credit = router->withCmd(CMD_CREDIT);
    ASSERT_EQ(1u, credit.size());
    EXPECT_EQ(501u, u32(credit[0], SYS_ORIGINATOR));
    EXPECT_EQ(1000u, map->getCredit());
    EXPECT_EQ(std::vector<unsigned int>({20, 3}), path(credit[0], linkid::kTo));
    // More elements than the credit holds: it stops at 0 and all of it goes back.
    router->notify(manyRows(1200, 2000));
    router->flush();
    credit = router->withCmd(CMD_CREDIT);
    ASSERT_EQ(2u, credit.size());
    // 1200 elements against a credit of 1000 return 1000, not 1200. Subtracting unchecked would
    // wrap the unsigned counter to a huge value, and no credit would go back for a long time.
    EXPECT_EQ(1000u, u32(credit[1], SYS_ORIGINATOR));
    EXPECT_EQ(1000u, map->getCredit());
}

// An ERROR_TOOMUCH reply puts the limit's text up as status, and the map takes in no objects until
// loadUnlimited() lifts it. Elements that arrive meanwhile must still be counted: the 600 here
// take the credit from 1000 to 400, below half, so 600 go back.
TEST_F(ObjectMapTest, IgnoredNotificationsStillCountAgainstTheCredit)
{
    open();
    map->setLimit(10, string("too many objects"));
    router->failNextCmd = CMD_GETALL;
    router->failErrno = ERROR_TOOMUCH;
    map->loadAll(0);
    router->flush();
    EXPECT_EQ("too many objects", map->getStatusText());
    router->notify(manyRows(600, 1));
    router->flush();
    EXPECT_EQ(0u, map->size());  // ignored while the status text stands
    ASSERT_EQ(1u, router->withCmd(CMD_CREDIT).size());
    EXPECT_EQ(600u, u32(router->withCmd(CMD_CREDIT)[0], SYS_ORIGINATOR));
    map->loadUnlimited();
    router->flush();
    EXPECT_EQ("", map->getStatusText());
}

// Uses paths of eight and nine elements to show that no request cuts them short. setParent()
// lengthens the path after the subscription, so the unsubscribe goes to nine elements while the
// earlier requests went to eight.
TEST_F(ObjectMapTest, LongPathsReachTheRouterWhole)
{
    const uint32_t longPath[] = {1, 2, 3, 4, 5, 6, 7, 8, 0xFFFFFFFF};
    open(true, 0, longPath);
    map->setParent(0xFFFFFFFF, 9);
    map->deactivate();
    std::vector<nv::message> unsub = router->withCmd(CMD_UNSUBSCRIBE);
    ASSERT_EQ(1u, unsub.size());
    EXPECT_EQ(std::vector<unsigned int>({1, 2, 3, 4, 5, 6, 7, 8, 9}), path(unsub[0], linkid::kTo));
    EXPECT_EQ(std::vector<unsigned int>({1, 2, 3, 4, 5, 6, 7, 8}),
              path(router->withCmd(CMD_SUBSCRIBE)[0], linkid::kTo));
    EXPECT_EQ(std::vector<unsigned int>({1, 2, 3, 4, 5, 6, 7, 8}),
              path(router->withCmd(CMD_GETPOLICIES)[0], linkid::kTo));
}

// The first commit of an object without an id sends the add. The second finds that add unanswered
// and waits, since a set needs the id the reply brings. After the reply, one set carries the
// object's current name, and each listener hears its own result once.
TEST_F(ObjectMapTest, DoubleCommitSendsOneAddThenOneSet)
{
    open();
    Reference<Item> o(new Item);
    o->rec.name = "first";
    Reference<ResultRecorder> r1(new ResultRecorder), r2(new ResultRecorder);
    map->commit(o, r1);
    o->rec.name = "second";
    map->commit(o, r2);
    // Checked before flush(), while the add's reply is still waiting in the outbox.
    EXPECT_EQ(1u, router->withCmd(CMD_ADDOBJ).size());
    EXPECT_TRUE(router->withCmd(CMD_SETOBJ).empty());
    router->flush();
    ASSERT_EQ(1u, router->withCmd(CMD_SETOBJ).size());
    nv::message set = router->withCmd(CMD_SETOBJ)[0];
    EXPECT_EQ(o->getID(), u32(set, STD_ID));
    EXPECT_EQ(string("second"), set.getString(keyOf(kItemName, TAG_STRING), string()));
    EXPECT_EQ(std::vector<bool>({false}), r1->failed);
    EXPECT_EQ(std::vector<bool>({false}), r2->failed);
    // 1000 is the first id the router gives out.
    EXPECT_EQ(o.get(), map->findObject(1000));
    EXPECT_EQ(1u, events->count(MAP_ADDED));
    EXPECT_EQ(1u, events->count(MAP_CHANGED));
}

// The notification names id 1000 before the map knows that its own add received that id. Taken at
// face value it would create a second object for the same row, so it is held until the reply tells
// whose it is.
TEST_F(ObjectMapTest, NotificationBeforeTheAddReplyIsSettledByTheReply)
{
    open();
    Reference<Item> o(new Item);
    o->rec.name = "mine";
    map->commit(o, nullptr);
    // The router's notification of the new object overtakes the add's reply.
    nv::message early = itemRow("from router", 5);
    early.setU32(keyOf(STD_ID, TAG_U32), 1000);
    std::deque<nv::message> reply;
    // Takes the add's reply out of the queue, sends the notification, then puts the reply behind
    // it. This turns the delivery order round without changing either message.
    reply.swap(router->outbox);
    router->notify({early});
    router->outbox.insert(router->outbox.end(), reply.begin(), reply.end());
    router->flush();
    EXPECT_EQ(o.get(), map->findObject(1000));
    EXPECT_EQ(1u, map->size());
    EXPECT_EQ(5u, o->rec.number);  // the notification's data reached the committed object
    EXPECT_EQ("from router", o->rec.name);
    EXPECT_EQ(1u, events->count(MAP_ADDED));
    EXPECT_EQ(1u, events->count(MAP_CHANGED));
    EXPECT_EQ(0u, events->count(MAP_REMOVED));
}

// The second and third commits wait on the first one's add. When it is refused there is no id to
// send a set for, so they fail with it, and each listener must hear exactly one failure.
TEST_F(ObjectMapTest, AFailedAddFailsEveryQueuedCommit)
{
    open();
    Reference<Item> o(new Item);
    Reference<ResultRecorder> r1(new ResultRecorder), r2(new ResultRecorder), r3(new ResultRecorder);
    router->failNextCmd = CMD_ADDOBJ;
    router->failErrno = ERROR_EXISTS;
    map->commit(o, r1);
    map->commit(o, r2);
    map->commit(o, r3);
    router->flush();
    EXPECT_EQ(std::vector<bool>({true}), r1->failed);
    EXPECT_EQ(std::vector<bool>({true}), r2->failed);
    EXPECT_EQ(std::vector<bool>({true}), r3->failed);
    EXPECT_FALSE(o->hasID());
    EXPECT_TRUE(router->withCmd(CMD_SETOBJ).empty());
    // Committing again starts a new add.
    map->commit(o, nullptr);
    // The refused add and the new one. Had the failed add stayed pending, this commit would have
    // been queued and the count would still be 1.
    EXPECT_EQ(2u, router->withCmd(CMD_ADDOBJ).size());
}

// Three outcomes of remove(): a row already gone on the router is a success, since the wanted
// state is reached; an object without an id is ignored; any other refusal is reported and the
// table is read again.
TEST_F(ObjectMapTest, RemoveOfAnObjectTheRouterNoLongerKnowsCountsAsDone)
{
    rows(2);
    open();
    // The map lets go of the object when it is removed, so the test keeps it alive to look at its
    // id.
    Reference<IObject> one(map->findObject(1));
    Reference<ResultRecorder> r(new ResultRecorder);
    router->rows.erase(1);
    map->remove(one, r);
    router->flush();
    EXPECT_EQ(std::vector<bool>({false}), r->failed);
    EXPECT_EQ(nullptr, map->findObject(1));
    EXPECT_FALSE(one->hasID());
    // An object without id sends nothing and calls nobody.
    Reference<ResultRecorder> r2(new ResultRecorder);
    map->remove(one, r2);
    router->flush();
    EXPECT_EQ(1u, router->withCmd(CMD_REMOVEOBJ).size());
    EXPECT_TRUE(r2->failed.empty());
    // A real refusal fails and reloads.
    Reference<IObject> two(map->findObject(2));
    router->failNextCmd = CMD_REMOVEOBJ;
    router->failErrno = ERROR_NOTALLOWED;
    // Counted just before the refused remove, so that the one extra load can be put down to it.
    size_t loads = router->withCmd(CMD_GETALL).size();
    map->remove(two, r2);
    router->flush();
    // r2 was empty until here, so its single entry belongs to the refused remove and not to the
    // ignored one above.
    EXPECT_EQ(std::vector<bool>({true}), r2->failed);
    EXPECT_EQ(loads + 1, router->withCmd(CMD_GETALL).size());
    EXPECT_EQ(two.get(), map->findObject(2));
}

// Whether a command may be used depends on the editable flag, the mask and the router's reply to
// CMD_GETPOLICIES. Grants are set before each activation, because that is when the map asks for
// them.
TEST_F(ObjectMapTest, PoliciesDecideWhatMayChange)
{
    // Mask 0: every user may change; the router's reply grants the rest.
    router->grants[CMD_GETALL] = true;
    router->grants[CMD_ADDOBJ] = false;
    open(true, 0);
    EXPECT_TRUE(map->canChange());
    EXPECT_FALSE(map->isAddObjGranted());  // the router's answer comes after the local bits
    EXPECT_TRUE(map->isGetAllGranted());
    map->close();
    map = nullptr;

    // Mask 0x20 with a user policy of 0: not granted unless the router grants it.
    router->grants.clear();
    open(true, 0x20);
    // The grants were cleared, so neither the mask nor the router allows a change. Below, a grant
    // for CMD_SETOBJ alone turns the answer round with the same mask.
    EXPECT_FALSE(map->canChange());
    map->close();
    router->grants[CMD_SETOBJ] = true;
    map = createObjectMap(&Item::create, kPath, true, 0x20);
    map->activate(true);
    router->flush();
    EXPECT_TRUE(map->canChange());
    map->close();

    // Not editable: add and remove stay disabled whatever the router says.
    router->grants[CMD_ADDOBJ] = true;
    router->grants[CMD_REMOVEOBJ] = true;
    map = createObjectMap(&Item::create, kPath, false, 0);
    map->activate(true);
    router->flush();
    EXPECT_FALSE(map->isAddObjEnabled());
    EXPECT_FALSE(map->isAddObjGranted());
    EXPECT_FALSE(map->isRemoveObjGranted());
    Reference<Item> o(new Item);
    // The flag is enforced in commit() as well: no add leaves the map, whatever a caller tries.
    map->commit(o, nullptr);
    EXPECT_TRUE(router->withCmd(CMD_ADDOBJ).empty());
}

// Submits the same object twice with only rec.dynamic changed in between, so the flag alone
// accounts for the set that is held back and the one that is sent.
TEST_F(ObjectMapTest, DynamicObjectsAreNotSubmitted)
{
    rows(1);
    open();
    Item* o = item(1);
    o->rec.dynamic = 1;
    map->submit(o, nullptr);
    EXPECT_TRUE(router->withCmd(CMD_SETOBJ).empty());
    o->rec.dynamic = 0;
    map->submit(o, nullptr);
    EXPECT_EQ(1u, router->withCmd(CMD_SETOBJ).size());
}

// Leaves the listener list while the map is walking through it, and keeps counting so that a later
// call would show. The map pointer does not own the map, so it is valid only as long as the test
// holds the map.
struct SelfRemover : EventListener {
    void onEvent(IEvent*) override
    {
        calls++;
        if (calls == 1)
            map->removeListener(this);
    }
    ObjectMap* map = nullptr;
    int calls = 0;
};

// Reloading three rows gives three events. The remover hears the first and nothing after it, while
// the recorder next to it still hears all three: removal in mid-delivery must not skip other
// listeners.
TEST_F(ObjectMapTest, AListenerThatRemovesItselfHearsNoMore)
{
    rows(3);
    open();
    Reference<SelfRemover> s(new SelfRemover);
    s->map = map;
    map->addListener(s);
    events->events.clear();
    map->loadAll(0);
    router->flush();
    EXPECT_EQ(1, s->calls);
    EXPECT_EQ(3u, events->events.size());
}

// vlan1 and vlan3 are taken and vlanx has no number, so the free name is vlan2. The registry half
// shows that creating a map enters it without activation, that the older of two maps on a path is
// found first, and that close() takes a map out.
TEST_F(ObjectMapTest, UniqueNamesAndTheRegistry)
{
    router->putRow(1, itemRow("vlan1", 0));
    router->putRow(2, itemRow("vlan3", 0));
    router->putRow(3, itemRow("vlanx", 0));
    open();
    EXPECT_EQ("vlan2", map->makeUniqueName(string("vlan")));
    Reference<ObjectMap> second(createObjectMap(&Item::create, kPath, true, 0));
    EXPECT_EQ(map.get(), getObjectMap(kPath));
    map->close();
    EXPECT_EQ(second.get(), getObjectMap(kPath));
    second->close();
    EXPECT_EQ(nullptr, getObjectMap(kPath));
    // The key holds each path element as two bytes, low byte first: 20 is 14 00 and 3 is 03 00,
    // without the end mark. The length 4 is needed because the zero bytes would end a plain C
    // string.
    EXPECT_EQ(string("\x14\x00\x03\x00", 4), second->getTypeKey());
}

// Swapping the contents fires one MAP_RELOAD for the whole, not three removals and an addition.
// Objects that leave lose their id, so code still holding one can tell that it no longer belongs
// to the map.
TEST_F(ObjectMapTest, ReplaceAllAndClearAllFireOneRereadEach)
{
    rows(3);
    open();
    events->events.clear();
    Reference<IObject> old(map->findObject(1));
    Reference<Item> fresh(new Item), held(new Item);
    held->setID(5);  // an object that has an id already is left out
    map->replaceAll({{7, Reference<IObject>(fresh)}, {8, Reference<IObject>(held)}});
    EXPECT_EQ(1u, map->size());
    EXPECT_EQ(fresh.get(), map->findObject(7));
    EXPECT_FALSE(old->hasID());
    map->clearAll();
    EXPECT_EQ(0u, map->size());
    EXPECT_FALSE(fresh->hasID());
    EXPECT_EQ(2u, events->events.size());
    EXPECT_EQ(2u, events->count(MAP_RELOAD));
}

// Lookups in the map's order try the entry after the one found last: an entry that
// leaves, a map emptied or replaced, never leaves that entry behind.
TEST_F(ObjectMapTest, LookupsInOrderAfterRemovalsAndReloads)
{
    rows(5);
    open();
    // Walks the ids upwards, so each lookup after the first can be answered by the entry following
    // the last one found. Asking for 6 then steps past the end.
    for (uint32_t id = 1; id <= 5; ++id)
        EXPECT_EQ(id, item(id) ? item(id)->getID() : 0u);
    EXPECT_EQ(nullptr, item(6));
    // Leaves the order and ends on 3, so the entry remembered as found last is the very one
    // removed next.
    for (uint32_t id : {4u, 2u, 3u})
        ASSERT_NE(nullptr, item(id));
    nv::message dead;
    dead.setU32(keyOf(STD_ID, TAG_U32), 3);
    dead.setU32(keyOf(STD_DEAD, TAG_U32), 1);
    router->notify({dead});
    router->flush();
    EXPECT_EQ(nullptr, item(3));
    EXPECT_EQ(4u, item(4) ? item(4)->getID() : 0u);
    // Makes 5 the last entry found before replaceAll() puts another object under the same id. A
    // remembered entry would return the old object.
    ASSERT_NE(nullptr, item(5));
    Reference<Item> fresh(new Item);
    map->replaceAll({{5, Reference<IObject>(fresh)}});
    EXPECT_EQ(fresh.get(), item(5));
    EXPECT_EQ(nullptr, item(4));
    map->clearAll();
    EXPECT_EQ(nullptr, item(5));
    EXPECT_EQ(nullptr, item(1));
}

// watch() asks for the object at once and then every second, but not while a request is
// unanswered. Calls are counted, so two watches need two unwatches.
TEST_F(ObjectMapTest, WatchedObjectsAreFetchedEverySecondUntilTheyGo)
{
    rows(2);
    open();
    Reference<IObject> one(map->findObject(1));
    // Changes the router's row without a notification, so the new name can reach the map only
    // through the fetch.
    router->rows[1].setString(keyOf(kItemName, TAG_STRING), string("fresh"));
    map->watch(one);
    map->watch(one);  // counted
    ASSERT_EQ(1u, router->withCmd(CMD_GETOBJ).size());
    EXPECT_EQ(1u, u32(router->withCmd(CMD_GETOBJ)[0], STD_ID));
    advanceFakeTime(1000);  // still in flight: not asked again
    EXPECT_EQ(1u, router->withCmd(CMD_GETOBJ).size());
    router->flush();
    EXPECT_EQ("fresh", item(1)->rec.name);
    // The router no longer knows it: it leaves the map.
    router->rows.erase(1);
    advanceFakeTime(1000);
    EXPECT_EQ(2u, router->withCmd(CMD_GETOBJ).size());
    router->flush();
    // An answer that the id is unknown counts as a removal, although no notification told of it.
    EXPECT_EQ(nullptr, map->findObject(1));
    EXPECT_FALSE(one->hasID());
    map->unwatch(one);
    map->unwatch(one);
    advanceFakeTime(5000);
    EXPECT_EQ(2u, router->withCmd(CMD_GETOBJ).size());
    // No timer may outlive the last watch.
    EXPECT_EQ(0u, fakeTimerCount());
}

// Takes the object for an Item without checking, so it fits only maps made with Item::create.
struct OddNumbers : IObjectPredicate {
    bool test(IObject* o) override { return static_cast<Item*>(o)->rec.number % 2 == 1; }
};

// The map serves as an enumeration of ids and names, and createFilteredEnum() gives a second one
// that passes on only what its predicate accepts. This holds for its change events too.
TEST_F(ObjectMapTest, TheMapAsAnEnumerationAndAFilteredOne)
{
    rows(5);
    open();
    IEnum* all = castTo<IEnum>(map.get(), CAST_ENUM);
    ASSERT_NE(nullptr, all);
    vector<unsigned int> ids;
    all->values(ids);
    EXPECT_EQ(5u, ids.size());
    string name;
    EXPECT_TRUE(all->name(3, &name));
    EXPECT_EQ("item", name);
    EXPECT_FALSE(all->name(9, &name));

    Reference<IEnum> odd(map->createFilteredEnum(new OddNumbers));
    vector<unsigned int> oddIds;
    odd->values(oddIds);
    EXPECT_EQ(V({1, 3, 5}), oddIds);
    Reference<MapRecorder> heard(new MapRecorder);
    odd->changeSource()->addListener(heard);
    nv::message even = itemRow("two", 2), three = itemRow("three", 3), dead;
    even.setU32(keyOf(STD_ID, TAG_U32), 2);
    three.setU32(keyOf(STD_ID, TAG_U32), 3);
    dead.setU32(keyOf(STD_ID, TAG_U32), 4);
    dead.setU32(keyOf(STD_DEAD, TAG_U32), 1);
    router->notify({even, three, dead});
    router->flush();
    // The change of 2 is held back because its number is even, and that of 3 passes. The removal
    // of 4 passes although 4 is even, so a listener must be ready for the removal of an id it was
    // not shown.
    ASSERT_EQ(2u, heard->events.size());
    EXPECT_EQ(std::make_tuple(uint32_t(MAP_CHANGED), 3u, false), heard->events[0]);
    EXPECT_EQ(std::make_tuple(uint32_t(MAP_REMOVED), 4u, false), heard->events[1]);
    odd->changeSource()->removeListener(heard);
}

// One interval of 5000 ms gives one more load. After its last listener has left, the map stops
// polling: 20000 ms would be four more intervals, yet no request is added.
TEST_F(ObjectMapTest, PollingMapsReloadOnTheirTimer)
{
    rows(2);
    openPolling(5000);
    EXPECT_TRUE(router->withCmd(CMD_SUBSCRIBE).empty());  // it only polls
    size_t loads = router->withCmd(CMD_GETALL).size();
    EXPECT_EQ(2u, map->size());
    advanceFakeTime(5000);
    router->flush();
    EXPECT_EQ(loads + 1, router->withCmd(CMD_GETALL).size());
    map->removeListener(events);
    advanceFakeTime(20000);
    router->flush();
    EXPECT_EQ(loads + 1, router->withCmd(CMD_GETALL).size());
}

// A polling list goes on after a load whose reply never comes (the rows stay, and the
// next tick asks again) and after an error reply (shown until a later load succeeds).
TEST_F(ObjectMapTest, APollingMapGoesOnAfterALostReplyOrAnError)
{
    rows(2);
    openPolling(5000);
    ASSERT_EQ(2u, map->size());

    // Lost: a minute passes without an answer.
    router->answerGetAll = false;
    size_t loads = router->withCmd(CMD_GETALL).size();
    // Moves in steps of a second with a flush after each, so a timeout and the ticks following it
    // can run in turn. At least two new loads are expected: the one that got no reply and one
    // asked after it.
    for (int tick = 0; tick < 60; tick++) {
        advanceFakeTime(1000);
        router->flush();
    }
    EXPECT_GE(router->withCmd(CMD_GETALL).size(), loads + 2) << "polling stopped at the lost reply";
    EXPECT_EQ(2u, map->size());  // no answer takes no rows away
    EXPECT_EQ(0u, map->getStatusText().length());
    router->answerGetAll = true;
    router->putRow(3, itemRow("third", 3));
    // The retry's tick does not have to fall on a given second, so the loop waits up to 15 seconds
    // and stops once the third row is there.
    for (int tick = 0; tick < 15 && map->size() != 3; tick++) {
        advanceFakeTime(1000);
        router->flush();
    }
    EXPECT_EQ(3u, map->size());

    // An error: shown, then the next tick loads again and clears it.
    router->failNextCmd = CMD_GETALL;
    router->failErrno = ERROR_BUSY;
    // The refusal applies to one request: this tick's load fails and sets the status text, and the
    // next tick's load succeeds and clears it.
    advanceFakeTime(5000);
    router->flush();
    EXPECT_NE(0u, map->getStatusText().length());
    advanceFakeTime(5000);
    router->flush();
    EXPECT_EQ(0u, map->getStatusText().length());
    EXPECT_EQ(3u, map->size());
    // Ends the polling before the router goes away.
    map->removeListener(events);
}

}  // namespace

namespace {

// A condition as a table hands it over; with a query it answers as a query condition.
class FakeCondition : public IFilterCondition {
public:
    // Fills the query in both cases; the flag decides only whether cast() admits to having one.
    explicit FakeCondition(bool withQuery) : withQuery(withQuery)
    {
        query.setU32(keyOf(STD_QUERY_OP, TAG_U32), QUERY_OP_IN);
        query.setU32(keyOf(0x10003, TAG_U32), 0x0A);
    }
    // The pointer is turned into an IFilterCondition* before it becomes a void*. The caller gets
    // no type information back, so it must be able to cast to that same type.
    void* cast(unsigned id) override
    {
        if (id == CAST_FILTER_QUERY && withQuery)
            return static_cast<IFilterCondition*>(this);
        return IFilterCondition::cast(id);
    }
    // Accepts every row, so any difference the tests see comes from the query sent and not from
    // filtering in the client.
    bool matches(const void*) override { return true; }
    nv::message getFilterMessage() override { return query; }
    bool withQuery;
    nv::message query;
};

// Unpacks STD_QUERY, an array whose elements are messages in flattened form. A request without a
// query gives an empty list.
std::vector<nv::message> queriesOf(const nv::message& m)
{
    std::vector<nv::message> out;
    vector<nv::bytes> flat = m.getMessageArray(keyOf(STD_QUERY, TAG_MESSAGE_ARRAY));
    for (uint32_t i = 0; i < flat.size(); ++i)
        out.push_back(nv::message(flat[i].begin(), flat[i].size()));
    return out;
}

}  // namespace

// A condition that answers CAST_FILTER_QUERY changes what the router should send, so the
// subscription is ended and made anew and the table is read again. The unsubscribe carries the
// query of the subscription it ends, the subscribe the new one.
TEST_F(ObjectMapTest, ConditionsWithAQueryResubscribeAndTravelWithEveryRequest)
{
    rows(150);
    router->pageSize = 100;
    open();
    // Counts taken after open(), so the checks below measure only what setConditions() sends.
    size_t subs = router->withCmd(CMD_SUBSCRIBE).size(), getalls = router->withCmd(CMD_GETALL).size();
    Reference<FakeCondition> query(new FakeCondition(true)), local(new FakeCondition(false));

    // Only client-side conditions: nothing goes to the router.
    map->setConditions({local.get()});
    router->flush();
    EXPECT_EQ(subs, router->withCmd(CMD_SUBSCRIBE).size());
    EXPECT_TRUE(router->withCmd(CMD_UNSUBSCRIBE).empty());

    // A query: unsubscribe, subscribe with STD_QUERY, and every page carries it.
    map->setConditions({local.get(), query.get()});
    router->flush();
    std::vector<nv::message> unsub = router->withCmd(CMD_UNSUBSCRIBE);
    ASSERT_EQ(1u, unsub.size());
    EXPECT_TRUE(queriesOf(unsub[0]).empty());
    std::vector<nv::message> sub = router->withCmd(CMD_SUBSCRIBE);
    ASSERT_EQ(subs + 1, sub.size());
    std::vector<nv::message> q = queriesOf(sub.back());
    ASSERT_EQ(1u, q.size());
    EXPECT_EQ(2u, q[0].count());
    EXPECT_EQ(QUERY_OP_IN, u32(q[0], STD_QUERY_OP));
    EXPECT_EQ(0x0Au, u32(q[0], 0x10003));
    // The new subscription starts again with the full credit.
    EXPECT_EQ(1000u, u32(sub.back(), SYS_ORIGINATOR));
    std::vector<nv::message> getall = router->withCmd(CMD_GETALL);
    ASSERT_EQ(getalls + 2, getall.size());  // two pages, each with the query
    for (size_t i = getalls; i < getall.size(); ++i)
        EXPECT_EQ(1u, queriesOf(getall[i]).size()) << i;

    // Back to no query: the unsubscribe names the old one, the subscribe none.
    map->setConditions({});
    router->flush();
    unsub = router->withCmd(CMD_UNSUBSCRIBE);
    ASSERT_EQ(2u, unsub.size());
    EXPECT_EQ(1u, queriesOf(unsub[1]).size());
    sub = router->withCmd(CMD_SUBSCRIBE);
    ASSERT_EQ(subs + 2, sub.size());
    EXPECT_TRUE(queriesOf(sub.back()).empty());
    EXPECT_EQ(150u, map->size());
}

namespace {

// Hands the map over to a successor on its first event, as one view gives way to the next.
struct HandOver : EventListener {
    // Removes itself before adding the successor, so for a moment the map has no listener. That
    // gap, inside a delivery, must not end the subscription. The done flag keeps a later event
    // from repeating the exchange.
    void onEvent(IEvent*) override
    {
        if (done)
            return;
        done = true;
        map->removeListener(this);
        map->addListener(successor);
    }
    ObjectMap* map = nullptr;
    Reference<EventListener> successor;
    bool done = false;
};

// Closes the map on the first event it hears.
struct Closer : EventListener {
    // Closes the map from within its own delivery. Later calls are still counted, which shows
    // whether the map goes on firing after close().
    void onEvent(IEvent*) override
    {
        if (map && calls++ == 0)
            map->close();
    }
    ObjectMap* map = nullptr;
    int calls = 0;
};

// itemRow() leaves out the id, which a notified element needs. The number is set to the id as
// well.
nv::message rowWithId(const char* name, uint32_t id)
{
    nv::message m = itemRow(name, id);
    m.setU32(keyOf(STD_ID, TAG_U32), id);
    return m;
}

}  // namespace

// A map without listeners normally unsubscribes, as the end of the test shows. During a delivery
// that decision has to wait until the event is through, when the successor is already there.
TEST_F(ObjectMapTest, AListenerHandedOverDuringAnEventKeepsTheSubscription)
{
    rows(2);
    map = createObjectMap(&Item::create, kPath, true, 0);
    Reference<HandOver> first(new HandOver);
    first->map = map;
    first->successor = events;
    map->addListener(first);
    map->activate(false);
    router->flush();
    ASSERT_TRUE(first->done);  // the load's first event handed over
    EXPECT_TRUE(map->isSubscribed());
    EXPECT_TRUE(router->withCmd(CMD_UNSUBSCRIBE).empty());
    events->events.clear();
    // An object arriving by notification proves that the subscription still works, beyond what
    // isSubscribed() says.
    router->notify({rowWithId("late", 7)});
    router->flush();
    EXPECT_NE(nullptr, map->findObject(7));
    EXPECT_EQ(1u, events->count(MAP_ADDED));
    // The successor leaving outside any delivery still ends the subscription.
    map->removeListener(events);
    EXPECT_FALSE(map->isSubscribed());
    EXPECT_EQ(1u, router->withCmd(CMD_UNSUBSCRIBE).size());
}

// While an add is unanswered, a notification of an unknown id may be about the added object and is
// parked. That must not hold other objects back for ever: they are applied after a wait, or
// earlier when too many pile up.
TEST_F(ObjectMapTest, NotificationsParkedBehindAnUnansweredAddStayBoundedAndLive)
{
    open();
    Reference<Item> o(new Item);
    o->rec.name = "mine";
    map->commit(o, nullptr);
    std::deque<nv::message> addReply;
    addReply.swap(router->outbox);  // the router does not answer the add for now
    // A quiet router: one new object is parked, then applied once the add has waited long.
    router->notify({rowWithId("other", 5)});
    router->flush();
    EXPECT_EQ(nullptr, map->findObject(5));  // it may be the add's own object: parked
    advanceFakeTime(5000);
    EXPECT_NE(nullptr, map->findObject(5));
    // A busy one: what is parked never grows past a bound.
    for (uint32_t batch = 0; batch < 8; ++batch) {
        router->notify(manyRows(1000, 2000 + batch * 1000));
        router->flush();
    }
    // 8000 objects came in these batches and object 5 is in already, so at least 7000 present
    // means that about a thousand at most are still parked.
    EXPECT_GE(map->size(), 8000u - 1000u);
    // Parked elements use credit like others: each batch of 1000 uses it up, so each is followed
    // by one CMD_CREDIT.
    EXPECT_EQ(8u, router->withCmd(CMD_CREDIT).size());
    advanceFakeTime(5000);
    // The 8000 from the batches, with ids 2000 to 9999, and object 5. The added object makes it
    // 8002 below.
    EXPECT_EQ(8001u, map->size());
    // The add's own reply still matches when it comes, and nothing parked is lost.
    router->outbox.insert(router->outbox.end(), addReply.begin(), addReply.end());
    router->flush();
    EXPECT_EQ(1000u, o->getID());
    EXPECT_EQ(o.get(), map->findObject(1000));
    EXPECT_EQ(8002u, map->size());
}

// A page of 10 rows would fire ten events, and the listener closes the map on the first. The rest
// of the page must be dropped, and no request for the next page may follow.
TEST_F(ObjectMapTest, ClosingDuringAPageStopsThePass)
{
    rows(30);
    router->pageSize = 10;
    map = createObjectMap(&Item::create, kPath, true, 0);
    Reference<Closer> closer(new Closer);
    closer->map = map;
    map->addListener(closer);
    map->activate(false);
    // Taken before flush(), so it covers the requests that activation sent by itself. Anything
    // later must not carry a start id.
    size_t before = router->withCmd(CMD_GETALL).size();
    router->flush();
    EXPECT_EQ(1, closer->calls);  // closed on the page's first event
    EXPECT_EQ(0u, map->size());
    // No next page: the pass ended with the map.
    std::vector<nv::message> getall = router->withCmd(CMD_GETALL);
    for (size_t i = before; i < getall.size(); ++i)
        EXPECT_FALSE(getall[i].hasU32(keyOf(STD_GETALLID, TAG_U32))) << i;
    map = nullptr;
}

// 0xFFFFFFFF stands for no id, so an object stored under it would look as if it had none. It is
// turned away on all three ways in: a loaded page, a notification and the reply to an add.
TEST_F(ObjectMapTest, TheIdThatMeansNoneIsRefusedFromTheRouter)
{
    router->putRow(0xFFFFFFFF, itemRow("none", 1));
    rows(2);
    open();
    EXPECT_EQ(2u, map->size());
    EXPECT_EQ(nullptr, map->findObject(0xFFFFFFFF));
    router->notify({rowWithId("none", 0xFFFFFFFF)});
    router->flush();
    EXPECT_EQ(2u, map->size());
    EXPECT_EQ(nullptr, map->findObject(0xFFFFFFFF));
    // An add answered with it fails: a later commit must not be taken for a new add.
    router->nextId = 0xFFFFFFFF;
    Reference<Item> o(new Item);
    Reference<ResultRecorder> r(new ResultRecorder);
    map->commit(o, r);
    router->flush();
    EXPECT_EQ(std::vector<bool>({true}), r->failed);
    EXPECT_FALSE(o->hasID());
    EXPECT_EQ(nullptr, map->findObject(0xFFFFFFFF));
}
