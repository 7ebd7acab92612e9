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
RUVELO_EXPORT IHandler* getGlobalHandler();
RUVELO_EXPORT void addGlobalListener(EventListener* listener);

// Handlers that serve the program's own data (address book, saved sessions,
// discovery, upgrade check) must never be reached by the router: a message from
// the router addressed to a local-only id is dropped, replies excepted. The fixed
// ids 1 to 5 are local-only from the start; local object servers mark their own.
RUVELO_EXPORT void setLocalOnly(uint32_t handlerId, bool localOnly);
RUVELO_EXPORT bool isLocalOnly(uint32_t handlerId);

// The client tag appended to every message sent to the router.
#define RUVELO_CLIENT_TAG "ruvelo-3.42"
