/*
 * Gives each outgoing message a return path by putting the handler's own id in front of kFrom, so
 * that the answering side can walk the same route back. Requests also get a number from a counter,
 * and the overloads that take a listener file it in the pending map under that number, with an
 * optional timer. An arriving reply and a time-out compete for the same map entry: whichever comes
 * first erases it before calling the listener, so the other finds nothing. Send calls edit the
 * caller's message in place, so a message sent twice carries its routing fields twice.
 */
#include "api/connection/handler.h"

#include <map>

#include "api/connection/connection.h"
#include "api/connection/link_ids.h"
#include "api/connection/link_timer.h"
#include "api/connection/looper.h"

using namespace linkid;

namespace {

class MessageEventImpl : public MessageEvent {
public:
    explicit MessageEventImpl(const nv::message& m) : msg(m) {}
    nv::message getMessage() override { return msg; }

private:
    nv::message msg;
};

// Routing arrays are read from the front, so the nearest hop goes first: {7} with id 5 becomes {5,
// 7}.
void pushFront(nv::message& m, uint32_t key, uint32_t id)
{
    vector<unsigned int>& a = m.editU32Array(key);
    a.insert(a.begin(), id);
}

class Handler;

// The listener of one request's time-out timer: it knows its request, so the
// timer needs no cookie lookup. It holds no reference on the handler, which
// removes its timers before it goes.
class TimeoutListener : public EventListener {
public:
    TimeoutListener(Handler* h, uint32_t id) : handler(h), requestId(id) {}
    void onEvent(IEvent* e) override;
    // A plain pointer: holding a reference here would let a running timer keep its own handler
    // alive.
    Handler* handler;
    uint32_t requestId;
};

class Handler : public IHandler {
public:
    Handler(IHandlerHooks* hooks, uint32_t id) : handlerId(id), counter(0), hooks(hooks) {}

    ~Handler() override
    {
        // The looper must stop knowing this object first. Then the timers go, because each one's
        // listener points back here without a reference.
        detach();
        for (auto& p : pending)
            if (p.second.timer != -1)
                removeTimerByID((unsigned)p.second.timer);
        pending.clear();
        subscription = nullptr;
    }

    // Takes the handler off the looper and drops the subscription. Pending requests and their
    // timers are not touched here; the destructor ends them.
    void close() override
    {
        detach();
        subscription = nullptr;
    }
    uint32_t getId() override { return handlerId; }
    void setId(uint32_t id) override { handlerId = id; }
    void attach() override { getLooper()->addHandler(this); }
    void detach() override
    {
        // With kNoId as its id the handler has nothing to take off the looper, so this does
        // nothing.
        if (handlerId != kNoId)
            getLooper()->removeHandler(this);
    }

    bool subscribe(EventListener* l, HandlerPath path, nv::message& m) override
    {
        if (subscription)
            return false;
        // Stored before the request goes out, so that a notification that arrives during the send
        // already finds its listener. The reply to the subscribe command itself has no pending
        // entry and therefore ends in hooks->onReply.
        subscription = l;
        requestCmd(kCmdSubscribe, path, m);
        return true;
    }

    bool unsubscribe(EventListener* l, HandlerPath path, nv::message& m) override
    {
        // Only the listener that subscribed can end the subscription; another one gets false and
        // nothing is sent.
        if (!subscription || subscription != l)
            return false;
        // Sent as a plain command, not as a request: no number is used up and no reply is asked
        // for.
        sendCmd(kCmdUnsubscribe, path, m);
        subscription = nullptr;
        return true;
    }

    bool isSubscribed() override { return subscription != nullptr; }

    // The return path is written before the connection check, so the message is changed even when
    // it is dropped. A destination other than 0 without a connection drops it silently; a listener
    // waiting for the reply then hears only from its time-out, if it asked for one.
    void send(uint32_t d, nv::message& m) override
    {
        pushFront(m, kFrom, handlerId);
        if (d != 0 && !getConnection())
            return;
        getLooper()->send(d, m);
    }

    void send(HandlerPath p, nv::message& m) override
    {
        // Counts the ids before the terminator. For {1, 5, 9, kNoId} n is 3: 5 and 9 go to the
        // front of kTo and the message is sent to 1. A path of one id leaves kTo alone.
        uint32_t n = 0;
        while (p[n] != kNoId)
            ++n;
        if (n > 1) {
            vector<unsigned int>& to = m.editU32Array(kTo);
            to.insert(to.begin(), p + 1, p + n);
        }
        send(p[0], m);
    }

