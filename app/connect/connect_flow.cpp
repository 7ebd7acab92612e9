/*
 * Takes one connection from the form to a running session as a chain of phases: connect, log in,
 * download descriptors and skin, then start the session here or hand it to a child window. Each
 * step binds a listener for the next one, and the handlers check the phase first, so a late event
 * does nothing. The start message is the shared state: it holds the current target, gathers the
 * router's system information and is wiped by disconnect. A target behind an agent takes two
 * rounds, the agent's login first while the target waits in pendingTarget, then a relayed login
 * over the same connection. Lost connections come back through connect after a countdown or a
 * press of Connect.
 */
#include "app/connect/connect_flow.h"

#include "api/connection/connection.h"
#include "api/connection/download.h"
#include "api/connection/handler.h"
#include "api/connection/legacy_proxy.h"
#include "api/connection/link_ids.h"
#include "api/connection/link_timer.h"
#include "api/connection/login_info.h"
#include "api/connection/login_result.h"
#include "api/connection/looper.h"
#include "app/connect_to.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "foundation/address.h"
#include "foundation/stream.h"
#include "vuz/convertor/time.h"

// A listener of one connect attempt. Disconnect cuts it, so that whatever still
// holds it (a pending request, a timer, a fetcher, the session layer) reaches
// nobody when it fires late.
class FlowListener : public EventListener {
public:
    typedef void (ConnectFlow::*Method)(IEvent*);
    FlowListener(ConnectFlow* flow, Method method) : flow(flow), method(method) {}
    void onEvent(IEvent* e) override
    {
        // Null once cut, which makes a late event a no-op.
        if (!flow)
            return;
        // The method may drop the last outside reference to the flow, for instance when the
        // session starts and the window goes.
        Reference<IBase> hold(flow);
        (flow->*method)(e);
    }
    void cut() { flow = nullptr; }

private:
    // Not a counted reference: cutListeners clears it, also from the flow's destructor, before it
    // could dangle.
    ConnectFlow* flow;
    Method method;
};

namespace {
const uint32_t kSystemPath[] = {13, 4, 0xFFFFFFFF};
const uint32_t kSystemInfoCmd = 7;
const uint32_t kChallengeCmd = 4;
const uint32_t kLegacyLoginCmd = 1;
const uint32_t kChallenge = 0x30000009;
const uint32_t kResponse = 0x3000000A;
const uint32_t kUser = 0x20000001;
const uint32_t kLegacyAgent = 0x08000007;  // u32 7 = 10: the legacy login of a ReLVO agent
const uint32_t kRelayPath[] = {2, 0xFFFFFFFF};
const uint32_t kRelvoPath[] = {127, 2, 0xFFFFFFFF};
const uint32_t kRelayConnectCmd = 2001;
const uint32_t kRelvoStartCmd = 9;
const uint32_t kRelayMac = 0x30000004;
const uint32_t kRelayLoggedIn = 0x00000006;
const uint32_t kRelayLogin = 0x20000007;
const uint32_t kRelayPassword = 0x20000008;
const uint32_t kRelvoEnabled = 0x00000001;
const uint32_t kStdId = linkid::key(STD_ID, TAG_U32);
const int kRetryCount = 5;

// The attempt's handler takes replies only: nothing else is addressed to it.
class ReplyOnlyHooks : public IHandlerHooks {
public:
    void onRequest(nv::message&) override {}
    void onReply(uint32_t, nv::message&) override {}
};
ReplyOnlyHooks replyOnlyHooks;

// The skin document is kept in memory, never written to the cache.
class MemorySink : public IDownloadSink {
public:
    string write(const uint8_t* bytes, uint32_t length) override
    {
        // A skin is a small text document; a router that sends without end is cut.
        if (data.size() + length > kMaxSkinBytes)
            return string("skin too large");
        data.insert(data.end(), bytes, bytes + length);
        return string();
    }
    uint32_t bytesWritten() override { return (uint32_t)data.size(); }
    bool open(const string&) override
    {
        data.clear();
        return true;
    }
    nv::bytes data;
    // 16 << 20 is 16777216 bytes.
    static const uint32_t kMaxSkinBytes = 16u << 20;
};

// Returns false and leaves out untouched when the event carries no message.
bool replyOf(IEvent* e, nv::message* out)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    if (!me)
        return false;
    *out = me->getMessage();
    return true;
}
}  // namespace

