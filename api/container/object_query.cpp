/*
 * Runs a query on the router and collects its rows in an inner map. A run packs the argument
 * object, then either merges it into each listing request or sends a start command and lists under
 * the run's id once the reply arrives. Every listing reply passes through onListing, which updates
 * the status object, trims the rows and ends the run on an error or a finished flag. The running
 * flag and the run counter decide whether a late start reply still counts, so both must be set
 * before a request goes out.
 */
#include "api/container/object_query.h"

#include "api/connection/looper.h"
#include "api/container/ordered_map.h"
#include "api/message/names.h"

using nv::keyOf;

namespace {

const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kId = keyOf(STD_ID, TAG_U32);
const uint32_t kObjs = keyOf(STD_OBJS, TAG_MESSAGE_ARRAY);
const uint32_t kFinished = keyOf(STD_FINISHED, TAG_BOOL);
const uint32_t kQueryKey = 0xFFFD;

// Walks a copy, so a listener may add or remove listeners, itself included, while it is being
// told.
void fireChanged(const std::vector<Reference<EventListener>>& listeners)
{
    Reference<IEvent> e(new MapEvent(nullptr, MAP_CHANGED, kNone, false));
    std::vector<Reference<EventListener>> copy = listeners;
    for (Reference<EventListener>& l : copy)
        l->onEvent(e);
}

// Takes out the first match only: a listener added twice stays registered once.
void removeFrom(std::vector<Reference<EventListener>>& v, EventListener* l)
{
    for (auto it = v.begin(); it != v.end(); ++it) {
        if (it->get() == l) {
            v.erase(it);
            return;
        }
    }
}

// Merges the query's argument into every listing request and takes every notification.
class ArgumentDecorator : public IRequestDecorator {
public:
    explicit ArgumentDecorator(const nv::message& m) : argument(m) {}
    void decorate(nv::message& m) override { m.merge(argument); }
    bool accepts(const nv::message&) override { return true; }

private:
    nv::message argument;
};

}  // namespace

// Holds the query until the reply comes, and carries the number of the run that asked so that
// onStartReply can tell an outdated answer.
class QueryStartReply : public EventListener {
public:
    QueryStartReply(ObjectQuery* q, uint32_t run, EventListener* l) : query(q), run(run), user(l) {}
    void onEvent(IEvent* e) override { query->onStartReply(run, user, replyMessageOf(e)); }

private:
    Reference<ObjectQuery> query;
    uint32_t run;
    Reference<EventListener> user;
};

ObjectQuery::ObjectQuery(IObject* a, IObjectFactory* factory, IObject* s, const uint32_t* p, bool ordered,
                         uint32_t maxResults)
    : commands(3), argument(a), status(s), maxResults(maxResults), pollInterval(1000), pollFilter(0),
      running(0), runId(kNone), runCount(0)
{
    // All slots begin unused. Slot 0 starts a run and slot 2 stops it; the listing command belongs
    // to the result map.
    for (uint32_t i = 0; i < 3; i++)
        commands.set(i, kNoCommand, false);
    if (p)
        for (; *p != kNone; ++p)
            path.push_back(*p);
    // The stored path keeps its terminator, so path.data() can go straight to the map and the
    // handler; a null path becomes the terminator alone.
    path.push_back(kNone);
    if (ordered)
        results = createOrderedObjectMap(factory, path.data(), false, false, 0);
    else
        results = createObjectMap(factory, path.data(), false, 0);
    results->setSkipDefaults(true);
    observer = createListener(this, &ObjectQuery::onListing);
    results->setReplyObserver(observer);
    if (argument)
        argument->setOwner(this);
    if (status)
        status->setOwner(this);
}

ObjectQuery::~ObjectQuery()
{
    // Detached before the close, so no listing reply reaches a query that is being destroyed.
    results->setReplyObserver(nullptr);
    results->close();
    // Another owner may have taken the object since; only a link that still points here is
    // cleared.
    if (argument && argument->getOwner() == this)
        argument->setOwner(nullptr);
    if (status && status->getOwner() == this)
        status->setOwner(nullptr);
}

ObjectQuery* createObjectQuery(IObject* argument, IObjectFactory* factory, IObject* status,
                               const uint32_t* path, bool ordered, uint32_t maxResults)
{
    return factory ? new ObjectQuery(argument, factory, status, path, ordered, maxResults) : nullptr;
}

void* ObjectQuery::cast(unsigned id)
{
    return id == CAST_OBJECT_QUERY ? this : nullptr;
}

string ObjectQuery::getTypeKey()
{
    // The extra element goes in before the terminator, so a path of 5, 7 gives the key of 5, 7,
    // 0xFFFD, distinct from that of the plain path.
    std::vector<uint32_t> p(path.begin(), path.end() - 1);
    p.push_back(kQueryKey);
    p.push_back(kNone);
    return packArray16(p.data());
}

void ObjectQuery::addObjectListener(IObject* o, EventListener* l)
{
    if (!o || !l)
        return;
    if (o == argument)
        argumentListeners.push_back(Reference<EventListener>(l));
    else if (o == status)
        statusListeners.push_back(Reference<EventListener>(l));
}

void ObjectQuery::removeObjectListener(IObject* o, EventListener* l)
{
    if (o && o == argument)
        removeFrom(argumentListeners, l);
    else if (o && o == status)
        removeFrom(statusListeners, l);
}

void ObjectQuery::refresh(IObject* o, uint32_t filter)
{
    results->refresh(o, filter);
}

