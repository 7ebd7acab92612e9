// Actions, queries and command runners against a scripted router side: start,
// poll and finish, cancel, errors; listings with and without a start command,
// trimmed to the maximum; command replies in any order, each to its own listener.
#include <gtest/gtest.h>

#include "api/container/command_runner.h"
#include "api/container/object_action.h"
#include "api/container/object_query.h"
#include "tests/link/link_fixture.h"
#include "tests/object/script_router.h"
#include "tests/object/test_objects.h"

namespace {

using nv::keyOf;

// Drives actions, queries and command runners with no real router. The fixture installs a
// ScriptRouter as the looper's proxy, a test starts something, fetches the sent message by its
// command with last, count or withCmd, and answers it with reply or replyError. Small listeners
// append what they hear to vectors, which the tests compare. Polls become due when advanceFakeTime
// moves the clock. Error titles go to one namespace-level vector, which SetUp empties for each
// test.
const uint32_t kPath[] = {50, 1, 0xFFFFFFFF};
// The same value ends kPath, stands for no command in setCancelCommand, and is what u32 returns
// for a missing field.
const uint32_t kNone = 0xFFFFFFFF;

// Adds one entry per EditResult, so the size counts completions and each value tells whether that
// one failed. Other events give a null cast and are skipped.
struct Results : EventListener {
    void onEvent(IEvent* e) override
    {
        if (EditResult* r = dynamic_cast<EditResult*>(e))
            failed.push_back(r->isFailed());
    }
    std::vector<bool> failed;
};

// Keeps the order of state changes, so {true, false} proves exactly one start and one end, with no
// repeated events.
struct Running : EventListener {
    void onEvent(IEvent* e) override
    {
        if (RunningEvent* r = dynamic_cast<RunningEvent*>(e))
            states.push_back(r->isRunning());
    }
    std::vector<bool> states;
};

struct Changes : EventListener {
    void onEvent(IEvent* e) override
    {
        if (MapEvent* me = dynamic_cast<MapEvent*>(e))
            kinds.push_back(me->getKind());
    }
    std::vector<uint32_t> kinds;
};

// Lives outside the fixture because recordReport gets no context to write to. It outlives each
// test, hence the clear in SetUp.
std::vector<string> reported;
void recordReport(const string& title, const nv::message&)
{
    reported.push_back(title);
}

// A missing field reads as 0xFFFFFFFF by default, so it cannot pass for one of the small numbers
// the tests expect.
uint32_t u32(const nv::message& m, uint32_t id, uint32_t def = kNone)
{
    return m.getU32(keyOf(id, TAG_U32), def);
}

class ActionTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new ScriptRouter;
        getLooper()->setProxy(router);
        reported.clear();
        setEditErrorReporter(recordReport);
        // The number 3 set here is what the tests look for under 0x10002 in the messages sent; it
        // shows that the argument was packed.
        argument = new Item;
        argument->rec.name = string("10.0.0.1");
        argument->rec.number = 3;
        status = new Item;
    }
    void TearDown() override
    {
        // Unhooked before the base teardown, so nothing that teardown triggers is recorded.
        setEditErrorReporter(nullptr);
        LinkTest::TearDown();
    }
    Reference<ScriptRouter> router;
    Reference<Item> argument;
    Reference<Item> status;
};

