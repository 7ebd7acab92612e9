/*
 * Keeps one router object current and writes edits of it back, over a handler of its own.
 * activate() subscribes, or leaves that to the poll timer, and sends the first get; a notification
 * either carries the new state or leads to another get(). Whatever is unpacked into the object is
 * announced through fireChanged(). Slot 1 of the command table governs reading and slot 2 writing.
 * close() must unsubscribe before it closes the handler, and callbacks hold a reference on the
 * holder because a listener may release it.
 */
#include "api/container/object_holder.h"

#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/message/names.h"
#include "vuz/window/timer.h"

using nv::keyOf;

namespace {

// Ends a path array, and doubles as the mark for no id, no parent field and no parent value yet.
const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kId = keyOf(STD_ID, TAG_U32);
const uint32_t kObjs = keyOf(STD_OBJS, TAG_MESSAGE_ARRAY);
const uint32_t kFilter = keyOf(STD_FILTER, TAG_U32);
// The holder's element of its type key.
const uint32_t kHolderKey = 0xFFFF;
// A polled get waits this long for its reply. Polling sends no get while one is in
// flight, so a reply that never comes (lost, or one the router garbled past its request
// id) would otherwise stop the object's updates for good; after the time-out the
// handler answers with an error and the next tick asks again.
const uint32_t kPolledGetTimeoutMs = 10000;

// The holder pointer is not counted, so the entry must go before the holder does; the destructor
// sees to that. The path is kept without its terminator, the form getObjectHolder() builds to
// compare with.
struct Registered {
    ObjectHolder* holder;
    std::vector<uint32_t> path;
};

// The vector is never freed, so a holder destroyed while the program exits still finds it when it
// unregisters.
std::vector<Registered>& registry()
{
    static std::vector<Registered>* r = new std::vector<Registered>;
    return *r;
}

// Does nothing for a holder that is not listed, which is the case when it was created unregistered
// or when the destructor runs after close().
void unregister(ObjectHolder* h)
{
    std::vector<Registered>& r = registry();
    for (auto it = r.begin(); it != r.end(); ++it) {
        if (it->holder == h) {
            r.erase(it);
            return;
        }
    }
}

}  // namespace

// The reply of one set: it carries the caller's listener. It holds no reference on
// the holder: the holder's handler, which keeps it, goes with the holder.
class HolderSetReply : public EventListener {
public:
    HolderSetReply(ObjectHolder* h, EventListener* l) : holder(h), listener(l) {}
    void onEvent(IEvent* e) override
    {
        // Keeps this reply, and with it the listener passed on below, alive until onSetReply()
        // returns, whatever the callbacks release.
        Reference<HolderSetReply> me(this);
        holder->onSetReply(listener, replyMessageOf(e));
    }

private:
    ObjectHolder* holder;
    Reference<EventListener> listener;
};

ObjectHolder::ObjectHolder(IObject* o, const uint32_t* p, bool unregistered)
    : object(o), commands(7), parentField(kNone), parentValue(kNone), pollInterval(0), pollFilter(0),
      getInFlight(0), policyApplied(0), registered(unregistered ? 0 : 1), closed(0)
{
    // The slots are numbered as in ObjectMap; a holder has a use for 1 and 2, and the rest stay
    // disabled without a command.
    for (uint32_t i = 0; i < 7; i++)
        commands.set(i, kNoCommand, false);
    commands.set(1, CMD_GET, true);
    commands.set(2, CMD_SET, true);
    if (p)
        for (; *p != kNone; ++p)
            path.push_back(*p);
    // The terminator is stored too, because path.data() goes to the handler as it is. Code that
    // needs the bare path drops the last element. A null p leaves a path of just the terminator.
    path.push_back(kNone);
    if (object) {
        object->setOwner(this);
        object->setID(kNone);
    }
    handler = createHandler(nullptr, kNone);
    registerProvider(getTypeKey(), this);
    if (registered) {
        std::vector<uint32_t> bare(path.begin(), path.end() - 1);
        registry().push_back(Registered{this, bare});
    }
}

ObjectHolder::~ObjectHolder()
{
    // No events from here on: the holder is going.
    stopPolling();
    if (handler)
        handler->close();
    unregisterProvider(getTypeKey(), this);
    unregister(this);
    // The object can outlive the holder or have been given another owner, so the back pointer is
    // cleared only while it still leads here.
    if (object && object->getOwner() == this)
        object->setOwner(nullptr);
}

ObjectHolder* createObjectHolder(IObject* object, const uint32_t* path, bool unregistered)
{
    return new ObjectHolder(object, path, unregistered);
}

// A null p is looked up as the empty path, the same form that a holder created with a null path is
// registered under.
ObjectHolder* getObjectHolder(const uint32_t* p)
{
    std::vector<uint32_t> wanted;
    if (p)
        for (; *p != kNone; ++p)
            wanted.push_back(*p);
    for (Registered& r : registry())
        if (r.path == wanted)
            return r.holder;
    return nullptr;
}

