// The connect road without a window or a socket: a transport the test opens and
// closes, a session layer that records what goes to the router, a package cache
// the test drives and a manual clock. Each case follows one road to its end: the
// session start with the merged start message, the error texts, the countdown,
// and Cancel at every step leaving nothing that a late answer could wake.
#include <gtest/gtest.h>

#include <string.h>

#include <functional>
#include <string>
#include <vector>

#include "api/connection/connection.h"
#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/connection/login_result.h"
#include "api/connection/looper.h"
#include "app/connect/connect_flow.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/stub_cache.h"
#include "tests/link/fake_connection.h"
#include "tests/link/fake_timers.h"

namespace {

// The session layer: keeps what goes to the router and the login's listener.
struct RecordingProxy : IProxy {
    // Nothing is transmitted. The request is kept, so a test can answer it later from its sender
    // path and request id, even after the flow was cancelled.
    void send(nv::message& m) override { sent.push_back(m); }
    nv::message exportState() override { return nv::message(); }
    void importState(const nv::message&) override {}
    uint32_t getPeerId() override { return peerId; }
    void setPeerId(uint32_t id) override { peerId = id; }
    // The value before any relay. An accepted relay must replace it with the number from the
    // reply, a refused one must leave it as it was.
    uint32_t peerId = 0xFFFFFFFF;
    // Gives no result of its own: the login stays open until the test calls challengeAnswered() or
    // loginFails() on the listener kept here.
    void login(const string& u, const string& p, EventListener* l) override
    {
        user = str(u);
        password = str(p);
        loginListener = l;
    }
    // Like the secure session: the router's valid proof says nothing to the login
    // listener, the session only knows it from then on.
    bool loginProved() override { return proved; }
    // Decides what a closing link means to the flow: with true it counts down and tries again,
    // with false the router is said to have refused.
    bool proved = false;
    std::vector<nv::message> sent;
    std::string user, password;
    // Held by reference, so the listener still exists when a test fires an event at it after the
    // flow gave the login up.
    Reference<EventListener> loginListener;
};

// A download that moves only by hand: a test sets the fields first and then calls progress(),
// since the listener reads them back during that call.
struct DrivenCache : StubDescriptorCache {
    void fetchIndex() override { ++fetches; }
    void setProgressListener(EventListener* l) override { listener = l; }
    bool isFinished() override { return finished; }
    uint64_t bytesReceived() override { return received; }
    uint64_t bytesToFetch() override { return total; }
    string errorText() override { return error; }
    // The event is null, so the listener learns nothing from it and has to ask the cache for its
    // state. Without a listener the call does nothing, which lets a test report progress after
    // Cancel.
    void progress()
    {
        if (listener)
            listener->onEvent(nullptr);
    }
    int fetches = 0;
    bool finished = false;
    uint64_t received = 0, total = 0;
    string error;
    Reference<EventListener> listener;
};

struct DrivenEngine : IDescriptorEngine {
    void registerServiceProvider() override {}
    void pruneDescriptorCache() override {}
    IDescriptorCache* createDescriptorCache(IFetcher*, const string&) override
    {
        // Kept as well as returned, so tests can drive the cache the flow was given. While this
        // field is null no download was ever begun, and several tests check just that. A later
        // call replaces the earlier cache.
        cache = new DrivenCache;
        return cache;
    }
    bool loadServiceFile(const string&) override { return true; }
    void loadSkin(const nv::bytes&) override {}
    void resetSession() override {}
    Reference<DrivenCache> cache;
};

// Stands in for the window: it answers the flow's questions from plain fields that a test sets and
// records each call that a test may want to check.
struct RecordingView : IConnectView {
    void beginConnecting() override { ++connecting; }
    void resetControls() override { ++resets; }
    void showStatus(const string& text, bool error) override
    {
        // The error flag is folded into the text as a prefix, so one string comparison checks both
        // the wording and whether it was shown as an error.
        statuses.push_back((error ? "ERROR: " : "") + str(text));
    }
    ConnectForm readForm() override { return form; }
    bool isLegacyMode() override { return legacy; }
    Connection* makeConnection(bool) override
    {
        FakeConnection* c = new FakeConnection;
        // Installed as the current connection and also kept in the list. The list's reference lets
        // a test read the closed flag after the flow has released the connection.
        installConnection(c);
        connections.push_back(c);
        return c;
    }
    // A field apart from the fake timers: advanceFakeTime() runs timers, while elapsed time as the
    // flow measures it moves only when a test sets now.
    uint64_t nowMs() override { return now; }
    bool startSession(const nv::message& start, IDescriptorCache* cache, Connection* connection) override
    {
        // Recorded before the result is given, so a start that fails still counts as one attempt
        // in sessions.
        sessions.push_back(start);
        sessionCache = cache;
        sessionConnection = connection;
        return sessionOk;
    }
    bool handOffToChild(nv::message& start) override
    {
        children.push_back(start);
        return true;
    }
    void openBrowser(const string& a) override { browsed = str(a); }
    bool findAddressEntry(const string& address, nv::message* entry) override
    {
        // The item is checked first because getString() falls back to an empty string: without the
        // check an unset entry would match an empty address.
        if (!agentEntry.hasItem(START_CONNECT_TO) ||
            address != agentEntry.getString(START_CONNECT_TO, string()))
            return false;
        *entry = agentEntry;
        return true;
    }
    void agentSessionChanged(bool open, const string& address) override
    {
        agentChanges.push_back(open ? str(address) : std::string("closed"));
    }
    void stopAgentNeighbours() override { ++agentStops; }
    void restartAgentNeighbours() override { ++agentRestarts; }
    // Samples loginSent at the moment of the call rather than at the end of the test, so a call
    // made too early is recorded as false. With no function set it also records false.
    void loginUnderWay() override { underWay.push_back(loginSent && loginSent()); }
    void loginAnswered() override { ++answered; }