    void sendCmd(uint32_t cmd, uint32_t d, nv::message& m) override
    {
        m.setU32(kCmd, cmd);
        send(d, m);
    }
    void sendCmd(uint32_t cmd, HandlerPath p, nv::message& m) override
    {
        m.setU32(kCmd, cmd);
        send(p, m);
    }

    // Marks the message as wanting a reply and numbers it. The counter is raised before use, so
    // the first request of a handler has number 1.
    uint32_t stamp(nv::message& m)
    {
        m.setBool(kReplyExp, true);
        ++counter;  // from 0xFFFFFFFF it wraps to 0
        m.setU32(kReqId, counter);
        return counter;
    }

    uint32_t request(uint32_t d, nv::message& m) override
    {
        uint32_t id = stamp(m);
        send(d, m);
        return id;
    }
    uint32_t request(HandlerPath p, nv::message& m) override
    {
        uint32_t id = stamp(m);
        send(p, m);
        return id;
    }
    uint32_t requestCmd(uint32_t cmd, uint32_t d, nv::message& m) override
    {
        m.setU32(kCmd, cmd);
        return request(d, m);
    }
    uint32_t requestCmd(uint32_t cmd, HandlerPath p, nv::message& m) override
    {
        m.setU32(kCmd, cmd);
        return request(p, m);
    }

    // Files the listener under the request number. A time-out of 0 means no timer, and the entry
    // then waits until a reply, a cancel or the handler's end.
    void remember(uint32_t id, EventListener* l, uint32_t timeoutMs)
    {
        Pending e;
        e.listener = l;
        e.timer = -1;
        if (timeoutMs != 0)
            e.timer =
                (int32_t)addTimer(timeoutMs, new TimeoutListener(this, id), (void*)(uintptr_t)id, false);
        auto it = pending.find(id);
        if (it != pending.end()) {
            // A wrapped counter met an entry that still waits: the old one loses.
            if (it->second.timer != -1)
                removeTimerByID((unsigned)it->second.timer);
            pending.erase(it);
        }
        // The entry takes its own reference on the listener, which lasts until the entry is
        // erased.
        pending[id] = e;
    }

    void request(uint32_t d, nv::message& m, EventListener* l, uint32_t t) override
    {
        // Sending can run other code before remember has stored the listener, so this reference
        // keeps it alive in between.
        Reference<EventListener> hold(l);
        uint32_t id = request(d, m);
        remember(id, l, t);
    }
    void request(HandlerPath p, nv::message& m, EventListener* l, uint32_t t) override
    {
        Reference<EventListener> hold(l);
        uint32_t id = request(p, m);
        remember(id, l, t);
    }
    void requestCmd(uint32_t cmd, uint32_t d, nv::message& m, EventListener* l, uint32_t t) override
    {
        m.setU32(kCmd, cmd);
        request(d, m, l, t);
    }
    void requestCmd(uint32_t cmd, HandlerPath p, nv::message& m, EventListener* l, uint32_t t) override
    {
        m.setU32(kCmd, cmd);
        request(p, m, l, t);
    }

    // Turns the request's return path into the reply's route. With kFrom {1, 5, 9} the reply goes
    // to 1 and its kTo becomes {5, 9}. Nothing is sent when the path is empty, when the request
    // did not ask for a reply, or when it is itself a reply, which keeps two handlers from
    // answering each other without end.
    void reply(nv::message& q, nv::message& r) override
    {
        if (!q.hasArray(kFrom) || q.countU32Array(kFrom) == 0)
            return;
        vector<unsigned int> from = q.getU32Array(kFrom);
        uint32_t a = from[0];
        vector<unsigned int> rest(from.begin() + 1, from.end());
        r.setU32Array(kTo, rest);
        if (a != kNoId && q.getU32(kType, 0) != kTypeReply && q.getBool(kReplyExp, false)) {
            // The requester finds its pending entry by this number, so it must be copied back
            // unchanged.
            r.setU32(kReqId, q.getU32(kReqId, 0));
            r.setU32(kType, kTypeReply);
            send(a, r);
        }
    }

