#pragma once
// Object maps: the client's copy of one router table. A map loads the table page
// by page with get-all, keeps it current through a credit-controlled subscription,
// polls or watches where asked, sends the user's edits (set, add, remove) and
// learns from the router's command policies what the user may do. Windows hear of
// every change through MapEvent and EditResult listeners only.
#include <stdint.h>

#include <list>
#include <map>
#include <set>
#include <vector>

#include "api/connection/handler.h"
#include "api/container/command_table.h"
#include "api/object/object.h"
#include "foundation/base.h"
#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/provider.h"

class IGenericMap;
class MapRowSource;

// What a map adds to each of its requests, and which notified elements it takes:
// the parent field of tables whose rows of many parents share one router path, or a
// query's arguments.
class RUVELO_EXPORT IRequestDecorator : public virtual IBase {
public:
    ~IRequestDecorator() override;
    virtual void decorate(nv::message& request) = 0;
    virtual bool accepts(const nv::message& element) = 0;
};

// A test over objects: which of a map's objects a filtered enumeration offers.
class RUVELO_EXPORT IObjectPredicate : public virtual IBase {
public:
    ~IObjectPredicate() override;
    virtual bool test(IObject* object) = 0;
};

// Kinds of MapEvent.
enum : uint32_t {
    MAP_ADDED = 0,
    MAP_CHANGED = 1,
    MAP_REMOVED = 2,
    MAP_MOVED = 3,
    MAP_RELOAD = 4,  // many changes at once: reread everything
    MAP_STATUS = 5,  // to status listeners: the error code, 0 for a router status text
};

// The ids a reread touched: added to, changed in or removed from the map.
struct MapBatch {
    std::vector<uint32_t> added, changed, removed;
};

class RUVELO_EXPORT MapEvent : public IEvent {
public:
    MapEvent(IGenericMap* source, uint32_t kind, uint32_t id, bool more);
    ~MapEvent() override;
    virtual uint32_t getKind() { return kind; }
    virtual uint32_t getID() { return id; }
    // True while further events of the same batch follow.
    virtual bool hasMore() { return more != 0; }
    virtual IGenericMap* getSource() { return source; }
    // A reread (MAP_RELOAD) of a batch names what the batch touched, so a listener can
    // follow just that; null when the map does not know (read everything again).
    const MapBatch* getBatch() const { return batchKnown ? &batch : nullptr; }
    void setBatch(const MapBatch& b) { batch = b, batchKnown = true; }

private:
    Reference<IGenericMap> source;
    uint32_t kind;
    uint32_t id;
    unsigned char more;
    bool batchKnown = false;
    MapBatch batch;
};

// The result of a commit, remove or move.
class RUVELO_EXPORT EditResult : public IEvent {
public:
    EditResult(IObject* object, bool failed);
    ~EditResult() override;
    virtual IObject* getObject() { return object; }
    virtual bool isFailed() { return failed != 0; }

private:
    Reference<IObject> object;
    unsigned char failed;
};

// The message a reply listener was handed (empty when the event carries none).
RUVELO_EXPORT nv::message replyMessageOf(IEvent* e);
// Tells the listener, when there is one, how an edit of the object ended; the
// listener is held while it is told, since the answer may release it.
RUVELO_EXPORT void deliverEditResult(EventListener* l, IObject* object, bool failed);

class RUVELO_EXPORT IGenericMap : public IObjectOwner {
public:
    ~IGenericMap() override;
    virtual void notifyChanged(IObject* object) = 0;
    virtual bool isGetAllEnabled() = 0;
    virtual bool isGetObjEnabled() = 0;
    virtual bool isSetObjEnabled() = 0;
    virtual bool isAddObjEnabled() = 0;
    virtual bool isRemoveObjEnabled() = 0;
    virtual bool isMoveObjEnabled() = 0;
    virtual bool isAddObjGranted() = 0;
    virtual bool isRemoveObjGranted() = 0;
    virtual bool isGetAllGranted() = 0;
    virtual bool isMoveObjGranted() = 0;
    virtual uint32_t getParentValue() = 0;
    virtual bool skipsDefaults() = 0;
    virtual bool isOrdered() = 0;
    virtual IObjectFactory* getFactory() = 0;
    virtual IPacker* getPacker() = 0;
    virtual IObject* createObject(const nv::message& m, uint32_t id) = 0;
    virtual void listIDs(vector<unsigned int>& out) = 0;
    virtual IObject* findObject(uint32_t id) = 0;
    virtual IObject* findOrCreate(uint32_t id) = 0;
    virtual void loadUnlimited() = 0;
    virtual void loadAll(uint32_t filter) = 0;
    virtual void watch(IObject* object) = 0;
    virtual void unwatch(IObject* object) = 0;
    virtual void commit(IObject* object, EventListener* listener) = 0;
    virtual void remove(IObject* object, EventListener* listener) = 0;
    virtual void move(IObject* object, uint32_t beforeId, EventListener* listener) = 0;
    virtual void addPolicyListener(EventListener* listener) = 0;
    virtual void removePolicyListener(EventListener* listener) = 0;
    virtual void addStatusListener(EventListener* listener) = 0;
    virtual void removeStatusListener(EventListener* listener) = 0;
};