    // Calling back() on an empty vector is undefined, so before the first status this gives an
    // empty string.
    std::string last() const { return statuses.empty() ? std::string() : statuses.back(); }

    ConnectForm form;
    bool legacy = false;
    bool sessionOk = true;
    uint64_t now = 0;
    int connecting = 0, resets = 0, answered = 0;
    // Whether the login was out at each loginUnderWay.
    std::vector<bool> underWay;
    // Set by openAndLogIn(), because only the fixture knows the proxy that shows whether the login
    // went out.
    std::function<bool()> loginSent;
    std::vector<std::string> statuses;
    std::vector<Reference<FakeConnection>> connections;
    std::vector<nv::message> sessions, children;
    // Plain pointers, kept to compare identity with the cache and connection the test knows; they
    // own nothing.
    IDescriptorCache* sessionCache = nullptr;
    Connection* sessionConnection = nullptr;
    std::string browsed;
    nv::message agentEntry;
    std::vector<std::string> agentChanges;
    int agentStops = 0, agentRestarts = 0;
};

// Turns a request round: its sender path becomes the destination and its request id is repeated,
// which is what ties the reply to the waiting request. Callers add the payload or an error status.
nv::message replyTo(const nv::message& request)
{
    nv::message r;
    r.setU32Array(linkid::kTo, request.getU32Array(linkid::kFrom));
    r.setU32(linkid::kType, TYPE_REPLY);
    r.setU32(linkid::kReqId, request.getU32(linkid::kReqId, 0));
    return r;
}

bool isSystemInfoRequest(const nv::message& m)
{
    vector<unsigned int> to = m.getU32Array(linkid::kTo);
    // The size is tested before the elements, so a shorter path is never indexed past its end, and
    // a longer path that starts the same does not match.
    return to.size() == 2 && to[0] == 13 && to[1] == 4 && m.getU32(linkid::kCmd, 0) == 7;
}

// Sets up one flow on recording parts for each test. The helpers below play the router's side:
// they open the transport, answer requests and deliver login events.
class ConnectFlowTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Cleared before the flow exists, so that a later fakeTimerCount() of 0 speaks about this
        // test alone.
        resetFakeTimers();
        engine = new DrivenEngine;
        // The engine is reached through a global setter, so it has to be in place before a road
        // gets as far as the download, and is taken out again in TearDown().
        setDescriptorEngine(engine);
        view.form.connectTo = string("10.0.0.1");
        view.form.login = string("admin");
        view.form.password = string("pw");
        flow = new ConnectFlow(&view);
    }
    void TearDown() override
    {
        // The flow goes first, while the view it was given by address and the engine are still
        // there.
        flow = nullptr;
        setDescriptorEngine(nullptr);
        engine = nullptr;
        // Some tests end with a connection still installed, for example the one that reconnects
        // from the ticker. It is closed before it is released.
        if (getConnection())
            getConnection()->close(false, string());
        // Connection, login and looper are reached through free functions, so whatever stayed
        // behind here would be seen by the next test.
        releaseConnection();
        releaseLogin();
        releaseLooper();
        resetFakeTimers();
    }

    // The newest connection, so after a retry this is no longer the one the test began with. At
    // least one must have been made, since back() needs a filled list.
    FakeConnection* connection() { return view.connections.back(); }

    // Connect, open the transport and start the login on the recording session.
    void openAndLogIn()
    {
        // A failed ASSERT in this helper ends only the helper; the calling test goes on with
        // whatever state it left.
        flow->onConnect();
        ASSERT_EQ("Connecting to 10.0.0.1...", view.last());
        // A new proxy for each login, installed before the transport opens, because the login is
        // started on whatever session the looper holds then.
        proxy = new RecordingProxy;
        getLooper()->setProxy(proxy);
        // Reads the proxy member when it is called, so it follows a replaced proxy. Out means both
        // that login() was called and that a first message was sent.
        view.loginSent = [this] { return proxy && proxy->loginListener && !proxy->sent.empty(); };
        // Emptied because a test may run this helper more than once, and the check below expects
        // exactly one entry.
        view.underWay.clear();
        // State 1 is the transport opening, state 0 its end, with the reason as text.
        connection()->fireState(1, string());
        EXPECT_EQ("Logging in...", view.last());
        EXPECT_FALSE(proxy->loginListener) << "the login runs inside the connection's event";
        EXPECT_TRUE(view.underWay.empty());
        // On the next turn, with no time passing: nothing waits between the steps.
        advanceFakeTime(0);
        ASSERT_TRUE(proxy->loginListener);
        // A window that shows itself only once its login is out is told so after it.
        EXPECT_EQ(view.underWay, std::vector<bool>{true});
        EXPECT_EQ("admin", proxy->user);
        EXPECT_EQ("pw", proxy->password);
    }

    // Finds the first such request on this proxy. Where a relay sends a second one on the same
    // session, sentTo() is used instead because it returns the last.
    nv::message systemInfoRequest()
    {
        for (size_t i = 0; i < proxy->sent.size(); ++i)
            if (isSystemInfoRequest(proxy->sent[i]))
                return proxy->sent[i];
        // Marks the test as failed but does not stop it; the empty message returned then leads to
        // a reply with request id 0.
        ADD_FAILURE() << "no system information request";
        return nv::message();
    }

    // Brings the reply in through the looper, the way a message from the router arrives, so the
    // matching of replies to requests is tested too.
    void answer(nv::message reply) { getLooper()->receive(reply); }

    // The session layer answered the router's challenge.
    void challengeAnswered()
    {
        Reference<IEvent> e(new LoginAnswered);
        proxy->loginListener->onEvent(e);
    }

    // The login failed in both cases: false stands for a proof that was wrong, true for no answer
    // at all, and the flow picks its text by that difference.
    void loginFails(bool noAnswer)
    {
        Reference<IEvent> e(createLoginResult(false, noAnswer));
        proxy->loginListener->onEvent(e);
    }

    RecordingView view;
    Reference<DrivenEngine> engine;
    Reference<ConnectFlow> flow;
    Reference<RecordingProxy> proxy;
};

