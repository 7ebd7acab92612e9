// The router link end to end: a real TCP connection over loopback to the
// router-side test peer, the secure session's login in both forms, and
// requests, replies and notifications through handlers and the looper. What
// the client sent is checked against the peer's own record of what it received.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "api/connection/connection.h"
#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "tests/link/recorders.h"
#include "tests/link/peer_link.h"
#include "tests/peer/peer_control.h"
#include "vuz/window/timer.h"
#include "vuz/window/timer_clock.h"

#include <winsock2.h>
#include <windows.h>

using namespace linkid;

namespace {

// Runs the client against a scripted router peer and checks both what the client reports and what
// the peer recorded. A test sets the peer up with a profile, a fault or a registered reply,
// connects, logs in, and pumps the looper until a listener has heard something. The listeners are
// shared through the fixture: loginResult counts login outcomes, and states collects connection
// changes, where a second entry of 0 means closed and its text gives the reason. Faults in the
// login have to be set before connect, while later ones are set after the login has passed.
void checkBoardInformation()
{
    EXPECT_STREQ("HX-5009", boardName.c_str());
    EXPECT_STREQ("arm64", boardArch.c_str());
    EXPECT_STREQ("hx", boardFamily.c_str());
    EXPECT_EQ(0u, daughter.length());  // "none" means no daughter board
    EXPECT_TRUE(hasPwd);
    ASSERT_EQ(3u, boardFeatures.size());
    EXPECT_EQ(3u, boardFeatures[2]);
    EXPECT_EQ(0xFFFFFFFFu, getLogin()->getPolicy());
}

TEST_F(LinkE2E, LogsInWithTheSaltedFormAndReadsTheBoard)
{
    // The profile is the inside of a JSON object and has to be in place before connecting, as it
    // decides which form the peer uses.
    setProfile("\"form\":\"salted\",\"user\":\"admin\",\"password\":\"s3cret\"");
    connect();
    login("admin", "s3cret");
    ASSERT_EQ(1, loginResult->results);
    EXPECT_TRUE(loginResult->ok);
    // The listener heard, once and before the result, that the proof was awaited.
    EXPECT_EQ(1, loginResult->answeredBeforeResult);
    EXPECT_EQ(1, loginResult->answered);
    checkBoardInformation();
    // The routing fields and the client tag, as the router received them.
    uint32_t g = getGlobalHandler()->getId();
    std::string from = "\"u32[]:SYS_FROM\":[0," + std::to_string(g) + "]";
    // The fragment must appear in the peer's record of a message for path [13,4] with command 7,
    // so the fields are checked as received and not as the client built them.
    EXPECT_TRUE(
        peerReceived("[13,4]", 7, from + ",\"0xA0FF001C\":[\"ruvelo-3.42\"],\"bool:SYS_REPLYEXP\":true"));
    EXPECT_TRUE(peerReceived("[120]", 5, from + ",\"0xA0FF001C\":[\"ruvelo-3.42\"]"));
    EXPECT_EQ(1u, states->states.size());  // still connected
}

TEST_F(LinkE2E, LogsInWithTheMsChapForm)
{
    setProfile("\"form\":\"mschap\",\"user\":\"admin\",\"password\":\"pw\"");
    connect();
    login("admin", "pw");
    ASSERT_EQ(1, loginResult->results);
    EXPECT_TRUE(loginResult->ok);
    checkBoardInformation();
}

TEST_F(LinkE2E, WrongPasswordIsRejected)
{
    for (const char* form : {"salted", "mschap"}) {
        SCOPED_TRACE(form);
        // The second form starts with a new link and new listeners, so the counts below begin at
        // zero again.
        dropLink();
        states = new StateListener;
        loginResult = new LoginListener;
        setProfile(std::string("\"form\":\"") + form + "\",\"password\":\"right\",\"reject\":\"proof\"");
        connect();
        login("admin", "wrong");
        ASSERT_EQ(1, loginResult->results);
        EXPECT_FALSE(loginResult->ok);
        EXPECT_FALSE(loginResult->noAnswer);
        // The client did answer the challenge; it is the proof that the router turns down, which
        // sets this case apart from a router that stays silent.
        EXPECT_EQ(1, loginResult->answeredBeforeResult);
        // Nothing of the queued requests reached the router.
        EXPECT_FALSE(peerReceived("[13,4]", 7, "", 300));
    }
}

TEST_F(LinkE2E, RouterThatNeverAnswersReportsNoAnswer)
{
    // The 3 s login wait runs ten times faster.
    static ScaledTimerClock fast(10);
    setTimerClock(&fast);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"fault\",\"name\":\"no_challenge\"}"));
    connect();
    DWORD start = GetTickCount();
    login("admin", "");
    ASSERT_EQ(1, loginResult->results);
    EXPECT_FALSE(loginResult->ok);
    EXPECT_TRUE(loginResult->noAnswer);
    EXPECT_EQ(0, loginResult->answered);  // no challenge came to answer
    // GetTickCount runs in real time, so a result within 2.5 s shows that the scaled clock was
    // used; the unscaled wait would take 3 s.
    EXPECT_LT(GetTickCount() - start, 2500u);
    EXPECT_EQ(1u, states->states.size());  // the connection stays open
}