TEST_F(ActionTest, AnActionStartsPollsEverySecondAndFinishes)
{
    Reference<ObjectAction> action(createObjectAction(argument, status, kPath));
    Reference<Running> running(new Running);
    Reference<Results> results(new Results);
    Reference<Changes> changes(new Changes);
    action->setRunningListener(running);
    action->addObjectListener(status, changes);
    EXPECT_EQ(action.get(), action->cast(CAST_OBJECT_ACTION));
    action->submit(argument, results);
    EXPECT_TRUE(action->isRunning());
    EXPECT_EQ(std::vector<bool>({true}), running->states);
    // last returns the sent message itself, which reply then needs to tell which request is being
    // answered.
    nv::message start = router->last(CMD_START);
    EXPECT_EQ(3u, u32(start, 0x10002));
    // The path goes out without its 0xFFFFFFFF terminator.
    EXPECT_EQ(std::vector<unsigned int>({50, 1}), path(start, linkid::kTo));
    router->reply(start, withId(77));
    // The listener given to submit hears about the start, not the end: it already has its one
    // result while the action is still running.
    EXPECT_EQ(std::vector<bool>({false}), results->failed);
    EXPECT_EQ(77u, action->getRunID());

    // Replies without STD_FINISHED: a poll every 1000 ms, each into the status.
    for (uint32_t i = 1; i <= 4; i++) {
        // The first poll is out as soon as the start is answered, with no time passing. Each round
        // answers poll i, sees no new one after 999 ms, and gets poll i + 1 with the last
        // millisecond; the next round's count checks that. After round 4 a fifth poll is waiting.
        ASSERT_EQ(i, router->count(CMD_POLL));
        nv::message poll = router->last(CMD_POLL);
        EXPECT_EQ(77u, u32(poll, STD_ID));
        router->reply(poll, progress(i * 10, false));
        EXPECT_EQ(i * 10, status->rec.number);
        advanceFakeTime(999);
        EXPECT_EQ(i, router->count(CMD_POLL));
        advanceFakeTime(1);
    }
    router->reply(router->last(CMD_POLL), progress(100, true));
    EXPECT_FALSE(action->isRunning());
    EXPECT_EQ(100u, status->rec.number);
    EXPECT_EQ(std::vector<bool>({true, false}), running->states);
    // Five more seconds would bring five more polls if the timer had survived the finish; the
    // count stays at 5.
    advanceFakeTime(5000);
    EXPECT_EQ(5u, router->count(CMD_POLL));
    // One change for each of the five poll replies is the least that must arrive; more events per
    // reply are allowed.
    EXPECT_GE(changes->kinds.size(), 5u);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ActionTest, StoppingWithoutCancelIsAtOnceAndWithCancelWaitsForTheReply)
{
    Reference<ObjectAction> action(createObjectAction(argument, status, kPath));
    Reference<Results> results(new Results);
    // Without a cancel command.
    action->setCancelCommand(kNone, false);
    action->start(nullptr);
    router->reply(router->last(CMD_START), withId(5));
    // The listener passed to stop gets the result of the stop. With no cancel command to wait for,
    // it is called before stop returns.
    action->stop(results);
    EXPECT_FALSE(action->isRunning());
    EXPECT_EQ(std::vector<bool>({false}), results->failed);
    EXPECT_EQ(0u, router->count(CMD_CANCEL));
    // The poll answered after the stop changes nothing and polls no more.
    router->reply(router->last(CMD_POLL), progress(9, false));
    // The late reply carried 9, so 0 shows that it was not unpacked into the status.
    EXPECT_EQ(0u, status->rec.number);
    advanceFakeTime(3000);
    EXPECT_EQ(1u, router->count(CMD_POLL));

    // With one: running until the cancel's reply.
    action->setCancelCommand(CMD_CANCEL, true);
    action->start(nullptr);
    router->reply(router->last(CMD_START), withId(6));
    action->stop(results);
    EXPECT_TRUE(action->isRunning());
    EXPECT_TRUE(action->isCancelInFlight());
    ASSERT_EQ(1u, router->count(CMD_CANCEL));
    // The cancel names the run by the id from the start reply, here 6, not the 5 of the run
    // before.
    EXPECT_EQ(6u, u32(router->last(CMD_CANCEL), STD_ID));
    action->stop(results);  // nothing while a cancel is on its way
    EXPECT_EQ(1u, router->count(CMD_CANCEL));
    // Even a refused cancel ends the run. The stop listener still gets false, its second entry,
    // and the refusal shows only through the error reporter. The repeated stop above added no
    // entry of its own.
    router->replyError(router->last(CMD_CANCEL), ERROR_FAILED);
    EXPECT_FALSE(action->isRunning());
    EXPECT_EQ(std::vector<bool>({false, false}), results->failed);
    ASSERT_EQ(1u, reported.size());
    EXPECT_EQ("Couldn't stop", reported[0]);

    // A fixed run id goes with the start; a refused start ends the run.
    action->setRunID(42);
    action->start(results);
    EXPECT_EQ(42u, u32(router->last(CMD_START), STD_ID));
    router->replyError(router->last(CMD_START), ERROR_NOTALLOWED);
    EXPECT_FALSE(action->isRunning());
    EXPECT_EQ(true, results->failed.back());
    EXPECT_EQ("Couldn't start", reported.back());
    // A refused poll too.
    action->start(nullptr);
    // A start reply without an id is still an acceptance: polling begins, and so there is a poll
    // to refuse on the next step.
    router->reply(router->last(CMD_START), nv::message());
    router->replyError(router->last(CMD_POLL), ERROR_UNKNOWNID);
    EXPECT_FALSE(action->isRunning());
    EXPECT_EQ("Couldn't continue", reported.back());
}