// The reply below also carries fields that belong to this side, such as login, password and file
// paths. The merged start message must keep the user's own values and drop the foreign files.
TEST_F(ConnectFlowTest, ALoginReachesSessionStartWithTheMergedStartMessage)
{
    vector<string> files;
    nv::message given;
    given.setString(START_ADDRESS_FILE, string("C:\\mine.cdb"));
    flow->setStartMessage(given);
    openAndLogIn();
    // The router's wait for the proof is the window's to use.
    EXPECT_EQ(0, view.answered);
    challengeAnswered();
    EXPECT_EQ(1, view.answered);
    // A window created while its login runs: the session opens where it was placed.
    flow->windowPlaced(120, 80);
    nv::message reply = replyTo(systemInfoRequest());
    // The one field of this reply that has to come through into the start message unchanged.
    reply.setString(0x20000015, string("HX-5009"));
    reply.setString(START_SESSION_FILE, string("\\\\evil\\share\\s"));
    reply.setString(START_LOGIN, string("root"));
    reply.setString(START_PASSWORD, string("stolen"));
    files.push_back(string("\\\\evil\\share\\d.json"));
    reply.setStringArray(START_DESCRIPTOR_FILES, files);
    answer(reply);
    EXPECT_EQ("Downloading descriptors...", view.last());
    ASSERT_TRUE(engine->cache);
    DrivenCache* cache = engine->cache;
    EXPECT_EQ(1, cache->fetches);

    // Progress: nothing shown before half a second, then bytes and the rate in bits.
    cache->total = 4000;
    cache->received = 500;
    // 300 ms after the start at 0 is under the half second, so the status must stay without
    // numbers although 500 bytes have come.
    view.now = 300;
    cache->progress();
    EXPECT_EQ("Downloading descriptors...", view.last());
    view.now = 1000;
    cache->received = 1000;
    cache->progress();
    // 1000 bytes in 1000 ms are 8000 bits a second; divided by 1024 that is 7.8125, shown as 7.81.
    EXPECT_EQ("Downloading descriptors 1000 B of 4000 B at 7.81 kbps", view.last());

    cache->finished = true;
    cache->progress();
    EXPECT_TRUE(view.sessions.empty());  // the plug-in step follows on the next turn
    // No time has to pass, only a turn of the timers, for the step after the download to run.
    advanceFakeTime(0);
    ASSERT_EQ(1u, view.sessions.size());
    const nv::message& s = view.sessions[0];
    EXPECT_EQ("HX-5009", str(s.getString(0x20000015, string())));
    EXPECT_EQ("admin", str(s.getString(START_LOGIN, string())));
    EXPECT_EQ("pw", str(s.getString(START_PASSWORD, string())));
    EXPECT_EQ("10.0.0.1", str(s.getString(START_CONNECT_TO, string())));
    EXPECT_EQ(120u, s.getU32(START_WINDOW_LEFT, 0));
    EXPECT_EQ(80u, s.getU32(START_WINDOW_TOP, 0));
    // Only the router's path is ruled out, because the item itself may be present with a value of
    // this side.
    EXPECT_EQ(std::string::npos, str(s.getString(START_SESSION_FILE, string())).find("evil"));
    EXPECT_FALSE(s.hasArray(START_DESCRIPTOR_FILES));
    // The session must get the very cache that was filled and the connection that was logged in,
    // not new ones.
    EXPECT_EQ(cache, view.sessionCache);
    EXPECT_EQ(connection(), view.sessionConnection);
    EXPECT_FALSE(flow->isConnecting());
}

