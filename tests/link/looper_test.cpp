// The looper: handler ids, local delivery, what goes to the router, and how
// messages from the router are routed (or refused).
#include "tests/link/link_fixture.h"

using namespace linkid;

namespace {

class LooperTest : public LinkTest {};

// The id 0xFFFFFFFF asks for a dynamic one, and the lowest free number is given. With 0 taken by
// a, and 1 and 3 fixed, b gets 2 and c gets 4.
TEST_F(LooperTest, DynamicIdsFillTheGapsBetweenFixedOnes)
{
    Reference<IHandler> a(createHandler(nullptr, 0xFFFFFFFF));
    Reference<IHandler> one(createHandler(nullptr, 1));
    Reference<IHandler> three(createHandler(nullptr, 3));
    Reference<IHandler> b(createHandler(nullptr, 0xFFFFFFFF));
    Reference<IHandler> c(createHandler(nullptr, 0xFFFFFFFF));
    EXPECT_EQ(0u, a->getId());
    EXPECT_EQ(2u, b->getId());
    EXPECT_EQ(4u, c->getId());
    // A fixed id that is taken is not registered; the first holder keeps it.
    RecordingHooks first, second;
    Reference<IHandler> seven(createHandler(&first, 7));
    Reference<IHandler> seven2(createHandler(&second, 7));
    nv::message m;
    // Between local handlers the path can name the handler directly, as {7}; a message from the
    // router needs the leading 0, as {0, 7}.
    m.setU32Array(kTo, ids({7}));
    a->send(0u, m);
    EXPECT_EQ(1u, first.requests.size());
    EXPECT_TRUE(second.requests.empty());
    // Leaving frees the id for the next dynamic handler.
    b->close();
    // A closed handler reads as 0xFFFFFFFF, so its old id cannot be mistaken for one still held.
    // The lowest free number is 2 again, which d receives.
    EXPECT_EQ(0xFFFFFFFFu, b->getId());
    Reference<IHandler> d(createHandler(nullptr, 0xFFFFFFFF));
    EXPECT_EQ(2u, d->getId());
}

TEST_F(LooperTest, LocalDeliveryConsumesTheFirstHop)
{
    RecordingHooks hooks;
    Reference<IHandler> target(createHandler(&hooks, 0xFFFFFFFF));
    Reference<IHandler> sender(createHandler(nullptr, 0xFFFFFFFF));
    // The array form of a path ends at 0xFFFFFFFF, which is not a hop. The 0 stands for this
    // program and the next number for the handler. Both are used up on delivery, so the target
    // sees an empty destination.
    const uint32_t p[] = {0, target->getId(), 0xFFFFFFFF};
    nv::message m;
    sender->send(p, m);
    ASSERT_EQ(1u, hooks.requests.size());
    EXPECT_TRUE(path(hooks.requests[0], kTo).empty());
    EXPECT_EQ((std::vector<unsigned int>{0, sender->getId()}), path(hooks.requests[0], kFrom));
    EXPECT_TRUE(proxy->sent.empty());
    // A local request answered inside the send: the reply finds no pending entry yet.
    struct Echo : IHandlerHooks {
        void onRequest(nv::message& q) override
        {
            nv::message r;
            self->reply(q, r);
        }
        void onReply(uint32_t, nv::message&) override {}
        IHandler* self = nullptr;
    } echo;
    Reference<IHandler> echoer(createHandler(&echo, 0xFFFFFFFF));
    // The handler is created from the hooks, and the hooks need the handler to reply through, so
    // self can be set only after creation and before the first request arrives.
    echo.self = echoer;
    RecordingHooks askerHooks;
    Reference<IHandler> asker(createHandler(&askerHooks, 0xFFFFFFFF));
    Reference<RecordingListener> l(new RecordingListener);
    const uint32_t ep[] = {0, echoer->getId(), 0xFFFFFFFF};
    nv::message q;
    asker->request(ep, q, l, 0);
    // The answer comes back while request() is still running, before the listener is stored under
    // the request id. It goes to the asker's own hooks instead, and the listener hears nothing.
    EXPECT_TRUE(l->got.empty());
    EXPECT_EQ(1u, askerHooks.replies.size());
}

TEST_F(LooperTest, RouterMessagesCarryDestinationReturnPathAndOneTagPerSend)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    const uint32_t p[] = {13, 4, 0xFFFFFFFF};
    nv::message m;
    h->send(p, m);
    ASSERT_EQ(1u, proxy->sent.size());
    const nv::message& out = proxy->sent[0];
    EXPECT_EQ((std::vector<unsigned int>{13, 4}), path(out, kTo));
    EXPECT_EQ((std::vector<unsigned int>{0, h->getId()}), path(out, kFrom));
    ASSERT_EQ(1u, out.countStringArray(kClientTag));
    EXPECT_STREQ("ruvelo-3.42", out.getStringArrayRef(kClientTag)[0].c_str());
    // Sending the same message again sends what has accumulated.
    h->send(p, m);
    EXPECT_EQ(2u, proxy->sent[1].countStringArray(kClientTag));
}