ConnectFlow::ConnectFlow(IConnectView* view)
    : view(view), phase(PHASE_IDLE), legacyUsed(false), routerAnswered(false), ticking(false), lostAtMs(0),
      lastStatusError(false), hooks(&replyOnlyHooks), stateListener(nullptr)
{
    // The two timer listeners live as long as the flow. They are not in the listeners list, so
    // disconnect does not cut them; the destructor removes their timers and releases them.
    retryListener = createListener(this, &ConnectFlow::onRetryTimer);
    retryListener->retain();
    tickerListener = createListener(this, &ConnectFlow::onTicker);
    tickerListener->retain();
}

ConnectFlow::~ConnectFlow()
{
    removeTimer(retryListener, nullptr);
    removeTimer(tickerListener, nullptr);
    // Cut before the fetchers are cancelled and the handler is closed, so that nothing those calls
    // set off reaches a flow being destroyed.
    cutListeners();
    if (fetcher)
        fetcher->cancel();
    if (skinFetcher)
        skinFetcher->cancel();
    if (handler)
        handler->close();
    retryListener->release();
    tickerListener->release();
}

// The list owns the listener; the returned pointer is good until the next cutListeners, so bind
// has to come after that call in a new attempt.
EventListener* ConnectFlow::bind(void (ConnectFlow::*method)(IEvent*))
{
    FlowListener* l = new FlowListener(this, method);
    listeners.push_back(Reference<FlowListener>(l));
    return l;
}

void ConnectFlow::cutListeners()
{
    std::vector<Reference<FlowListener>> old;
    // The list is emptied before anything is cut, so a listener bound meanwhile lands in the new
    // list and survives.
    old.swap(listeners);
    for (size_t i = 0; i < old.size(); ++i) {
        old[i]->cut();
        removeTimer(old[i], nullptr);
    }
    // It pointed into the list just dropped.
    stateListener = nullptr;
}

void ConnectFlow::setStartMessage(const nv::message& m)
{
    start = m;
    // Kept apart from the start message because disconnect wipes that one; onConnect puts the
    // names back for the next attempt.
    descriptorFiles.clear();
    if (start.hasArray(START_DESCRIPTOR_FILES))
        descriptorFiles = start.getStringArray(START_DESCRIPTOR_FILES);
}

void ConnectFlow::status(const string& text)
{
    lastStatus = text;
    lastStatusError = false;
    view->showStatus(text, false);
}

// Shows the text and goes idle but frees nothing, so it suits failures found before an attempt has
// begun. Once something is open, fail is the one to call.
void ConnectFlow::error(const string& text)
{
    cout << "ERROR: " << text << endl;
    lastStatus = text;
    lastStatusError = true;
    phase = PHASE_IDLE;
    view->showStatus(text, true);
}

void ConnectFlow::fail(const string& text)
{
    // Goes idle first: disconnect would leave a retry phase standing.
    error(text);
    disconnect();
}

void ConnectFlow::onConnect()
{
    // While the "disconnected ... ago" text is running, Connect means the lost router again, from
    // the kept start message and not from the form.
    if (ticking) {
        reconnect();
        return;
    }
    cout << "ConnectWindow::onConnect" << endl;
    ConnectForm form = view->readForm();
    formToMessage(form, start);
    if (!descriptorFiles.empty())
        start.setStringArray(START_DESCRIPTOR_FILES, descriptorFiles);
    if (viaAgent) {
        // The agent's login travels inside the target's message, so that agentFirstFromStart can
        // rebuild the route after a loss.
        start.setMessage(START_RELAY_AGENT, agentMessage);
    } else if (form.agent.length() > 0) {
        // Connecting through an agent needs the agent's own entry: its login.
        nv::message entry;
        if (!view->findAddressEntry(form.agent, &entry)) {
            error(string("ReLVO Agent not found. Add it to Managed List"));
            return;
        }
        start.removeItem(START_RELAY_AGENT);
        // The two swap places: the target waits in pendingTarget while the agent's entry becomes
        // the message that connect works on. onAgentConnected swaps them back.
        pendingTarget = start;
        start = entry;
        agentLoginPending = true;
        agentFirst = true;
    }
    connect();
}