    void replyError(nv::message& q, uint32_t code, const string& text) override
    {
        nv::message r;
        r.setU32(kStatus, kStatusError);
        r.setU32(kErrno, code);
        if (text.length() != 0)
            r.setString(kErrStr, text);
        reply(q, r);
    }

    void cancel(EventListener* l) override
    {
        for (auto it = pending.begin(); it != pending.end(); ++it) {
            if (it->second.listener == l) {
                if (it->second.timer != -1)
                    removeTimerByID((unsigned)it->second.timer);
                pending.erase(it);
                // The erased iterator must not be advanced, so the walk ends here.
                return;
            }
        }
    }

    void cancelAll(EventListener* l) override
    {
        for (auto it = pending.begin(); it != pending.end();) {
            if (it->second.listener != l) {
                ++it;
                continue;
            }
            if (it->second.timer != -1)
                removeTimerByID((unsigned)it->second.timer);
            it = pending.erase(it);
        }
    }

    void receive(nv::message& m) override
    {
        // Hooks and listeners may drop the last reference to this handler.
        Reference<IHandler> self(this);
        if (m.getU32(kType, 1) != kTypeReply) {
            // A notification goes to the subscribed listener and afterwards also to the hooks; the
            // first does not use it up.
            if (m.getU32(kCmd, 0xFFFFFFFF) == kCmdNotify && subscription) {
                Reference<EventListener> l(subscription);
                Reference<IEvent> e(createMessageEvent(m));
                l->onEvent(e);
            }
            if (hooks)
                hooks->onRequest(m);
            return;
        }
        // Without a number a reply cannot be matched to a request, so it is dropped.
        if (!m.hasU32(kReqId))
            return;
        uint32_t id = m.getU32(kReqId, 0);
        auto it = pending.find(id);
        if (it != pending.end()) {
            // Erasing the entry releases its reference, so this one keeps the listener alive for
            // the call. The entry goes first so that the listener can send or cancel requests
            // without meeting its own finished one.
            Reference<EventListener> l(it->second.listener);
            if (it->second.timer != -1)
                removeTimerByID((unsigned)it->second.timer);
            pending.erase(it);
            Reference<IEvent> e(createMessageEvent(m));
            l->onEvent(e);
            return;
        }
        if (hooks)
            hooks->onReply(id, m);
    }

    // Called by the request's timer. The entry is erased without removing the timer, which has
    // just fired, and the listener gets a made-up error message through the same event type as a
    // real reply, so it needs one code path for both.
    void onTimeout(uint32_t id)
    {
        auto it = pending.find(id);
        if (it == pending.end())
            return;
        Reference<IHandler> self(this);
        Reference<EventListener> l(it->second.listener);
        pending.erase(it);
        nv::message r;
        r.setU32(kStatus, kStatusError);
        r.setU32(kErrno, kErrorTimeout);
        Reference<IEvent> ev(createMessageEvent(r));
        l->onEvent(ev);
    }

private:
    struct Pending {
        Reference<EventListener> listener;
        // Timer id, or -1 when the request has no time-out.
        int32_t timer;
    };
    uint32_t handlerId;
    uint32_t counter;
    Reference<EventListener> subscription;
    // Not owned and may be null; it must stay valid for as long as messages can reach this
    // handler.
    IHandlerHooks* hooks;
    std::map<uint32_t, Pending> pending;
};

void TimeoutListener::onEvent(IEvent*)
{
    handler->onTimeout(requestId);
}

}  // namespace

IHandler* createHandler(IHandlerHooks* hooks, uint32_t id)
{
    // The handler is already registered with the looper when the caller gets it, so the hooks must
    // be ready for messages by then.
    Handler* h = new Handler(hooks, id);
    h->attach();
    return h;
}

MessageEvent* createMessageEvent(const nv::message& m)
{
    return new MessageEventImpl(m);
}

bool isError(const nv::message& m, uint32_t* code, string* text)
{
    if (m.getU32(kStatus, 1) == 1)
        return false;
    // An error message without a code yields 0 here, and one without text yields an empty string.
    if (code)
        *code = m.getU32(kErrno, 0);
    if (text)
        *text = m.getString(kErrStr, string());
    return true;
}