TEST_F(LooperTest, RouterMessagesAreRoutedByTheirDestination)
{
    RecordingHooks hooks;
    Reference<IHandler> h(createHandler(&hooks, 9));
    // Delivery needs a first hop of 0 and a second naming a handler; what follows is left for that
    // handler, so {0, 9, 5} arrives as {5}. A path of {1, 9} is not for this program, and {0}
    // names nobody.
    struct Case {
        std::vector<unsigned int> to;
        bool delivered;
    } cases[] = {{{0, 9}, true}, {{0, 9, 5}, true}, {{1, 9}, false}, {{0}, false}, {{}, false}};
    for (const Case& c : cases) {
        hooks.requests.clear();
        nv::message m;
        // For the empty case the field is left out altogether, so the looper must cope with a
        // message that has no destination.
        if (!c.to.empty())
            m.setU32Array(kTo, vector<unsigned int>(c.to.data(), c.to.data() + c.to.size()));
        getLooper()->receive(m);
        EXPECT_EQ(c.delivered ? 1u : 0u, hooks.requests.size());
        if (c.delivered) {
            // Skipping two hops is valid just for the delivered cases, which have at least two;
            // {0} and {} would run past the end.
            EXPECT_EQ(std::vector<unsigned int>(c.to.begin() + 2, c.to.end()), path(hooks.requests[0], kTo));
        }
    }
}

TEST_F(LooperTest, RouterCannotReachLocalOnlyHandlers)
{
    // The program's own stores under their fixed ids, a local server that marks
    // itself, and a dynamic handler that happens to get one of the fixed ids.
    RecordingHooks book, marked, dynamic, open;
    // Takes id 0, so that with 1 in use the dynamic handler below lands on 2.
    Reference<IHandler> first(createHandler(nullptr, 0xFFFFFFFF));  // id 0
    Reference<IHandler> addressBook(createHandler(&book, 1));
    Reference<IHandler> dyn(createHandler(&dynamic, 0xFFFFFFFF));  // id 2
    Reference<IHandler> server(createHandler(&marked, 12));
    Reference<IHandler> plain(createHandler(&open, 13));
    ASSERT_EQ(2u, dyn->getId());
    setLocalOnly(server, true);
    // Id 1 is refused without being marked, 12 because of its mark. Id 2 is reachable because it
    // was given dynamically, and 13 because a fixed id alone does not make a handler local-only.
    for (uint32_t id : {1u, 2u, 12u, 13u}) {
        nv::message m;
        m.setU32Array(kTo, ids({0, id}));
        m.setU32(kCmd, 0xFE0004);
        getLooper()->receive(m);
    }
    EXPECT_TRUE(book.requests.empty());
    EXPECT_TRUE(marked.requests.empty());
    EXPECT_EQ(1u, dynamic.requests.size());
    EXPECT_EQ(1u, open.requests.size());
    // Local senders still reach them.
    nv::message local;
    local.setU32Array(kTo, ids({1}));
    plain->send(0u, local);
    EXPECT_EQ(1u, book.requests.size());
    // The mark goes with the handler: the next one under that id is reachable.
    server->close();
    EXPECT_FALSE(isLocalOnly(server));
    // This handler shares its hooks with the one under 13, so the count there goes from one to
    // two.
    Reference<IHandler> next(createHandler(&open, 12));
    nv::message again;
    again.setU32Array(kTo, ids({0, 12}));
    getLooper()->receive(again);
    EXPECT_EQ(2u, open.requests.size());
}