// Keeps the start message in step with a window moved during an attempt.
void ConnectFlow::windowPlaced(int32_t left, int32_t top)
{
    // Idle, the next connect reads the corner from the form.
    if (phase == PHASE_IDLE)
        return;
    // A corner left of or above the origin is negative and is stored modulo 2^32: -8 becomes
    // 4294967288, which gives -8 again when read as a signed number.
    start.setU32(START_WINDOW_LEFT, (uint32_t)left);
    start.setU32(START_WINDOW_TOP, (uint32_t)top);
    // The start message is the agent's now and is replaced by pendingTarget later, so the target
    // needs the corner too.
    if (agentLoginPending) {
        pendingTarget.setU32(START_WINDOW_LEFT, (uint32_t)left);
        pendingTarget.setU32(START_WINDOW_TOP, (uint32_t)top);
    }
}

// The common entry of the form, the retry timer, the reconnect and the second round behind an
// agent. It relies on start alone; an empty address returns without a status.
void ConnectFlow::connect()
{
    string text = start.getString(START_CONNECT_TO, string());
    if (text.length() == 0)
        return;
    if (text.find("http://") == 0) {
        view->openBrowser(text);
        return;
    }
    string host;
    uint32_t port = 0;
    bool mac = false;
    // Reported with error and not fail, so the start message and an agent session are left as they
    // are.
    if (!parseConnectTo(text, host, port, mac)) {
        string t("invalid address - ");
        t.append(text);
        error(t);
        return;
    }
    // A new attempt starts from nothing left by an earlier one.
    cutListeners();
    routerAnswered = false;
    loginProxy = nullptr;
    if (handler) {
        handler->close();
        handler = nullptr;
    }
    // Has to come before the old connection is closed: the relayed login runs over the agent's
    // connection. A target that is not a MAC address is passed as an empty host, which
    // relayedConnect turns down.
    if (viaAgent) {
        relayedConnect(text, mac ? host : string());
        return;
    }
    if (connection) {
        Reference<Connection> old(connection);
        // Cleared before the close, with a local reference keeping the object alive. The global
        // connection is released only if it is still this one.
        connection = nullptr;
        old->close(false, string());
        if (getConnection() == old.get())
            releaseConnection();
    }
    // A countdown left running would start a second attempt on top of this one.
    retry.stop();
    removeTimer(retryListener, nullptr);
    phase = PHASE_CONNECTING;
    legacyUsed = false;
    view->beginConnecting();
    string s("Connecting to ");
    s.append(text);
    s.append("...");
    status(s);
    handler = createHandler(hooks, 0xFFFFFFFF);
    handler->attach();
    connection = view->makeConnection(mac);
    if (!connection) {
        fail(connectFailedText(text, string("no connection")));
        return;
    }
    stateListener = bind(&ConnectFlow::onConnectionState);
    // Added before connect so that no state change is missed.
    connection->addStateListener(stateListener);
    connection->connect(host, port);
}

// The relayed counterpart of the rest of connect: no connection is opened, so the phase moves
// straight on to the login.
void ConnectFlow::relayedConnect(const string& text, const string& host)
{
    retry.stop();
    removeTimer(retryListener, nullptr);
    phase = PHASE_CONNECTING;
    legacyUsed = false;
    view->beginConnecting();
    string s("Connecting to ");
    s.append(text);
    s.append("...");
    status(s);
    handler = createHandler(hooks, 0xFFFFFFFF);
    handler->attach();
    // Undone by disconnect, which starts the list again while the agent session lasts; the
    // failures below reach it through fail.
    view->stopAgentNeighbours();
    // Through an agent only MAC-layer targets are reachable.
    MacAddress target;
    if (host.length() == 0 || !target.parse(host)) {
        fail(string("bad RELVO address"));
        return;
    }
    phase = PHASE_LOGIN;
    nv::message m;
    // The six address bytes go raw, not as text.
    m.setRaw(kRelayMac, nv::bytes(target.bytes, target.bytes + 6));
    m.setBool(kRelayLoggedIn, true);
    m.setString(kRelayLogin, start.getString(START_LOGIN, string()));
    m.setString(kRelayPassword, start.getString(START_PASSWORD, string()));
    handler->requestCmd(kRelayConnectCmd, kRelayPath, m, bind(&ConnectFlow::onRelayReply), 0);
}

