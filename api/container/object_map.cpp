/*
 * Mirrors a router table as objects keyed by id and keeps the mirror current by load passes,
 * notifications and polling. loadAll() starts a pass whose pages arrive in onGetAll(); ids still
 * in `seen` at its end are dropped. onNotify() applies changes as they come and returns credit.
 * Edits go out through commit(), remove() and move(), and a MapReply brings the answer back.
 * Changes are told by fire() to listeners, among them the row source a table reads. Listeners may
 * re-enter the map, so callbacks hold a reference on it and check their state again after firing.
 */
#include "api/container/object_map.h"

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "api/connection/link_ids.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/message/names.h"
#include "foundation/assert.h"
#include "foundation/stream.h"
#include "vuz/convertor/filter.h"
#include "vuz/table/table_source.h"
#include "vuz/window/timer.h"
#ifdef _WIN32
#include "vuz/gdi/flag.h"
#include "vuz/gdi/icon.h"
#endif

using nv::keyOf;

namespace {

// Ends a path, and also stands for no id, no extra path element and an object count the router has
// not given.
const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kTo = keyOf(SYS_TO, TAG_U32_ARRAY);
const uint32_t kId = keyOf(STD_ID, TAG_U32);
const uint32_t kObjs = keyOf(STD_OBJS, TAG_MESSAGE_ARRAY);
const uint32_t kGetAllId = keyOf(STD_GETALLID, TAG_U32);
const uint32_t kFilter = keyOf(STD_FILTER, TAG_U32);
const uint32_t kDead = keyOf(STD_DEAD, TAG_U32);
const uint32_t kCookie = keyOf(STD_GETALL_COOKIE, TAG_MESSAGE);
const uint32_t kQuery = keyOf(STD_QUERY, TAG_MESSAGE_ARRAY);
const uint32_t kMaxObjs = keyOf(STD_MAXOBJS, TAG_U32);
const uint32_t kObjCount = keyOf(STD_OBJ_COUNT, TAG_U32);
const uint32_t kStatusText = 0x20FE0022u;
const uint32_t kDefaults = 0x28FE001Du;
const uint32_t kOriginator = keyOf(SYS_ORIGINATOR, TAG_U32);
const uint32_t kSubFlag = 0x00FF0017u;

// The notification window: the router may send this many objects before the
// client returns credit, which it does once fewer than half are left.
const uint32_t kCreditWindow = 1000;
// From a full window of 1000, 500 elements leave 500, which is still enough; the 501st leaves 499
// and makes returnCredit() send.
const uint32_t kCreditLow = 499;
// Batches of this many objects or more fire one reread event instead of one each.
const uint32_t kBatch = 50;
// A polling map's load waits this long for each reply. The timer sends no load while one
// is in flight, so a reply that never comes (lost, or one the router garbled past its
// request id) would otherwise stop the list's updates for good.
const uint32_t kPolledLoadTimeoutMs = 10000;
// Notifications parked while an add waits for its reply: past this many, or once the
// first has waited this long, they are applied. A router that never answers an add
// must neither grow the list for ever nor stop the table.
const uint32_t kParkedLimit = 1000;
const uint32_t kParkedMs = 5000;

void logEditError(const string& title, const nv::message& reply)
{
    uint32_t code = 0;
    string text;
    isError(reply, &code, &text);
    cout << "ERROR: " << title << ": " << valueName(keyOf(SYS_ERRNO, TAG_U32), code);
    if (text.length())
        cout << " " << text;
    cout << endl;
}

// Shared by the maps and holders of the process and called without a null test, so it must always
// point at a function; setEditErrorReporter() puts the logger back when it is given null.
EditErrorReporter editErrorReporter = logEditError;

// The map pointer is not counted: close() and the destructor take the entry out. The path has no
// terminator, so that it compares equal to what copyPath() returns.
struct Registered {
    ObjectMap* map;
    std::vector<uint32_t> path;
};

// Never freed, so that a map destroyed while the program exits can still take its entry out.
std::vector<Registered>& registry()
{
    static std::vector<Registered>* r = new std::vector<Registered>;
    return *r;
}

// Copies up to the terminator and leaves it out: {20, 1, end} becomes {20, 1}. A null pointer
// gives an empty path.
std::vector<uint32_t> copyPath(const uint32_t* p)
{
    std::vector<uint32_t> out;
    if (p)
        for (; *p != kNone; ++p)
            out.push_back(*p);
    return out;
}

// The decorator of setParent with a field: the parent's id rides in every request,
// and only elements of that parent are taken from notifications.
class ParentDecorator : public IRequestDecorator {
public:
    ParentDecorator(uint32_t field, uint32_t value) : key(keyOf(field, TAG_U32)), value(value) {}
    void decorate(nv::message& m) override { m.setU32(key, value); }
    bool accepts(const nv::message& element) override
    {
        // An element without the field is refused too, since it does not say whose child it is.
        return element.hasU32(key) && element.getU32(key, 0) == value;
    }

private:
    uint32_t key;
    uint32_t value;
};

}  // namespace

// The row source (at the end of this file) as the map's cast hands it out.
void* rowSourceOf(ObjectMap* map, MapRowSource** cached);

IRequestDecorator::~IRequestDecorator()
{}

// An event of another type gives an empty message, so callers can read the result like any reply
// without a null test.
nv::message replyMessageOf(IEvent* e)
{
    MessageEvent* me = dynamic_cast<MessageEvent*>(e);
    return me ? me->getMessage() : nv::message();
}

void deliverEditResult(EventListener* l, IObject* object, bool failed)
{
    if (!l)
        return;
    // The callback may make its owner drop the listener, which must last until onEvent() returns.
    Reference<EventListener> hold(l);
    Reference<IEvent> e(new EditResult(object, failed));
    l->onEvent(e);
}

void setEditErrorReporter(EditErrorReporter reporter)
{
    editErrorReporter = reporter ? reporter : logEditError;
}

void reportEditError(const string& title, const nv::message& reply)
{
    editErrorReporter(title, reply);
}

// ---- events -------------------------------------------------------------------

MapEvent::MapEvent(IGenericMap* source, uint32_t kind, uint32_t id, bool more)
    : source(source), kind(kind), id(id), more(more ? 1 : 0)
{}

MapEvent::~MapEvent()
{}

EditResult::EditResult(IObject* object, bool failed) : object(object), failed(failed ? 1 : 0)
{}

EditResult::~EditResult()
{}

IGenericMap::~IGenericMap()
{}

// The reply of one edit or refresh: it knows its object and the caller's listener.
// It holds no reference on the map: the map's handler, which keeps it, goes with
// the map.
class MapReply : public EventListener {
public:
    enum Kind { ADD, SET, REMOVE, MOVE, REFRESH };
    MapReply(ObjectMap* map, Kind kind, IObject* object, EventListener* user, uint32_t arg)
        : map(map), kind(kind), object(object), user(user), arg(arg)
    {}
    void onEvent(IEvent* e) override
    {
        nv::message r = replyMessageOf(e);
        // The user's listener may release the map or lead to this reply being dropped, while
        // `object` and `user` are passed on from its members. Both references hold until the
        // handling is over.
        Reference<ObjectMap> self(map);
        Reference<MapReply> me(this);
        switch (kind) {
        case ADD:
            map->onAddReply(object, user, r);
            break;
        case SET:
            map->onSetReply(object, user, r);
            break;
        case REMOVE:
            map->onRemoveReply(object, arg, user, r);
            break;
        case MOVE:
            map->onMoveReply(object, arg, user, r);
            break;
        case REFRESH:
            map->onRefreshReply(object, r);
            break;
        }
    }

private:
    ObjectMap* map;
    Kind kind;
    Reference<IObject> object;
    Reference<EventListener> user;
    // The object's id for REMOVE, the id of the object to move before for MOVE, and 0 for the
    // other kinds.
    uint32_t arg;
};

// ---- construction -----------------------------------------------------------------

ObjectMap::ObjectMap(IObjectFactory* factory, const uint32_t* p, bool editable, uint32_t policyMask)
    : previousId(kNone), factory(factory), depth(0), activeCount(0), parentValue(kNone), extraElement(kNone),
      skipDefaults(0), refreshAfterEdit(0), defaultFilter(5), pollInterval(0), subscribeFilter(0),
      pendingAddCount(0), accumulatedFilter(0), policyMask(policyMask), limit(0), objectCount(kNone),
      wanted(0), credit(kCreditWindow), path(copyPath(p)), commands(7), rowSource(nullptr), providing(0)
{
    // The end iterator means that no entry is cached; findObject() tests for it before it looks
    // through the iterator.
    foundLast = objects.end();
    // The slot numbers are fixed and used throughout: 0 loads all, 1 gets one, 2 sets, 3 adds, 4
    // removes, 5 moves and 6 returns credit. A map that is not editable has adding and removing
    // disabled but still allows a set. Moving has no command until one is set.
    commands.set(0, CMD_GETALL, true);
    commands.set(1, CMD_GETOBJ, true);
    commands.set(2, CMD_SETOBJ, true);
    commands.set(3, CMD_ADDOBJ, editable);
    commands.set(4, CMD_REMOVEOBJ, editable);
    commands.set(5, kNoCommand, false);
    commands.set(6, CMD_CREDIT, true);
    policyListener = createListener(this, &ObjectMap::onPoliciesApplied);
    commands.addListener(policyListener);
    // The handler takes a pointer to a terminated path. This copy is built once and serves the
    // loads and edits; extendedPath() serves the subscription.
    pathTerm = path;
    pathTerm.push_back(kNone);
    handler = createHandler(nullptr, kNone);
    // A map without a path cannot be looked up, so it is neither put in the registry nor made a
    // provider.
    if (!path.empty()) {
        registry().push_back(Registered{this, path});
        registerAsProvider();
    }
}