TEST_F(ActionTest, AStartReplyOfAnEarlierRunIsIgnored)
{
    Reference<ObjectAction> action(createObjectAction(argument, status, kPath));
    action->setCancelCommand(kNone, false);
    Reference<Results> first(new Results), second(new Results);
    action->start(first);
    nv::message old = router->last(CMD_START);
    // Starting again replaces the run whose start is still unanswered. From here only the reply to
    // the second start counts.
    action->start(second);
    router->reply(old, withId(1));
    // The replaced run's listener hears neither success nor failure, and id 1 from the old reply
    // starts no poll.
    EXPECT_TRUE(first->failed.empty());
    EXPECT_EQ(0u, router->count(CMD_POLL));
    router->reply(router->last(CMD_START), withId(2));
    EXPECT_EQ(std::vector<bool>({false}), second->failed);
    EXPECT_EQ(2u, u32(router->last(CMD_POLL), STD_ID));
}

// ---- queries ---------------------------------------------------------------------------

nv::message listing(uint32_t first, uint32_t n, bool finished)
{
    nv::message r;
    vector<nv::bytes> objs;
    // Ids and numbers both run from first to first + n - 1, so listing(10, 2, false) holds 10 and
    // 11, and a row can be recognised by either.
    for (uint32_t i = 0; i < n; i++) {
        nv::message e = itemRow("hop", first + i);
        e.setU32(keyOf(STD_ID, TAG_U32), first + i);
        objs.push_back(nv::flatten(e));
    }
    r.setMessageArray(keyOf(STD_OBJS, TAG_MESSAGE_ARRAY), objs);
    // The key is left out rather than set to false, so an absent STD_FINISHED has to mean that the
    // run goes on.
    if (finished)
        r.setBool(keyOf(STD_FINISHED, TAG_BOOL), true);
    return r;
}