void ConnectFlow::onRelayReply(IEvent* e)
{
    nv::message reply;
    if (!replyOf(e, &reply) || phase != PHASE_LOGIN)
        return;
    uint32_t code = 0;
    if (isError(reply, &code, nullptr)) {
        fail(string(code == ERROR_NOTALLOWED ? "wrong username or password" : "could not start relvo connection"));
        return;
    }
    uint32_t peer = reply.getU32(kStdId, 0xFFFFFFFFu);
    cout << "relayed to peer " << peer << endl;
    // Must come before the next request: from here on the proxy relays to the target and not to
    // the agent. disconnect sets the peer back.
    if (ILooper* looper = peekLooper())
        if (IProxy* proxy = looper->getProxy())
            proxy->setPeerId(peer);
    nv::message m;
    if (reply.getBool(kRelayLoggedIn, false)) {
        // The agent logged the user in already.
        handler->requestCmd(kSystemInfoCmd, kSystemPath, m, bind(&ConnectFlow::onSystemInfo), 0);
        return;
    }
    // Otherwise the target still wants its own login, which is done by challenge and response
    // through the relay.
    legacyUsed = true;
    handler->requestCmd(kChallengeCmd, kSystemPath, m, bind(&ConnectFlow::onLegacyChallenge), 0);
}

void ConnectFlow::onRelvoStart(IEvent* e)
{
    nv::message reply;
    if (!replyOf(e, &reply) || phase != PHASE_LOGIN)
        return;
    uint32_t code = 0;
    string text;
    if (!isError(reply, &code, &text)) {
        onAgentConnected();
        return;
    }
    cout << "relvo start failed: " << code << " " << text << endl;
    // The refusal does not tell whether ReLVO is enabled, so the state is read and onRelvoState
    // decides.
    if (code == ERROR_NOTALLOWED) {
        nv::message m;
        handler->requestCmd(CMD_GET, kRelvoPath, m, bind(&ConnectFlow::onRelvoState), 0);
        return;
    }
    fail(string(code == ERROR_FAILED ? "ReLVO is not enabled on the router" : "router does not support ReLVO"));
}

void ConnectFlow::onRelvoState(IEvent* e)
{
    nv::message reply;
    if (!replyOf(e, &reply) || phase != PHASE_LOGIN)
        return;
    if (isError(reply, nullptr, nullptr)) {
        fail(string("router does not support ReLVO"));
        return;
    }
    if (!reply.getBool(kRelvoEnabled, false)) {
        fail(string("ReLVO is not enabled on the router"));
        return;
    }
    onAgentConnected();
}

// Ends the agent's login and makes its connection the carrier of later ones. From here the bound
// state listener no longer hears that connection; agentLost deals with its loss.
void ConnectFlow::onAgentConnected()
{
    Reference<IBase> self(this);
    // Copied before start is replaced by the target below.
    agentMessage = start;
    viaAgent = true;
    agentLoginPending = false;
    phase = PHASE_IDLE;
    // The agent's connection stays; the listeners of its login are done.
    cutListeners();
    if (handler) {
        handler->close();
        handler = nullptr;
    }
    // A target is waiting: with viaAgent set, connect takes the relayed way at once. Without one,
    // the window stays with the agent session and its controls come back.
    if (agentFirst) {
        agentFirst = false;
        start = pendingTarget;
        pendingTarget = nv::message();
        start.setMessage(START_RELAY_AGENT, agentMessage);
        connect();
        return;
    }
    status(string());
    view->agentSessionChanged(true, agentMessage.getString(START_CONNECT_TO, string()));
    view->resetControls();
}

// Takes the agent's message out of start and makes it the first round. Nothing changes while an
// agent session is up, or when the nested message is missing or has no address.
void ConnectFlow::agentFirstFromStart()
{
    // A router reached through an agent is reached again through it: the agent first.
    if (viaAgent || !start.hasItem(START_RELAY_AGENT))
        return;
    nv::message agent = start.getMessage(START_RELAY_AGENT, nv::message());
    if (!agent.hasItem(START_CONNECT_TO))
        return;
    pendingTarget = start;
    // onAgentConnected puts the agent's message back after its login.
    pendingTarget.removeItem(START_RELAY_AGENT);
    start = agent;
    agentLoginPending = true;
    agentFirst = true;
}