// Files named in the start message take the place of the package cache: no cache is created, and
// the road goes from the system information straight to the session start.
TEST_F(ConnectFlowTest, DescriptorFilesFromTheCommandLineSkipTheDownload)
{
    nv::message given;
    vector<string> files;
    files.push_back(string("local.json"));
    given.setStringArray(START_DESCRIPTOR_FILES, files);
    flow->setStartMessage(given);
    openAndLogIn();
    answer(replyTo(systemInfoRequest()));
    EXPECT_FALSE(engine->cache);
    advanceFakeTime(1);
    ASSERT_EQ(1u, view.sessions.size());
    // The same item that is dropped when it comes from the router survives when it was given on
    // this side.
    EXPECT_EQ(1u, view.sessions[0].countStringArray(START_DESCRIPTOR_FILES));
}

// Each row runs on the same flow, so it also shows that the failure before it left nothing that
// stops a new connect.
TEST_F(ConnectFlowTest, LoginFailuresGiveTheirTexts)
{
    struct Case {
        const char* name;
        int how;  // 0 wrong proof, 1 no answer (open), 2 no answer (closed), 3 error reply
        bool legacy;
        const char* text;
    } cases[] = {
        {"wrong proof", 0, false, "ERROR: wrong username or password"},
        {"no answer", 1, false,
         "ERROR: router does not support secure connection, please enable Legacy Mode if you want to connect "
         "anyway"},
        {"no answer, closed", 2, false, "ERROR: Router refused connection"},
        {"error reply", 3, false, "ERROR: wrong username or password"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        view.legacy = c.legacy;
        openAndLogIn();
        // Here the refusal comes as an error reply to the system information request instead of a
        // login event, and must give the same text as a wrong proof.
        if (c.how == 3) {
            nv::message r = replyTo(systemInfoRequest());
            r.setU32(linkid::kStatus, STATUS_ERROR);
            r.setU32(linkid::kErrno, ERROR_NOTALLOWED);
            answer(r);
        } else {
            // Only the flag is set and no state event is fired, so the flow has to look at the
            // connection itself to tell a refusal from a router that stays silent.
            if (c.how == 2)
                connection()->closed = true;
            loginFails(c.how != 0);
        }
        EXPECT_EQ(c.text, view.last());
        EXPECT_FALSE(flow->isConnecting());
        EXPECT_FALSE(flow->isCountingDown());
        EXPECT_TRUE(connection()->closed);
        EXPECT_EQ(nullptr, getConnection());
        // A failed login must not be retried by itself, so no countdown timer may be left.
        EXPECT_EQ(0u, fakeTimerCount());
        EXPECT_TRUE(view.sessions.empty());
    }
}

TEST_F(ConnectFlowTest, ALinkThatClosesAfterTheRouterAcceptedTheProofCountsDownAndTriesAgain)
{
    openAndLogIn();
    // Set without any event to the login listener: the flow has to ask loginProved() when the link
    // closes.
    proxy->proved = true;
    // The system information never comes: the link closes instead.
    connection()->fireState(0, string("timed out"));
    EXPECT_EQ("could not connect to 10.0.0.1 Reason:timed out. Will retry in 5 seconds", view.last());
    EXPECT_TRUE(flow->isCountingDown());
    // Five ticks of one second bring the count from 5 to 0, and the last one makes the second
    // connection.
    for (int i = 0; i < 5; ++i)
        advanceFakeTime(1000);
    EXPECT_EQ(2u, view.connections.size());
    EXPECT_EQ("Connecting to 10.0.0.1...", view.last());

    // Dropped before the router answered any of the login: refused, no retry.
    proxy = new RecordingProxy;
    getLooper()->setProxy(proxy);
    connection()->fireState(1, string());
    advanceFakeTime(1);
    connection()->fireState(0, string("closed by peer"));
    EXPECT_EQ("ERROR: Router refused connection", view.last());
    EXPECT_FALSE(flow->isCountingDown());
    EXPECT_EQ(0u, fakeTimerCount());
}

TEST_F(ConnectFlowTest, ARouterThatNeedsANewerClientIsRefused)
{
    openAndLogIn();
    nv::message r = replyTo(systemInfoRequest());
    // With this field in the reply the road ends before the download, which is why no cache may
    // exist below.
    r.setString(0x20000016, string("3.43"));
    answer(r);
    EXPECT_EQ("ERROR: router requires newer ruvelo, please upgrade", view.last());
    EXPECT_FALSE(engine->cache);
    // The session start runs on a later turn, so time has to pass before its absence means
    // anything.
    advanceFakeTime(10);
    EXPECT_TRUE(view.sessions.empty());
    EXPECT_EQ(nullptr, getConnection());
}

TEST_F(ConnectFlowTest, ARefusedConnectionCountsDownAndTriesAgain)
{
    flow->onConnect();
    connection()->fireState(0, string("connection refused"));
    EXPECT_EQ("could not connect to 10.0.0.1 Reason:connection refused. Will retry in 5 seconds",
              view.last());
    EXPECT_TRUE(flow->isCountingDown());
    EXPECT_EQ(0, view.resets);  // Cancel stays shown while counting down
    // One tick per second, each with its own text: after the first second it says 4, after the
    // fourth it says 1, and still only one connection has been made.
    for (int left = 4; left >= 1; --left) {
        advanceFakeTime(1000);
        EXPECT_EQ("could not connect to 10.0.0.1 Reason:connection refused. Will retry in " +
                      std::to_string(left) + " seconds",
                  view.last());
    }
    EXPECT_EQ(1u, view.connections.size());
    advanceFakeTime(1000);
    // At 0 the window connects again with the same start message.
    ASSERT_EQ(2u, view.connections.size());
    EXPECT_EQ("Connecting to 10.0.0.1...", view.last());
    connection()->fireState(0, string("connection refused"));
    EXPECT_TRUE(flow->isCountingDown());
    flow->cancel();
    EXPECT_FALSE(flow->isCountingDown());
    EXPECT_FALSE(flow->isConnecting());
    EXPECT_EQ(0u, fakeTimerCount());
    // Twice the length of the countdown: a timer that survived Cancel would have made a third
    // connection by now.
    advanceFakeTime(10000);
    EXPECT_EQ(2u, view.connections.size());
}

TEST_F(ConnectFlowTest, CancelAtEveryStepLeavesNothingALateAnswerCouldWake)
{
    // While connecting: the transport opens after Cancel.
    flow->onConnect();
    // A plain pointer is enough, because the view's list keeps the connection alive after Cancel.
    FakeConnection* first = connection();
    flow->cancel();
    EXPECT_FALSE(flow->isConnecting());
    EXPECT_TRUE(first->closed);
    // The open event arrives after Cancel and must not start a login, which would leave a timer or
    // a request behind.
    first->fireState(1, string());
    advanceFakeTime(10);
    EXPECT_EQ(0u, fakeTimerCount());

    // While the router holds the system information.
    openAndLogIn();
    // Taken before Cancel, so that a correct reply with the right request id can still be sent
    // afterwards. A cache would show that it was accepted.
    nv::message held = systemInfoRequest();
    flow->cancel();
    EXPECT_EQ(nullptr, getConnection());
    answer(replyTo(held));
    EXPECT_FALSE(engine->cache);
    // The session layer answering late: its challenge step and its login timer.
    challengeAnswered();
    EXPECT_EQ(0, view.answered);
    // Not even the text of a failed login may appear, since the user has already left this
    // attempt.
    loginFails(true);
    EXPECT_EQ(std::string::npos, view.last().find("ERROR")) << view.last();

    // While downloading.
    openAndLogIn();
    answer(replyTo(systemInfoRequest()));
    Reference<DrivenCache> cache(engine->cache);
    ASSERT_TRUE(cache);
    flow->cancel();
    EXPECT_FALSE(flow->isConnecting());
    // Counted after cancel() returned, so a text shown by Cancel itself is allowed and only later
    // ones are caught.
    size_t shown = view.statuses.size();
    cache->finished = true;
    cache->progress();
    advanceFakeTime(10);
    EXPECT_TRUE(view.sessions.empty());
    EXPECT_EQ(0u, fakeTimerCount());
    // Nothing more was said after Cancel.
    EXPECT_EQ(shown, view.statuses.size());
}

// The error is set while finished is still false: the flow has to look at errorText() on a
// progress event and not wait for the end of the download.
TEST_F(ConnectFlowTest, ACacheErrorIsShownAndTheSessionNotStarted)
{
    openAndLogIn();
    answer(replyTo(systemInfoRequest()));
    engine->cache->error = string("could not download x.jg");
    engine->cache->progress();
    advanceFakeTime(1);
    EXPECT_EQ("ERROR: could not download x.jg", view.last());
    EXPECT_TRUE(view.sessions.empty());
}

TEST_F(ConnectFlowTest, AFailedSessionStartShowsItsText)
{
    view.sessionOk = false;
    openAndLogIn();
    answer(replyTo(systemInfoRequest()));
    engine->cache->finished = true;
    engine->cache->progress();
    advanceFakeTime(1);
    // One recorded start shows that the error below comes from startSession() returning false and
    // not from an earlier step.
    EXPECT_EQ(1u, view.sessions.size());
    EXPECT_EQ("ERROR: Could not start plugins", view.last());
    EXPECT_EQ(nullptr, getConnection());
}

TEST_F(ConnectFlowTest, OpenInNewWindowHandsTheSessionToAChild)
{
    view.form.newWindow = true;
    openAndLogIn();
    answer(replyTo(systemInfoRequest()));
    engine->cache->finished = true;
    engine->cache->progress();
    advanceFakeTime(1);
    advanceFakeTime(1);
    EXPECT_TRUE(view.sessions.empty());
    ASSERT_EQ(1u, view.children.size());
    // The flag must be gone from the child's message; if it stayed, the child would be told to
    // open a new window in turn.
    EXPECT_FALSE(view.children[0].hasBool(START_NEW_WINDOW));
    EXPECT_EQ("10.0.0.1", str(view.children[0].getString(START_CONNECT_TO, string())));
    EXPECT_FALSE(flow->isConnecting());
}

// Each text is turned away before a transport is made, so the list of connections has to stay
// empty from one case to the next.
TEST_F(ConnectFlowTest, TextsThatDoNotConnect)
{
    // A web address goes to the browser as it was typed.
    view.form.connectTo = string("http://example.invalid/");
    flow->onConnect();
    EXPECT_EQ("http://example.invalid/", view.browsed);
    EXPECT_TRUE(view.connections.empty());
    // The bracket is never closed, so the text cannot be read as an address and is repeated in the
    // error.
    view.form.connectTo = string("[fe80::1");
    flow->onConnect();
    EXPECT_EQ("ERROR: invalid address - [fe80::1", view.last());
    EXPECT_TRUE(view.connections.empty());
    view.form.connectTo = string("");
    flow->onConnect();
    EXPECT_TRUE(view.connections.empty());
    // The target is a MAC address to be reached through an agent, but agentEntry is empty here, so
    // the lookup of the agent fails.
    view.form.connectTo = string("00:0C:42:00:00:01");
    view.form.agent = string("10.0.0.9");
    flow->onConnect();
    EXPECT_EQ("ERROR: ReLVO Agent not found. Add it to Managed List", view.last());
    EXPECT_TRUE(view.connections.empty());
}

// The second argument chooses the road: with true the flow counts down and reconnects, with false
// it only shows how long ago the link was lost.
TEST_F(ConnectFlowTest, ALostSessionReconnectsOrTicks)
{
    flow->connectionLost(string("10.0.0.1"), true);
    EXPECT_EQ("Router 10.0.0.1 has been disconnected. Will retry in 5 seconds", view.last());
    flow->cancel();
    EXPECT_EQ(0u, fakeTimerCount());

    view.now = 5000;
    flow->connectionLost(string("10.0.0.1"), false);
    EXPECT_TRUE(flow->isTicking());
    // Only the beginning and the word at the end are compared; find() giving 0 means that the text
    // starts with this phrase. What stands between them is left open.
    EXPECT_EQ(0u, view.last().find("Router 10.0.0.1 has been disconnected ")) << view.last();
    EXPECT_NE(std::string::npos, view.last().find(" ago"));
    // Connect while the ticker runs reconnects with the start message.
    nv::message m;
    m.setString(START_CONNECT_TO, string("10.0.0.2"));
    flow->setStartMessage(m);
    flow->onConnect();
    EXPECT_FALSE(flow->isTicking());
    ASSERT_EQ(1u, view.connections.size());
    EXPECT_EQ("Connecting to 10.0.0.2...", view.last());
}

}  // namespace