void* ObjectHolder::cast(unsigned id)
{
    return id == CAST_OBJECT_HOLDER ? this : nullptr;
}

// Puts 0xFFFF in the place of the terminator and ends the path again: {20, 3} is packed as {20, 3,
// 0xFFFF, end}. The added element tells this key from that of an ObjectMap with the same path.
string ObjectHolder::getTypeKey()
{
    std::vector<uint32_t> p(path.begin(), path.end() - 1);
    p.push_back(kHolderKey);
    p.push_back(kNone);
    return packArray16(p.data());
}

void ObjectHolder::lookup(string const&, unsigned, IObjectConsumer* consumer)
{
    Reference<ObjectHolder> self(this);
    Reference<IObjectConsumer> hold(consumer);
    // activate() sends the requests but does not wait for them, so the consumer may get the object
    // before its first values; those are announced later by fireChanged(). After close() it gets
    // null.
    activate();
    if (consumer)
        consumer->consume(object.get());
}

// ---- listeners ------------------------------------------------------------------------

void ObjectHolder::addObjectListener(IObject* o, EventListener* l)
{
    if (!o || o != object || !l)
        return;
    listeners.push_back(Reference<EventListener>(l));
    // Only the step from none to one starts polling. A listener added twice has two entries and
    // must be removed twice.
    if (listeners.size() == 1)
        startPolling();
}

void ObjectHolder::removeObjectListener(IObject* o, EventListener* l)
{
    if (!o || o != object)
        return;
    // The erased listener may have held the last reference on the holder, which stopPolling()
    // below still needs.
    Reference<ObjectHolder> self(this);
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->get() == l) {
            listeners.erase(it);
            if (listeners.empty())
                stopPolling();
            return;
        }
    }
}

void ObjectHolder::fireChanged()
{
    Reference<ObjectHolder> self(this);
    Reference<IEvent> e(new MapEvent(nullptr, MAP_CHANGED, kNone, false));
    // The copy lets a listener add or remove entries while it is called. One removed during the
    // delivery still gets this event.
    std::vector<Reference<EventListener>> copy = listeners;
    for (Reference<EventListener>& l : copy)
        l->onEvent(e);
}

void ObjectHolder::notifyChanged(IObject* o)
{
    if (o && o == object)
        fireChanged();
}

// ---- requests ----------------------------------------------------------------------------

bool ObjectHolder::requestBase(nv::message& m)
{
    // False tells the caller to send nothing. Without a parent field the message stays as it is;
    // with one, the request waits until setParent() has supplied a real value.
    if (closed)
        return false;
    if (parentField == kNone)
        return true;
    if (parentValue == kNone)
        return false;  // no parent yet: nothing to ask about
    m.setU32(keyOf(parentField, TAG_U32), parentValue);
    return true;
}

void ObjectHolder::setParent(uint32_t fieldId, uint32_t value)
{
    parentField = fieldId;
    parentValue = value;
}

void ObjectHolder::applyPolicyBits()
{
    // Bit 0x40 of the login's policy grants the get and 0x80 the set. A clear bit takes nothing
    // back here.
    uint32_t policy = getLogin()->getPolicy();
    if (policy & 0x40)
        commands.grant(1);
    if (policy & 0x80)
        commands.grant(2);
}

IObject* ObjectHolder::getObject()
{
    if (!policyApplied) {
        policyApplied = 1;
        applyPolicyBits();
    }
    return object;
}

void ObjectHolder::get(uint32_t filter)
{
    if (!commands.used(1) || !object)
        return;
    nv::message m;
    if (!requestBase(m))
        return;
    // Raised only after requestBase() has agreed, since a get that sends nothing gets no reply to
    // clear the flag, and polling would then skip each tick.
    getInFlight = 1;
    if (filter)
        m.setU32(kFilter, filter);
    // The newest get wins: the older reply is cancelled, so that it cannot overwrite the object
    // after the newer one.
    if (getListener)
        handler->cancel(getListener);
    getListener = createListener(this, &ObjectHolder::onGetReply);
    handler->requestCmd(commands.command(1), path.data(), m, getListener,
                        pollInterval ? kPolledGetTimeoutMs : 0);
}

void ObjectHolder::onGetReply(IEvent* e)
{
    Reference<ObjectHolder> self(this);
    // Cleared before the error test, so that after a failed get the next poll tick asks again.
    getInFlight = 0;
    getListener = nullptr;
    nv::message r = replyMessageOf(e);
    if (isError(r, nullptr, nullptr) || !object)
        return;  // the object stays as it was
    object->unpackFrom(r);
    fireChanged();
}

void ObjectHolder::submit(IObject* o, EventListener* listener)
{
    if (o && o == object)
        set(listener);
}

void ObjectHolder::refresh(IObject* o, uint32_t filter)
{
    if (o && o == object)
        get(filter);
}