void ConnectFlow::connectToAgent()
{
    if (viaAgent)
        return;
    ConnectForm form = view->readForm();
    // The agent's session belongs to this window, so the new-window choice is left out of its
    // message.
    form.newWindowShown = false;
    form.newWindow = false;
    formToMessage(form, start);
    start.removeItem(START_RELAY_AGENT);
    agentLoginPending = true;
    // No target follows: onAgentConnected stops at the agent session.
    agentFirst = false;
    connect();
}

void ConnectFlow::disconnectAgent()
{
    Reference<IBase> self(this);
    // Cleared before disconnect, which would otherwise keep the agent's connection open.
    viaAgent = false;
    agentMessage = nv::message();
    view->agentSessionChanged(false, string());
    disconnect();
    view->resetControls();
}

void ConnectFlow::agentLost()
{
    if (!viaAgent)
        return;
    Reference<IBase> self(this);
    // As in disconnectAgent, the flag goes first so that disconnect closes the connection too.
    viaAgent = false;
    agentMessage = nv::message();
    view->agentSessionChanged(false, string());
    disconnect();
    error(string("disconnected from ReLVO"));
}

void ConnectFlow::onConnectionState(IEvent* e)
{
    IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
    if (!ce)
        return;
    // State 1 is the opened connection; the code below treats any other state as closed.
    if (ce->getState() == 1) {
        if (phase != PHASE_CONNECTING)
            return;
        phase = PHASE_LOGIN;
        status(string("Logging in..."));
        // The login starts on the next turn, after this callback has returned to the connection.
        addNextTurn(bind(&ConnectFlow::onLoginTimer), nullptr);
        return;
    }
    // Closed before the session took the connection.
    if (loginProxy && loginProxy->loginProved())
        routerAnswered = true;
    if (phase == PHASE_LOGIN && !routerAnswered) {
        // The router dropped the login before it answered any of it: no retry would
        // change that.
        fail(string("Router refused connection"));
        return;
    }
    string connectTo = start.getString(START_CONNECT_TO, string());
    string reason = ce->getText();
    // disconnect wipes the start message and both agent flags, so they are copied out and restored
    // for the retry. pendingTarget is not touched by it and needs no copy.
    nv::message keep(start);
    bool keepPending = agentLoginPending, keepFirst = agentFirst;
    disconnect();
    start = keep;
    agentLoginPending = keepPending;
    agentFirst = keepFirst;
    // Set after disconnect, which turns the other phases into idle.
    phase = PHASE_RETRY;
    retry.start(connectFailedText(connectTo, reason), kRetryCount);
    retryCountdown();
}

void ConnectFlow::onLoginTimer(IEvent*)
{
    if (phase != PHASE_LOGIN)
        return;
    cout << "startKeyExchange" << endl;
    legacyUsed = false;
    string user = start.getString(START_LOGIN, string());
    // The suffix marks an agent's login: "admin" is sent as "admin+r".
    if (agentLoginPending)
        user.append("+r");
    string password = start.getString(START_PASSWORD, string());
    loginProxy = getLooper()->getProxy();
    loginProxy->login(user, password, bind(&ConnectFlow::onKeyExchangeDone));
    // Held by the session until the key exchange is over.
    nv::message m;
    // The request is queued right behind the login. After a successful key exchange its reply
    // carries the flow on, which is why onKeyExchangeDone does nothing on success.
    handler->requestCmd(kSystemInfoCmd, kSystemPath, m, bind(&ConnectFlow::onSystemInfo), 0);
    view->loginUnderWay();
}

// Heard more than once: LoginAnswered only reports progress, and the result follows. The failures
// are told apart in order: an answer means bad credentials, silence on a closed connection a
// refusal, and silence on an open one a router without secure login. Only that last case may fall
// back, and only in Legacy Mode.
void ConnectFlow::onKeyExchangeDone(IEvent* e)
{
    if (dynamic_cast<LoginAnswered*>(e)) {
        if (phase == PHASE_LOGIN)
            view->loginAnswered();
        return;
    }
    ILoginResult* r = dynamic_cast<ILoginResult*>(e);
    if (!r || r->isOk() || phase != PHASE_LOGIN)
        return;
    cout << "kex failed" << endl;
    if (!r->isNoAnswer()) {
        fail(string("wrong username or password"));
        return;
    }
    if (!connection || !connection->isOpen()) {
        fail(string("Router refused connection"));
        return;
    }
    if (!view->isLegacyMode()) {
        fail(
            string("router does not support secure connection, please enable Legacy Mode if you want to "
                   "connect anyway"));
        return;
    }
    legacyUsed = true;
    createLegacyProxy();
    nv::message m;
    handler->requestCmd(kChallengeCmd, kSystemPath, m, bind(&ConnectFlow::onLegacyChallenge), 0);
}

