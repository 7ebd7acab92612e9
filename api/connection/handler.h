#pragma once
// Message handlers: the addressable endpoints of the message protocol. A handler
// numbers its requests, remembers which listener waits for which reply and for how
// long, turns a missing reply into a synthetic time-out reply, keeps at most one
// subscription, and sorts what arrives into replies, notifications and the rest.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

// Paths are arrays of ids ended by 0xFFFFFFFF. The first id is the destination at
// the looper level (0 = local handler, anything else = router side); the rest is
// put in front of the message's SYS_TO.
typedef const uint32_t* HandlerPath;

class RUVELO_EXPORT IHandlerHooks {
public:
    virtual ~IHandlerHooks() {}
    // Every message that is not a reply: requests and notifications alike.
    virtual void onRequest(nv::message& m) = 0;
    // A reply that matches no pending request.
    virtual void onReply(uint32_t requestId, nv::message& m) = 0;
};

class RUVELO_EXPORT IHandler : public virtual IBase {
public:
    virtual void close() = 0;
    virtual uint32_t getId() = 0;
    virtual void setId(uint32_t id) = 0;
    virtual void attach() = 0;
    virtual void detach() = 0;
    virtual bool subscribe(EventListener* listener, HandlerPath path, nv::message& m) = 0;
    virtual bool unsubscribe(EventListener* listener, HandlerPath path, nv::message& m) = 0;
    virtual bool isSubscribed() = 0;
    virtual void send(uint32_t destination, nv::message& m) = 0;
    virtual void send(HandlerPath path, nv::message& m) = 0;
    virtual void sendCmd(uint32_t cmd, uint32_t destination, nv::message& m) = 0;
    virtual void sendCmd(uint32_t cmd, HandlerPath path, nv::message& m) = 0;
    virtual uint32_t request(uint32_t destination, nv::message& m) = 0;
    virtual uint32_t request(HandlerPath path, nv::message& m) = 0;
    virtual uint32_t requestCmd(uint32_t cmd, uint32_t destination, nv::message& m) = 0;
    virtual uint32_t requestCmd(uint32_t cmd, HandlerPath path, nv::message& m) = 0;
    virtual void reply(nv::message& request, nv::message& reply) = 0;
    virtual void replyError(nv::message& request, uint32_t code, const string& text) = 0;
    virtual void request(uint32_t destination, nv::message& m, EventListener* l, uint32_t timeoutMs) = 0;
    virtual void request(HandlerPath path, nv::message& m, EventListener* l, uint32_t timeoutMs) = 0;
    virtual void requestCmd(uint32_t cmd, uint32_t destination, nv::message& m, EventListener* l,
                            uint32_t timeoutMs) = 0;
    virtual void requestCmd(uint32_t cmd, HandlerPath path, nv::message& m, EventListener* l,
                            uint32_t timeoutMs) = 0;
    virtual void cancel(EventListener* l) = 0;
    virtual void receive(nv::message& m) = 0;
    // Withdraws every pending request of the listener (cancel withdraws the first one only).
    virtual void cancelAll(EventListener* l) = 0;
};

// Carries one message (a copy) to a listener.
class RUVELO_EXPORT MessageEvent : public IEvent {
public:
    virtual nv::message getMessage() = 0;
};

RUVELO_EXPORT IHandler* createHandler(IHandlerHooks* hooks, uint32_t id);
RUVELO_EXPORT MessageEvent* createMessageEvent(const nv::message& m);
// False when SYS_STATUS (default 1) is 1; otherwise the error code and text go
// through the pointers that are not null.
RUVELO_EXPORT bool isError(const nv::message& m, uint32_t* code, string* text);
