// The action and query containers.
#include <stdlib.h>
#include <string.h>

#include "api/container/object_map.h"
#include "foundation/stream.h"
#include "gen/slots/slot.h"
#include "gen/type/container_kinds.h"
#include "gen/type/container_windows.h"
#include "gen/type/containers.h"
#include "gen/type/descriptor_object.h"
#include "vuz/convertor/host.h"

namespace {

// Builds two kinds of container around a live exchange with a router path: an action, with one
// argument object and one reply object, and a query, with an argument, a list of results and a
// status object. Chained setters fill the types, and reply() or status() redirects the add() calls
// that follow. resolve() settles names and paths, init() creates the live action or query, and
// stop() drops it and bars init() from making another. Windows come from the functions in
// containerWindowMakers(), so a null maker means no window.
const char* const kSource = "gen/type";

// Writes the router's uptime into the reply object after every start the router took.
class UptimeWriter : public EventListener {
public:
    UptimeWriter(IObject* reply, uint32_t offset) : reply(reply), offset(offset) {}
    void onEvent(IEvent* e) override
    {
        EditResult* r = dynamic_cast<EditResult*>(e);
        // The cast gives null for an event that is not an EditResult. Such events and failed
        // starts leave the previous uptime in the reply.
        if (!r || r->isFailed() || !reply)
            return;
        uint32_t uptime = getRouterUptime();
        // Copies exactly four bytes and needs no alignment at the offset. CAction::resolve() keeps
        // a slot of another kind from getting here, where the copy could spill into its neighbour.
        memcpy(static_cast<char*>(reply->record()) + offset, &uptime, sizeof uptime);
    }

private:
    Reference<IObject> reply;
    uint32_t offset;
};

// Resets the reply object through the reply type on each event it hears, whatever the event is. It
// holds a reference to the object, so the object outlasts the action if need be. With a null reply
// it does nothing.
class ReplyReset : public EventListener {
public:
    ReplyReset(CType* type, IObject* reply) : type(type), reply(reply) {}
    void onEvent(IEvent*) override
    {
        if (reply)
            type->resetValues(reply.get());
    }

private:
    CType* type;  // the container's reply type: it lives as long as the program's services
    Reference<IObject> reply;
};

// Hands a new producer of the query to whoever asks for it by the query's short title.
class QueryProvider : public IObjectProvider {
public:
    explicit QueryProvider(CQuery* query) : query(query) {}
    void lookup(string const&, unsigned, IObjectConsumer* consumer) override
    {
        if (!consumer)
            return;
        // Keeps the consumer alive until consume() returns, even if that call drops the other
        // references to it.
        Reference<IObjectConsumer> hold(consumer);
        // Once detached, the provider still answers, but with a null producer.
        Reference<QueryProducer> producer(query ? new QueryProducer(query) : nullptr);
        consumer->consume(producer.get());
    }
    // Others may hold a reference to the provider after the query is gone. Clearing the plain
    // pointer keeps a late lookup() from reaching a destroyed container.
    void detach() { query = nullptr; }

private:
    CQuery* query;
};

// Shared by the producers of all queries, so their IDs run 0, 1, 2 and so on in order of creation.
uint32_t producerCounter = 0;

}  // namespace

// ---- action --------------------------------------------------------------------------------

CAction::CAction(const char* t)
    : stopped(false), addTarget(this), uptimeName(nullptr), uptimeSlot(nullptr), pollInterval(1000),
      startCommand(CMD_START), pollCommand(CMD_POLL), cancelCommand(CMD_CANCEL), autoclose(false),
      nonpublic(false)
{
    title = dupText(t);
}

CAction::~CAction()
{
    // Its objects are of the reply type, which goes before the base.
    action = nullptr;
    freeText(uptimeName);
}

CAction* caction(const char* title)
{
    return new CAction(title);
}

CAction& CAction::path(unsigned a, unsigned b, unsigned c)
{
    setContainerPath(this, a, b, c);
    return *this;
}

CAction& CAction::path(unsigned a, unsigned b)
{
    // The third part is itself the end mark, which makes this a path of two parts.
    return path(a, b, 0xFFFFFFFFu);
}

CAction& CAction::reply()
{
    // The switch lasts: no setter here points back at the action, so argument slots must be added
    // before reply() is called.
    addTarget = &replyType;
    return *this;
}

CAction& CAction::add(Slot& s)
{
    // The qualified call runs the base's add() on the target. It cannot come back to this overload
    // when the target is the action itself.
    addTarget->CType::add(s);
    return *this;
}

CAction& CAction::add(bool wanted, Slot& s)
{
    addTarget->CType::add(wanted, s);
    return *this;
}

CAction& CAction::add(SlotList const& list)
{
    addTarget->CType::add(list);
    return *this;
}