TEST_F(LinkE2E, LateChallengeIsStillAnswered)
{
    // The login wait runs ten times faster (300 ms); the router holds the challenge
    // until the client has given up waiting, however long either side takes.
    static ScaledTimerClock fast(10);
    setTimerClock(&fast);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"fault\",\"name\":\"challenge_hold\"}"));
    connect();
    // Calls the login directly, since this test has to act between the first result and the
    // second.
    getLogin()->login(string("admin"), string(""), loginResult);
    // The second condition ends the wait early if the connection closes, so the checks then fail
    // at once and not after the full timeout.
    ASSERT_TRUE(pumpUntil([&] { return loginResult->results >= 1 || states->states.size() > 1; }));
    EXPECT_TRUE(loginResult->noAnswer);
    // Waits until the peer really holds the challenge; a release before that would have nothing to
    // let go.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"wait\",\"event\":\"fault\",\"where\":{\"name\":\"challenge_hold\"}}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"release\"}"));
    ASSERT_TRUE(pumpUntil([&] { return loginResult->results >= 2 || states->states.size() > 1; }));
    EXPECT_EQ(2, loginResult->results);
    EXPECT_TRUE(loginResult->ok);  // the last result: the login went through
    EXPECT_FALSE(loginResult->noAnswer);
    EXPECT_STREQ("HX-5009", boardName.c_str());
}

TEST_F(LinkE2E, MalformedChallengeClosesTheConnection)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"fault\",\"name\":\"challenge_size\",\"size\":34}"));
    connect();
    login("admin", "");
    ASSERT_EQ(2u, states->states.size());
    EXPECT_EQ(0u, states->states[1]);
    EXPECT_EQ("bogus challenge", states->texts[1]);
    // The login listener hears nothing at all here; the failure is reported by the connection's
    // state alone.
    EXPECT_EQ(0, loginResult->results);
}

TEST_F(LinkE2E, RecordWithABadMacClosesTheConnection)
{
    connect();
    login("admin", "");
    ASSERT_TRUE(loginResult->ok);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[40],\"reply\":{\"u32:1\":5}}"));
    // Set after the login, so the login's own records pass and the reply to the next request is
    // the one damaged.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"fault\",\"name\":\"flip_mac\",\"byte\":3}"));
    Reference<RecordingListener> l(new RecordingListener);
    nv::message m;
    getGlobalHandler()->request(40u, m, l, 0);
    ASSERT_TRUE(pumpUntil([&] { return states->states.size() > 1; }));
    EXPECT_EQ("decryption failed", states->texts[1]);
    // The damaged reply must not reach the listener, even though its record did arrive.
    EXPECT_TRUE(l->got.empty());
}

