// Ordered maps, holders, setup managers, actions, queries and command runners over
// the real link against the router-side test peer, asserting on the peer's record.
#include <gtest/gtest.h>

#include <string>

#include "api/connection/connection.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/container/command_runner.h"
#include "api/container/container_map.h"
#include "api/container/filtered_map.h"
#include "api/container/object_action.h"
#include "api/container/object_holder.h"
#include "api/container/object_query.h"
#include "api/container/ordered_map.h"
#include "api/container/setup_manager.h"
#include "tests/link/peer_link.h"
#include "tests/object/test_objects.h"
#include "tests/peer/peer_control.h"

#include <winsock2.h>
#include <windows.h>

namespace {

// Keeps the kind of each MapEvent in arrival order, repeats included, so a test can compare the
// exact sequence; events of other types fail the cast and are dropped.
struct Events : EventListener {
    void onEvent(IEvent* e) override
    {
        if (MapEvent* me = dynamic_cast<MapEvent*>(e))
            kinds.push_back(me->getKind());
    }
    size_t count(uint32_t kind) const
    {
        size_t n = 0;
        // The comparison adds 0 or 1, so a kind that never came counts as 0.
        for (uint32_t k : kinds)
            n += k == kind;
        return n;
    }
    std::vector<uint32_t> kinds;
};

// Gets one entry per EditResult, so the vector's size tells how many operations have reported.
// Tests hand the same instance to several operations and tell them apart by index.
struct Results : EventListener {
    void onEvent(IEvent* e) override
    {
        if (EditResult* r = dynamic_cast<EditResult*>(e))
            failed.push_back(r->isFailed());
    }
    std::vector<bool> failed;
};

// Both vectors grow together, so equal indices describe the same event.
struct Steps : EventListener {
    void onEvent(IEvent* e) override
    {
        if (SetupEvent* s = dynamic_cast<SetupEvent*>(e)) {
            done.push_back(s->isDone());
            texts.push_back(std::string(s->getText().c_str()));
        }
    }
    std::vector<bool> done;
    std::vector<std::string> texts;
};

// Copies the ids from the project's vector into a std::vector, which the tests can compare with a
// braced list. The order is the one listIDs gives; the ordered table test relies on that.
std::vector<unsigned int> ids(ObjectMap* map)
{
    vector<unsigned int> v;
    map->listIDs(v);
    return std::vector<unsigned int>(v.begin(), v.end());
}

class JobsPeer : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        // A fatal failure inside a helper returns only from that helper. The macro makes SetUp
        // stop here as well when the login fails.
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        setEditErrorReporter(nullptr);
    }
    // The peer received this at the path: the client's loop turns while it waits.
    bool got(const std::string& path, long cmd, const std::string& match = "")
    {
        return pumpUntil([&] { return peerReceived(path, cmd, match, 0); }, 5000);
    }
    std::string state(const std::string& path)
    {
        std::string reply;
        // The path is pasted into the JSON as it stands, so callers pass array text such as
        // "[23]". The reply comes back raw, and callers search it for pieces like "held": 3, where
        // the space after the colon matters.
        peer.ok("{\"cmd\":\"job_state\",\"path\":" + path + "}", &reply);
        return reply;
    }
};