CAction& CAction::add(SlotCondition& c)
{
    addTarget->CType::add(c);
    return *this;
}

void CAction::resolve()
{
    if (resolved)
        return;
    applyDefaultName(this);
    CType::resolve();
    // The reply type gets its own copy of the path, so each type frees its own. The copy comes
    // before replyType.resolve(), which needs the path in place.
    copyContainerPath(&replyType, this);
    replyType.readOnly = true;
    replyType.resolve();
    if (uptimeName) {
        uptimeSlot = replyType.slot(uptimeName);
        if (!uptimeSlot) {
            descriptorAssert(kSource, 2204);
        } else if (uptimeSlot->valueKind() != ValueKind::plain(4)) {
            // The uptime is written as a 32-bit number at the slot's offset.
            cout << "ERROR: uptime slot <" << uptimeName << "> does not hold a 32-bit number" << endl;
            // With the slot cleared, createUptimeListener() returns null and the action runs
            // without an uptime.
            uptimeSlot = nullptr;
        }
    }
}

ObjectAction* CAction::createAction()
{
    // The argument is an object of this type and the reply one of replyType. Each call makes a
    // separate action with its own pair, and init() keeps just one.
    ObjectAction* a = createObjectAction(createObject(), replyType.createObject(), CType::path);
    a->setPollInterval(pollInterval);
    a->setStartCommand(startCommand, true);
    a->setPollCommand(pollCommand, true);
    a->setCancelCommand(cancelCommand, true);
    return a;
}

void CAction::init(Skin* s)
{
    CType::init(s);
    // init() may be called again without replacing the action, and a call after stop() does not
    // bring it back.
    if (!action && !stopped)
        action = createAction();
}

IObject* CAction::defaultObject()
{
    // Null before init() and after stop(), in which case addOpenButton() adds no button.
    return action ? action->getArgument() : nullptr;
}

void CAction::addToTableWindow(IWindow* window)
{
    if (nonpublic || !containerPredicateHolds(this))
        return;
    addOpenButton(this, window, defaultObject());
}

IWindow* CAction::makeWindow(bool)
{
    if (nonpublic)
        return nullptr;
    return createWindow(action.get());
}

IWindow* CAction::createWindow(IObject*, bool)
{
    // The object passed in is not used: the window shows the container's own action with its own
    // argument.
    return createWindow(action.get());
}

IWindow* CAction::createWindow(ObjectAction* a)
{
    const ContainerWindowMakers& m = containerWindowMakers();
    if (!a || !m.actionWindow)
        return nullptr;
    return m.actionWindow(this, a);
}

EventListener* CAction::createUptimeListener(ObjectAction* a)
{
    // The slot's offset is valid for records of the reply type, which is what the action's status
    // object is.
    if (!uptimeSlot || !a || !a->getStatus())
        return nullptr;
    return new UptimeWriter(a->getStatus(), uptimeSlot->offset);
}

EventListener* CAction::createResetListener(ObjectAction* a)
{
    return new ReplyReset(&replyType, a ? a->getStatus() : nullptr);
}

void CAction::stop()
{
    CType::stop();
    stopped = true;
    // Dropped before replyType.stop(), because the action holds an object of that type.
    action = nullptr;
    replyType.stop();
}

// ---- query ---------------------------------------------------------------------------------

CQuery::CQuery(const char* t)
    : replyType(nullptr), addTarget(this), stopped(false), nonpublic(false), ordered(false), autolimit(0),
      autoclose(false), autoscroll(false), startCommand(CMD_START), cancelCommand(CMD_CANCEL),
      getAllCommand(0xFFFFFFFFu), autorefresh(1000), refreshFilter(0)
{
    title = dupText(t);
    replyType.readOnly = true;
}

CQuery::~CQuery()
{
    query = nullptr;  // its objects are of the reply and status types
    // Covers a query destroyed without stop(). After stop() the provider is null, so it is not
    // unregistered twice.
    if (provider) {
        unregisterProvider(shortTitle(), provider.get());
        static_cast<QueryProvider*>(provider.get())->detach();
    }
}

CQuery* cquery(const char* title)
{
    return new CQuery(title);
}

string CQuery::shortTitle() const
{
    // This is the key for both registerProvider() and unregisterProvider(), so the title must not
    // change while a provider is registered.
    return makeShortName(title);
}

CQuery& CQuery::path(unsigned a, unsigned b, unsigned c)
{
    setContainerPath(this, a, b, c);
    return *this;
}

CQuery& CQuery::path(unsigned a, unsigned b)
{
    return path(a, b, 0xFFFFFFFFu);
}

CQuery& CQuery::reply()
{
    addTarget = &replyType;
    return *this;
}

CQuery& CQuery::status()
{
    // reply() and status() can be called in turn, but neither leads back to the query's own type,
    // so argument slots go first.
    addTarget = &statusType;
    return *this;
}

