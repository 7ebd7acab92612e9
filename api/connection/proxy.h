#pragma once
// The session layer between the looper and the connection: it takes messages for
// the router, logs in, and hands what it decrypts back to the looper.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class ILooper;

class RUVELO_EXPORT IProxy : public virtual IBase {
public:
    virtual void send(nv::message& m) = 0;
    virtual nv::message exportState() = 0;
    virtual void importState(const nv::message& record) = 0;
    virtual uint32_t getPeerId() = 0;
    virtual void setPeerId(uint32_t id) = 0;
    virtual void login(const string& user, const string& password, EventListener* listener) = 0;
    // True once the router answered the login with a valid proof; it stays true when
    // the session fails afterwards, so that a caller can tell a link lost after the
    // login from a login the router refused.
    virtual bool loginProved() { return false; }
};

// The secure session for the current connection (which must exist).
RUVELO_EXPORT IProxy* createProxy(ILooper* looper);