TEST_F(JobsPeer, AnOrderedTableArrivesInOrderAndReordersGiveMovedEvents)
{
    // With a page of 2 the four rows need two requests: 40 and 10 come first, and the second
    // starts at 30. That is why a CMD_GETALL with STD_GETALLID 30 is expected below.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[21],\"ordered\":true,\"page\":2,\"rows\":["
                "{\"u32:STD_ID\":40},{\"u32:STD_ID\":10},{\"u32:STD_ID\":30},{\"u32:STD_ID\":20}]}"));
    const uint32_t path[] = {21, 0xFFFFFFFF};
    Reference<OrderedObjectMap> map(createOrderedObjectMap(&Item::create, path, true, true, 0));
    Reference<Events> events(new Events);
    map->addListener(events);
    map->activate(false);
    // Four rows alone are not enough: the move made by the router reaches the map as a
    // notification, so the subscription must stand first.
    ASSERT_TRUE(pumpUntil([&] { return map->size() == 4 && map->isSubscribed(); }));
    EXPECT_EQ(std::vector<unsigned int>({40, 10, 30, 20}), ids(map));
    EXPECT_TRUE(got("[21]", CMD_GETALL, "\"u32:STD_GETALLID\":30"));
    EXPECT_EQ(3, map->positionOf(map->findObject(20)));

    // The router moves 20 to the front by itself.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_move\",\"path\":[21],\"id\":20,\"before\":40}"));
    // Exactly one moved event also shows that loading the rows counted none.
    ASSERT_TRUE(pumpUntil([&] { return events->count(MAP_MOVED) == 1; }));
    // Taking 20 from the end and putting it before 40 shifts the others by one, so 30 goes from
    // position 2 to 3.
    EXPECT_EQ(std::vector<unsigned int>({20, 40, 10, 30}), ids(map));
    EXPECT_EQ(0, map->positionOf(map->findObject(20)));
    EXPECT_EQ(3, map->positionOf(map->findObject(30)));

    // The user moves 30 before 40: the request, then the router's order comes back.
    Reference<Results> results(new Results);
    ASSERT_TRUE(pumpUntil([&] { return map->policiesKnown(); }));
    // 30 leaves the last place and lands before 40: 20, 40, 10, 30 becomes 20, 30, 40, 10.
    map->move(map->findObject(30), 40, results);
    ASSERT_TRUE(pumpUntil([&] { return !results->failed.empty(); }));
    EXPECT_FALSE(results->failed[0]);
    EXPECT_TRUE(got("[21]", CMD_MOVEOBJ, "\"u32:STD_ID\":30,\"u32:STD_NEXTID\":40"));
    // The condition is never true, so the loop turns for the whole wait and the result is ignored.
    // The order checked next must hold after both the reply and the notification.
    pumpUntil([] { return false; }, 200);  // the peer's notification of the move
    EXPECT_EQ(std::vector<unsigned int>({20, 30, 40, 10}), ids(map));
    std::string rows;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_rows\",\"path\":[21]}", &rows));
    // Compares text offsets in the peer's dump. If row 30 were missing, find would give npos,
    // which is less than no offset, and the check would fail.
    EXPECT_LT(rows.find("\"u32:STD_ID\": 30"), rows.find("\"u32:STD_ID\": 40")) << rows;
    map->close();
}

// The cast is unchecked, so this fits only maps whose objects are Items. Numbers 1 and 2 pass; 10
// and above do not.
struct SmallNumbers : IObjectPredicate {
    bool test(IObject* o) override { return static_cast<Item*>(o)->rec.number < 10; }
};

TEST_F(JobsPeer, AContainerMapGivesOneSubMapPerParentAndAFilteredViewDropsWhatLeavesIt)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table\",\"path\":[28,7],\"rows\":["
                "{\"u32:STD_ID\":1,\"u32:0x10002\":1},{\"u32:STD_ID\":2,\"u32:0x10002\":2}]}"));
    // The container's path stops one level above the table: getMap(7) supplies the last element,
    // giving [28,7]. 0xFFFFFFFF ends the path.
    const uint32_t path[] = {28, 0xFFFFFFFF};
    Reference<ContainerMap> container(createContainerMap(&Item::create, path, true));
    ObjectMap* sub = container->getMap(7);
    EXPECT_EQ(sub, container->getMap(7));
    Reference<FilteredMap> view(createFilteredMap(sub, new SmallNumbers, nullptr, false));
    Reference<Events> seen(new Events);
    view->addListener(seen);
    container->activateAll();
    ASSERT_TRUE(pumpUntil([&] { return sub->size() == 2 && sub->isSubscribed(); }));
    EXPECT_TRUE(got("[28,7]", CMD_SUBSCRIBE));
    EXPECT_TRUE(got("[28,7]", CMD_GETALL));

    // Row 2 grows out of the filter: the view hears it as removed.
    seen->kinds.clear();
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[28,7],\"objs\":[{\"u32:STD_ID\":2,"
                "\"u32:0x10002\":50}]}"));
    ASSERT_TRUE(pumpUntil([&] { return !seen->kinds.empty(); }));
    EXPECT_EQ(std::vector<uint32_t>({MAP_REMOVED}), seen->kinds);
    EXPECT_EQ(nullptr, view->findObject(2));
    // Only the view loses row 2; the map beneath it still holds the row, now with number 50.
    EXPECT_NE(nullptr, sub->findObject(2));
    view->removeListener(seen);
    container->deactivateAll();
    EXPECT_TRUE(got("[28,7]", CMD_UNSUBSCRIBE));
    sub->close();
}

