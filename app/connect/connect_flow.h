#pragma once
// The road from Connect to a running session, without the window: connect, log in
// (secure, or the legacy challenge on the same connection), read the router's
// system information, refuse routers that need a newer client, download the
// descriptor packages and the skin, and give it all to session start or to a child
// copy. Failures come back to the view as error texts; a failed connection counts
// down and tries again. Every step is a reply listener or a timer: nothing waits,
// and Cancel cuts every listener of the attempt, so a router that stops answering
// at any step never holds the window.
#include <stdint.h>

#include <vector>

#include "api/message/message.h"
#include "app/connect/connect_logic.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class Connection;
class IDescriptorCache;
class IDownloadSink;
class IFetcher;
class IHandler;
class IHandlerHooks;
class IProxy;
class FlowListener;

// What the flow needs of its window and of the platform.
class RUVELO_EXPORT IConnectView {
public:
    virtual ~IConnectView() {}
    // Form disabled, only Cancel shown, status cleared.
    virtual void beginConnecting() = 0;
    // The idle form and buttons, status cleared.
    virtual void resetControls() = 0;
    // Progress in black; an error (after resetControls) as "ERROR: " + text in red.
    virtual void showStatus(const string& text, bool error) = 0;
    virtual ConnectForm readForm() = 0;
    virtual bool isLegacyMode() = 0;
    // A new current connection (TCP, or MAC-layer when mac).
    virtual Connection* makeConnection(bool mac) = 0;
    // The clock of the download rate, in milliseconds.
    virtual uint64_t nowMs() = 0;
    // Hands the prepared session to session start; true when the session runs
    // (the window is gone then). Neighbour discovery stops for the session and
    // comes back when the start fails.
    virtual bool startSession(const nv::message& start, IDescriptorCache* cache, Connection* connection) = 0;
    // Hands the logged-in session to a child copy; true when it started.
    virtual bool handOffToChild(nv::message& start) = 0;
    // The address-list entry whose address is the text, as a start message of its
    // own; false when the list has none.
    virtual bool findAddressEntry(const string& address, nv::message* entry) = 0;
    // Opens a web address with the system's browser and ends the program.
    virtual void openBrowser(const string& address) = 0;
    // A ReLVO agent session opened (with the agent's connect-to text) or ended:
    // the window swaps its neighbour lists and buttons and follows the agent text.
    virtual void agentSessionChanged(bool open, const string& agentAddress) {}
    // The agent's neighbour list stops for a relayed connect and starts again
    // when the window is back with the agent.
    virtual void stopAgentNeighbours() {}
    virtual void restartAgentNeighbours() {}
    // The router took the connection and the login's first message is out: a window
    // that waits for this to show itself (it connected by itself at start-up) shows.
    virtual void loginUnderWay() {}
    // The router's challenge is answered and its proof awaited: a window may use the
    // wait to build what the session will show.
    virtual void loginAnswered() {}
};

class RUVELO_EXPORT ConnectFlow : public virtual IBase {
public:
    explicit ConnectFlow(IConnectView* view);
    ~ConnectFlow() override;

    // The start message the window was given (its descriptor files are kept for
    // every connect).
    void setStartMessage(const nv::message& start);
    const nv::message& startMessage() const { return start; }
    // The window's corner once it is placed: a window that started connecting before
    // it was created gives the session the corner it shows at, not the one it had
    // when the form was read.
    void windowPlaced(int32_t left, int32_t top);

    // Connect button, Enter, auto-connect.
    void onConnect();
    // Connects with the current start message.
    void connect();
    void cancel();
    void reconnect();
    // Tears the attempt down; the window's own state is the view's.
    void disconnect();
    // A session of this router ended (the start message's connection-lost flag):
    // with auto reconnect the countdown runs, else the ticker shows how long ago.
    void connectionLost(const string& routerName, bool autoReconnect);
    // Connect To ReLVO: logs in to the router of the form as a ReLVO agent.
    void connectToAgent();
    // Disconnect From ReLVO, and the agent connection closing by itself.
    void disconnectAgent();
    void agentLost();
    // The window holds a logged-in agent session; its start message.
    bool isViaAgent() const { return viaAgent; }
    const nv::message& agentStartMessage() const { return agentMessage; }
    bool isAgentLoginPending() const { return agentLoginPending; }

    bool isConnecting() const { return phase != PHASE_IDLE; }
    bool isCountingDown() const { return retry.isRunning(); }
    bool isTicking() const { return ticking; }
    // The status text last shown (for the tests and the window).
    const string& statusText() const { return lastStatus; }
    bool statusIsError() const { return lastStatusError; }

    enum Phase {
        PHASE_IDLE,
        PHASE_CONNECTING,
        PHASE_LOGIN,
        PHASE_DOWNLOAD,
        PHASE_SKIN,
        PHASE_PLUGINS,
        PHASE_RETRY,
    };
    Phase getPhase() const { return phase; }

private:
    EventListener* bind(void (ConnectFlow::*method)(IEvent*));
    void cutListeners();
    void status(const string& text);
    void error(const string& text);
    void fail(const string& text);

    void onConnectionState(IEvent* e);
    void onLoginTimer(IEvent* e);
    void onKeyExchangeDone(IEvent* e);
    void onLegacyChallenge(IEvent* e);
    void onSystemInfo(IEvent* e);
    void startDownload();
    void onDescriptorProgress(IEvent* e);
    void downloadSkin();
    void onSkinProgress(IEvent* e);
    void onPluginTimer(IEvent* e);
    void startPlugins();
    void onHandOffTimer(IEvent* e);
    // A start message nesting its agent's becomes the agent-first road.
    void agentFirstFromStart();
    void relayedConnect(const string& text, const string& host);
    void onRelayReply(IEvent* e);
    void onRelvoStart(IEvent* e);
    void onRelvoState(IEvent* e);
    void onAgentConnected();
    void retryCountdown();
    void onRetryTimer(IEvent* e);
    void onTicker(IEvent* e);

    IConnectView* view;
    nv::message start;
    vector<string> descriptorFiles;
    Phase phase;
    bool legacyUsed;
    // The router took part in this login (proved it, or answered the legacy
    // challenge): a link that closes from here on failed like any other connection
    // and is tried again, it was not the router refusing the login.
    bool routerAnswered;
    // The session layer this attempt logged in through, asked when the link closes.
    Reference<IProxy> loginProxy;
    bool ticking;
    // The ReLVO agent: the next login goes to an agent ("+r"); after it the pending
    // target is connected through it; the window holds an agent session.
    bool agentLoginPending = false;
    bool agentFirst = false;
    bool viaAgent = false;
    nv::message agentMessage;
    nv::message pendingTarget;
    string lostRouter;
    uint64_t lostAtMs;
    string lastStatus;
    bool lastStatusError;
    Reference<IHandler> handler;
    IHandlerHooks* hooks;
    Reference<Connection> connection;
    Reference<IFetcher> fetcher;
    Reference<IDescriptorCache> cache;
    Reference<IFetcher> skinFetcher;
    Reference<IDownloadSink> skinSink;
    nv::bytes skin;
    RateMeter rate;
    RetryCountdown retry;
    // Every listener of the current attempt: cut on disconnect, so a reply, a
    // timer or a download event that arrives late finds nobody.
    std::vector<Reference<FlowListener>> listeners;
    EventListener* stateListener;
    EventListener* retryListener;
    EventListener* tickerListener;
};