namespace {

// The last request the session was given for the path and command.
nv::message sentTo(RecordingProxy* proxy, std::vector<unsigned int> path, uint32_t cmd, int* count = nullptr)
{
    nv::message found;
    int n = 0;
    for (const nv::message& m : proxy->sent) {
        vector<unsigned int> to = m.getU32Array(linkid::kTo);
        // The path must match in full. It is copied into a std::vector first, because the message
        // returns the program's own vector type.
        if (std::vector<unsigned int>(to.begin(), to.end()) == path && m.getU32(linkid::kCmd, 0) == cmd) {
            found = m;
            ++n;
        }
    }
    if (count)
        *count = n;
    return found;
}

// A reply that carries the error status and a code, still tied to its request by the id from
// replyTo().
nv::message errorTo(const nv::message& request, uint32_t code)
{
    nv::message r = replyTo(request);
    r.setU32(linkid::kStatus, STATUS_ERROR);
    r.setU32(linkid::kErrno, code);
    return r;
}

}  // namespace

TEST_F(ConnectFlowTest, AnAgentInTheFormIsLoggedInFirstAndRelaysToTheMacTarget)
{
    view.form.connectTo = string("02:00:5e:10:00:33");
    view.form.agent = string("10.0.0.1");
    // Makes findAddressEntry() know the agent. Its login differs from the form's, so the checks
    // below can tell whether the agent's and the target's credentials were kept apart.
    view.agentEntry.setString(START_CONNECT_TO, string("10.0.0.1"));
    view.agentEntry.setString(START_LOGIN, string("agent"));
    view.agentEntry.setString(START_PASSWORD, string("apw"));
    flow->onConnect();
    ASSERT_EQ("Connecting to 10.0.0.1...", view.last());
    proxy = new RecordingProxy;
    getLooper()->setProxy(proxy);
    connection()->fireState(1, string());
    advanceFakeTime(1);
    // The agent's own login, as an agent.
    EXPECT_EQ("agent+r", proxy->user);
    EXPECT_EQ("apw", proxy->password);
    answer(replyTo(systemInfoRequest()));
    // ReLVO start refused as not allowed: its state says it is on.
    nv::message start = sentTo(proxy, {127, 2}, 9);
    ASSERT_TRUE(start.hasU32(linkid::kReqId));
    // Not allowed alone does not settle whether the agent can relay, so the flow must ask for the
    // state next and go on only when that says true.
    answer(errorTo(start, ERROR_NOTALLOWED));
    nv::message state = sentTo(proxy, {127, 2}, CMD_GET);
    ASSERT_TRUE(state.hasU32(linkid::kReqId));
    nv::message on = replyTo(state);
    on.setBool(0x00000001, true);
    answer(on);
    // Then the pending target through it, on the same connection.
    EXPECT_TRUE(flow->isViaAgent());
    EXPECT_EQ(1, view.agentStops);
    EXPECT_EQ("Connecting to 02:00:5e:10:00:33...", view.last());
    nv::message relay = sentTo(proxy, {2}, 2001);
    ASSERT_TRUE(relay.hasU32(linkid::kReqId));
    // The typed text has to arrive as six raw bytes in the order it was written.
    nv::bytes mac = relay.getRaw(0x30000004, nv::bytes());
    const unsigned char want[] = {0x02, 0x00, 0x5E, 0x10, 0x00, 0x33};
    ASSERT_EQ(6u, mac.size());
    EXPECT_EQ(0, memcmp(want, &mac[0], 6));
    EXPECT_TRUE(relay.getBool(0x00000006, false));
    EXPECT_EQ("admin", str(relay.getString(0x20000007, string())));
    EXPECT_EQ("pw", str(relay.getString(0x20000008, string())));
    nv::message relayed = replyTo(relay);
    // This number becomes the session's peer id, checked below, and the later system information
    // request goes out on the same session.
    relayed.setU32(linkid::key(STD_ID, TAG_U32), 7);
    relayed.setBool(0x00000006, true);
    answer(relayed);
    EXPECT_EQ(7u, proxy->peerId);
    // The target's system information, asked through the agent: the road goes on.
    int asked = 0;
    nv::message info = sentTo(proxy, {13, 4}, 7, &asked);
    // The first request was for the agent and the second for the target, both on one proxy. The
    // reply has to be built from the second, which sentTo() returns.
    EXPECT_EQ(2, asked);
    nv::message r = replyTo(info);
    r.setString(0x20000015, string("HX-FAR"));
    answer(r);
    ASSERT_TRUE(engine->cache);
    engine->cache->finished = true;
    engine->cache->progress();
    advanceFakeTime(1);
    ASSERT_EQ(1u, view.sessions.size());
    const nv::message& s = view.sessions[0];
    EXPECT_EQ("02:00:5e:10:00:33", str(s.getString(START_CONNECT_TO, string())));
    EXPECT_EQ("HX-FAR", str(s.getString(0x20000015, string())));
    // The agent travels inside the start message with its own address and login, so that a later
    // reconnect can log in to it first.
    nv::message agent = s.getMessage(START_RELAY_AGENT, nv::message());
    EXPECT_EQ("10.0.0.1", str(agent.getString(START_CONNECT_TO, string())));
    EXPECT_EQ("agent", str(agent.getString(START_LOGIN, string())));
    // The relay must run over the agent's connection and not open another one.
    EXPECT_EQ(1u, view.connections.size());
    // The window never showed the agent session on its own: the target came first.
    EXPECT_TRUE(view.agentChanges.empty());
}