void ConnectFlow::onLegacyChallenge(IEvent* e)
{
    nv::message reply;
    if (!replyOf(e, &reply) || phase != PHASE_LOGIN)
        return;
    if (isError(reply, nullptr, nullptr) || !reply.hasItem(kChallenge)) {
        fail(string("could not start authentication"));
        return;
    }
    // From now on a dropped connection leads to a retry and no longer counts as a refusal.
    routerAnswered = true;
    nv::bytes challenge = reply.getRaw(kChallenge, nv::bytes());
    nv::message m;
    m.setString(kUser, start.getString(START_LOGIN, string()));
    m.setRaw(kChallenge, challenge);
    // The password itself is not put into the message, only the response made of it and the
    // challenge.
    m.setRaw(kResponse, legacyResponse(start.getString(START_PASSWORD, string()), challenge));
    if (agentLoginPending)
        m.setU32(kLegacyAgent, 10);
    // The reply goes where the secure login's reply goes, so both ways share the steps after the
    // login.
    handler->requestCmd(kLegacyLoginCmd, kSystemPath, m, bind(&ConnectFlow::onSystemInfo), 0);
}

// Where the secure, legacy and relayed logins meet. An error here means the login was not
// accepted.
void ConnectFlow::onSystemInfo(IEvent* e)
{
    nv::message reply;
    if (!replyOf(e, &reply) || phase != PHASE_LOGIN)
        return;
    if (isError(reply, nullptr, nullptr)) {
        fail(string("wrong username or password"));
        return;
    }
    // Merged before the version check and the skin lookup, which read the router's values from
    // start.
    mergeSystemInformation(start, reply);
    if (agentLoginPending) {
        nv::message m;
        handler->requestCmd(kRelvoStartCmd, kRelvoPath, m, bind(&ConnectFlow::onRelvoStart), 0);
        return;
    }
    if (needsNewerClient(start)) {
        status(string());
        fail(string("router requires newer ruvelo, please upgrade"));
        return;
    }
    // The descriptors are already named in the message, so the download and the skin are skipped
    // and the cache stays null.
    if (start.hasArray(START_DESCRIPTOR_FILES)) {
        phase = PHASE_PLUGINS;
        addNextTurn(bind(&ConnectFlow::onPluginTimer), nullptr);
        return;
    }
    startDownload();
}

void ConnectFlow::startDownload()
{
    phase = PHASE_DOWNLOAD;
    status(string("Downloading descriptors..."));
    IDescriptorEngine* engine = getDescriptorEngine();
    // A missing engine or cache is no failure: the flow goes on to the skin.
    if (!engine) {
        cout << "no descriptor engine: nothing to download" << endl;
        downloadSkin();
        return;
    }
    // The legacy session of a direct connection reads files on its own channel.
    if (legacyUsed && connection)
        fetcher = createFileFetcher(connection);
    else
        fetcher = createFileReader();
    cache = engine->createDescriptorCache(fetcher, start.getString(START_CONNECT_TO, string()));
    if (!cache) {
        downloadSkin();
        return;
    }
    rate.start(view->nowMs());
    // The listener is set before the fetch starts so that its first progress is heard.
    cache->setProgressListener(bind(&ConnectFlow::onDescriptorProgress));
    cache->fetchIndex();
}

void ConnectFlow::onDescriptorProgress(IEvent*)
{
    if (phase != PHASE_DOWNLOAD || !cache)
        return;
    // An error goes this way too: downloadSkin then skips the skin, and onPluginTimer reports the
    // text.
    if (cache->isFinished() || cache->errorText().length() > 0) {
        downloadSkin();
        return;
    }
    uint64_t total = cache->bytesToFetch();
    // There is no amount to measure progress against yet.
    if (total == 0)
        return;
    string rateText;
    uint64_t done = cache->bytesReceived();
    if (!rate.sample(view->nowMs(), done, &rateText))
        return;
    status(downloadText(done, total, rateText));
}