// Reports an edit the router refused: the title ("Couldn't add " and the object's
// name) and the error reply. The application shell puts its message box here; the
// default writes an error line to the log.
typedef void (*EditErrorReporter)(const string& title, const nv::message& reply);
RUVELO_EXPORT void setEditErrorReporter(EditErrorReporter reporter);
// Hands a refused request to the reporter (holders, actions and runners report theirs too).
RUVELO_EXPORT void reportEditError(const string& title, const nv::message& reply);

class ObjectIterator;

// The map is also an enumeration of its object ids (ascending): a value's name
// is its object's toString, its value text the alias, and it is flagged when the
// object's attributes are not 0; the map's own listeners hear of changes. It is the
// provider of its type key (an object by id, fetched when not held), and a table's
// row source through cast(CAST_ROW_SOURCE).
class RUVELO_EXPORT ObjectMap : public IGenericMap,
                                public IEventSource,
                                public IEnum,
                                public IObjectProvider {
public:
    ObjectMap(IObjectFactory* factory, const uint32_t* path, bool editable, uint32_t policyMask);
    ~ObjectMap() override;

    void* cast(unsigned id) override;

    // IObjectOwner
    void addObjectListener(IObject* object, EventListener* listener) override;
    void removeObjectListener(IObject* object, EventListener* listener) override;
    void submit(IObject* object, EventListener* listener) override;
    // A set of the changed fields alone; a new object is added whole.
    void submitChanges(IObject* object, const nv::message& changes, EventListener* listener) override;
    void refresh(IObject* object, uint32_t filter) override;
    bool policiesKnown() override;
    bool canChange() override;
    string getTypeKey() override;

    // IGenericMap
    void notifyChanged(IObject* object) override;
    bool isGetAllEnabled() override { return commands.enabled(0); }
    bool isGetObjEnabled() override { return commands.enabled(1); }
    bool isSetObjEnabled() override { return commands.enabled(2); }
    bool isAddObjEnabled() override { return commands.enabled(3); }
    bool isRemoveObjEnabled() override { return commands.enabled(4); }
    bool isMoveObjEnabled() override { return isOrdered() && commands.enabled(5); }
    bool isAddObjGranted() override { return commands.granted(3); }
    bool isRemoveObjGranted() override { return commands.granted(4); }
    bool isGetAllGranted() override { return commands.granted(0); }
    bool isMoveObjGranted() override { return commands.granted(5); }
    uint32_t getParentValue() override { return parentValue; }
    bool skipsDefaults() override { return skipDefaults != 0; }
    bool isOrdered() override { return false; }
    IObjectFactory* getFactory() override { return factory; }
    IPacker* getPacker() override;
    IObject* createObject(const nv::message& m, uint32_t id) override;
    void listIDs(vector<unsigned int>& out) override;
    IObject* findObject(uint32_t id) override;
    IObject* findOrCreate(uint32_t id) override;
    void loadUnlimited() override;
    void loadAll(uint32_t filter) override;
    void watch(IObject* object) override;
    void unwatch(IObject* object) override;
    void commit(IObject* object, EventListener* listener) override;
    void remove(IObject* object, EventListener* listener) override;
    void move(IObject* object, uint32_t beforeId, EventListener* listener) override;
    void addPolicyListener(EventListener* listener) override;
    void removePolicyListener(EventListener* listener) override;
    void addStatusListener(EventListener* listener) override;
    void removeStatusListener(EventListener* listener) override;

    // ObjectMap
    virtual void close();
    virtual void setParent(uint32_t fieldId, uint32_t value);
    // Replaces the request decorator (null: none).
    virtual void setDecorator(IRequestDecorator* decorator);
    virtual void setLimit(uint32_t limit, const string& text);
    virtual void setRefreshAfterEdit(bool on) { refreshAfterEdit = on; }
    virtual void setDefaultFilter(uint32_t filter) { defaultFilter = filter; }
    virtual void setPolling(uint32_t intervalMs, uint32_t subscribeFilter);
    virtual void activate(bool force);
    virtual void deactivate();
    virtual bool isSubscribed();
    // Client filters, as a table hands them to its row source: the conditions that
    // answer CAST_FILTER_QUERY are kept, and their query messages go as STD_QUERY with
    // the subscription and every get-all. A change of queries resubscribes, which
    // reloads the objects; conditions without a query change nothing on the router.
    virtual void setConditions(const std::vector<IBase*>& conditions);
    virtual void setReplyObserver(EventListener* observer) { replyObserver = observer; }
    virtual void setGetAllCommand(uint32_t command, bool enabled) { commands.set(0, command, enabled); }
    virtual void setGetObjCommand(uint32_t command, bool enabled) { commands.set(1, command, enabled); }
    virtual void setSetObjCommand(uint32_t command, bool enabled) { commands.set(2, command, enabled); }
    virtual void setAddObjCommand(uint32_t command, bool enabled) { commands.set(3, command, enabled); }
    virtual void setRemoveObjCommand(uint32_t command, bool enabled) { commands.set(4, command, enabled); }
    virtual void setMoveObjCommand(uint32_t command, bool enabled) { commands.set(5, command, enabled); }
    virtual void setSkipDefaults(bool on) { skipDefaults = on; }
    virtual ObjectIterator* createIterator();
    virtual IEnum* asEnum() { return this; }
    // An enumeration of the ids whose objects the predicate accepts.
    virtual IEnum* createFilteredEnum(IObjectPredicate* predicate);
    // IEnum
    void values(vector<unsigned int>& out) override { listIDs(out); }
    bool name(unsigned value, string* name) override;
    string getValueText(unsigned value) override;
    bool isValueFlagged(unsigned value) override;
    IEventSource* changeSource() override { return this; }
    // IEventSource: listeners for every object.
    void addListener(EventListener* listener) override;
    void removeListener(EventListener* listener) override;
    virtual void insert(uint32_t id, IObject* object);
    virtual void erase(uint32_t id);
    virtual bool reposition(IObject* object, uint32_t beforeId);
    virtual bool placeAfter(IObject* object, uint32_t previousId);
    virtual void assignID(uint32_t id, IObject* object);
    // Every object goes without events; the entries whose objects have no id
    // take theirs; then one reread event.
    virtual void replaceAll(const std::vector<std::pair<uint32_t, Reference<IObject>>>& entries);
    virtual void clearAll();
    virtual string makeUniqueName(const string& prefix);
    virtual void packForCommit(nv::message& m, IObject* object);
    virtual void applyChange(const nv::message& element, bool quiet, bool* applied);
    // The row source's order: the id after the object (the next higher id here, list
    // order in ordered maps) and the number of the "#" column (-1 here).
    virtual uint32_t nextIdOf(IObject* object);
    virtual int32_t positionOf(IObject* object);

    // IObjectProvider: the object of that id to the consumer, at once when held, else
    // after a get (null when the router has none or does not answer in 5 s).
    void lookup(string const& key, unsigned id, IObjectConsumer* consumer) override;

    // Read-only views for tests and tools.
    uint32_t getCredit() const { return credit; }
    uint32_t getObjectCount() const { return objectCount; }
    uint32_t size() const { return static_cast<uint32_t>(objects.size()); }
    const string& getStatusText() const { return statusText; }
    const string& getRouterStatusText() const { return routerStatusText; }
    const string& getLimitText() const { return limitText; }
    const nv::message& getDefaults() const { return defaults; }
    IHandler* getHandler() { return handler; }
    // The path with the extra element: where subscriptions and policies go.
    std::vector<uint32_t> extendedPath() const;

protected:
    // For the map variants (ordered, query results): events to every listener, the
    // command table, and a request decorator that adds its fields to every request
    // and may refuse notified elements.
    void fireEvent(uint32_t kind, uint32_t id, bool more, IObject* object) { fire(kind, id, more, object); }
    CommandTable& commandTable() { return commands; }

public:
    // Withdraws the get-all pass in flight: its later pages and reply are not applied.
    virtual void cancelLoad();
    // A read-only map sends no set, add or remove; clearing it allows sets again.
    virtual void setReadOnly(bool on)
    {
        commands.set(2, commands.command(2), !on);
        if (on) {
            commands.set(3, commands.command(3), false);
            commands.set(4, commands.command(4), false);
        }
    }

private:
    friend class ObjectIterator;
    friend class MapReply;
    friend class MapRowSource;
    friend class LookupReply;
    struct Listener {
        Reference<EventListener> listener;
        Reference<IObject> object;
        bool removed;
        bool active;
    };
    struct Watched {
        uint16_t count;
        unsigned char inFlight;
        Reference<IObject> object;
    };

    void fire(uint32_t kind, uint32_t id, bool more, IObject* object, const MapBatch* batch = nullptr);
    void fireStatus(uint32_t code);
    void addEntry(EventListener* l, IObject* object, bool active);
    void removeEntry(EventListener* l, IObject* object);
    void subscribe();
    void unsubscribe();
    void applyLocalPolicy();
    void requestPolicies();
    void requestDefaults();
    nv::message baseMessage(uint32_t filter);
    bool accepts(const nv::message& element);
    void startPolling();
    void stopPolling();
    // A polling map's next load, one interval from now; nothing when it does not poll.
    void pollAgainLater();
    // How long a load waits for each reply: polling maps give up, others wait.
    uint32_t loadTimeout() const;
    void requestPage(const nv::message& reply);
    void dropObject(uint32_t id, IObject* object);
    void reportError(const char* what, IObject* object, const nv::message& reply);
    void returnCredit(uint32_t elements);
    void applyDeferred(uint32_t id, const nv::message& element);
    void applyParked();
    void onParkedTimer(IEvent* e);

    // Replies and timers.
    void onGetAll(IEvent* e);
    void onNotify(IEvent* e);
    void onPolicies(IEvent* e);
    void onPoliciesApplied(IEvent* e);
    void onDefaults(IEvent* e);
    void onPollTimer(IEvent* e);
    void onWatchTimer(IEvent* e);
    void onAddReply(IObject* object, EventListener* listener, const nv::message& reply);
    void onSetReply(IObject* object, EventListener* listener, const nv::message& reply);
    void onRemoveReply(IObject* object, uint32_t id, EventListener* listener, const nv::message& reply);
    void onMoveReply(IObject* object, uint32_t beforeId, EventListener* listener, const nv::message& reply);
    void onRefreshReply(IObject* object, const nv::message& reply);
    void onLookupReply(uint32_t id, IObjectConsumer* consumer, const nv::message& reply);
    void registerAsProvider();
    void unregisterAsProvider();

    std::map<uint32_t, Reference<IObject>> objects;
    // The entry findObject found last (or end): the next lookup tries the one after it
    // first. Reset wherever an entry leaves or the map is swapped out.
    std::map<uint32_t, Reference<IObject>>::iterator foundLast;
    std::set<uint32_t> seen;
    uint32_t previousId;
    Reference<IObjectFactory> factory;
    std::vector<Listener> listeners;
    uint32_t depth;
    std::vector<Reference<EventListener>> statusListeners;
    uint32_t activeCount;
    Reference<EventListener> pendingGetAll;
    string statusText;
    string routerStatusText;
    Reference<EventListener> subscription;
    uint32_t parentValue;
    uint32_t extraElement;
    Reference<IRequestDecorator> decorator;
    unsigned char skipDefaults;
    unsigned char refreshAfterEdit;
    uint32_t defaultFilter;
    uint32_t pollInterval;
    uint32_t subscribeFilter;
    Reference<EventListener> pollTimer;
    Reference<EventListener> watchTimer;
    Reference<EventListener> replyObserver;
    std::map<IObject*, Watched> watched;
    uint32_t pendingAddCount;
    std::list<std::pair<uint32_t, nv::message>> deferred;
    Reference<EventListener> parkedTimer;  // applies what waited too long
    std::map<IObject*, std::vector<Reference<EventListener>>> pendingAdds;
    uint32_t accumulatedFilter;
    uint32_t policyMask;
    nv::message defaults;
    std::vector<nv::bytes> queries;
    std::vector<Reference<IBase>> conditions;  // the client filters with a query
    uint32_t limit;
    string limitText;
    uint32_t objectCount;
    bool loadLogged = false;  // the first whole pass is logged
    unsigned char wanted;
    uint32_t credit;
    std::vector<uint32_t> path;      // without the terminator
    std::vector<uint32_t> pathTerm;  // with it, for the handler
    CommandTable commands;
    Reference<EventListener> policyListener;
    Reference<IHandler> handler;
    // The table's view of the map, made on the first cast(CAST_ROW_SOURCE). It holds
    // the map, so the map keeps only a plain pointer, cleared when either goes.
    MapRowSource* rowSource;
    unsigned char providing;  // registered as the provider of its type key
};

class RUVELO_EXPORT ObjectIterator : public virtual IBase {
public:
    explicit ObjectIterator(ObjectMap* map);
    ~ObjectIterator() override;
    // The next object in ascending id order, null at the end.
    virtual IObject* next();
    virtual void reset();

private:
    Reference<ObjectMap> map;
    uint32_t nextId;
    bool done;  // past the end
};

// The map factories. Paths are arrays of ids ended by 0xFFFFFFFF; the map keeps
// its own copy.
RUVELO_EXPORT ObjectMap* createObjectMap(ObjectCreator creator, const uint32_t* path, bool editable,
                                         uint32_t policyMask);
RUVELO_EXPORT ObjectMap* createObjectMap(ObjectCreator creator, nv::u32_id typeField, const uint32_t* path,
                                         bool editable, uint32_t policyMask);
RUVELO_EXPORT ObjectMap* createObjectMap(IObjectFactory* factory, const uint32_t* path, bool editable,
                                         uint32_t policyMask);
// The first live map registered with an equal path, or null.
RUVELO_EXPORT ObjectMap* getObjectMap(const uint32_t* path);
