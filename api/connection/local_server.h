#pragma once
// The base of the program's in-process object servers (address book, session
// list, neighbour discovery, upgrade check): a set of objects under 32-bit ids,
// served with the same object protocol a router speaks, so that the object
// windows show and edit local data as they show router data. Requests are
// answered from the message loop, one per 0 ms timer event, never inside the
// requester's send. The server's handler is local-only: the router never
// reaches it.
#include <stdint.h>

#include <map>
#include <vector>

#include "api/connection/handler.h"
#include "api/message/message.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class RUVELO_EXPORT LocalServer : public IHandlerHooks, public virtual IBase {
public:
    // Registers a handler under the local handler id (-1: the lowest free one).
    explicit LocalServer(uint32_t id);
    ~LocalServer() override;

    void onRequest(nv::message& request) override;
    void onReply(uint32_t requestId, nv::message& reply) override;

    // Computes the reply by command and hands it to the handler.
    virtual void process(nv::message& request);
    // One CMD_GETALL page: up to 19 visible objects from STD_GETALLID on.
    virtual nv::message getAll(nv::message& request);
    virtual nv::message handleAdd(nv::message& request);
    virtual nv::message handleSet(nv::message& request);
    virtual nv::message handleRemove(nv::message& request);
    // Hidden objects are left out of CMD_GETALL pages.
    virtual bool isHidden(const nv::message& object);
    virtual nv::message otherCommand(nv::message& request);
    // The subscriber list went from empty to one entry, or back to empty.
    virtual void firstSubscriber();
    virtual void noSubscribers();

    // Stores the object under a free id (never 0 or 0xFFFFFFFF) and notifies it.
    uint32_t addObject(nv::message object);
    // Stores the object under id, replacing what was there, and notifies it.
    void setObject(uint32_t id, nv::message object);
    // False when no object has id; else erases it and notifies it as dead.
    bool removeObject(uint32_t id);
    // To every subscriber, a CMD_NOTIFY with the one object.
    void notifyObject(const nv::message& object);
    // To every subscriber, a CMD_NOTIFY without objects: read the whole set again.
    void notifyChanged();

    IHandler* getHandler() { return handler; }
    uint32_t objectCount() const { return (uint32_t)objects.size(); }
    const nv::message* findObject(uint32_t id) const;
    // Every object's id, ascending.
    std::vector<uint32_t> objectIds() const;
    uint32_t subscriberCount() const { return (uint32_t)subscribers.size(); }
    uint32_t queuedRequests() const { return (uint32_t)queue.size(); }

    static nv::message makeErrorReply(uint32_t code, const string& text);
    static nv::message notImplemented();

    // Objects per CMD_GETALL page.
    static const uint32_t kPageSize = 19;

private:
    void onReplyTimer(IEvent* e);
    void notify(nv::message& m);

    Reference<IHandler> handler;
    Reference<EventListener> replyTimerListener;
    std::map<uint32_t, nv::message> objects;
    uint32_t nextId;
    std::vector<nv::message> queue;
    std::vector<std::vector<uint32_t>> subscribers;
};