void ConnectFlow::downloadSkin()
{
    phase = PHASE_SKIN;
    string name = start.getString(SYSINFO_SKIN, string());
    if (name.length() == 0 || (cache && cache->errorText().length() > 0)) {
        // Goes on in the next turn: a failure there drops the cache, which may be calling the flow
        // right now.
        addNextTurn(bind(&ConnectFlow::onPluginTimer), nullptr);
        return;
    }
    skinSink = new MemorySink();
    skinFetcher = createFileReader();
    // A skin named "dark" is read from "skins/dark.json".
    string file("skins/");
    file.append(name);
    file.append(".json");
    status(string("Downloading skin..."));
    skinFetcher->start(skinSink, file, false, bind(&ConnectFlow::onSkinProgress));
}

void ConnectFlow::onSkinProgress(IEvent*)
{
    // Progress is also reported while data is still coming; only an idle fetcher has finished or
    // failed.
    if (phase != PHASE_SKIN || !skinFetcher || !skinFetcher->isIdle())
        return;
    if (skinFetcher->hasError()) {
        // The router's look is optional: the session runs with the default one.
        cout << "skin download failed: " << skinFetcher->getErrorText() << endl;
    } else {
        // The cast holds because downloadSkin puts nothing but a MemorySink there. The copy is
        // kept for a child window's start message.
        skin = static_cast<MemorySink*>(skinSink.get())->data;
        if (IDescriptorEngine* engine = getDescriptorEngine())
            engine->loadSkin(skin);
    }
    skinFetcher = nullptr;
    skinSink = nullptr;
    addNextTurn(bind(&ConnectFlow::onPluginTimer), nullptr);
}

void ConnectFlow::onPluginTimer(IEvent*)
{
    // Two phases are let in: the skin phase after a download, and the plugin phase when the
    // descriptor files were given.
    if (phase != PHASE_SKIN && phase != PHASE_PLUGINS)
        return;
    if (cache && cache->errorText().length() > 0) {
        fail(cache->errorText());
        return;
    }
    startPlugins();
}

void ConnectFlow::startPlugins()
{
    phase = PHASE_PLUGINS;
    status(string());
    if (start.getBool(START_NEW_WINDOW, false)) {
        addTimer(0, bind(&ConnectFlow::onHandOffTimer), nullptr, false);
        return;
    }
    // Closing is the session's business from now on; the flow must not take it for a failed
    // attempt and retry.
    if (connection && stateListener)
        connection->removeStateListener(stateListener);
    stateListener = nullptr;
    // startSession may let the window go, and with it the flow, the cache and the connection, all
    // still used after the call.
    Reference<IBase> self(this);
    Reference<IDescriptorCache> holdCache(cache);
    Reference<Connection> holdConnection(connection);
    if (view->startSession(start, cache, connection)) {
        // The session owns the connection now; this window is gone.
        cutListeners();
        phase = PHASE_IDLE;
        return;
    }
    fail(string("Could not start plugins"));
}

void ConnectFlow::onHandOffTimer(IEvent*)
{
    if (phase != PHASE_PLUGINS)
        return;
    nv::message child(start);
    // The downloaded index and skin travel in the child's message, since disconnect drops this
    // window's copies.
    if (cache && !cache->indexBytes().empty())
        child.setRaw(START_PACKAGE_INDEX, cache->indexBytes());
    if (!skin.empty())
        child.setRaw(START_SKIN, skin);
    // Otherwise the child would hand the session on to yet another window.
    child.removeBool(START_NEW_WINDOW);
    if (connection && stateListener)
        connection->removeStateListener(stateListener);
    stateListener = nullptr;
    bool started = view->handOffToChild(child);
    if (viaAgent) {
        // The child took the agent's connection along: this window logs in to the
        // agent again, so that its agent session stays.
        nv::message agentStart(agentMessage);
        viaAgent = false;
        agentMessage = nv::message();
        view->agentSessionChanged(false, string());
        disconnect();
        view->resetControls();
        if (!started) {
            error(string("Could not start plugins"));
            return;
        }
        start = agentStart;
        start.removeBool(START_NEW_WINDOW);
        agentLoginPending = true;
        agentFirst = false;
        connect();
        return;
    }
    disconnect();
    view->resetControls();
    if (!started)
        error(string("Could not start plugins"));
}