TEST_F(ActionTest, AQueryWithoutStartCommandListsWithTheArgument)
{
    Reference<FunctionObjectFactory> factory(new FunctionObjectFactory(&Item::create, kNone));
    Reference<ObjectQuery> query(createObjectQuery(argument, factory, status, kPath, false, 0));
    Reference<Running> running(new Running);
    query->setRunningListener(running);
    EXPECT_EQ(query.get(), query->cast(CAST_OBJECT_QUERY));

    // Interval 0: one listing, never running.
    query->setPolling(0, 0);
    query->run(nullptr);
    EXPECT_FALSE(query->isRunning());
    ASSERT_EQ(1u, router->count(CMD_GETALL));
    nv::message list = router->last(CMD_GETALL);
    EXPECT_EQ(3u, u32(list, 0x10002));  // the argument's fields
    EXPECT_EQ(string("10.0.0.1"), list.getString(keyOf(kItemName, TAG_STRING), string()));
    router->reply(list, listing(1, 3, false));
    EXPECT_EQ(3u, query->getResults()->size());
    EXPECT_EQ(3u, status->rec.number);  // the last element is the status
    // The reply lacked STD_FINISHED, yet no further listing follows, because interval 0 never sets
    // up a repeat.
    advanceFakeTime(5000);
    EXPECT_EQ(1u, router->count(CMD_GETALL));
    EXPECT_TRUE(running->states.empty());

    // With an interval: running, listing every interval until STD_FINISHED.
    query->setPolling(1000, 0);
    Reference<Changes> rows(new Changes);
    query->addResultListener(rows);
    query->run(nullptr);
    EXPECT_TRUE(query->isRunning());
    EXPECT_EQ(0u, query->getResults()->size());  // each run starts empty
    // The count includes the single listing of the first run, so at least 2 means that this run
    // has sent its own. Later checks are relative to this number.
    size_t lists = router->count(CMD_GETALL);
    ASSERT_GE(lists, 2u);
    router->reply(router->last(CMD_GETALL), listing(10, 2, false));
    advanceFakeTime(1000);
    ASSERT_EQ(lists + 1, router->count(CMD_GETALL));
    router->reply(router->last(CMD_GETALL), listing(10, 3, true));
    EXPECT_FALSE(query->isRunning());
    // The first run left this vector empty, so both entries belong to the run with an interval.
    EXPECT_EQ(std::vector<bool>({true, false}), running->states);
    advanceFakeTime(5000);
    EXPECT_EQ(lists + 1, router->count(CMD_GETALL));
    EXPECT_EQ(0u, router->count(CMD_CANCEL));  // no cancel command
}

TEST_F(ActionTest, AQueryWithStartCommandListsItsRunAndKeepsTheNewest)
{
    Reference<FunctionObjectFactory> factory(new FunctionObjectFactory(&Item::create, kNone));
    Reference<ObjectQuery> query(createObjectQuery(argument, factory, status, kPath, true, 100));
    query->setStartCommand(CMD_START, true);
    query->setCancelCommand(CMD_CANCEL, true);
    Reference<Results> results(new Results);
    Reference<Changes> rows(new Changes);
    query->addResultListener(rows);
    query->run(results);
    EXPECT_TRUE(query->isRunning());
    // No listing can go out yet: it has to carry the run's id, which is known only from the start
    // reply.
    EXPECT_EQ(0u, router->count(CMD_GETALL));
    router->reply(router->last(CMD_START), withId(9));
    EXPECT_EQ(std::vector<bool>({false}), results->failed);
    ASSERT_EQ(1u, router->count(CMD_GETALL));
    EXPECT_EQ(9u, u32(router->last(CMD_GETALL), STD_ID));

    // 130 results for a maximum of 100: the last 100 in list order stay, with one reread.
    rows->kinds.clear();
    router->reply(router->last(CMD_GETALL), listing(1, 130, false));
    ObjectMap* map = query->getResults();
    EXPECT_EQ(100u, map->size());
    // Of ids 1 to 130 the first 30 are dropped, so 30 is gone while 31 is kept and comes first in
    // the iteration.
    EXPECT_EQ(nullptr, map->findObject(30));
    EXPECT_NE(nullptr, map->findObject(31));
    EXPECT_NE(nullptr, map->findObject(130));
    // The status comes from the last row of the listing.
    EXPECT_EQ(130u, status->rec.number);
    Reference<ObjectIterator> it(map->createIterator());
    EXPECT_EQ(31u, it->next()->getID());

    // Stopping cancels the run on the router (a command, no reply awaited) and the
    // listing in flight; a listing reply after that changes nothing.
    advanceFakeTime(1000);
    nv::message late = router->last(CMD_GETALL);
    query->stop();
    // Unlike an action with a cancel command, a query is stopped at once and does not stay running
    // until the cancel is answered.
    EXPECT_FALSE(query->isRunning());
    ASSERT_EQ(1u, router->count(CMD_CANCEL));
    EXPECT_EQ(9u, u32(router->last(CMD_CANCEL), STD_ID));
    EXPECT_FALSE(router->last(CMD_CANCEL).getBool(linkid::kReplyExp, false));
    // Ids from 500 up lie outside the earlier listing, so any row taken from this late reply would
    // be noticed.
    router->reply(late, listing(500, 5, false));
    EXPECT_EQ(nullptr, map->findObject(500));

    // A refused start: reported, not running.
    query->run(results);
    router->replyError(router->last(CMD_START), ERROR_BUSY);
    EXPECT_FALSE(query->isRunning());
    EXPECT_EQ("Couldn't start", reported.back());
    EXPECT_EQ(true, results->failed.back());
}