ObjectMap::~ObjectMap()
{
    // No events from here: an event would take a reference on a map being deleted.
    stopPolling();
    if (watchTimer)
        removeTimer(watchTimer, this);
    if (parkedTimer)
        removeTimer(parkedTimer, this);
    if (handler)
        handler->close();
    // Objects can outlive the map through references held elsewhere. Without an id they no longer
    // pass for members of a table.
    for (auto& o : objects)
        o.second->setID(kNone);
    unregisterAsProvider();
    std::vector<Registered>& r = registry();
    for (auto it = r.begin(); it != r.end(); ++it) {
        if (it->map == this) {
            r.erase(it);
            break;
        }
    }
}

void* ObjectMap::cast(unsigned id)
{
    if (id == CAST_OBJECT_MAP)
        return this;
    // The result travels as void*, so it must already point at the base that the caller will read
    // it as. With several bases the address can differ from `this`, which is what the static_cast
    // corrects.
    if (id == CAST_ENUM)
        return static_cast<IEnum*>(this);
    if (id == CAST_EVENT_SOURCE)
        return static_cast<IEventSource*>(this);
    if (id == CAST_ROW_SOURCE)
        return rowSourceOf(this, &rowSource);
    return nullptr;
}

ObjectMap* createObjectMap(IObjectFactory* factory, const uint32_t* path, bool editable, uint32_t policyMask)
{
    return new ObjectMap(factory, path, editable, policyMask);
}

ObjectMap* createObjectMap(ObjectCreator creator, const uint32_t* path, bool editable, uint32_t policyMask)
{
    return new ObjectMap(new FunctionObjectFactory(creator, kNone), path, editable, policyMask);
}

ObjectMap* createObjectMap(ObjectCreator creator, nv::u32_id typeField, const uint32_t* path, bool editable,
                           uint32_t policyMask)
{
    return new ObjectMap(new FunctionObjectFactory(creator, typeField.id), path, editable, policyMask);
}

// A null or empty path finds nothing, because maps without a path are not registered. If several
// maps share a path, the one registered first is returned.
ObjectMap* getObjectMap(const uint32_t* p)
{
    std::vector<uint32_t> wanted = copyPath(p);
    for (Registered& r : registry())
        if (r.path == wanted)
            return r.map;
    return nullptr;
}

// Path {20, 1} with the extra element 7 gives {20, 1, 7, end}. Subscribing, credit and policy
// requests use this form; loads and edits send the bare path and carry the element in the kTo
// field, which baseMessage() sets.
std::vector<uint32_t> ObjectMap::extendedPath() const
{
    // The whole path, however long, then the extra element and the terminator.
    std::vector<uint32_t> out = path;
    if (extraElement != kNone)
        out.push_back(extraElement);
    out.push_back(kNone);
    return out;
}

string ObjectMap::getTypeKey()
{
    std::vector<uint32_t> p = path;
    p.push_back(kNone);
    return packArray16(p.data());
}

// ---- requests ---------------------------------------------------------------------

nv::message ObjectMap::baseMessage(uint32_t filter)
{
    // The common start of load, refresh and edit messages. A filter of 0 stands for defaultFilter,
    // and it is written after the decorator has run, so the decorator cannot change it.
    nv::message m;
    if (extraElement != kNone) {
        vector<unsigned int> to;
        to.push_back(extraElement);
        m.setU32Array(kTo, to);
    }
    if (decorator)
        decorator->decorate(m);
    m.setU32(kFilter, filter ? filter : defaultFilter);
    return m;
}

bool ObjectMap::accepts(const nv::message& element)
{
    // Without a decorator the map takes elements of any parent.
    return !decorator || decorator->accepts(element);
}

void ObjectMap::setParent(uint32_t fieldId, uint32_t value)
{
    // With no field, the value becomes an extra path element and the decorator is left alone. With
    // a field, the new decorator replaces the one before, including one from setDecorator().
    // Neither case starts a load.
    if (fieldId == kNone)
        extraElement = value;
    else
        decorator = new ParentDecorator(fieldId, value);
    parentValue = value;
}

void ObjectMap::setDecorator(IRequestDecorator* d)
{
    decorator = d;
}

// The text is shown when the router refuses a load as too large. The row source later compares the
// status text with it to decide whether to offer the link that loads without a limit.
void ObjectMap::setLimit(uint32_t l, const string& text)
{
    limit = l;
    limitText = text;
}

void ObjectMap::applyLocalPolicy()
{
    // Bit 0x40 grants both ways of reading. The edits need all bits of policyMask together: with a
    // mask of 0x180, a policy that has just 0x80 grants none of them. A mask of 0 is met by any
    // policy.
    uint32_t policy = getLogin()->getPolicy();
    if (policy & 0x40) {
        commands.grant(0);
        commands.grant(1);
    }
    if ((policy & policyMask) == policyMask) {
        commands.grant(2);
        commands.grant(3);
        commands.grant(4);
    }
}

// Unlike the map's other requests, this one goes out on the global handler. It names the extended
// path, so a map with an extra element asks about that longer path.
void ObjectMap::requestPolicies()
{
    nv::message m;
    std::vector<uint32_t> p = extendedPath();
    getGlobalHandler()->requestCmd(CMD_GETPOLICIES, p.data(), m,
                                   createRefListener(this, &ObjectMap::onPolicies), 0);
}

void ObjectMap::onPolicies(IEvent* e)
{
    Reference<ObjectMap> self(this);
    commands.applyReply(replyMessageOf(e));
}

void ObjectMap::onPoliciesApplied(IEvent*)
{
    // subscribe() leaves the load out while the policies are unknown and no subscribeFilter is
    // set; it is made up for here. Polling maps load by their timer, and once slot 6 is granted no
    // load is sent from here.
    if (isSubscribed() && pollInterval == 0 && !commands.granted(6))
        loadAll(0);
}

// Uses the load command with an object limit of 0, since onDefaults() reads just the kDefaults
// entry of the reply.
void ObjectMap::requestDefaults()
{
    nv::message m;
    m.setU32(kFilter, 0x20000000);
    m.setU32(kMaxObjs, 0);
    handler->requestCmd(commands.command(0), pathTerm.data(), m,
                        createRefListener(this, &ObjectMap::onDefaults), 0);
}

void ObjectMap::onDefaults(IEvent* e)
{
    Reference<ObjectMap> self(this);
    nv::message r = replyMessageOf(e);
    if (!isError(r, nullptr, nullptr) && r.hasItem(kDefaults)) {
        defaults = r.getMessage(kDefaults, nv::message());
        // The defaults are unpacked into new objects by createObject(). These flags are taken out
        // so that a new object does not start with them.
        defaults.removeBool(keyOf(STD_INACTIVE, TAG_BOOL));
        defaults.removeBool(keyOf(STD_DYNAMIC, TAG_BOOL));
        defaults.removeBool(keyOf(STD_DISABLED, TAG_BOOL));
    }
    // Also done after an error: subscribe() asks either for the defaults or for the policies, and
    // leaves the second step to this method.
    requestPolicies();
}

// ---- activation and subscription ------------------------------------------------------

void ObjectMap::activate(bool force)
{
    applyLocalPolicy();
    // Lets addEntry() subscribe later, when the first listener comes. Without listeners and
    // without `force`, nothing is sent now.
    wanted = 1;
    if (force || !listeners.empty())
        subscribe();
}

void ObjectMap::deactivate()
{
    unsubscribe();
    // Keeps a later listener from subscribing again until activate() is called once more.
    wanted = 0;
}

bool ObjectMap::isSubscribed()
{
    return handler && handler->isSubscribed();
}

void ObjectMap::subscribe()
{
    if (!wanted || subscription)
        return;
    Reference<ObjectMap> self(this);
    // Set before the first request goes out, so that a call that comes back here finds it and
    // returns.
    subscription = createListener(this, &ObjectMap::onNotify);
    if (!commands.received()) {
        if (commands.enabled(3) && !skipDefaults)
            requestDefaults();
        else
            requestPolicies();
    }
    // `subscription` stays set on this way out and marks the map as started. unsubscribe() makes
    // the matching test, as there is nothing to take back at the router.
    if (pollInterval && !subscribeFilter)
        return;  // such a map only polls
    nv::message m;
    if (!queries.empty())
        m.setMessageArray(kQuery, vector<nv::bytes>(queries.data(), queries.data() + queries.size()));
    m.setU32(kFilter, subscribeFilter ? subscribeFilter : defaultFilter);
    // The full window is granted with the subscription itself, so the local count starts full at
    // the same moment.
    m.setU32(kOriginator, kCreditWindow);
    credit = kCreditWindow;
    if (!subscribeFilter || !commands.received())
        m.setBool(kSubFlag, true);
    std::vector<uint32_t> p = extendedPath();
    // With the policies unknown and no subscribeFilter, the load waits for onPoliciesApplied().
    if (handler->subscribe(subscription, p.data(), m) && (commands.received() || subscribeFilter))
        loadAll(0);
}

