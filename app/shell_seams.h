#pragma once
// What start-up and session start need of the parts of the shell that are built
// elsewhere: the descriptor engine with its package cache, the connect and main
// windows, and the address book and upgrade checker among the local handlers. Each
// part installs its implementation; until one is installed start-up goes on
// without it (and says so in the log), so the program still starts and ends.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class IFetcher;
class IWindow;
class GroupList;
class SessionList;

// The per-router package cache as the connect window and session start use it.
class RUVELO_EXPORT IDescriptorCache : public virtual IBase {
public:
    // Fetches the router's package index through the cache's fetcher, then every
    // package not yet current; the progress listener hears each download event and
    // the end or the failure.
    virtual void fetchIndex() = 0;
    // Compares a package index with the cache folder and starts the downloads: the
    // bytes still to fetch, or -1 when the index is unusable (the error text is set).
    virtual int64_t checkIndex(const nv::bytes& index) = 0;
    // Loads every cached service file; false when one could not be loaded.
    virtual bool loadAll() = 0;
    // Called (without an event object) on every download event and at the end or failure.
    virtual void setProgressListener(EventListener* listener) = 0;
    // Every package fetched, or failed (errorText not empty).
    virtual bool isFinished() = 0;
    virtual uint64_t bytesReceived() = 0;
    virtual uint64_t bytesToFetch() = 0;
    // Empty while all is well.
    virtual string errorText() = 0;
    // The index fetch failed because the router has no index.
    virtual bool isIndexMissing() = 0;
    // The index bytes as fetched (for a hand-off); empty before.
    virtual nv::bytes indexBytes() = 0;
};

class RUVELO_EXPORT IDescriptorEngine : public virtual IBase {
public:
    // The "srvc" object provider.
    virtual void registerServiceProvider() = 0;
    virtual void pruneDescriptorCache() = 0;
    // Deletes every cached package folder (the connect window's Clear Cache).
    virtual void clearDescriptorCache() {}
    // The cache of one router's packages: the address is the one the user connected
    // to, which keeps each router's files apart from every other's.
    virtual IDescriptorCache* createDescriptorCache(IFetcher* fetcher, const string& routerAddress) = 0;
    virtual bool loadServiceFile(const string& path) = 0;
    // Parses the skin document and makes it the current skin.
    virtual void loadSkin(const nv::bytes& document) = 0;
    // Forgets every registered service, loaded package name, icon-sheet path and the
    // skin, so that a later session in the same process starts from nothing.
    virtual void resetSession() = 0;
};

class RUVELO_EXPORT IShellWindows : public virtual IBase {
public:
    // The connect window, not yet shown; start-up makes it the main window. It may be
    // built but not yet created: applyStartMessage then creates it.
    virtual IWindow* createConnectWindow() = 0;
    // Fills the connect window from the start message and shows it. A window not yet
    // created loads its saved form, starts its login when it connects by itself, and
    // then creates and places itself hidden; start-up places one already created. One
    // that connects by itself shows once its login is under way.
    virtual void applyStartMessage(IWindow* connectWindow, const nv::message& start) = 0;
    // Initialises OLE, the tool windows and the services, then builds and starts the
    // main window for a running session.
    virtual void startMainWindow(const nv::message& start) = 0;
    // Builds the main window ahead, hidden, while the router works on a login; the
    // next startMainWindow takes it.
    virtual void prepareMainWindow() {}
};

class RUVELO_EXPORT ILocalHandlerMaker : public virtual IBase {
public:
    // Local handler 1, which holds the other two lists.
    virtual void createAddressBook(GroupList* groups, SessionList* sessions) = 0;
    // Local handler 4.
    virtual void createUpgradeChecker() = 0;
};

// Each takes a reference; null uninstalls.
RUVELO_EXPORT void setDescriptorEngine(IDescriptorEngine* engine);
RUVELO_EXPORT IDescriptorEngine* getDescriptorEngine();
RUVELO_EXPORT void setShellWindows(IShellWindows* windows);
RUVELO_EXPORT IShellWindows* getShellWindows();
RUVELO_EXPORT void setLocalHandlerMaker(ILocalHandlerMaker* maker);
RUVELO_EXPORT ILocalHandlerMaker* getLocalHandlerMaker();
