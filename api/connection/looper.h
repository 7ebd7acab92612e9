#pragma once
// The process-wide switchboard: the table of local handlers, the session that
// carries messages to the router, and the shared global handler.
#include <stdint.h>

#include "api/connection/handler.h"
#include "api/connection/proxy.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"

class RUVELO_EXPORT ILooper : public virtual IBase {
public:
    virtual IProxy* getProxy() = 0;
    virtual void setProxy(IProxy* proxy) = 0;
    virtual void addHandler(IHandler* h) = 0;
    virtual void removeHandler(IHandler* h) = 0;
    virtual void send(uint32_t destination, nv::message& m) = 0;
    virtual void receive(nv::message& m) = 0;
};

RUVELO_EXPORT ILooper* getLooper();
RUVELO_EXPORT void releaseLooper();
// The looper when one exists, without making one (for teardown code).
RUVELO_EXPORT ILooper* peekLooper();
RUVELO_EXPORT IHandler* getGlobalHandler();
RUVELO_EXPORT void addGlobalListener(EventListener* listener);

// Handlers that serve the program's own data (address book, saved sessions,
// discovery, upgrade check) must never be reached by the router: a message from
// the router for a local-only handler is dropped, except the one reply to each
// request that handler sent to the router and that waits for it. A handler
// registered under one of the fixed ids 1 to 5 is local-only; local object
// servers mark their own handler. The mark belongs to the handler, not to the
// id: a dynamic handler that happens to get id 1 to 5 stays reachable.
RUVELO_EXPORT void setLocalOnly(IHandler* handler, bool localOnly);
RUVELO_EXPORT bool isLocalOnly(IHandler* handler);

// The client tag appended to every message sent to the router.
#define RUVELO_CLIENT_TAG "ruvelo-3.42"