// Keeps both the conditions, so that they stay alive, and their flattened queries, which go into
// each subscription and load. Conditions that cannot be cast to a filter condition are left out.
void ObjectMap::setConditions(const std::vector<IBase*>& given)
{
    Reference<ObjectMap> self(this);
    std::vector<Reference<IBase>> kept;
    std::vector<nv::bytes> fresh;
    for (IBase* c : given) {
        IFilterCondition* q = castTo<IFilterCondition>(c, CAST_FILTER_QUERY);
        if (!q)
            continue;
        kept.push_back(c);
        fresh.push_back(nv::flatten(q->getFilterMessage()));
    }
    // If there were no queries before and there are none now, the router would be asked the same
    // again, so the subscription is left as it is.
    bool resubscribe = !queries.empty() || !fresh.empty();
    conditions.swap(kept);
    if (!resubscribe)
        return;
    bool wasSubscribed = subscription;
    // Must run before the queries are swapped, so that the unsubscribe names the same ones as the
    // subscribe did. A map that only polls keeps its subscription object through both calls, and
    // its next load picks up the new queries.
    unsubscribe();
    queries.swap(fresh);
    if (wasSubscribed)
        subscribe();
}

void ObjectMap::unsubscribe()
{
    // A map that only polls has sent no subscribe, so it keeps its subscription object and sends
    // nothing.
    if (!subscription || (pollInterval && !subscribeFilter))
        return;
    nv::message m;
    if (!queries.empty())
        m.setMessageArray(kQuery, vector<nv::bytes>(queries.data(), queries.data() + queries.size()));
    m.setU32(kFilter, subscribeFilter ? subscribeFilter : defaultFilter);
    m.setU32(kOriginator, kCreditWindow);
    m.setBool(kSubFlag, true);
    std::vector<uint32_t> p = extendedPath();
    handler->unsubscribe(subscription, p.data(), m);
    subscription = nullptr;
}

// ---- listeners ---------------------------------------------------------------------------

void ObjectMap::addEntry(EventListener* l, IObject* object, bool active)
{
    // Entries removed during a delivery are only flagged: a successor added in the same
    // delivery still finds the subscription, which is kept until the delivery ends.
    bool live = false;
    for (Listener& e : listeners)
        live = live || !e.removed;
    // Only the step from no live entry to one asks for a subscription; subscribe() itself refuses
    // unless the map has been activated.
    if (!live)
        subscribe();
    listeners.push_back(Listener{l, object, false, active});
    // activeCount counts the entries that need polling, which can be fewer than the listeners. The
    // first one starts the timer and the last one removed stops it.
    if (active && activeCount++ == 0)
        startPolling();
    if (object && pollInterval)
        watch(object);
}

void ObjectMap::removeEntry(EventListener* l, IObject* object)
{
    // Dropping the entry may release the last outside reference on the map, while the counters and
    // the subscription are still to be settled.
    Reference<ObjectMap> self(this);
    if (object && pollInterval)
        unwatch(object);
    size_t i = 0;
    // An entry is the pair of listener and object, and a listener of the whole list has a null
    // object. The same pair added twice takes two removals, since entries already flagged are
    // passed over.
    for (; i < listeners.size(); i++)
        if (!listeners[i].removed && listeners[i].listener.get() == l && listeners[i].object.get() == object)
            break;
    ASSERT(i < listeners.size());  // removing a pair never added
    bool active = listeners[i].active;
    // fire() walks the vector by index while it delivers. Erasing here would shift the entries
    // behind and make it skip one, so the entry is flagged and swept when the outermost fire()
    // ends.
    if (depth > 0)
        listeners[i].removed = true;
    else
        listeners.erase(listeners.begin() + i);
    if (active && --activeCount == 0)
        stopPolling();
    // During a delivery the last delivery decides (a listener may hand over to another).
    if (depth == 0 && listeners.empty())
        unsubscribe();
}

void ObjectMap::addObjectListener(IObject* object, EventListener* l)
{
    addEntry(l, object, true);
}

void ObjectMap::removeObjectListener(IObject* object, EventListener* l)
{
    removeEntry(l, object);
}

void ObjectMap::addListener(EventListener* l)
{
    // A listener of the whole list keeps polling going only when no subscribeFilter is set.
    // Listeners of a single object always do.
    addEntry(l, nullptr, subscribeFilter == 0);
}

void ObjectMap::removeListener(EventListener* l)
{
    removeEntry(l, nullptr);
}

void ObjectMap::addPolicyListener(EventListener* l)
{
    commands.addListener(l);
}

void ObjectMap::removePolicyListener(EventListener* l)
{
    commands.removeListener(l);
}

void ObjectMap::addStatusListener(EventListener* l)
{
    // Status listeners are kept apart from the others: adding one neither subscribes nor starts
    // polling.
    statusListeners.push_back(Reference<EventListener>(l));
}

void ObjectMap::removeStatusListener(EventListener* l)
{
    for (auto it = statusListeners.begin(); it != statusListeners.end(); ++it) {
        if (it->get() == l) {
            statusListeners.erase(it);
            return;
        }
    }
    ASSERT(false);  // removing a status listener never added
}

// Delivers one event to the listeners it concerns. `object` picks the single-object listeners,
// `more` announces that further events of the same group follow, and `batch` lists the ids a
// reload covers.
void ObjectMap::fire(uint32_t kind, uint32_t id, bool more, IObject* object, const MapBatch* batch)
{
    Reference<ObjectMap> self(this);
    MapEvent* me = new MapEvent(this, kind, id, more);
    Reference<IEvent> e(me);
    if (batch)
        me->setBatch(*batch);
    depth++;
    // Entries added during delivery are reached too; removed ones are only flagged.
    for (size_t i = 0; i < listeners.size(); i++) {
        if (listeners[i].removed)
            continue;
        // A listener of one object hears about that object alone and gets no reload events. An
        // entry without an object gets each event.
        if (listeners[i].object && (kind == MAP_RELOAD || listeners[i].object.get() != object))
            continue;
        // The call may add an entry, which can move the vector's storage, so the listener is held
        // by a reference outside it.
        Reference<EventListener> l(listeners[i].listener);
        l->onEvent(e);
    }
    // Only the outermost delivery sweeps, because a nested fire() runs inside another one's walk
    // over the same vector.
    if (--depth == 0) {
        bool erased = false;
        // Goes from the back, so that erasing an entry does not move those still to be tested.
        for (size_t i = listeners.size(); i-- > 0;)
            if (listeners[i].removed) {
                listeners.erase(listeners.begin() + i);
                erased = true;
            }
        // Without the `erased` test, a map that was activated by force and has no listeners would
        // lose its subscription at its first event.
        if (erased && listeners.empty())
            unsubscribe();
    }
}

// The code travels in the id field of the event. The listeners are copied first, so that one may
// remove itself while it is called.
void ObjectMap::fireStatus(uint32_t code)
{
    Reference<ObjectMap> self(this);
    Reference<IEvent> e(new MapEvent(this, MAP_STATUS, code, false));
    std::vector<Reference<EventListener>> copy = statusListeners;
    for (Reference<EventListener>& l : copy)
        l->onEvent(e);
}

void ObjectMap::notifyChanged(IObject* object)
{
    // An object without an id is not in the table, so there is no row to report as changed.
    if (object && object->hasID())
        fire(MAP_CHANGED, object->getID(), false, object);
}

// ---- objects --------------------------------------------------------------------------------

IPacker* ObjectMap::getPacker()
{
    return factory ? factory->getPacker() : nullptr;
}

IObject* ObjectMap::createObject(const nv::message& m, uint32_t id)
{
    IObject* o = factory ? factory->create(m) : nullptr;
    if (!o)
        return nullptr;
    // The id comes from the caller; the message serves the factory. The object is not yet in the
    // map, so the caller unpacks it, inserts it and fires the event.
    o->setID(id);
    o->setOwner(this);
    // Without an id this is a new object for the user to fill in, so it starts from the router's
    // defaults.
    if (id == kNone)
        o->unpackFrom(defaults);
    return o;
}

void ObjectMap::listIDs(vector<unsigned int>& out)
{
    for (auto& o : objects)
        out.push_back(o.first);
}

// The cached iterator dies with its entry, so code that takes entries out must set foundLast to
// the end first or right away; erase(), clearAll(), replaceAll() and close() do. Insertions into a
// std::map leave it valid.
IObject* ObjectMap::findObject(uint32_t id)
{
    // A page or a batch asks for its ids in their order: the entry after the one found
    // last is tried before a search from the root, a walk through a dozen nodes or more
    // of a large map, each a wait for memory.
    if (foundLast != objects.end()) {
        if (foundLast->first == id)
            return foundLast->second.get();
        auto next = std::next(foundLast);
        if (next != objects.end() && next->first == id) {
            foundLast = next;
            return next->second.get();
        }
    }
    foundLast = objects.find(id);
    return foundLast == objects.end() ? nullptr : foundLast->second.get();
}

// An unknown id gets an object with nothing but the id, and listeners hear that it was added; its
// values come later. Null is returned only when the factory makes no object.
IObject* ObjectMap::findOrCreate(uint32_t id)
{
    IObject* o = findObject(id);
    if (o)
        return o;
    o = createObject(nv::message(), id);
    if (!o)
        return nullptr;
    insert(id, o);
    fire(MAP_ADDED, id, false, o);
    return o;
}

void ObjectMap::insert(uint32_t id, IObject* object)
{
    objects[id] = object;
}

// Releases the map's reference and may thereby delete the object, so callers that still fire an
// event for it hold one of their own. The object's id is left for them to clear.
void ObjectMap::erase(uint32_t id)
{
    foundLast = objects.end();
    objects.erase(id);
}

// This map has no order but that of the ids, so there is nowhere to move an object to and the
// answer is false.
bool ObjectMap::reposition(IObject*, uint32_t)
{
    return false;
}

bool ObjectMap::placeAfter(IObject*, uint32_t)
{
    return false;
}

void ObjectMap::assignID(uint32_t id, IObject* object)
{
    // An object that already has an id is not inserted again; the event goes out in both cases.
    if (!object->hasID()) {
        object->setID(id);
        object->setOwner(this);
        insert(id, object);
    }
    fire(MAP_ADDED, id, false, object);
}