TEST_F(LinkE2E, RequestsQueuedBeforeLoginGoOutAfterIt)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[33],\"reply\":{\"u32:1\":77}}"));
    connect();
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    Reference<RecordingListener> l(new RecordingListener);
    // 0xFFFFFFFF ends the path and is not sent: the peer sees [33].
    const uint32_t p[] = {33, 0xFFFFFFFF};
    nv::message early;
    // Key 0x08000002 is the field the peer's record shows as "u32:2".
    early.setU32(0x08000002, 5);
    // The session exists once something is sent; the login then starts it.
    h->request(p, early, l, 0);
    // Gives a request that was wrongly let through time to reach the peer, so its absence means
    // something.
    pumpFor(200);
    EXPECT_FALSE(peerReceived("[33]", -1, "", 300)) << "sent before the login";
    login("admin", "");
    ASSERT_TRUE(loginResult->ok);
    ASSERT_TRUE(pumpUntil([&] { return !l->got.empty(); }));
    EXPECT_EQ(77u, l->got[0].getU32(0x08000001, 0));
    EXPECT_TRUE(peerReceived("[33]", -1, "\"u32:2\":5,\"u32:SYS_REQID\":1"));
}

TEST_F(LinkE2E, UnansweredRequestEndsInTheTimeoutReply)
{
    connect();
    login("admin", "");
    ASSERT_TRUE(loginResult->ok);
    // The prefix form makes [34] cover the path [34,9], and the peer takes the request without
    // replying.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[34],\"prefix\":true,\"none\":true}"));
    Reference<RecordingListener> l(new RecordingListener);
    const uint32_t p[] = {34, 9, 0xFFFFFFFF};
    nv::message m;
    getGlobalHandler()->requestCmd(0xFE000D, p, m, l, 300);
    ASSERT_TRUE(pumpUntil([&] { return !l->got.empty(); }, 3000));
    uint32_t code = 0;
    EXPECT_TRUE(isError(l->got[0], &code, nullptr));
    // The listener gets the timeout as an ordinary error reply, so it needs no separate path for a
    // router that is silent.
    EXPECT_EQ(kErrorTimeout, code);
    // Shows that the request did arrive, so the timeout comes from the missing reply and not from
    // a message that was never sent.
    EXPECT_TRUE(peerReceived("[34,9]", 0xFE000D, "\"bool:SYS_REPLYEXP\":true"));
}

TEST_F(LinkE2E, NotificationsReachTheSubscriber)
{
    connect();
    login("admin", "");
    ASSERT_TRUE(loginResult->ok);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[35],\"command\":\"CMD_SUBSCRIBE\",\"reply\":{}}"));
    // Declared before the handler that gets its address, so it is destroyed after the handler's
    // reference is dropped.
    RecordingHooks hooks;
    Reference<IHandler> h(createHandler(&hooks, 0xFFFFFFFF));
    Reference<RecordingListener> sub(new RecordingListener);
    const uint32_t p[] = {35, 0xFFFFFFFF};
    nv::message s;
    ASSERT_TRUE(h->subscribe(sub, p, s));
    std::string from = "\"u32[]:SYS_FROM\":[0," + std::to_string(h->getId()) + "]";
    pumpFor(100);
    ASSERT_TRUE(peerReceived("[35]", 0xFE0012, from));
    std::string push = "{\"cmd\":\"push\",\"message\":{\"SYS_TO\":[0," + std::to_string(h->getId()) +
                       "],\"SYS_CMD\":\"CMD_NOTIFY\",\"u32:1\":9}}";
    ASSERT_TRUE(peer.ok(push));
    ASSERT_TRUE(pumpUntil([&] { return !sub->got.empty(); }));
    EXPECT_EQ(9u, sub->got[0].getU32(0x08000001, 0));
    // The notification also passes the handler's own hooks, once, besides going to the subscriber.
    EXPECT_EQ(1u, hooks.requests.size());
}

TEST_F(LinkE2E, RouterMessageForALocalOnlyHandlerIsDropped)
{
    connect();
    login("admin", "");
    ASSERT_TRUE(loginResult->ok);
    // Id 1 is the address book's: saved logins and passwords.
    RecordingHooks book, open;
    Reference<IHandler> addressBook(createHandler(&book, 1));
    Reference<IHandler> other(createHandler(&open, 0xFFFFFFFF));
    // The message for the local-only handler is pushed first. The stream keeps its order, so once
    // the second has arrived the first has been received as well.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"push\",\"message\":{\"SYS_TO\":[0,1],\"SYS_CMD\":\"CMD_GETALL\"}}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"push\",\"message\":{\"SYS_TO\":[0," + std::to_string(other->getId()) +
                        "],\"SYS_CMD\":\"CMD_GETALL\"}}"));
    ASSERT_TRUE(pumpUntil([&] { return !open.requests.empty(); }));
    pumpFor(100);
    EXPECT_TRUE(book.requests.empty());
    // Dropping the message leaves the connection open.
    EXPECT_EQ(1u, states->states.size());
}

