// The local object server: paging of CMD_GETALL, policies, subscriptions and
// their notifications, object ids, and that it answers only from timer events
// and only to the program itself.
#include "api/connection/local_server.h"
#include "tests/link/link_fixture.h"

using namespace linkid;

namespace {

const uint32_t kId = linkid::key(STD_ID, TAG_U32);
const uint32_t kObjs = linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY);
const uint32_t kGetAllId = linkid::key(STD_GETALLID, TAG_U32);
const uint32_t kDead = linkid::key(STD_DEAD, TAG_U32);
// This field and kName belong to the tests. The server learns of the flag only through
// TestServer::isHidden.
const uint32_t kHiddenFlag = linkid::key(0x77, TAG_BOOL);
const uint32_t kName = linkid::key(0x10, TAG_STRING);
// Not one of the fixed ids of the program's own stores: only the server's own
// mark keeps the router out.
const uint32_t kServerId = 21;

// Hides objects by a flag in the object itself; one without the flag is visible. The counters show
// how often the server reports its first subscriber arriving and its last one leaving.
struct TestServer : LocalServer {
    explicit TestServer(uint32_t id) : LocalServer(id) {}
    bool isHidden(const nv::message& o) override { return o.getBool(kHiddenFlag, false); }
    void firstSubscriber() override { ++firsts; }
    void noSubscribers() override { ++lasts; }
    int firsts = 0;
    int lasts = 0;
};

// Objects travel as flattened messages inside the reply, so each is parsed again to read its id.
// The order of the reply is kept, and an object without an id shows up as 0.
std::vector<uint32_t> pageIds(const nv::message& reply)
{
    std::vector<uint32_t> out;
    const vector<nv::bytes>& objs = reply.getMessageArrayRef(kObjs);
    for (size_t i = 0; i < objs.size(); ++i)
        out.push_back(nv::message(objs[i].data(), (uint32_t)objs[i].size()).getU32(kId, 0));
    return out;
}