void ObjectMap::replaceAll(const std::vector<std::pair<uint32_t, Reference<IObject>>>& entries)
{
    Reference<ObjectMap> self(this);
    std::map<uint32_t, Reference<IObject>> old;
    old.swap(objects);
    foundLast = objects.end();
    // The ids are cleared before the new entries go in, so that an object present in both sets
    // passes the hasID() test below. `old` keeps the objects alive until the reload has been
    // delivered.
    for (auto& o : old)
        o.second->setID(kNone);
    for (auto& e : entries) {
        // Skips null entries and an object listed twice: if it stands under 3 and then under 9, it
        // has its id by the second turn and stays at 3.
        if (!e.second || e.second->hasID())
            continue;
        e.second->setID(e.first);
        e.second->setOwner(this);
        insert(e.first, e.second);
        reposition(e.second, kNone);
    }
    fire(MAP_RELOAD, kNone, false, nullptr);
}

void ObjectMap::clearAll()
{
    std::map<uint32_t, Reference<IObject>> old;
    // Swapped out first, so that listeners find the map empty while the old objects live on until
    // the event is over.
    old.swap(objects);
    foundLast = objects.end();
    for (auto& o : old)
        o.second->setID(kNone);
    fire(MAP_RELOAD, kNone, false, nullptr);
}

void ObjectMap::dropObject(uint32_t id, IObject* object)
{
    // The map may hold the last reference, and the id is cleared after the entry is gone. No event
    // is fired here; onGetAll() follows up with one reload for the whole lot.
    Reference<IObject> hold(object);
    erase(id);
    object->setID(kNone);
}

// Finds the lowest number from 1 on that no object uses behind the prefix. With "ether1" and
// "ether3" present, the prefix "ether" collects 1 and 3 and gives "ether2". A bare "ether" reads
// as 0 and takes no number.
string ObjectMap::makeUniqueName(const string& prefix)
{
    std::set<long> taken;
    for (auto& o : objects) {
        string name = o.second->toString();
        if (name.length() < prefix.length() || memcmp(name.c_str(), prefix.c_str(), prefix.length()) != 0)
            continue;
        string rest(name.c_str() + prefix.length(), name.length() - prefix.length());
        long n = atol(rest.c_str());
        if (n != 0)
            taken.insert(n);
    }
    long n = 1;
    while (taken.count(n))
        n++;
    // A 64-bit long needs at most 20 characters and the terminating zero.
    char digits[24];
    snprintf(digits, sizeof digits, "%ld", n);
    string out = prefix;
    out.append(digits);
    if (out.length() > 19)
        out = string(out.c_str(), 19);
    return out;
}

void ObjectMap::close()
{
    Reference<ObjectMap> self(this);
    stopPolling();
    // The unsubscribe goes out through the handler, so this must come before handler->close().
    deactivate();
    if (watchTimer) {
        removeTimer(watchTimer, this);
        watchTimer = nullptr;
    }
    if (parkedTimer) {
        removeTimer(parkedTimer, this);
        parkedTimer = nullptr;
    }
    watched.clear();
    // A pass in flight ends here: a listener that closes the map during a page's events
    // stops the rest of the page and the next page.
    if (pendingGetAll) {
        handler->cancel(pendingGetAll);
        pendingGetAll = nullptr;
    }
    std::map<uint32_t, Reference<IObject>> old;
    old.swap(objects);
    foundLast = objects.end();
    for (auto& o : old)
        o.second->setID(kNone);
    // No reload is fired, unlike clearAll(). The path is kept, because unregisterAsProvider()
    // builds the key from it.
    handler->close();
    unregisterAsProvider();
    std::vector<Registered>& r = registry();
    for (auto it = r.begin(); it != r.end(); ++it) {
        if (it->map == this) {
            r.erase(it);
            break;
        }
    }
}

// ---- get-all passes ------------------------------------------------------------------------

void ObjectMap::loadUnlimited()
{
    // A limit of 0 is not sent at all. The status text must go as well, since onNotify() ignores
    // elements as long as it is set.
    limit = 0;
    statusText = string();
    loadAll(0);
}

void ObjectMap::loadAll(uint32_t f)
{
    if (!f)
        f = defaultFilter;
    // Starts with the ids now in the map; the pages take out those the router still lists. Holding
    // 1, 2 and 3 and receiving 1 and 3 leaves 2, which is removed at the end of the pass.
    seen.clear();
    for (auto& o : objects)
        seen.insert(o.first);
    previousId = kNone;
    if (pendingGetAll) {
        handler->cancel(pendingGetAll);
        // The cancelled pass may have been asked for more than this one, so the filters are
        // joined: 8 in flight and 5 now give 13.
        f |= accumulatedFilter;
    }
    accumulatedFilter = f;
    nv::message m;
    if (limit)
        m.setU32(kMaxObjs, limit);
    if (!queries.empty())
        m.setMessageArray(kQuery, vector<nv::bytes>(queries.data(), queries.data() + queries.size()));
    m.merge(baseMessage(accumulatedFilter));
    // A new listener for each pass also serves as its identity: onGetAll() compares it to see
    // whether a callback has started or ended a pass.
    pendingGetAll = createListener(this, &ObjectMap::onGetAll);
    handler->requestCmd(commands.command(0), pathTerm.data(), m, pendingGetAll, loadTimeout());
}

uint32_t ObjectMap::loadTimeout() const
{
    return pollInterval ? kPolledLoadTimeoutMs : 0;
}

// Takes back a tick that may still be due and arms a new one, so that the next load comes a full
// interval after this one ended, whoever started it. Does nothing once polling has stopped.
void ObjectMap::pollAgainLater()
{
    if (!pollTimer)
        return;
    removeTimer(pollTimer, this);
    addTimer(pollInterval, pollTimer, this, false);
}

void ObjectMap::cancelLoad()
{
    if (!pendingGetAll)
        return;
    handler->cancel(pendingGetAll);
    pendingGetAll = nullptr;
    // The pass did not reach its end, so the ids left here say nothing about what the router has
    // dropped, and no object is removed.
    seen.clear();
    previousId = kNone;
}

void ObjectMap::requestPage(const nv::message& reply)
{
    nv::message m;
    if (!queries.empty())
        m.setMessageArray(kQuery, vector<nv::bytes>(queries.data(), queries.data() + queries.size()));
    // Keeps the filter of the pass. The get-all id and the cookie of the last reply are handed
    // back, as they tell the router where to go on.
    m.merge(baseMessage(accumulatedFilter));
    if (reply.hasU32(kGetAllId))
        m.setU32(kGetAllId, reply.getU32(kGetAllId, 0));
    if (reply.hasItem(kCookie))
        m.setMessage(kCookie, reply.getMessage(kCookie, nv::bytes()));
    // The same listener is used again, so later pages still count as this pass.
    handler->requestCmd(commands.command(0), pathTerm.data(), m, pendingGetAll, loadTimeout());
}