TEST_F(JobsPeer, AHolderGetsSetsAndFollowsNotifications)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"job\",\"path\":[22,1],\"kind\":\"object\",\"fields\":"
                "{\"string:STD_NAME\":\"resolver\",\"u32:0x10002\":53}}"));
    const uint32_t path[] = {22, 1, 0xFFFFFFFF};
    Reference<Item> item(new Item);
    Reference<ObjectHolder> holder(createObjectHolder(item, path, false));
    Reference<Events> events(new Events);
    holder->addObjectListener(item, events);
    EXPECT_TRUE(holder->activate());
    ASSERT_TRUE(pumpUntil([&] { return item->rec.number == 53; }));
    EXPECT_TRUE(got("[22,1]", CMD_SUBSCRIBE));

    Reference<Results> results(new Results);
    // The holder sends what the object contains when set is called, so the field is changed first.
    item->rec.number = 54;
    holder->set(results);
    ASSERT_TRUE(pumpUntil([&] { return !results->failed.empty(); }));
    EXPECT_FALSE(results->failed[0]);
    EXPECT_TRUE(got("[22,1]", CMD_SET, "\"u32:0x10002\":54"));

    // The router's own change reaches the object through the subscription.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job_notify\",\"path\":[22,1],\"fields\":{\"u32:0x10002\":99}}"));
    ASSERT_TRUE(pumpUntil([&] { return item->rec.number == 99; }));

    // A scripted refusal: the caller hears of it and the object is read again.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"job_fail\",\"path\":[22,1],\"cmd_value\":\"CMD_SET\","
                "\"error\":\"ERROR_NOTALLOWED\"}"));
    // The local value differs from the router's 99, so seeing 99 again can only come from reading
    // the object back after the refusal.
    item->rec.number = 1;
    holder->set(results);
    // The listener already holds the result of the first set, so the refusal is the second entry,
    // index 1.
    ASSERT_TRUE(pumpUntil([&] { return results->failed.size() == 2; }));
    EXPECT_TRUE(results->failed[1]);
    ASSERT_TRUE(pumpUntil([&] { return item->rec.number == 99; }));
    holder->removeObjectListener(item, events);
    holder->close();
}

TEST_F(JobsPeer, SetupPagesGoForwardAndAnErrorKeepsThePage)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"job\",\"path\":[23],\"kind\":\"setup\",\"pages\":["
                "{\"pageno\":3,\"title\":\"Bridge\",\"fields\":{\"string:STD_NAME\":\"br0\"}},"
                "{\"pageno\":7,\"title\":\"Routing\"}]}"));
    const uint32_t path[] = {23, 0xFFFFFFFF};
    Reference<SetupManager> setup(createSetupManager(&Item::create, path));
    Reference<Steps> steps(new Steps);
    setup->setStepListener(steps);
    // The request names the page being left, 1, and the reply decides the next one. Page numbers
    // need not be consecutive: here 1 leads to 3, then 7.
    setup->next(true);
    ASSERT_TRUE(pumpUntil([&] { return setup->getPageNumber() == 3; }));
    EXPECT_EQ("Bridge", std::string(setup->getPageTitle().c_str()));
    EXPECT_EQ("br0", std::string(static_cast<Item*>(setup->getObject())->rec.name.c_str()));
    EXPECT_TRUE(got("[23]", CMD_SETFORM, "\"u32:STD_PAGENO\":1"));

    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"job_fail\",\"path\":[23],\"cmd_value\":\"CMD_SETFORM\","
                "\"error\":\"0xFE0008\",\"errstr\":\"name taken\"}"));
    // Comparing with the earlier size avoids assuming how many step events the first page
    // produced.
    size_t before = steps->texts.size();
    setup->next(true);
    ASSERT_TRUE(pumpUntil([&] { return steps->texts.size() > before; }));
    EXPECT_EQ("name taken", steps->texts.back());
    EXPECT_FALSE(steps->done.back());
    EXPECT_EQ(3u, setup->getPageNumber());
    EXPECT_TRUE(got("[23]", CMD_SETFORM, "\"u32:STD_PAGENO\":3"));

    // The scripted refusal applied once: the same step from page 3 is now accepted.
    setup->next(true);
    ASSERT_TRUE(pumpUntil([&] { return setup->getPageNumber() == 7; }));
    setup->back();
    // Checked without turning the loop, so the page must come from those the manager has kept.
    EXPECT_EQ(3u, setup->getPageNumber());
    setup->next(true);  // seen before: no request
    EXPECT_EQ(7u, setup->getPageNumber());
    // Page 7 is the last one visited, so this asks the peer again. No scripted page is left, and
    // the setup ends.
    setup->next(true);
    ASSERT_TRUE(pumpUntil([&] { return !steps->done.empty() && steps->done.back(); }));
    EXPECT_EQ("done", steps->texts.back());
    EXPECT_TRUE(setup->isFirstPage());
    // Three pages answered (the refused one is not counted).
    EXPECT_NE(std::string::npos, state("[23]").find("\"setforms\": 3")) << state("[23]");
}

