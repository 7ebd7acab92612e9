#include "app/session_start.h"

#include <windows.h>

#include "api/connection/connection.h"
#include "api/connection/download.h"
#include "api/connection/legacy_proxy.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "app/error_display.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "foundation/stream.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/timer.h"
#include "vuz/window/window.h"

namespace {
// The fetcher and cache of a handed-over session live as long as the session. The
// fetcher does not hold its connection, so the connection is held here, declared
// first so that it is let go last.
Reference<Connection> sessionConnection;
Reference<IFetcher> sessionFetcher;
Reference<IDescriptorCache> sessionCache;
uint32_t stallLimitMs = 60000;

// Wakes the wait below now and then, so that it notices a stall even when nothing
// else arrives.
struct WaitTick : EventListener {
    void onEvent(IEvent*) override {}
};

// The downloads checkIndex started run on later turns of the message loop: the
// services are loaded only from a complete cache, so the loop runs here until
// every package is in, one failed, the connection went (a closed connection answers
// no more reads), or nothing arrived for the stall limit (a router can keep the
// link alive and never answer a read). A handed-over run has no window yet: the
// user is shown why it did not start.
bool waitForDownloads(IDescriptorCache* cache, Connection* connection)
{
    Reference<IDescriptorCache> hold(cache);
    Reference<Connection> holdConnection(connection);
    Reference<EventListener> tick(new WaitTick);
    addTimer(250, tick, nullptr, true);
    uint64_t lastBytes = cache->bytesReceived();
    uint64_t lastMoved = GetTickCount64();
    string reason;
    while (!cache->isFinished()) {
        if (!connection->isOpen()) {
            reason = string("connection closed while downloading descriptors");
            break;
        }
        uint64_t now = GetTickCount64();
        if (cache->bytesReceived() != lastBytes) {
            lastBytes = cache->bytesReceived();
            lastMoved = now;
        } else if (now - lastMoved >= stallLimitMs) {
            reason = string("the router stopped sending descriptors");
            break;
        }
        processNextMessage();
    }
    removeTimer(tick, nullptr);
    if (reason.length() == 0 && cache->errorText().length() > 0) {
        reason = string("could not download descriptors: ");
        reason.append(cache->errorText());
    }
    if (reason.length() == 0)
        return true;
    cout << "ERROR: " << reason << endl;
    showError(string(RUVELO_ERROR_TITLE), reason);
    return false;
}
}  // namespace

void setDownloadStallLimit(uint32_t milliseconds)
{
    stallLimitMs = milliseconds;
}

bool startSession(const nv::message& start, IWindow* window, IDescriptorCache* cache, Connection* connection)
{
    Reference<IWindow> holdWindow(window);
    nv::message copy(start);
    bool handedOver = connection == nullptr;
    if (handedOver && copy.hasItem(START_HANDOVER)) {
        nv::message handOver = copy.getMessage(START_HANDOVER, nv::message());
        copy.removeItem(START_HANDOVER);
        connection = createConnection(handOver);
    }
    if (!connection)
        connection = getConnection();
    // The login record keeps what it is given as the router's information: the
    // session's keys stay out of it.
    nv::message information(copy);
    information.removeItem(START_SESSION_STATE);
    information.removeItem(START_PACKAGE_INDEX);
    getLogin()->setSession(copy.getString(START_LOGIN, string()), copy.getString(START_PASSWORD, string()),
                           information);
    // The flag describes the session a parent handed over. A connection passed in
    // already runs its own session layer, which a stale flag must not replace.
    if (handedOver && copy.getBool(START_LEGACY, false))
        createLegacyProxy();
    copy.removeBool(START_LEGACY);
    if (copy.hasItem(START_SESSION_STATE)) {
        // Keys and peer id: never logged.
        getLooper()->getProxy()->importState(copy.getMessage(START_SESSION_STATE, nv::message()));
        copy.removeItem(START_SESSION_STATE);
    }
    IDescriptorEngine* engine = getDescriptorEngine();
    Reference<IDescriptorEngine> holdEngine(engine);
    if (!engine)
        cout << "no descriptor engine: the router's services cannot be loaded" << endl;
    if (!cache && engine && connection) {
        if (sessionFetcher)
            sessionFetcher->stop();
        sessionCache = nullptr;
        sessionFetcher = nullptr;
        sessionConnection = connection;
        sessionFetcher = createFileFetcher(connection);
        sessionCache =
            engine->createDescriptorCache(sessionFetcher, copy.getString(START_CONNECT_TO, string()));
        cache = sessionCache;
        if (cache && copy.hasItem(START_PACKAGE_INDEX)) {
            int64_t missing = cache->checkIndex(copy.getRaw(START_PACKAGE_INDEX, nv::bytes()));
            cout << "needs to download " << missing << endl;
            if (!waitForDownloads(cache, connection))
                cache = nullptr;
        }
    }
    copy.removeItem(START_PACKAGE_INDEX);
    bool ok = false;
    if (engine) {
        if (copy.hasArray(START_DESCRIPTOR_FILES)) {
            vector<string> files = copy.getStringArray(START_DESCRIPTOR_FILES);
            ok = true;
            for (uint32_t i = 0; i < files.size(); ++i)
                if (!engine->loadServiceFile(files[i]))
                    ok = false;
        } else {
            ok = cache && cache->loadAll();
        }
        if (copy.hasItem(START_SKIN))
            engine->loadSkin(copy.getRaw(START_SKIN, nv::bytes()));
    }
    if (!ok) {
        // The same process may connect again: nothing of this start may stay behind.
        if (engine)
            engine->resetSession();
        return false;
    }
    if (window) {
        window->destroy();
        setMainWindow(nullptr);
    }
    cout << "run" << endl;
    if (IShellWindows* windows = getShellWindows())
        windows->startMainWindow(copy);
    else
        cout << "no main window in this build" << endl;
    return true;
}