void ObjectMap::onGetAll(IEvent* e)
{
    Reference<ObjectMap> self(this);
    // The pass this reply belongs to. After each round of events, a pendingGetAll that differs
    // from it means that the rest of the reply must be left alone.
    Reference<EventListener> mine(pendingGetAll);
    nv::message r = replyMessageOf(e);
    uint32_t code = 0;
    string text;
    if (isError(r, &code, &text)) {
        // Cleared first, because loadAll() would otherwise cancel a request that has just been
        // answered and join its filter.
        pendingGetAll = nullptr;
        if (code == ERROR_UNKNOWNID) {
            loadAll(accumulatedFilter);  // the continuation went stale: start over
            return;
        }
        if (code == linkid::kErrorTimeout && pollInterval) {
            // No answer is no news: the rows stay as they were, and the next tick asks again.
            cout << "WARNING: no reply to a list load, asked again in " << pollInterval << " ms" << endl;
            seen.clear();
            previousId = kNone;
            pollAgainLater();
            return;
        }
        // Drops just the objects this pass has not confirmed. Those that came with earlier pages
        // are no longer in `seen` and stay; if the first reply fails, the whole table empties.
        for (uint32_t id : seen)
            if (IObject* o = findObject(id))
                dropObject(id, o);
        seen.clear();
        previousId = kNone;
        if (code == ERROR_TOOMUCH) {
            // Must be exactly the limit text, as the row source offers its link by comparing the
            // two.
            statusText = limitText;
        } else {
            statusText = string("ERROR: ");
            statusText.append(valueName(keyOf(SYS_ERRNO, TAG_U32), code));
            if (text.length()) {
                statusText.append(" ");
                statusText.append(text);
            }
        }
        // The status listeners come first, then the tables, which read the new status text when
        // they get the reload. Either may start another load, which is why pendingGetAll is tested
        // afterwards.
        fireStatus(code);
        fire(MAP_RELOAD, kNone, false, nullptr);
        // A polling list shows the error until a later load succeeds.
        if (!pendingGetAll)
            pollAgainLater();
        if (replyObserver)
            Reference<EventListener>(replyObserver)->onEvent(e);
        return;
    }

    // A successful page ends the error state, so notifications are applied again.
    statusText = string();
    // Stays kNone when the router sends no count; the row source then reports the number of
    // objects held.
    objectCount = r.getU32(kObjCount, kNone);
    routerStatusText = r.getString(kStatusText, string());
    if (routerStatusText.length()) {
        fireStatus(0);
        fire(MAP_RELOAD, kNone, false, nullptr);
        if (pendingGetAll != mine)
            return;  // a listener closed the map or started a new pass
    }
    const vector<nv::bytes> elements = r.getMessageArray(kObjs);
    uint32_t n = elements.size();
    // A large page is announced as one reread that names its ids.
    MapBatch batch;
    for (uint32_t i = 0; i < n; i++) {
        nv::message element(elements[i].begin(), elements[i].size());
        bool last = i + 1 == n;
        IObject* o = nullptr;
        bool fresh = false;
        uint32_t id = element.getU32(kId, kNone);
        // 0xFFFFFFFF reads as "no id": such an object would be added again on its next commit.
        if (element.hasU32(kId) && id != kNone) {
            o = findObject(id);
            if (o) {
                o->unpackFrom(element);
            } else if ((o = createObject(element, id)) != nullptr) {
                // The object is unpacked and inserted before the event goes out, so that a
                // listener finds it complete and can look it up.
                fresh = true;
                o->unpackFrom(element);
                insert(id, o);
            }
        }
        if (!o) {
            // An element without id or without object is skipped; the batch still closes.
            if (last && n < kBatch)
                fire(MAP_RELOAD, kNone, false, nullptr);
            continue;
        }
        // Chains the objects in the order of the reply. previousId is kNone for the first one of
        // the pass and carries on from page to page. This comes before the event, so that
        // listeners see the final place.
        placeAfter(o, previousId);
        previousId = id;
        // Small pages announce each object: for three elements `more` is true, true and false, and
        // the last closes the group. From 50 on, the ids are collected for the single reload after
        // the loop.
        if (n < kBatch)
            fire(fresh ? MAP_ADDED : MAP_CHANGED, id, !last, o);
        else
            (fresh ? batch.added : batch.changed).push_back(id);
        // The router has listed this id, so the end of the pass must not remove it.
        seen.erase(id);
        if (pendingGetAll != mine)
            return;  // a listener started a new pass
    }
    if (n >= kBatch)
        fire(MAP_RELOAD, kNone, false, nullptr, &batch);
    if (pendingGetAll != mine)
        return;
    // A get-all id other than 0xFFFFFFFF, or a cookie, means that more pages follow. Only the last
    // page may remove what is left in `seen`.
    if ((r.hasU32(kGetAllId) && r.getU32(kGetAllId, 0) != kNone) || r.hasItem(kCookie)) {
        requestPage(r);
    } else {
        pendingGetAll = nullptr;
        if (!loadLogged) {
            // The end of the first whole load, which a benchmark sets beside the table's.
            loadLogged = true;
            cout << "ObjectMap::loaded";
            for (uint32_t p : path)
                cout << " " << p;
            cout << ": " << size() << " objects" << endl;
        }
        // The ids are copied first, because the events below may start a new pass that fills
        // `seen` again. For the same reason each id is looked up once more before it is removed.
        std::vector<uint32_t> gone;
        for (uint32_t id : seen)
            if (findObject(id))
                gone.push_back(id);
        seen.clear();
        previousId = kNone;
        for (size_t i = 0; i < gone.size(); i++) {
            Reference<IObject> o(findObject(gone[i]));
            if (!o)
                continue;
            // The entry goes before the event and the id after it: listeners no longer find the
            // object in the map but can still read which row it was.
            erase(gone[i]);
            fire(MAP_REMOVED, gone[i], i + 1 < gone.size(), o);
            o->setID(kNone);
        }
        // The poll interval counts from here if the pass asked for all bits of subscribeFilter. A
        // pass that asked for less leaves the timer as it was. A subscribeFilter of 0 is always
        // met.
        if ((accumulatedFilter & subscribeFilter) == subscribeFilter)
            pollAgainLater();
    }
    if (replyObserver)
        Reference<EventListener>(replyObserver)->onEvent(e);
}

// ---- notifications ----------------------------------------------------------------------

void ObjectMap::returnCredit(uint32_t elements)
{
    // Every element received counts, applied or not, and the credit never wraps.
    credit = elements >= credit ? 0 : credit - elements;
    if (credit > kCreditLow)
        return;
    nv::message m;
    // Gives back what has been used up: with 480 left, 520 is sent and the count is full again.
    m.setU32(kOriginator, kCreditWindow - credit);
    std::vector<uint32_t> p = extendedPath();
    handler->sendCmd(CMD_CREDIT, p.data(), m);
    credit = kCreditWindow;
}

void ObjectMap::onNotify(IEvent* e)
{
    Reference<ObjectMap> self(this);
    nv::message r = replyMessageOf(e);
    objectCount = r.getU32(kObjCount, kNone);
    const vector<nv::bytes> elements = r.getMessageArray(kObjs);
    uint32_t n = elements.size();
    if (statusText.length()) {
        // While an error or the limit text stands, the list is not kept current; the next
        // successful load brings it up to date.
        returnCredit(n);  // ignored, but the router counted them
        return;
    }
    // A notification without an object array does not say what changed, so the whole list is
    // loaded again.
    if (!r.hasArray(kObjs)) {
        loadAll(0);
        return;
    }
    bool deferring = pendingAddCount > 0;
    // Large batches are announced by one reload, except while adds are in flight, when elements
    // may have to be parked one by one.
    bool quiet = !deferring && n >= kBatch;
    MapBatch batch;  // what a quiet batch touched
    std::vector<Reference<IObject>> removedObjects;
    for (uint32_t i = 0; i < n; i++) {
        nv::message element(elements[i].begin(), elements[i].size());
        uint32_t dead = element.getU32(kDead, 0);
        // The parent test is skipped for a dead element; it takes effect only if its id is found
        // in this map.
        if (!dead && !accepts(element))
            continue;
        bool applied = false;
        if (dead) {
            uint32_t id = element.getU32(kId, kNone);
            Reference<IObject> o(element.hasU32(kId) ? findObject(id) : nullptr);
            if (o) {
                // Each way out of the map keeps to the same order: erase, fire, then clear the id.
                // The local reference carries the object through it.
                erase(id);
                if (!quiet) {
                    fire(MAP_REMOVED, id, false, o);
                    o->setID(kNone);
                } else {
                    // Its id stays until the batch is announced: the table finds its row by it.
                    batch.removed.push_back(id);
                    removedObjects.push_back(o);
                }
                applied = true;
            }
        } else if (deferring && element.hasU32(kId) && !findObject(element.getU32(kId, 0))) {
            // An unknown id while adds are in flight may be one of them: it waits
            // for the add replies rather than making a second object.
            applied = false;
        } else {
            // Must be found out before applyChange(), which inserts unknown objects and would make
            // each of them look known.
            bool known = quiet && element.hasU32(kId) && findObject(element.getU32(kId, 0));
            applyChange(element, quiet, &applied);
            if (quiet && applied)
                (known ? batch.changed : batch.added).push_back(element.getU32(kId, 0));
        }
        // Parks what could not be applied while adds are in flight, in order of arrival. That
        // includes the removal of an unknown id, which may belong to an object whose add reply is
        // still to come.
        if (!applied && deferring && element.hasU32(kId) && element.getU32(kId, 0) != kNone) {
            if (deferred.empty()) {
                if (!parkedTimer)
                    parkedTimer = createListener(this, &ObjectMap::onParkedTimer);
                // A tick may still be due from an earlier list that onAddReply() has emptied; the
                // wait must count from the first element of this one.
                removeTimer(parkedTimer, this);
                addTimer(kParkedMs, parkedTimer, this, false);
            }
            deferred.push_back(std::make_pair(element.getU32(kId, 0), element));
            // The 1001st parked element applies the whole list at once.
            if (deferred.size() > kParkedLimit)
                applyParked();
        }
    }
    if (quiet)
        fire(MAP_RELOAD, kNone, false, nullptr, &batch);
    // The batch has been announced, so the rows have been found by their ids and these can now be
    // cleared.
    for (Reference<IObject>& o : removedObjects)
        o->setID(kNone);
    returnCredit(n);
}

// Updates the object with the element's id or makes one. With `quiet` set no event is fired, and
// the caller announces the batch. `applied`, which may be null, stays false if the element has no
// usable id or the factory makes no object.
void ObjectMap::applyChange(const nv::message& element, bool quiet, bool* applied)
{
    if (applied)
        *applied = false;
    if (!element.hasU32(kId) || element.getU32(kId, 0) == kNone)
        return;
    uint32_t id = element.getU32(kId, 0);
    Reference<IObject> o(findObject(id));
    if (o) {
        o->unpackFrom(element);
        if (applied)
            *applied = true;
        if (!quiet)
            fire(MAP_CHANGED, id, false, o);
        return;
    }
    o = createObject(element, id);
    if (!o)
        return;
    o->unpackFrom(element);
    insert(id, o);
    if (applied)
        *applied = true;
    if (!quiet)
        fire(MAP_ADDED, id, false, o);
}

// ---- polling and watching ------------------------------------------------------------------

void ObjectMap::setPolling(uint32_t intervalMs, uint32_t filter)
{
    stopPolling();
    // The filter bits join the default for good: 5 with 8 gives 13, and a later call with another
    // filter does not take the 8 out again. Loads, refreshes and edits that name no filter of
    // their own use the result.
    defaultFilter |= filter;
    pollInterval = intervalMs;
    subscribeFilter = filter;
    // Restarts the timer only if an active listener is there; otherwise addEntry() starts it when
    // the first one comes.
    if (activeCount)
        startPolling();
}

void ObjectMap::startPolling()
{
    if (!pollInterval)
        return;
    pollTimer = createListener(this, &ObjectMap::onPollTimer);
    // A pass already under way serves as the first load. Otherwise one starts at once, and no
    // timer is armed here, as onGetAll() does that when the pass ends.
    if (pendingGetAll)
        addTimer(pollInterval, pollTimer, this, false);
    else
        loadAll(defaultFilter | subscribeFilter);
}