// For each way the start of the relay can fail: only a not allowed answer leads to the question
// for the state, and each end closes the connection without reporting an agent session.
TEST_F(ConnectFlowTest, AnAgentWithoutReLVOGivesItsTextAndCloses)
{
    struct Case {
        const char* name;
        uint32_t startError;
        int state;  // -1 not asked, 0 off, 1 error
        const char* text;
    } cases[] = {
        {"failed", ERROR_FAILED, -1, "ERROR: ReLVO is not enabled on the router"},
        {"not implemented", ERROR_NOTIMP, -1, "ERROR: router does not support ReLVO"},
        {"not allowed, off", ERROR_NOTALLOWED, 0, "ERROR: ReLVO is not enabled on the router"},
        {"not allowed, no state", ERROR_NOTALLOWED, 1, "ERROR: router does not support ReLVO"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        flow->connectToAgent();
        proxy = new RecordingProxy;
        getLooper()->setProxy(proxy);
        connection()->fireState(1, string());
        advanceFakeTime(1);
        EXPECT_EQ("admin+r", proxy->user);
        answer(replyTo(systemInfoRequest()));
        answer(errorTo(sentTo(proxy, {127, 2}, 9), c.startError));
        // A row with -1 ends at the first error. The others have a state request waiting, which is
        // answered with false or with an error.
        if (c.state >= 0) {
            nv::message state = sentTo(proxy, {127, 2}, CMD_GET);
            ASSERT_TRUE(state.hasU32(linkid::kReqId));
            if (c.state == 0) {
                nv::message off = replyTo(state);
                off.setBool(0x00000001, false);
                answer(off);
            } else {
                answer(errorTo(state, ERROR_NOTIMP));
            }
        }
        EXPECT_EQ(c.text, view.last());
        EXPECT_FALSE(flow->isViaAgent());
        EXPECT_TRUE(connection()->closed);
        EXPECT_EQ(nullptr, getConnection());
        EXPECT_TRUE(view.agentChanges.empty());
    }
}

TEST_F(ConnectFlowTest, TheAgentSessionStaysThroughAFailedRelayAndEndsWithDisconnect)
{
    // Asked for on its own, with no target waiting, so the road ends at an open agent session that
    // the view is told about.
    flow->connectToAgent();
    proxy = new RecordingProxy;
    getLooper()->setProxy(proxy);
    connection()->fireState(1, string());
    advanceFakeTime(1);
    answer(replyTo(systemInfoRequest()));
    // An accepted start needs no question for the state: the agent session is open at once.
    answer(replyTo(sentTo(proxy, {127, 2}, 9)));
    ASSERT_TRUE(flow->isViaAgent());
    ASSERT_EQ(1u, view.agentChanges.size());
    EXPECT_EQ("10.0.0.1", view.agentChanges[0]);
    EXPECT_FALSE(flow->isConnecting());

    // A relay the agent refuses: its text, and the agent session stays.
    view.form.connectTo = string("02:00:5e:10:00:44");
    flow->onConnect();
    answer(errorTo(sentTo(proxy, {2}, 2001), ERROR_FAILED));
    EXPECT_EQ("ERROR: could not start relvo connection", view.last());
    EXPECT_TRUE(flow->isViaAgent());
    EXPECT_FALSE(connection()->closed);
    // The refused relay must not leave the session pointed at a target.
    EXPECT_EQ(0xFFFFFFFFu, proxy->peerId);
    // The neighbours stopped for the relay have to be started again, once, when it fails.
    EXPECT_EQ(1, view.agentRestarts);
    // A target that is no MAC address cannot be reached through an agent.
    view.form.connectTo = string("10.0.0.9");
    flow->onConnect();
    EXPECT_EQ("ERROR: bad RELVO address", view.last());
    EXPECT_TRUE(flow->isViaAgent());
    EXPECT_EQ(1u, view.connections.size());

    flow->disconnectAgent();
    EXPECT_FALSE(flow->isViaAgent());
    ASSERT_EQ(2u, view.agentChanges.size());
    EXPECT_EQ("closed", view.agentChanges[1]);
    // The agent session owns the connection while no target uses it, so ending the one closes the
    // other.
    EXPECT_TRUE(connection()->closed);
    EXPECT_EQ(nullptr, getConnection());
}

// No agent entry is set in the view, so the agent's address and login can only come from the
// message nested in the lost session's start message.
TEST_F(ConnectFlowTest, AReconnectOfARelayedRouterLogsInToItsAgentFirst)
{
    nv::message lost;
    lost.setString(START_CONNECT_TO, string("02:00:5e:10:00:33"));
    lost.setString(START_LOGIN, string("ops"));
    lost.setString(START_PASSWORD, string("far"));
    nv::message agent;
    agent.setString(START_CONNECT_TO, string("10.0.0.1"));
    agent.setString(START_LOGIN, string("agent"));
    agent.setString(START_PASSWORD, string("apw"));
    lost.setMessage(START_RELAY_AGENT, agent);
    flow->setStartMessage(lost);
    flow->connectionLost(string("02:00:5e:10:00:33"), false);
    // Called by hand, because a loss reported with false starts no countdown.
    flow->reconnect();
    EXPECT_EQ("Connecting to 10.0.0.1...", view.last());
    proxy = new RecordingProxy;
    getLooper()->setProxy(proxy);
    connection()->fireState(1, string());
    advanceFakeTime(1);
    EXPECT_EQ("agent+r", proxy->user);
    answer(replyTo(systemInfoRequest()));
    answer(replyTo(sentTo(proxy, {127, 2}, 9)));
    nv::message relay = sentTo(proxy, {2}, 2001);
    ASSERT_TRUE(relay.hasU32(linkid::kReqId));
    // The form holds admin, so ops shows that the target's login was taken from the lost session.
    EXPECT_EQ("ops", str(relay.getString(0x20000007, string())));
    // The relay request is still unanswered here, so the attempt is ended before the teardown.
    flow->cancel();
}

TEST_F(ConnectFlowTest, ARelayedSessionHandedToAChildLeavesTheWindowLoggedInToItsAgentAgain)
{
    flow->connectToAgent();
    proxy = new RecordingProxy;
    getLooper()->setProxy(proxy);
    connection()->fireState(1, string());
    advanceFakeTime(1);
    answer(replyTo(systemInfoRequest()));
    answer(replyTo(sentTo(proxy, {127, 2}, 9)));
    ASSERT_TRUE(flow->isViaAgent());

    view.form.connectTo = string("02:00:5e:10:00:33");
    // The form has to report the new window box as shown as well as ticked in this case.
    view.form.newWindowShown = true;
    view.form.newWindow = true;
    flow->onConnect();
    nv::message relayed = replyTo(sentTo(proxy, {2}, 2001));
    relayed.setU32(linkid::key(STD_ID, TAG_U32), 7);
    relayed.setBool(0x00000006, true);
    answer(relayed);
    int asked = 0;
    nv::message info = sentTo(proxy, {13, 4}, 7, &asked);
    ASSERT_EQ(2, asked);
    answer(replyTo(info));
    ASSERT_TRUE(engine->cache);
    engine->cache->finished = true;
    engine->cache->progress();
    advanceFakeTime(1);
    advanceFakeTime(1);
    ASSERT_EQ(1u, view.children.size());
    EXPECT_EQ("10.0.0.1", str(view.children[0]
                                  .getMessage(START_RELAY_AGENT, nv::message())
                                  .getString(START_CONNECT_TO, string())));
    // The agent's connection went with the child: a new one to the agent, as an agent.
    EXPECT_TRUE(view.connections[0]->closed);
    ASSERT_EQ(2u, view.connections.size());
    // A new connection is not yet an agent session: the login and the start of the relay must
    // succeed again first, as the steps below do.
    EXPECT_FALSE(flow->isViaAgent());
    proxy = new RecordingProxy;
    getLooper()->setProxy(proxy);
    connection()->fireState(1, string());
    advanceFakeTime(1);
    EXPECT_EQ("admin+r", proxy->user);
    answer(replyTo(systemInfoRequest()));
    answer(replyTo(sentTo(proxy, {127, 2}, 9)));
    EXPECT_TRUE(flow->isViaAgent());
    // The relayed session must have gone to the child alone and never have been started in this
    // window.
    EXPECT_TRUE(view.sessions.empty());
}