CQuery& CQuery::add(Slot& s)
{
    addTarget->CType::add(s);
    return *this;
}

CQuery& CQuery::add(bool wanted, Slot& s)
{
    addTarget->CType::add(wanted, s);
    return *this;
}

CQuery& CQuery::add(SlotList const& list)
{
    addTarget->CType::add(list);
    return *this;
}

CQuery& CQuery::add(SlotCondition& c)
{
    addTarget->CType::add(c);
    return *this;
}

CQuery& CQuery::iconOn(const char* slotName)
{
    // Icons and names follow the same target as slots: after reply() they describe the results,
    // not the argument.
    addTarget->CType::iconOn(slotName);
    return *this;
}

CQuery& CQuery::icon(int index, unsigned state)
{
    addTarget->CType::icon(index, state);
    return *this;
}

CQuery& CQuery::icons(CIconList& list)
{
    addTarget->CType::icons(list);
    return *this;
}

CQuery& CQuery::name(const char* text, const char* slotName, const char* prefixText)
{
    addTarget->CType::name(text, slotName, prefixText);
    return *this;
}

void CQuery::resolve()
{
    if (resolved)
        return;
    applyDefaultName(this);
    CType::resolve();
    copyContainerPath(&replyType, this);
    replyType.resolve();
    copyContainerPath(&statusType, this);
    statusType.resolve();
}

ObjectQuery* CQuery::createQuery()
{
    // The results get a factory, as their number is not known ahead, while argument and status are
    // one object each.
    ObjectQuery* q = createObjectQuery(createObject(), replyType.getFactory(), statusType.createObject(), CType::path,
                                       ordered, autolimit);
    q->setStartCommand(startCommand, true);
    q->setCancelCommand(cancelCommand, true);
    // 0xFFFFFFFF is the constructor's value for "not given" and leaves the query's list command as
    // it is.
    if (getAllCommand != 0xFFFFFFFFu)
        q->setListCommand(getAllCommand, true);
    q->setPolling(autorefresh, refreshFilter);
    return q;
}

void CQuery::init(Skin* s)
{
    CType::init(s);
    if (stopped)
        return;
    if (!query)
        query = createQuery();
    // The provider is found by the short title, so an untitled query has none. The second test
    // keeps a repeated init() from registering twice.
    if (title && !provider) {
        provider = new QueryProvider(this);
        registerProvider(shortTitle(), provider.get());
    }
}

IObject* CQuery::defaultObject()
{
    return query ? query->getArgument() : nullptr;
}

IObject* CQuery::findObject(uint32_t id)
{
    return query ? query->findResult(id) : nullptr;
}

void CQuery::addToTableWindow(IWindow* window)
{
    if (nonpublic)
        return;
    addOpenButton(this, window, defaultObject());
}

IWindow* CQuery::makeWindow(bool)
{
    if (nonpublic)
        return nullptr;
    return createWindow(query.get());
}

IWindow* CQuery::createWindow(IObject*, bool)
{
    return createWindow(query.get());
}

// Takes the query as a parameter because a QueryProducer passes its own one, not the container's.
IWindow* CQuery::createWindow(ObjectQuery* q)
{
    const ContainerWindowMakers& m = containerWindowMakers();
    if (!q || !m.queryWindow)
        return nullptr;
    return m.queryWindow(this, q);
}

void CQuery::stop()
{
    CType::stop();
    stopped = true;
    query = nullptr;
    if (provider) {
        unregisterProvider(shortTitle(), provider.get());
        // Detached before the reference is dropped, since the provider may live on in other hands.
        static_cast<QueryProvider*>(provider.get())->detach();
        provider = nullptr;
    }
    replyType.stop();
    statusType.stop();
}

// ---- query producer ------------------------------------------------------------------------

QueryProducer::QueryProducer(CQuery* c) : sequence(producerCounter++), container(c)
{
    if (container) {
        type = container->shortTitle();
        // Each producer has a query of its own, so its window shares no argument or results with
        // the container's window.
        query = container->createQuery();
    }
}

QueryProducer::~QueryProducer()
{}

void* QueryProducer::cast(unsigned id)
{
    // The static_cast selects the IWindowProducer base first, so the caller must turn the void
    // pointer back into that same type.
    return id == CAST_OBJECT ? static_cast<IWindowProducer*>(this) : nullptr;
}

IWindow* QueryProducer::createWindow()
{
    return container ? container->createWindow(query.get()) : nullptr;
}

IWindow* QueryProducer::createWindowFor(void*)
{
    return nullptr;
}

string QueryProducer::getType()
{
    return type;
}

string QueryProducer::getSubtype()
{
    return string();
}

uint32_t QueryProducer::getProducerID()
{
    return sequence;
}