// The timer fires once, so onRetryTimer sets it again for each further second.
void ConnectFlow::retryCountdown()
{
    status(retry.text());
    addTimer(1000, retryListener, nullptr, false);
}

void ConnectFlow::onRetryTimer(IEvent*)
{
    // A tick that was already due when the countdown was stopped ends here.
    if (!retry.isRunning())
        return;
    bool now = retry.tick();
    status(retry.text());
    if (!now) {
        addTimer(1000, retryListener, nullptr, false);
        return;
    }
    cout << "Reconnecting...." << endl;
    connect();
}

// Expects the lost session's start message in start. With autoReconnect the countdown ends in
// connect; without it the status counts the time since the loss until Connect or a cancel.
void ConnectFlow::connectionLost(const string& routerName, bool autoReconnect)
{
    lostRouter = routerName;
    lostAtMs = view->nowMs();
    string text("Router ");
    text.append(routerName);
    text.append(" has been disconnected");
    if (autoReconnect) {
        // Done before the countdown, so that the connect at its end begins with the agent.
        agentFirstFromStart();
        phase = PHASE_RETRY;
        retry.start(text, kRetryCount);
        retryCountdown();
        return;
    }
    ticking = true;
    onTicker(nullptr);
}

void ConnectFlow::onTicker(IEvent*)
{
    if (!ticking)
        return;
    // Taken from the clock and not from the number of ticks, so late timers add no error: 61500 ms
    // after the loss gives 61.
    uint32_t seconds = (uint32_t)((view->nowMs() - lostAtMs) / 1000);
    Reference<IConvertor> interval(intervalConvertor(0, 0xFFFFFFFF, 1));
    string text("Router ");
    text.append(lostRouter);
    text.append(" has been disconnected ");
    text.append(interval->format(&seconds));
    text.append(" ago");
    status(text);
    addTimer(1000, tickerListener, nullptr, false);
}

void ConnectFlow::reconnect()
{
    ticking = false;
    removeTimer(tickerListener, nullptr);
    agentFirstFromStart();
    connect();
}

void ConnectFlow::cancel()
{
    ticking = false;
    removeTimer(tickerListener, nullptr);
    retry.clearError();
    retry.stop();
    removeTimer(retryListener, nullptr);
    // disconnect keeps a retry phase, so a cancelled countdown has to be made idle before it.
    phase = PHASE_IDLE;
    lastStatus = string();
    lastStatusError = false;
    view->resetControls();
    disconnect();
}

// Ends the attempt and may be called in any phase. Without an agent session the connection, proxy
// and login go as well; with one they stay.
void ConnectFlow::disconnect()
{
    cout << "disconnect" << endl;
    // Closing things below may drop the last outside reference to the flow.
    Reference<IBase> self(this);
    // Cut first, so that the closing and cancelling below call nothing back into the flow.
    cutListeners();
    loginProxy = nullptr;
    if (handler) {
        handler->close();
        handler = nullptr;
    }
    if (fetcher) {
        fetcher->cancel();
        fetcher->stop();
    }
    cache = nullptr;
    fetcher = nullptr;
    if (skinFetcher) {
        skinFetcher->cancel();
        skinFetcher->stop();
    }
    skinFetcher = nullptr;
    skinSink = nullptr;
    skin.clear();
    // A caller that still needs the target copies it beforehand, as onConnectionState does for a
    // retry.
    start = nv::message();
    agentLoginPending = false;
    agentFirst = false;
    if (phase != PHASE_RETRY)
        phase = PHASE_IDLE;
    if (viaAgent) {
        // The agent session stays: nothing is relayed any more and its list runs again.
        if (ILooper* looper = peekLooper())
            if (IProxy* proxy = looper->getProxy())
                proxy->setPeerId(0xFFFFFFFFu);
        if (connection && stateListener)
            connection->removeStateListener(stateListener);
        stateListener = nullptr;
        view->restartAgentNeighbours();
        return;
    }
    if (connection) {
        // The member is cleared before the close, and the local reference keeps the object for the
        // comparison after it.
        Reference<Connection> c(connection);
        connection = nullptr;
        c->close(false, string());
        if (getConnection() == c.get())
            releaseConnection();
    }
    if (ILooper* looper = peekLooper())
        looper->setProxy(nullptr);
    // The login state is cleared before it is released, so that the next attempt does not begin as
    // logged in.
    getLogin()->clearLoggedIn();
    releaseLogin();
}