void ObjectMap::stopPolling()
{
    if (!pollTimer)
        return;
    removeTimer(pollTimer, this);
    pollTimer = nullptr;
}

void ObjectMap::onPollTimer(IEvent*)
{
    Reference<ObjectMap> self(this);
    if (!pollTimer)
        return;
    // While a pass is in flight the tick just waits another interval, since a second load would
    // cancel the first and start over.
    if (pendingGetAll)
        addTimer(pollInterval, pollTimer, this, false);
    else
        loadAll(defaultFilter | subscribeFilter);
}

void ObjectMap::watch(IObject* object)
{
    if (!object)
        return;
    // Counted per listener, so that an object shown in two windows is asked for once per tick. The
    // entry holds a reference, which keeps the pointer used as key from being reused.
    Watched& w = watched[object];
    if (w.count++ == 0) {
        w.inFlight = 0;
        w.object = object;
    }
    if (!watchTimer) {
        watchTimer = createListener(this, &ObjectMap::onWatchTimer);
        // Called directly, so that the first object is refreshed at once. One added while the
        // timer runs waits for the next tick, at most a second or so.
        onWatchTimer(nullptr);
    }
}

void ObjectMap::unwatch(IObject* object)
{
    auto it = watched.find(object);
    if (it == watched.end())
        return;
    // Only the last listener of the object ends its watch, and the last watched object ends the
    // timer.
    if (--it->second.count == 0)
        watched.erase(it);
    if (watched.empty() && watchTimer) {
        removeTimer(watchTimer, this);
        watchTimer = nullptr;
    }
}

void ObjectMap::onWatchTimer(IEvent*)
{
    Reference<ObjectMap> self(this);
    if (!watchTimer)
        return;
    // The due objects are collected before any is refreshed, so that `watched` may change during
    // the calls. An object whose refresh is unanswered is passed over, which keeps requests from
    // piling up.
    std::vector<Reference<IObject>> due;
    for (auto& w : watched) {
        if (!w.second.inFlight) {
            w.second.inFlight = 1;
            due.push_back(w.second.object);
        }
    }
    for (Reference<IObject>& o : due)
        refresh(o, subscribeFilter);
    // The watch has its own pace of one second, whatever the poll interval is.
    if (watchTimer)
        addTimer(1000, watchTimer, this, false);
}

void ObjectMap::refresh(IObject* object, uint32_t filter)
{
    // Acts only for an object that belongs to this map and has an id, as the request names the row
    // by it.
    if (!object || object->getOwner() != this || !object->hasID())
        return;
    nv::message m = baseMessage(filter | defaultFilter);
    m.setU32(kId, object->getID());
    handler->requestCmd(commands.command(1), pathTerm.data(), m,
                        new MapReply(this, MapReply::REFRESH, object, nullptr, 0), 0);
}

void ObjectMap::onRefreshReply(IObject* object, const nv::message& r)
{
    // Marked as answered for an error too, so that the next watch tick asks again. The object may
    // have left the watch list in the meantime.
    auto w = watched.find(object);
    if (w != watched.end())
        w->second.inFlight = 0;
    uint32_t code = 0;
    if (!isError(r, &code, nullptr)) {
        object->unpackFrom(r);
        if (object->hasID())
            fire(MAP_CHANGED, object->getID(), false, object);
    } else if (code == ERROR_UNKNOWNID && object->hasID() && findObject(object->getID()) == object) {
        // The router no longer knows the id, so the object is removed here as a notification would
        // do it. The test above makes sure that the entry under the id is this very object.
        uint32_t id = object->getID();
        Reference<IObject> hold(object);
        erase(id);
        fire(MAP_REMOVED, id, false, object);
        object->setID(kNone);
    }
}

IObjectPredicate::~IObjectPredicate()
{}

bool ObjectMap::name(unsigned value, string* out)
{
    IObject* o = findObject(value);
    if (!o)
        return false;
    if (out)
        *out = o->toString();
    return true;
}

string ObjectMap::getValueText(unsigned value)
{
    IObject* o = findObject(value);
    return o ? o->getAlias() : string();
}

bool ObjectMap::isValueFlagged(unsigned value)
{
    IObject* o = findObject(value);
    return o && o->getAttrs() != 0;
}

namespace {

// The ids of a map whose objects a predicate accepts. It listens to the map
// only while it has listeners of its own, and passes on what concerns them.
class FilteredEnum : public IEnum, public IEventSource {
public:
    FilteredEnum(ObjectMap* map, IObjectPredicate* predicate) : map(map), predicate(predicate) {}
    ~FilteredEnum() override
    {
        // The map is held by a counted reference, so it is still there to be told.
        if (relay)
            map->removeListener(relay);
    }
    void* cast(unsigned id) override
    {
        if (id == CAST_ENUM)
            return static_cast<IEnum*>(this);
        if (id == CAST_EVENT_SOURCE)
            return static_cast<IEventSource*>(this);
        return nullptr;
    }
    void values(vector<unsigned int>& out) override
    {
        vector<unsigned int> all;
        map->listIDs(all);
        for (unsigned int id : all)
            if (accepts(id))
                out.push_back(id);
    }
    bool name(unsigned value, string* out) override { return map->name(value, out); }
    string getValueText(unsigned value) override { return map->getValueText(value); }
    bool isValueFlagged(unsigned value) override { return map->isValueFlagged(value); }
    IEventSource* changeSource() override { return this; }

    void addListener(EventListener* l) override
    {
        listeners.push_back(Reference<EventListener>(l));
        // The first listener attaches the relay, which the map counts as a list listener; that may
        // make the map subscribe.
        if (!relay) {
            relay = createListener(this, &FilteredEnum::onMapEvent);
            map->addListener(relay);
        }
    }
    void removeListener(EventListener* l) override
    {
        // The listener being removed may hold the last reference on this enum, and the relay must
        // still be detached.
        Reference<FilteredEnum> self(this);
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (it->get() == l) {
                listeners.erase(it);
                break;
            }
        }
        if (listeners.empty() && relay) {
            map->removeListener(relay);
            relay = nullptr;
        }
    }

private:
    bool accepts(uint32_t id)
    {
        IObject* o = map->findObject(id);
        // Without a predicate nothing is accepted.
        return o && predicate && predicate->test(o);
    }
    void onMapEvent(IEvent* e)
    {
        MapEvent* me = dynamic_cast<MapEvent*>(e);
        if (!me)
            return;
        uint32_t kind = me->getKind();
        // These kinds name an object that can be tested. Removals and reloads pass unfiltered: a
        // removed object is no longer in the map to be looked up, and a reload names no single
        // one.
        if ((kind == MAP_ADDED || kind == MAP_CHANGED || kind == MAP_MOVED) && !accepts(me->getID()))
            return;
        Reference<FilteredEnum> self(this);
        std::vector<Reference<EventListener>> copy = listeners;
        for (Reference<EventListener>& l : copy)
            l->onEvent(e);
    }

    Reference<ObjectMap> map;
    Reference<IObjectPredicate> predicate;
    std::vector<Reference<EventListener>> listeners;
    Reference<EventListener> relay;
};

}  // namespace

IEnum* ObjectMap::createFilteredEnum(IObjectPredicate* predicate)
{
    return new FilteredEnum(this, predicate);
}

ObjectIterator* ObjectMap::createIterator()
{
    return new ObjectIterator(this);
}

ObjectIterator::ObjectIterator(ObjectMap* map) : map(map), nextId(0), done(false)
{}

ObjectIterator::~ObjectIterator()
{}

IObject* ObjectIterator::next()
{
    if (done)
        return nullptr;
    // Remembers an id rather than a position in the container, so objects may come and go between
    // two calls. With ids 2 and 5, nextId goes from 0 to 3 to 6, where nothing follows.
    auto it = map->objects.lower_bound(nextId);
    if (it == map->objects.end()) {
        done = true;
        return nullptr;
    }
    // The id after 0xFFFFFFFF would wrap to 0 and start the walk again, so the iterator ends here
    // instead.
    if (it->first == kNone)
        done = true;
    else
        nextId = it->first + 1;
    return it->second;
}

void ObjectIterator::reset()
{
    nextId = 0;
    done = false;
}

// ---- edits and policies ---------------------------------------------------------------------

bool ObjectMap::policiesKnown()
{
    return commands.received();
}

bool ObjectMap::canChange()
{
    return commands.granted(2);
}

void ObjectMap::packForCommit(nv::message& m, IObject* object)
{
    IPacker* p = object->getPacker();
    if (p)
        p->pack(m, object->record());
}

void ObjectMap::submit(IObject* object, EventListener* listener)
{
    // Dynamic objects are not sent. The test is made here and in submitChanges(); commit() itself
    // does not make it.
    unsigned char dynamic = 0;
    if (object->getValue(OBJ_VALUE_DYNAMIC, &dynamic) && dynamic)
        return;
    commit(object, listener);
}

void ObjectMap::submitChanges(IObject* object, const nv::message& changes, EventListener* listener)
{
    unsigned char dynamic = 0;
    if (object->getValue(OBJ_VALUE_DYNAMIC, &dynamic) && dynamic)
        return;
    // The router has no row yet that the changes could apply to, so the whole object is sent as an
    // add.
    if (!object->hasID()) {
        commit(object, listener);
        return;
    }
    Reference<ObjectMap> self(this);
    Reference<IObject> hold(object);
    Reference<EventListener> holdListener(listener);
    if (!commands.enabled(2)) {
        deliverEditResult(listener, object, false);
        return;
    }
    // Sends just the given changes instead of the whole record. The id is written last, so that
    // nothing in the changes can direct them to another row.
    nv::message m = baseMessage(0);
    m.merge(changes);
    m.setU32(kId, object->getID());
    handler->requestCmd(commands.command(2), pathTerm.data(), m,
                        new MapReply(this, MapReply::SET, object, listener, 0), 0);
}