class LocalServerTest : public LinkTest {
protected:
    void SetUp() override
    {
        // The looper must be fresh before server and client register their handlers with it.
        LinkTest::SetUp();
        server = new TestServer(kServerId);
        client = createHandler(&clientHooks, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        // Both handlers go before the base releases the looper.
        client = nullptr;
        server = nullptr;
        LinkTest::TearDown();
    }
    // Sends one request and runs the timers; the reply, or an empty message.
    nv::message ask(uint32_t cmd, nv::message q = nv::message())
    {
        Reference<RecordingListener> l(new RecordingListener);
        const uint32_t p[] = {0, kServerId, 0xFFFFFFFF};
        client->requestCmd(cmd, p, q, l, 0);
        // The server only queues the request here and answers from a timer event. An answer inside
        // the send would re-enter the caller.
        EXPECT_TRUE(l->got.empty()) << "answered inside the send";
        advanceFakeTime(0);
        EXPECT_EQ(1u, l->got.size());
        return l->got.empty() ? nv::message() : l->got[0];
    }
    Reference<TestServer> server;
    // The client holds a pointer to these hooks, so they are declared before it and outlive it.
    RecordingHooks clientHooks;
    Reference<IHandler> client;
};

TEST_F(LocalServerTest, GetAllPagesNineteenVisibleObjectsWithContinuationIds)
{
    // 45 visible objects and hidden ones between them.
    std::vector<uint32_t> visible;
    for (int i = 0; i < 60; ++i) {
        nv::message o;
        // Every fourth object is hidden, ids 4, 8 and so on up to 60. That leaves 45 visible ones,
        // the last with id 59.
        bool hidden = i % 4 == 3;
        o.setBool(kHiddenFlag, hidden);
        uint32_t id = server->addObject(o);
        if (!hidden)
            visible.push_back(id);
    }
    visible.resize(45);
    // Hide the ones past the 45th visible object.
    for (uint32_t id = visible.back() + 1; id <= 60; ++id) {
        nv::message o;
        o.setBool(kHiddenFlag, true);
        server->setObject(id, o);
    }
    std::vector<uint32_t> got;
    std::vector<size_t> sizes;
    nv::message q;
    // Three pages are enough; the limit of five stops the loop if the continuation id never goes
    // away.
    for (int page = 0; page < 5; ++page) {
        nv::message r = ask(CMD_GETALL, q);
        ASSERT_FALSE(isError(r, nullptr, nullptr));
        std::vector<uint32_t> ids = pageIds(r);
        sizes.push_back(ids.size());
        got.insert(got.end(), ids.begin(), ids.end());
        // Only the last page lacks the id. Page one ends with visible[18], id 25, so it must name
        // visible[19], id 26. Page two names visible[38], id 51, and seven objects remain for page
        // three.
        if (!r.hasU32(kGetAllId))
            break;
        // The continuation id is the next visible object's.
        EXPECT_EQ(visible[got.size()], r.getU32(kGetAllId, 0));
        q = nv::message();
        q.setU32(kGetAllId, r.getU32(kGetAllId, 0));
    }
    EXPECT_EQ((std::vector<size_t>{19, 19, 7}), sizes);
    EXPECT_EQ(visible, got);
}

TEST_F(LocalServerTest, UnknownStartIdAndUnknownCommands)
{
    uint32_t a = server->addObject(nv::message());
    server->addObject(nv::message());
    // The second removal finds nothing. From here a is an id that was once in use, tested below
    // beside 999, which never was.
    EXPECT_TRUE(server->removeObject(a));
    EXPECT_FALSE(server->removeObject(a));
    struct Case {
        uint32_t cmd;
        uint32_t start;
        uint32_t error;
    } cases[] = {{CMD_GETALL, a, ERROR_UNKNOWNID}, {CMD_GETALL, 999, ERROR_UNKNOWNID},
                 {CMD_ADDOBJ, 0, ERROR_NOTIMP},    {CMD_SETOBJ, 0, ERROR_NOTIMP},
                 {CMD_REMOVEOBJ, 0, ERROR_NOTIMP}, {CMD_GETOBJ, 0, ERROR_NOTIMP},
                 {CMD_MOVEOBJ, 0, ERROR_NOTIMP},   {0x4711, 0, ERROR_NOTIMP}};
    for (const Case& c : cases) {
        nv::message q;
        // A start of 0 means that the field is left out.
        if (c.start)
            q.setU32(kGetAllId, c.start);
        nv::message r = ask(c.cmd, q);
        uint32_t code = 0;
        // Starts non-empty, so a length of 0 afterwards shows that isError overwrote it.
        string text("x");
        EXPECT_TRUE(isError(r, &code, &text)) << std::hex << c.cmd;
        EXPECT_EQ(c.error, code) << std::hex << c.cmd;
        EXPECT_EQ(0u, text.length());
        EXPECT_FALSE(r.hasItem(kErrStr));
    }
    // CMD_GET answers the object with the lowest id, or an empty message.
    nv::message first = ask(CMD_GET);
    // The object with id a is gone, which makes a + 1 the lowest.
    EXPECT_EQ(a + 1, first.getU32(kId, 0));
    server->removeObject(a + 1);
    EXPECT_FALSE(ask(CMD_GET).hasU32(kId));
}

TEST_F(LocalServerTest, PoliciesListTheSixCommandsAsAllowed)
{
    nv::message r = ask(CMD_GETPOLICIES);
    // Policies come in the same form as objects, with the command number as the id.
    EXPECT_EQ(
        (std::vector<uint32_t>{CMD_GETALL, CMD_ADDOBJ, CMD_SETOBJ, CMD_REMOVEOBJ, CMD_MOVEOBJ, CMD_GETOBJ}),
        pageIds(r));
    const vector<nv::bytes>& objs = r.getMessageArrayRef(kObjs);
    for (size_t i = 0; i < objs.size(); ++i) {
        nv::message p(objs[i].data(), (uint32_t)objs[i].size());
        // The default of 7 makes a missing field fail, since 0 has to be really present. The
        // default of false does the same for the next field.
        EXPECT_EQ(0u, p.getU32(linkid::key(1, TAG_U32), 7));
        EXPECT_TRUE(p.getBool(linkid::key(2, TAG_BOOL), false));
    }
}

TEST_F(LocalServerTest, EachSubscriptionGetsItsNotifications)
{
    Reference<RecordingListener> notes(new RecordingListener);
    const uint32_t p[] = {0, kServerId, 0xFFFFFFFF};
    nv::message s1, s2, u;
    // The same client subscribes twice over the same path. These count as two subscriptions, and
    // each gets its own notification.
    client->requestCmd(CMD_SUBSCRIBE, p, s1);
    client->requestCmd(CMD_SUBSCRIBE, p, s2);
    advanceFakeTime(0);
    EXPECT_EQ(2u, server->subscriberCount());
    EXPECT_EQ(1, server->firsts);
    nv::message o;
    o.setString(kName, string("router"));
    // Notifications go out inside addObject: the hooks have them without the timers being run.
    uint32_t id = server->addObject(o);
    // Each notification is a request to the subscriber: its hooks see it.
    std::vector<nv::message> n;
    for (auto& m : clientHooks.requests)
        if (m.getU32(kCmd, 0) == CMD_NOTIFY)
            n.push_back(m);
    ASSERT_EQ(2u, n.size());
    EXPECT_EQ((std::vector<uint32_t>{id}), pageIds(n[0]));
    EXPECT_TRUE(path(n[0], kTo).empty());
    clientHooks.requests.clear();
    // Takes away one of the two subscriptions, so one notification still arrives below and the
    // last-subscriber hook stays silent.
    client->sendCmd(CMD_UNSUBSCRIBE, p, u);
    advanceFakeTime(0);
    EXPECT_EQ(0, server->lasts);
    server->removeObject(id);
    ASSERT_EQ(1u, clientHooks.requests.size());
    // A removed object is announced by its id and the dead mark alone. The count of 2 shows that
    // its other fields, such as the name, are left out.
    nv::message dead(clientHooks.requests[0].getMessageArrayRef(kObjs)[0].data(),
                     (uint32_t)clientHooks.requests[0].getMessageArrayRef(kObjs)[0].size());
    EXPECT_EQ(id, dead.getU32(kId, 0));
    EXPECT_EQ(1u, dead.getU32(kDead, 0));
    EXPECT_EQ(2u, dead.count());
    clientHooks.requests.clear();
    // Tells subscribers that something changed without naming an object, so the list is missing
    // altogether.
    server->notifyChanged();
    ASSERT_EQ(1u, clientHooks.requests.size());
    EXPECT_FALSE(clientHooks.requests[0].hasArray(kObjs));
    // A path that is not subscribed changes nothing; the last one leaving calls the hook.
    Reference<IHandler> stranger(createHandler(nullptr, 0xFFFFFFFF));
    nv::message su, u2;
    stranger->sendCmd(CMD_UNSUBSCRIBE, p, su);
    advanceFakeTime(0);
    EXPECT_EQ(1u, server->subscriberCount());
    // Removes the remaining subscription, which brings the count to 0 and calls the hook once.
    client->sendCmd(CMD_UNSUBSCRIBE, p, u2);
    advanceFakeTime(0);
    EXPECT_EQ(0u, server->subscriberCount());
    EXPECT_EQ(1, server->lasts);
}

TEST_F(LocalServerTest, RequestsAreAnsweredInOrderOneTimerEventEach)
{
    server->addObject(nv::message());
    Reference<RecordingListener> l(new RecordingListener);
    const uint32_t p[] = {0, kServerId, 0xFFFFFFFF};
    for (uint32_t cmd : {(uint32_t)CMD_GET, (uint32_t)CMD_GETPOLICIES, (uint32_t)CMD_GETALL}) {
        nv::message q;
        client->requestCmd(cmd, p, q, l, 0);
    }
    EXPECT_TRUE(l->got.empty());
    EXPECT_EQ(3u, server->queuedRequests());
    // One timer for each queued request; a single advance by 0 then runs all three.
    EXPECT_EQ(3u, fakeTimerCount());
    advanceFakeTime(0);
    ASSERT_EQ(3u, l->got.size());
    // The contents prove the order: object 1 for CMD_GET, six entries for the policies, one object
    // for the full list.
    EXPECT_EQ(1u, l->got[0].getU32(kId, 0));
    EXPECT_EQ(6u, l->got[1].countMessageArray(kObjs));
    EXPECT_EQ(1u, l->got[2].countMessageArray(kObjs));
    // A request that wants no reply is processed all the same.
    nv::message s;
    client->sendCmd(CMD_SUBSCRIBE, p, s);
    advanceFakeTime(0);
    EXPECT_EQ(1u, server->subscriberCount());
}

TEST_F(LocalServerTest, RouterMessagesNeverReachIt)
{
    server->addObject(nv::message());
    for (uint32_t cmd : {(uint32_t)CMD_GETALL, (uint32_t)CMD_SUBSCRIBE, (uint32_t)CMD_ADDOBJ}) {
        nv::message m;
        m.setU32Array(kTo, ids({0, kServerId}));
        m.setU32Array(kFrom, ids({13, 4}));
        m.setU32(kCmd, cmd);
        // A reply is asked for, so any answer, even an error, would show up in the recording
        // session checked below.
        m.setBool(kReplyExp, true);
        m.setU32(kReqId, 1);
        // Enters the looper the way a session hands over what it received.
        getLooper()->receive(m);
    }
    EXPECT_EQ(0u, server->queuedRequests());
    advanceFakeTime(0);
    EXPECT_EQ(0u, server->subscriberCount());
    EXPECT_TRUE(proxy->sent.empty());
    EXPECT_TRUE(isLocalOnly(server->getHandler()));
}

TEST_F(LocalServerTest, FreeIdsSkipTakenOnesAndWrapPastTheLast)
{
    EXPECT_EQ(1u, server->addObject(nv::message()));
    EXPECT_EQ(2u, server->addObject(nv::message()));
    // Occupies an id ahead of the counter: the next object gets 3, and the one after it skips 4
    // and gets 5.
    server->setObject(4, nv::message());
    EXPECT_EQ(3u, server->addObject(nv::message()));
    EXPECT_EQ(5u, server->addObject(nv::message()));
    server->setObject(0xFFFFFFFE, nv::message());
    // An object stored with setObject is listed with its id.
    nv::message r = ask(CMD_GETALL);
    // The list is sorted by id and not by time of storing: 4 was stored before 3.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3, 4, 5, 0xFFFFFFFE}), pageIds(r));
}

TEST_F(LocalServerTest, ServerGoingAwayWithQueuedRequestsLeavesNoTimer)
{
    const uint32_t p[] = {0, kServerId, 0xFFFFFFFF};
    nv::message q;
    client->requestCmd(CMD_GET, p, q);
    // The fixture holds the last reference, so the server is destroyed here with its request still
    // waiting and must cancel the timer itself.
    server = nullptr;
    EXPECT_EQ(0u, fakeTimerCount());
    // A timer left behind would now fire into the destroyed server.
    advanceFakeTime(0);
    // The id is free again.
    Reference<TestServer> again(new TestServer(kServerId));
    EXPECT_EQ(kServerId, again->getHandler()->getId());
}

}  // namespace