TEST_F(LinkE2E, RefusedPortClosesWithItsReason)
{
    // A loopback port that nobody listens on.
    SOCKET probe = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The port is still zero here, so the system picks a free one; getsockname reads it back, and
    // closing the socket leaves a port without a listener.
    bind(probe, (sockaddr*)&a, sizeof a);
    int al = sizeof a;
    getsockname(probe, (sockaddr*)&a, &al);
    closesocket(probe);
    Connection* c = createConnection(false);
    c->addStateListener(states);
    c->connect(string("127.0.0.1"), ntohs(a.sin_port));
    ASSERT_TRUE(pumpUntil([&] { return !states->states.empty(); }));
    EXPECT_EQ(0u, states->states[0]);
    EXPECT_EQ("connection refused", states->texts[0]);
    EXPECT_FALSE(c->isOpen());
}

TEST_F(LinkE2E, UnresolvableHostClosesWithItsName)
{
    Connection* c = createConnection(false);
    c->addStateListener(states);
    // The .invalid domain is reserved and does not resolve. Port 0 stands for the default, which
    // getPort gives before the lookup is done.
    c->connect(string("no-such-router.invalid"), 0);
    EXPECT_EQ(8291u, c->getPort());
    // The wait is long because a failing lookup can take the system's resolver many seconds.
    ASSERT_TRUE(pumpUntil([&] { return !states->states.empty(); }, 20000));
    EXPECT_EQ(0u, states->states[0]);
    EXPECT_EQ("could not resolve no-such-router.invalid", states->texts[0]);
}

TEST_F(LinkE2E, RouterClosingTheStreamIsReported)
{
    connect();
    login("admin", "");
    ASSERT_TRUE(loginResult->ok);
    // The endpoint description for a hand-over: the socket handle and the port.
    EndpointPair pairs[2];
    getConnection()->describeEndpoint(pairs, false);
    EXPECT_STREQ("rfile", pairs[0].name);
    EXPECT_STREQ("rport", pairs[1].name);
    EXPECT_EQ(std::to_string(PeerControl::routerPort()), pairs[1].value);
    nv::message handOver = getConnection()->exportState();
    // The socket handle is described as decimal text and must equal the number in the exported
    // state.
    EXPECT_EQ(std::to_string(handOver.getU64(0x10000003, 0)), pairs[0].value);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"drop\"}"));
    ASSERT_TRUE(pumpUntil([&] { return states->states.size() > 1; }));
    EXPECT_EQ(0u, states->states[1]);
    EXPECT_EQ("peer closed connection", states->texts[1]);
    EXPECT_FALSE(getConnection()->isOpen());
}

TEST_F(LinkE2E, GracefulCloseWaitsForTheDataAlreadyGiven)
{
    connect();
    Connection* c = getConnection();
    // More than the socket takes at once (channel 7: nobody reads it).
    std::vector<uint8_t> bulk(8 << 20, 0x5A);
    c->send(7, bulk.data(), (uint32_t)bulk.size());
    // Read before the close, as the checks on the delayed closing make sense only if data is
    // really waiting.
    bool pending = !c->sendBuffer().empty();
    EXPECT_TRUE(pending) << "the socket took 8 MB at once";
    // With data waiting, the close is put off and its text is dropped, which is why the text
    // checked below is empty.
    c->close(true, string("ignored while data waits"));
    uint8_t late[3] = {1, 2, 3};
    c->send(6, late, 3);  // refused: the connection is closing
    if (pending) {
        EXPECT_EQ(1u, states->states.size()) << "closed before the data was written";
    }
    ASSERT_TRUE(pumpUntil([&] { return states->states.size() > 1; }, 30000));
    EXPECT_EQ(0u, states->states[1]);
    if (pending) {
        EXPECT_EQ("", states->texts[1]);
    }
    // The buffer has run empty by the time the closing is reported, so the 8 MB were written out
    // first.
    EXPECT_TRUE(c->sendBuffer().empty());
}

}  // namespace