void ObjectQuery::notifyChanged(IObject* o)
{
    Reference<ObjectQuery> self(this);
    if (o && o == argument)
        fireChanged(argumentListeners);
    else if (o && o == status)
        fireChanged(statusListeners);
}

// Only stored here: a listing already under way keeps its interval until startListing runs again.
void ObjectQuery::setPolling(uint32_t intervalMs, uint32_t filter)
{
    pollInterval = intervalMs;
    pollFilter = filter;
}

void ObjectQuery::setListCommand(uint32_t command, bool enabled)
{
    results->setGetAllCommand(command, enabled);
}

void ObjectQuery::addResultListener(EventListener* l)
{
    results->addListener(l);
}

void ObjectQuery::addResultListener2(EventListener* l)
{
    results->addListener(l);
}

// The flag changes before the listener hears of it, and a repeated call tells nobody.
void ObjectQuery::enterRunning()
{
    bool was = running != 0;
    running = 1;
    if (!was && runningListener) {
        Reference<EventListener> l(runningListener);
        Reference<IEvent> e(new RunningEvent(true));
        l->onEvent(e);
    }
}

void ObjectQuery::leaveRunning()
{
    bool was = running != 0;
    running = 0;
    if (was && runningListener) {
        Reference<EventListener> l(runningListener);
        Reference<IEvent> e(new RunningEvent(false));
        l->onEvent(e);
    }
}

void ObjectQuery::startListing()
{
    results->setPolling(pollInterval, pollFilter);
    // Without an interval there is nothing to poll: the results are listed once.
    if (!pollInterval)
        results->loadAll(0);
}

void ObjectQuery::run(EventListener* l)
{
    Reference<ObjectQuery> self(this);
    Reference<EventListener> hold(l);
    // The old run must end first: its polling would otherwise refill the cleared map, and stop()
    // also resets runId, which is set below.
    stop();
    results->clearAll();
    nv::message m;
    if (argument && argument->getPacker())
        argument->getPacker()->pack(m, argument->record());
    runId = m.getU32(kId, kNone);
    // Counted on both paths, so a start reply still due from an earlier run no longer matches.
    runCount++;
    if (!commands.used(0)) {
        results->setDecorator(new ArgumentDecorator(m));
        if (pollInterval)
            enterRunning();
        startListing();
        return;
    }
    enterRunning();
    getGlobalHandler()->requestCmd(commands.command(0), path.data(), m,
                                   new QueryStartReply(this, runCount, l), 0);
}

void ObjectQuery::onStartReply(uint32_t r, EventListener* l, const nv::message& reply)
{
    // If run 1 is stopped and run 2 begins, a late reply carries 1 against a count of 2 and is
    // dropped, its listener untold.
    Reference<ObjectQuery> self(this);
    if (!running || r != runCount)
        return;  // stopped, or an earlier run's reply
    bool failed = isError(reply, nullptr, nullptr);
    if (l) {
        Reference<IEvent> e(new EditResult(argument, failed));
        l->onEvent(e);
    }
    // Uses leaveRunning() rather than stop(), since a refused run needs no stop command.
    if (failed) {
        leaveRunning();
        reportEditError(string("Couldn't start"), reply);
        return;
    }
    // Checked again because the listener just told may have stopped the query or started another
    // run.
    if (!running || r != runCount)
        return;
    // An id assigned by the router replaces the one packed from the argument.
    if (reply.hasU32(kId))
        runId = reply.getU32(kId, kNone);
    results->setParent(STD_ID, runId);
    startListing();
}

void ObjectQuery::stop()
{
    Reference<ObjectQuery> self(this);
    if (!running)
        return;
    // Comes first, so a listener that calls stop() again returns at the check above.
    leaveRunning();
    // Without an id the router could not be told which run to end, so nothing is sent.
    if (runId != kNone && commands.used(2)) {
        nv::message m;
        m.setU32(kId, runId);
        getGlobalHandler()->sendCmd(commands.command(2), path.data(), m);
    }
    runId = kNone;
    results->setPolling(0, 0);
    results->cancelLoad();
}

void ObjectQuery::onListing(IEvent* e)
{
    Reference<ObjectQuery> self(this);
    nv::message r = replyMessageOf(e);
    if (isError(r, nullptr, nullptr)) {
        stop();
        return;
    }
    // Refers into r, which must therefore outlive every use of the elements.
    const vector<nv::bytes>& elements = r.getMessageArrayRef(kObjs);
    if (status && !elements.empty()) {
        // Only the newest state matters: of three elements, the third is unpacked into the status
        // object.
        const nv::bytes& lastOne = elements[elements.size() - 1];
        status->unpackFrom(nv::message(lastOne.begin(), lastOne.size()));
        notifyChanged(status);
    }
    if (r.getBool(kFinished, false))
        stop();
    // Also reached after a finished reply, so the final rows keep to the limit too.
    trim();
}

// A limit of 0 means no limit. With 120 rows and a limit of 100, the first 20 in iteration order
// go.
void ObjectQuery::trim()
{
    if (!maxResults || results->size() <= maxResults)
        return;
    // The newest stay: the surplus at the start of the iteration order goes, with
    // one reread event for all of it.
    std::vector<std::pair<uint32_t, Reference<IObject>>> all;
    Reference<ObjectIterator> it(results->createIterator());
    while (IObject* o = it->next())
        all.push_back(std::make_pair(o->getID(), Reference<IObject>(o)));
    // Guards the subtraction below, which would step before the start if the iteration gave fewer
    // rows than the limit.
    if (all.size() <= maxResults)
        return;
    std::vector<std::pair<uint32_t, Reference<IObject>>> kept(all.end() - maxResults, all.end());
    results->replaceAll(kept);
}