void ObjectMap::reportError(const char* what, IObject* object, const nv::message& reply)
{
    string title(what);
    title.append(object->getName());
    editErrorReporter(title, reply);
}

void ObjectMap::commit(IObject* object, EventListener* listener)
{
    Reference<ObjectMap> self(this);
    Reference<IObject> hold(object);
    Reference<EventListener> holdListener(listener);
    nv::message m = baseMessage(0);
    packForCommit(m, object);
    // The id decides which command is sent: an object without one is added, one with an id is set.
    if (!object->hasID()) {
        if (!commands.enabled(3))
            return;
        // Another commit before the add is answered would create a second row. Just its listener
        // is queued; onAddReply() commits the object again, which by then has an id, so the values
        // of that moment go out as a set.
        auto it = pendingAdds.find(object);
        if (it != pendingAdds.end()) {
            it->second.push_back(Reference<EventListener>(listener));  // sent as a change after the add
            return;
        }
        // The empty queue marks the add as in flight. The count beside it makes onNotify() park
        // elements with unknown ids.
        pendingAdds[object];
        pendingAddCount++;
        handler->requestCmd(commands.command(3), pathTerm.data(), m,
                            new MapReply(this, MapReply::ADD, object, listener, 0), 0);
        return;
    }
    if (!commands.enabled(2)) {
        deliverEditResult(listener, object, false);
        return;
    }
    m.setU32(kId, object->getID());
    handler->requestCmd(commands.command(2), pathTerm.data(), m,
                        new MapReply(this, MapReply::SET, object, listener, 0), 0);
}

void ObjectMap::onAddReply(IObject* object, EventListener* listener, const nv::message& r)
{
    // Taken out before any listener is called, because a listener may commit the object again and
    // needs the entry gone.
    std::vector<Reference<EventListener>> queued;
    auto p = pendingAdds.find(object);
    if (p != pendingAdds.end()) {
        queued.swap(p->second);
        pendingAdds.erase(p);
    }
    // An id of 0xFFFFFFFF would leave the object without one: the add counts as failed.
    bool ok = !isError(r, nullptr, nullptr) && r.hasU32(kId) && r.getU32(kId, 0) != kNone;
    if (ok) {
        uint32_t id = r.getU32(kId, 0);
        // The router may announce the new row before it answers the add. That object gives way to
        // the committed one, which the editor already holds.
        Reference<IObject> first(findObject(id));
        if (first && first.get() != object) {
            // A notification made the object first: the committed one replaces it.
            erase(id);
            fire(MAP_REMOVED, id, false, first);
            first->setID(kNone);
        }
        if (!object->hasID()) {
            // Keeps the total in step until the router's next reply or notification brings a new
            // one. An unknown count stays unknown.
            if (objectCount != kNone)
                objectCount++;
            object->setID(id);
            object->setOwner(this);
            insert(id, object);
            reposition(object, kNone);
        }
        // The editor learns the result before the list hears of the new row.
        deliverEditResult(listener, object, false);
        fire(MAP_ADDED, id, false, object);
        if (refreshAfterEdit)
            refresh(object, 0);
        for (auto it = deferred.begin(); it != deferred.end();) {
            if (it->first != id) {
                ++it;
                continue;
            }
            // Copied and unlinked before it is applied, since applying it fires events that may
            // come back to this list.
            nv::message element = it->second;
            it = deferred.erase(it);
            applyDeferred(id, element);
        }
        // The object has its id now, so each of these goes out as a set and answers its own
        // listener.
        for (Reference<EventListener>& l : queued)
            commit(object, l);
    } else {
        // Loads the list again, so that it shows what the router really holds after the refusal.
        loadAll(0);
        reportError("Couldn't add ", object, r);
        deliverEditResult(listener, object, true);
        // Every commit queued behind the add fails with it.
        for (Reference<EventListener>& l : queued)
            deliverEditResult(l, object, true);
    }
    // Only the last outstanding add releases the rest, since an element with an unknown id may
    // belong to any add still in flight.
    if (pendingAddCount && --pendingAddCount == 0) {
        // What waited for no add of ours is applied now, not lost.
        std::list<std::pair<uint32_t, nv::message>> rest;
        rest.swap(deferred);
        for (auto& d : rest)
            applyDeferred(d.first, d.second);
    }
}

// Applies one parked element with an event of its own. A removal whose id is not in the map has
// nothing left to do.
void ObjectMap::applyDeferred(uint32_t id, const nv::message& element)
{
    if (element.getU32(kDead, 0)) {
        Reference<IObject> o(findObject(id));
        if (o) {
            erase(id);
            fire(MAP_REMOVED, id, false, o);
            o->setID(kNone);
        }
    } else {
        applyChange(element, false, nullptr);
    }
}

void ObjectMap::applyParked()
{
    // An add's own object among them is replaced by the committed one when its reply comes.
    if (parkedTimer)
        removeTimer(parkedTimer, this);
    std::list<std::pair<uint32_t, nv::message>> rest;
    // Swapped out first: an element parked during the events goes into the fresh list and not into
    // the one being walked.
    rest.swap(deferred);
    for (auto& d : rest)
        applyDeferred(d.first, d.second);
}

void ObjectMap::onParkedTimer(IEvent*)
{
    Reference<ObjectMap> self(this);
    applyParked();
}

void ObjectMap::onSetReply(IObject* object, EventListener* listener, const nv::message& r)
{
    if (!isError(r, nullptr, nullptr)) {
        deliverEditResult(listener, object, false);
        // The object may have been removed while the set was under way; then it has no row to
        // announce.
        if (object->hasID())
            fire(MAP_CHANGED, object->getID(), false, object);
        if (refreshAfterEdit)
            refresh(object, 0);
    } else {
        // The object still holds the refused values; the load writes the router's own back over
        // them.
        loadAll(0);
        reportError("Couldn't change ", object, r);
        deliverEditResult(listener, object, true);
    }
}

void ObjectMap::remove(IObject* object, EventListener* listener)
{
    // The object stays in the map until the router has agreed; nothing is taken out ahead of the
    // reply.
    if (!object || !object->hasID() || !commands.enabled(4))
        return;
    nv::message m = baseMessage(0);
    m.setU32(kId, object->getID());
    handler->requestCmd(commands.command(4), pathTerm.data(), m,
                        new MapReply(this, MapReply::REMOVE, object, listener, object->getID()), 0);
}

void ObjectMap::onRemoveReply(IObject* object, uint32_t, EventListener* listener, const nv::message& r)
{
    uint32_t code = 0;
    // An object the router no longer knows is as good as removed.
    if (isError(r, &code, nullptr) && code != ERROR_UNKNOWNID) {
        loadAll(0);
        reportError("Couldn't remove ", object, r);
        deliverEditResult(listener, object, true);
        return;
    }
    // A notification may have removed the object before the reply came and cleared its id. The
    // caller still gets its result, but there is no second removal event.
    if (!object->hasID()) {
        deliverEditResult(listener, object, false);
        return;
    }
    uint32_t id = object->getID();
    Reference<IObject> hold(object);
    // The test for 0 keeps the count from wrapping round to the value that means unknown.
    if (objectCount != kNone && objectCount != 0)
        objectCount--;
    // By now the id may stand for another object in the map, so only this object's own entry is
    // erased.
    if (findObject(id) == object)
        erase(id);
    deliverEditResult(listener, object, false);
    fire(MAP_REMOVED, id, false, object);
    object->setID(kNone);
}

void ObjectMap::move(IObject* object, uint32_t beforeId, EventListener* listener)
{
    // Nothing is sent by a map without an order, for an object without an id, or to move an object
    // before itself.
    if (!isOrdered() || !object || !commands.enabled(5) || !object->hasID() || beforeId == object->getID())
        return;
    nv::message m = baseMessage(0);
    m.setU32(kId, object->getID());
    // kNone names no successor, so the field is left out.
    if (beforeId != kNone)
        m.setU32(keyOf(STD_NEXTID, TAG_U32), beforeId);
    handler->requestCmd(commands.command(5), pathTerm.data(), m,
                        new MapReply(this, MapReply::MOVE, object, listener, beforeId), 0);
}

void ObjectMap::onMoveReply(IObject* object, uint32_t beforeId, EventListener* listener, const nv::message& r)
{
    if (isError(r, nullptr, nullptr)) {
        loadAll(0);
        reportError("Couldn't move ", object, r);
        deliverEditResult(listener, object, true);
        return;
    }
    if (object->hasID()) {
        // The order changes only now that the router has agreed, with the same successor that was
        // sent.
        reposition(object, beforeId);
        deliverEditResult(listener, object, false);
        fire(MAP_MOVED, object->getID(), false, object);
    }
}

// ---- the map as object provider ------------------------------------------------------------

void ObjectMap::registerAsProvider()
{
    string key = getTypeKey();
    // The flag keeps the map from registering twice, and lets both close() and the destructor
    // unregister with only the first taking effect.
    if (providing || !key.length())
        return;
    registerProvider(key, this);
    providing = 1;
}

void ObjectMap::unregisterAsProvider()
{
    if (!providing)
        return;
    unregisterProvider(getTypeKey(), this);
    providing = 0;
}