void ObjectHolder::set(EventListener* listener)
{
    Reference<ObjectHolder> self(this);
    Reference<EventListener> hold(listener);
    if (!object)
        return;
    if (!commands.enabled(2)) {
        deliverEditResult(listener, object, false);
        return;
    }
    nv::message m;
    if (!requestBase(m)) {
        // Nothing can be sent: the caller must not wait for a reply.
        deliverEditResult(listener, object, true);
        return;
    }
    // The whole record is packed, on top of the parent field that requestBase() has put in.
    IPacker* p = object->getPacker();
    if (p)
        p->pack(m, object->record());
    handler->requestCmd(commands.command(2), path.data(), m, new HolderSetReply(this, listener), 0);
}

void ObjectHolder::onSetReply(EventListener* listener, const nv::message& r)
{
    Reference<ObjectHolder> self(this);
    if (!object)
        return;
    // A listener may call close(), which drops the object member; the local reference keeps the
    // object for the calls that follow.
    Reference<IObject> hold(object);
    if (!isError(r, nullptr, nullptr)) {
        deliverEditResult(listener, hold, false);
        fireChanged();
        return;
    }
    get(0);  // what the router kept
    string title("Couldn't change ");
    title.append(hold->getName());
    reportEditError(title, r);
    deliverEditResult(listener, hold, true);
}

// ---- activation ----------------------------------------------------------------------------

bool ObjectHolder::activate()
{
    Reference<ObjectHolder> self(this);
    applyPolicyBits();
    // The subscription listener doubles as the mark of an active holder. It is created for a
    // polling holder as well, though nothing is subscribed then.
    if (subscription || closed)
        return false;
    subscription = createListener(this, &ObjectHolder::onNotify);
    if (!pollInterval) {
        nv::message m;
        if (!handler->subscribe(subscription, path.data(), m))
            return false;
    }
    nv::message q;
    // The handler goes with the holder, so its reply listeners must not hold the holder.
    handler->requestCmd(CMD_GETPOLICIES, path.data(), q, createListener(this, &ObjectHolder::onPolicies), 0);
    get(0);
    return true;
}

bool ObjectHolder::deactivate()
{
    if (!subscription)
        return false;
    bool result = true;
    // A polling holder skips the request and reports true.
    if (!pollInterval) {
        nv::message m;
        result = handler->unsubscribe(subscription, path.data(), m);
    }
    subscription = nullptr;
    return result;
}

void ObjectHolder::onPolicies(IEvent* e)
{
    Reference<ObjectHolder> self(this);
    commands.applyReply(replyMessageOf(e));
}

void ObjectHolder::onNotify(IEvent* e)
{
    Reference<ObjectHolder> self(this);
    nv::message r = replyMessageOf(e);
    if (object && r.hasArray(kObjs)) {
        const vector<nv::bytes>& elements = r.getMessageArrayRef(kObjs);
        for (const nv::bytes& flat : elements) {
            nv::message element(flat.begin(), flat.size());
            // The held object has no id, so an element that carries one is not about it. The first
            // element without an id is the new state and the rest are left; if there is none, the
            // object is fetched.
            if (element.hasU32(kId))
                continue;
            object->unpackFrom(element);
            fireChanged();
            return;
        }
    }
    get(0);
}

// ---- polling -------------------------------------------------------------------------------

void ObjectHolder::setPolling(uint32_t intervalMs, uint32_t filter)
{
    // Needed because startPolling() returns while a timer exists, so the wait already running
    // would go on with the old interval. An interval of 0 leaves polling off.
    stopPolling();
    pollInterval = intervalMs;
    pollFilter = filter;
    if (!listeners.empty())
        startPolling();
}

void ObjectHolder::startPolling()
{
    if (!pollInterval || pollTimer || closed)
        return;
    pollTimer = createListener(this, &ObjectHolder::onPollTimer);
    addTimer(pollInterval, pollTimer, this, false);
}

void ObjectHolder::stopPolling()
{
    if (!pollTimer)
        return;
    removeTimer(pollTimer, this);
    pollTimer = nullptr;
}

void ObjectHolder::onPollTimer(IEvent*)
{
    Reference<ObjectHolder> self(this);
    if (!pollTimer)
        return;
    // A pollFilter of 8 asks with 13, as the bits of 5 are always added; a pollFilter of 0 sends
    // no filter. While a get is in flight the tick only arms the next one.
    if (!getInFlight)
        get(pollFilter ? pollFilter | 5 : 0);
    if (pollTimer)
        addTimer(pollInterval, pollTimer, this, false);
}

void ObjectHolder::close()
{
    Reference<ObjectHolder> self(this);
    stopPolling();
    // Must come before handler->close(), as the unsubscribe goes out through the handler. Once
    // `closed` is set, requestBase(), activate() and startPolling() refuse to start anything.
    deactivate();
    closed = 1;
    if (object) {
        if (object->getOwner() == this)
            object->setOwner(nullptr);
        object = nullptr;
    }
    handler->close();
    unregisterProvider(getTypeKey(), this);
    unregister(this);
}