TEST_F(JobsPeer, AnActionPollsToTheEndAndAQueryKeepsTheNewestResults)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job\",\"path\":[24],\"kind\":\"action\",\"steps\":3,\"run_id\":77}"));
    const uint32_t path[] = {24, 0xFFFFFFFF};
    Reference<Item> argument(new Item), status(new Item);
    argument->rec.name = "10.0.0.1";
    Reference<ObjectAction> action(createObjectAction(argument, status, path));
    action->setPollInterval(50);
    Reference<Results> results(new Results);
    action->start(results);
    // The action counts as running as soon as start returns, before any reply, so the wait below
    // cannot pass too early.
    EXPECT_TRUE(action->isRunning());
    ASSERT_TRUE(pumpUntil([&] { return !action->isRunning(); }));
    // One result stands for the whole run, not one per poll.
    EXPECT_EQ(std::vector<bool>({false}), results->failed);
    EXPECT_EQ(30u, status->rec.number);
    EXPECT_TRUE(got("[24]", CMD_START, "\"string:STD_NAME\":\"10.0.0.1\""));
    EXPECT_TRUE(got("[24]", CMD_POLL, "\"u32:STD_ID\":77"));
    EXPECT_NE(std::string::npos, state("[24]").find("\"polls\": 3")) << state("[24]");

    // A run that never finishes, cancelled.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job\",\"path\":[25],\"kind\":\"action\",\"steps\":0,\"run_id\":5}"));
    const uint32_t path2[] = {25, 0xFFFFFFFF};
    Reference<ObjectAction> endless(createObjectAction(argument, new Item, path2));
    endless->setPollInterval(50);
    endless->start(nullptr);
    // A poll shows that the start was answered and the run id is known, so the cancel can carry id
    // 5.
    ASSERT_TRUE(got("[25]", CMD_POLL));
    endless->stop(results);
    // Calling stop does not end the run at once; it stays running until the loop has turned.
    EXPECT_TRUE(endless->isRunning());
    ASSERT_TRUE(pumpUntil([&] { return !endless->isRunning(); }));
    EXPECT_TRUE(got("[25]", CMD_CANCEL, "\"u32:STD_ID\":5"));

    // A query with a start command: 130 results, 100 kept, finished by the router.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job\",\"path\":[26],\"kind\":\"query\",\"results\":130,\"run_id\":9}"));
    const uint32_t path3[] = {26, 0xFFFFFFFF};
    Reference<FunctionObjectFactory> factory(new FunctionObjectFactory(&Item::create, 0xFFFFFFFF));
    Reference<ObjectQuery> query(createObjectQuery(argument, factory, new Item, path3, true, 100));
    // The start gives the run id 9, which the CMD_GETALL requests then carry as STD_ID.
    query->setStartCommand(CMD_START, true);
    query->setPolling(100, 0);
    Reference<Events> rows(new Events);
    query->addResultListener(rows);
    query->run(results);
    ASSERT_TRUE(pumpUntil([&] { return !query->isRunning() && query->getResults()->size() == 100; }));
    EXPECT_TRUE(got("[26]", CMD_GETALL, "\"u32:STD_ID\":9"));
    // 130 results less the 100 kept leaves 30 dropped, the oldest ones: id 30 is the last to go
    // and 31 the first to stay.
    EXPECT_EQ(nullptr, query->getResults()->findObject(30));
    EXPECT_NE(nullptr, query->getResults()->findObject(31));
}

TEST_F(JobsPeer, CommandRepliesOutOfOrderReachTheirOwnListeners)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job\",\"path\":[27],\"kind\":\"command\"}"));
    const uint32_t path[] = {27, 0xFFFFFFFF};
    Reference<Item> object(new Item);
    Reference<CommandRunner> runner(createCommandRunner(object, path, 0xFE0020));
    Reference<Results> first(new Results), second(new Results), third(new Results);
    // The loop does not turn between these calls, so all three runs are under way together on one
    // object.
    runner->run(first);
    runner->run(second);
    runner->run(third);
    // The release below names the held commands by index, so the peer must have all three first.
    ASSERT_TRUE(pumpUntil([&] { return state("[27]").find("\"held\": 3") != std::string::npos; }));
    // The second run's window closes before any reply.
    runner->removeListener(second);
    // Replies: the third first, then the first (a scripted error), then the second.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"job_release\",\"path\":[27],\"order\":[2,0,1],"
                "\"errors\":{\"0\":\"ERROR_FAILED\"}}"));
    // Waits on the runner, not on the listeners, because the removed one will never hear anything.
    // Its reply still has to bring the count down to 0.
    ASSERT_TRUE(pumpUntil([&] { return runner->inFlight() == 0; }));
    // Index 2 is released first and succeeds, index 0 gets the error, and index 1 has no listener
    // left. Matching replies by arrival order would give the error to the wrong run.
    EXPECT_EQ(std::vector<bool>({false}), third->failed);
    EXPECT_EQ(std::vector<bool>({true}), first->failed);
    EXPECT_TRUE(second->failed.empty());
}

}  // namespace