// The answer to a provider look-up: it holds the consumer until the router answers.
class LookupReply : public EventListener {
public:
    LookupReply(ObjectMap* map, uint32_t id, IObjectConsumer* consumer) : map(map), id(id), consumer(consumer)
    {}
    void onEvent(IEvent* e) override
    {
        Reference<LookupReply> me(this);
        map->onLookupReply(id, consumer, replyMessageOf(e));
    }

private:
    // Unlike MapReply this holds the map, so one that nobody else uses lasts until the look-up is
    // answered; the time-out set in lookup() bounds the wait.
    Reference<ObjectMap> map;
    uint32_t id;
    Reference<IObjectConsumer> consumer;
};

void ObjectMap::lookup(string const&, unsigned id, IObjectConsumer* consumer)
{
    if (!consumer)
        return;
    Reference<IObjectConsumer> hold(consumer);
    applyLocalPolicy();
    // A known object is handed over at once, without a request and without activating the map.
    if (IObject* o = findObject(id)) {
        Reference<IObject> keep(o);
        consumer->consume(o);
        return;
    }
    nv::message m;
    m.setU32(kFilter, defaultFilter);
    m.setU32(kId, id);
    // The only request of a map with a time-out: a window being restored waits for it.
    handler->requestCmd(commands.command(1), pathTerm.data(), m, new LookupReply(this, id, consumer), 5000);
}

void ObjectMap::onLookupReply(uint32_t id, IObjectConsumer* consumer, const nv::message& r)
{
    Reference<ObjectMap> self(this);
    // The consumer is told even on failure, a time-out included, so that whoever waits for it can
    // go on without the object.
    if (isError(r, nullptr, nullptr) || id == kNone) {
        consumer->consume(nullptr);
        return;
    }
    // Looked up again, because a load or notification may have brought the object while the
    // request was under way; a second one must not be made for the same id.
    Reference<IObject> o(findObject(id));
    bool fresh = false;
    if (o) {
        o->unpackFrom(r);
    } else {
        o = createObject(r, id);
        if (o) {
            fresh = true;
            o->unpackFrom(r);
            insert(id, o);
            // An ordered map keeps it at the end until the router's order arrives.
            reposition(o, kNone);
        }
    }
    if (o)
        fire(fresh ? MAP_ADDED : MAP_CHANGED, id, false, o);
    consumer->consume(o.get());
    // Forced, because no listener may be there yet; the map then keeps the object current from
    // here on.
    if (o)
        activate(true);
}

// ---- the map as a table's row source ------------------------------------------------------------

uint32_t ObjectMap::nextIdOf(IObject* object)
{
    if (!object || !object->hasID())
        return kNone;
    // In a map with ids 2, 5 and 9, the object after 5 is 9, and after 9 there is none. The object
    // itself need not be in the map any more, as only its id is used.
    auto it = objects.upper_bound(object->getID());
    return it == objects.end() ? kNone : it->first;
}

int32_t ObjectMap::positionOf(IObject*)
{
    return -1;
}

namespace {

// The rows of a map's table are the map's objects. A table asks for the object behind a
// row several times per row it sorts, places and measures: the object answers for
// itself, where a dynamic_cast from the shared base walks the type's hierarchy.
IObject* objectOf(IBase* b)
{
    return b ? castTo<IObject>(b, CAST_OBJECT) : nullptr;
}

class MapRowIterator : public ITableIterator {
public:
    explicit MapRowIterator(ObjectIterator* it) : it(it) {}
    IBase* next() override { return it ? static_cast<IBase*>(it->next()) : nullptr; }

private:
    Reference<ObjectIterator> it;
};

}  // namespace

// A table's view of an object map. It listens to the map only while a table listens
// to it, and passes each map event on as a table change.
class MapRowSource : public ITableSource {
public:
    explicit MapRowSource(ObjectMap* map) : map(map), relay(createListener(this, &MapRowSource::onMapEvent))
    {}
    ~MapRowSource() override
    {
        if (map) {
            if (!listeners.empty())
                map->removeListener(relay);
            // The map's pointer to its row source is not counted, so it must be cleared here for a
            // later cast to make a new one.
            if (map->rowSource == this)
                map->rowSource = nullptr;
        }
    }
    void* cast(unsigned id) override
    {
        if (id == CAST_ROW_SOURCE)
            return static_cast<ITableSource*>(this);
        return map ? map->cast(id) : nullptr;
    }

    IBase* lookup(uint32_t id) override { return map ? static_cast<IBase*>(map->findObject(id)) : nullptr; }
    uint32_t idOf(IBase* object) override
    {
        IObject* o = objectOf(object);
        return o ? o->getID() : kNone;
    }
    uint32_t nextIdOf(IBase* object) override { return map ? map->nextIdOf(objectOf(object)) : kNone; }
    uint32_t parentIdOf(IBase* object) override
    {
        IObject* o = objectOf(object);
        return o ? o->getParentID() : kNone;
    }
    int32_t positionOf(IBase* object) override { return map ? map->positionOf(objectOf(object)) : -1; }
    uint32_t totalCount() override
    {
        if (!map)
            return 0;
        // The router's count can be larger than what is held, for instance while a load is under
        // way. Without one, the held objects are counted.
        return map->getObjectCount() != kNone ? map->getObjectCount() : map->size();
    }
    ITableIterator* objects() override { return new MapRowIterator(map ? map->createIterator() : nullptr); }
    string emptyText(bool* showAllLink) override
    {
        if (!map)
            return string();
        const string& text = map->getStatusText();
        // Both texts are empty when there is no error and no limit text, and would compare equal,
        // so the length is tested first.
        if (showAllLink)
            *showAllLink = text.length() && text == map->getLimitText();
        return text;
    }
    string noDataText() override { return map ? map->getRouterStatusText() : string(); }
    void showAll(IEvent*) override
    {
        if (map)
            map->loadUnlimited();
    }
    void rowStyle(IBase* object, RowStyle* style) override
    {
        IObject* o = objectOf(object);
        if (!o || !style)
            return;
        vector<IFlag*> flags;
        o->getFlags(flags);
        for (uint32_t i = 0; i < flags.size(); i++)
            if (IBase* f = baseOfFlag(flags[i]))
                style->flags.push_back(f);
        style->icon = baseOfIcon(o->getIcon());
        uint32_t c = o->getColor();
        // The lowest byte is the first component: 0x00336699 gives Color(0x99, 0x66, 0x33).
        style->textColor = Color(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
        unsigned char enabled = 1;
        // An object without this value leaves the style's own setting untouched.
        if (o->getValue(OBJ_VALUE_ENABLED, &enabled))
            style->enabled = enabled != 0;
    }
    string commentOf(IBase* object) override
    {
        IObject* o = objectOf(object);
        string text;
        if (o)
            o->getValue(OBJ_VALUE_COMMENT, &text);
        return text;
    }
    void problemsOf(IBase* object, std::vector<string>& lines) override
    {
        IObject* o = objectOf(object);
        vector<string> all;
        if (!o || !o->getValue(OBJ_VALUE_PROBLEMS, &all))
            return;
        // Empty entries are dropped, so each line handed over has text to show.
        for (uint32_t i = 0; i < all.size(); i++)
            if (all[i].length())
                lines.push_back(all[i]);
    }
    void addListener(EventListener* l) override
    {
        if (!l || !map)
            return;
        bool first = listeners.empty();
        listeners.push_back(l);
        // Done after the listener is in the list, so that an event fired while the map subscribes
        // already reaches it. Later listeners share the one relay.
        if (first)
            map->addListener(relay);
    }
    void removeListener(EventListener* l) override
    {
        for (auto it = listeners.begin(); it != listeners.end(); ++it) {
            if (it->get() == l) {
                listeners.erase(it);
                // Once no table listens, the relay leaves the map too, which may let the map
                // unsubscribe and stop polling.
                if (listeners.empty() && map)
                    map->removeListener(relay);
                return;
            }
        }
    }
    void setConditions(const std::vector<IBase*>& conditions) override
    {
        if (map)
            map->setConditions(conditions);
    }

private:
    static IBase* baseOfFlag(IFlag* f);
    static IBase* baseOfIcon(IIcon* i);

    void onMapEvent(IEvent* e)
    {
        MapEvent* me = dynamic_cast<MapEvent*>(e);
        if (!me || !map)
            return;
        // A listener may drop the last outside reference on this source while the change is being
        // delivered.
        Reference<MapRowSource> self(this);
        // The map's kinds 0 (added) and 1 (changed) both read "changed or added" to a
        // table; the others mean the same to both. A reread that names its ids lets the
        // table follow just those.
        Reference<ITableChange> change;
        if (const MapBatch* b = me->getBatch())
            change = new TableBatchChange(b->added, b->changed, b->removed);
        else
            change = createTableChange(me->getKind(), me->getID(), me->hasMore());
        // A listener may leave (or a new one come) while the change is delivered.
        std::vector<Reference<EventListener>> copy = listeners;
        for (Reference<EventListener>& l : copy)
            l->onEvent(change);
    }

    Reference<ObjectMap> map;
    Reference<EventListener> relay;
    std::vector<Reference<EventListener>> listeners;
};

void* rowSourceOf(ObjectMap* map, MapRowSource** cached)
{
    // The source holds the map, so the map keeps just a plain pointer: counted references both
    // ways would keep the two alive for ever. The source's destructor clears the slot, and the
    // next cast makes another.
    if (!*cached)
        *cached = new MapRowSource(map);
    return static_cast<ITableSource*>(*cached);
}

// Flags and icons are toolkit objects, which exist only in the Windows build.
IBase* MapRowSource::baseOfFlag(IFlag* f)
{
#ifdef _WIN32
    return f;
#else
    (void)f;
    return nullptr;
#endif
}

IBase* MapRowSource::baseOfIcon(IIcon* i)
{
#ifdef _WIN32
    return i;
#else
    (void)i;
    return nullptr;
#endif
}