// ---- command runners ----------------------------------------------------------------------

TEST_F(ActionTest, CommandRepliesInAnyOrderReachTheirOwnListeners)
{
    Reference<CommandRunner> runner(createCommandRunner(argument, kPath, 0xFE0020));
    // Compared as an IObjectCommand pointer because a base class part may sit at another address
    // than the whole object.
    EXPECT_EQ(static_cast<IObjectCommand*>(runner.get()), runner->cast(CAST_OBJECT_1013));
    Reference<Results> a(new Results), b(new Results), c(new Results);
    runner->run(a);
    runner->run(b);
    runner->run(c);
    // Kept in the order sent: index 0 is a's command, 1 is b's and 2 is c's. The replies below
    // pick them by index.
    std::vector<nv::message> sent = router->withCmd(0xFE0020);
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(3u, u32(sent[0], 0x10002));
    // The newest is answered first, with an error; then the oldest.
    router->replyError(sent[2], ERROR_FAILED, "no route");
    EXPECT_EQ(std::vector<bool>({true}), c->failed);
    EXPECT_TRUE(a->failed.empty());
    EXPECT_TRUE(b->failed.empty());
    EXPECT_EQ("Couldn't perform action", reported.back());
    router->reply(sent[0], nv::message());
    EXPECT_EQ(std::vector<bool>({false}), a->failed);
    EXPECT_TRUE(b->failed.empty());

    // b's window closed: its reply reaches nobody else.
    runner->setErrorPrefix(string("Couldn't reboot"));
    runner->run(a);
    runner->removeListener(b);
    // With b removed the error has no listener, but it is still reported to the user.
    router->replyError(sent[1], ERROR_NOTALLOWED);
    EXPECT_TRUE(b->failed.empty());
    EXPECT_EQ(std::vector<bool>({false}), a->failed);
    EXPECT_EQ("Couldn't reboot", reported.back());
    router->reply(router->last(0xFE0020), nv::message());
    EXPECT_EQ(std::vector<bool>({false, false}), a->failed);
    // Removing the listener did not strand b's command: its reply still took it off the list in
    // flight.
    EXPECT_EQ(0u, runner->inFlight());

    runner->setConfirmation(string("Reboot?"));
    EXPECT_EQ("Reboot?", runner->getConfirmation());
}

// A plain function has no object to write to, so the message it was given is kept here for the
// test.
nv::message localSeen;
void localFunction(const nv::message& m)
{
    localSeen = m;
}

TEST_F(ActionTest, ALocalRunnerCallsItsFunction)
{
    Reference<LocalRunner> runner(createLocalRunner(argument, &localFunction));
    Reference<Results> a(new Results);
    // The argument is packed into a message and the function is called within submit. The listener
    // has its success right away, with no reply and no time passing.
    runner->submit(argument, a);
    EXPECT_EQ(3u, u32(localSeen, 0x10002));
    EXPECT_EQ(std::vector<bool>({false}), a->failed);
    EXPECT_EQ("term", runner->getTypeKey());
    EXPECT_TRUE(router->received.empty());
}

}  // namespace