TEST_F(LooperTest, RefusedHandlerLeavesTheHolderRegistered)
{
    RecordingHooks first, second;
    Reference<IHandler> holder(createHandler(&first, 7));
    setLocalOnly(holder, true);
    Reference<IHandler> refused(createHandler(&second, 7));
    // The refused handler is a live object that holds no registration. Its close must not remove
    // the holder's entry or local-only mark, although both were created with id 7.
    refused->close();
    EXPECT_TRUE(isLocalOnly(holder));
    Reference<IHandler> sender(createHandler(nullptr, 0xFFFFFFFF));
    nv::message m;
    m.setU32Array(kTo, ids({7}));
    sender->send(0u, m);
    EXPECT_EQ(1u, first.requests.size());
    EXPECT_TRUE(second.requests.empty());
    // The holder's own close still frees the id.
    holder->close();
    Reference<IHandler> next(createHandler(&second, 7));
    nv::message again;
    again.setU32Array(kTo, ids({7}));
    sender->send(0u, again);
    // These hooks belonged to the refused handler too and had received nothing, so the one request
    // proves that the new holder got the id.
    EXPECT_EQ(1u, second.requests.size());
}

TEST_F(LooperTest, RouterRepliesReachLocalOnlyHandlersOnlyForTheirOwnRequests)
{
    RecordingHooks book;
    Reference<IHandler> addressBook(createHandler(&book, 1));
    // Builds a reply as the router would send it to handler 1, with a free choice of request id,
    // so guessed, real and repeated ids go the same way.
    auto routerReply = [&](uint32_t reqId) {
        nv::message r;
        r.setU32Array(kTo, ids({0, 1}));
        r.setU32(kType, 2);
        r.setU32(kReqId, reqId);
        getLooper()->receive(r);
    };
    // Guessed request ids reach nothing.
    for (uint32_t id : {0u, 1u, 2u, 3u})
        routerReply(id);
    EXPECT_TRUE(book.replies.empty());
    // A request that went to the router gets its one reply.
    const uint32_t p[] = {13, 4, 0xFFFFFFFF};
    nv::message q;
    uint32_t id = addressBook->request(p, q);
    // Three replies, one delivery: id + 1 matches no open request, the first id closes the entry,
    // and the repeat finds it gone.
    routerReply(id + 1);
    routerReply(id);
    routerReply(id);
    ASSERT_EQ(1u, book.replies.size());
    EXPECT_EQ(id, book.replyIds[0]);
    // A request without a reply asked for opens nothing; nor does a local request.
    nv::message n;
    addressBook->send(p, n);
    // send() opens no entry, so a reply with id 0 must not slip through as its answer.
    routerReply(0);
    Reference<IHandler> other(createHandler(nullptr, 0xFFFFFFFF));
    nv::message local;
    const uint32_t lp[] = {0, other->getId(), 0xFFFFFFFF};
    // This request stayed inside the program, so its id, though real, gives the router no right to
    // reply.
    uint32_t localId = addressBook->request(lp, local);
    routerReply(localId);
    EXPECT_EQ(1u, book.replies.size());
}

TEST_F(LooperTest, RelayDisconnectClosesOnlyForOurAgent)
{
    for (uint32_t peer : {0xFFFFFFFFu, 77u, 78u}) {
        // The connection is shared by the three rounds; without the reset the close in round 77
        // would still show in round 78.
        connection->closed = false;
        connection->closeReasons.clear();
        proxy->peer = peer;
        nv::message m;
        m.setU32(kCmd, kCmdDisconnected);
        // The message comes by way of {2, 77}, and it is the last hop that must equal the proxy's
        // peer. Of the three peers tried, 77 alone closes the connection.
        unsigned int from[] = {2, 77};
        m.setU32Array(kFrom, vector<unsigned int>(from, from + 2));
        getLooper()->receive(m);
        EXPECT_EQ(peer == 77u, connection->closed) << peer;
    }
}

TEST_F(LooperTest, GlobalHandlerIsSharedAndListenersSeeEachMessage)
{
    IHandler* g = getGlobalHandler();
    EXPECT_EQ(g, getGlobalHandler());
    Reference<RecordingListener> l(new RecordingListener);
    addGlobalListener(l);
    // Adding the same listener twice keeps two entries, so one message is seen twice.
    addGlobalListener(l);
    nv::message m;
    unsigned int to[] = {0, g->getId()};
    m.setU32Array(kTo, vector<unsigned int>(to, to + 2));
    m.setU32(kCmd, kCmdNotify);
    getLooper()->receive(m);
    EXPECT_EQ(2u, l->got.size());
    // The ILooper part may lie at another address than the whole object, so the pointer is
    // converted before the two are compared. An interface number that is not supported gives null.
    EXPECT_EQ(static_cast<ILooper*>(getLooper()), getLooper()->cast(CAST_LOOPER));
    EXPECT_EQ(nullptr, getLooper()->cast(1));
}

}  // namespace
