/*
 * Drives one long router operation through start, repeated polls and cancel. start() ends what is
 * running, takes a new run number and sends the packed argument; a good reply leads to poll(), and
 * each poll reply fills the status object and sets the timer for the next one until the router
 * says finished, an error comes or the run is stopped. Start and cancel replies carry their run
 * number, which is compared with the current one before they change the running state. The
 * listener callbacks may stop or restart the action, so the state is checked again after several
 * of them.
 */
#include "api/container/object_action.h"

#include "api/connection/looper.h"
#include "api/message/names.h"
#include "vuz/window/timer.h"

using nv::keyOf;

namespace {

const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kId = keyOf(STD_ID, TAG_U32);
const uint32_t kFinished = keyOf(STD_FINISHED, TAG_BOOL);
const uint32_t kActionKey = 0xFFFE;

void fireTo(const std::vector<Reference<EventListener>>& listeners, IEvent* e)
{
    // A listener may add or remove listeners while being told; the copy keeps the walk valid.
    std::vector<Reference<EventListener>> copy = listeners;
    for (Reference<EventListener>& l : copy)
        l->onEvent(e);
}

}  // namespace

RunningEvent::~RunningEvent()
{}

// The reply of a start or a cancel: the run it belongs to and the caller's listener.
// It holds the action until the reply comes.
class ActionReply : public EventListener {
public:
    enum Kind { START, CANCEL };
    ActionReply(ObjectAction* a, Kind k, uint32_t run, EventListener* l)
        : action(a), kind(k), run(run), user(l)
    {}
    void onEvent(IEvent* e) override
    {
        nv::message r = replyMessageOf(e);
        if (kind == START)
            action->onStartReply(run, user, r);
        else
            action->onCancelReply(run, user, r);
    }

private:
    Reference<ObjectAction> action;
    Kind kind;
    uint32_t run;
    Reference<EventListener> user;
};

ObjectAction::ObjectAction(IObject* a, IObject* s, const uint32_t* p)
    : argument(a), status(s), commands(3), pollInterval(1000), runId(kNone), runIdFixed(0), cancelInFlight(0),
      running(0), pollPending(0), run(0)
{
    // The slots are fixed: 0 starts, 1 polls, 2 cancels. The setters in the header and the
    // requests below rely on these indexes.
    commands.set(0, CMD_START, true);
    commands.set(1, CMD_POLL, true);
    commands.set(2, CMD_CANCEL, true);
    if (p)
        for (; *p != kNone; ++p)
            path.push_back(*p);
    path.push_back(kNone);
    // Owning the argument brings its submit() here, where it starts the run.
    if (argument)
        argument->setOwner(this);
    if (status)
        status->setOwner(this);
    // Made once and kept, because removing the timer and cancelling the request need the same
    // listener that was registered.
    pollTimer = createListener(this, &ObjectAction::onPollTimer);
    pollReply = createListener(this, &ObjectAction::onPollReply);
}

ObjectAction::~ObjectAction()
{
    // The poll's listeners do not hold the action: withdraw them.
    removeTimer(pollTimer, this);
    if (pollPending && peekLooper())
        getGlobalHandler()->cancel(pollReply);
    // Cleared only if it still points here; an owner set since then must stay.
    if (argument && argument->getOwner() == this)
        argument->setOwner(nullptr);
    if (status && status->getOwner() == this)
        status->setOwner(nullptr);
}

ObjectAction* createObjectAction(IObject* argument, IObject* status, const uint32_t* path)
{
    return new ObjectAction(argument, status, path);
}

void* ObjectAction::cast(unsigned id)
{
    return id == CAST_OBJECT_ACTION ? this : nullptr;
}

string ObjectAction::getTypeKey()
{
    // The extra element goes in ahead of the terminator, which sets the key apart from that of the
    // bare path: {20, 5, kNone} becomes {20, 5, 0xFFFE, kNone}.
    std::vector<uint32_t> p(path.begin(), path.end() - 1);
    p.push_back(kActionKey);
    p.push_back(kNone);
    return packArray16(p.data());
}

void ObjectAction::addObjectListener(IObject* o, EventListener* l)
{
    // The null test matters when the action has no status object: null would otherwise match it.
    if (o && o == status)
        addListener(l);
}

void ObjectAction::removeObjectListener(IObject* o, EventListener* l)
{
    if (o && o == status)
        removeListener(l);
}

void ObjectAction::addListener(EventListener* l)
{
    if (l)
        listeners.push_back(Reference<EventListener>(l));
}

void ObjectAction::removeListener(EventListener* l)
{
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->get() == l) {
            listeners.erase(it);
            return;
        }
    }
}

void ObjectAction::submit(IObject* o, EventListener* l)
{
    if (o && o == argument)
        start(l);
}

void ObjectAction::notifyChanged(IObject*)
{
    Reference<ObjectAction> self(this);
    Reference<IEvent> e(new MapEvent(nullptr, MAP_CHANGED, kNone, false));
    fireTo(listeners, e);
}

void ObjectAction::requestPolicies()
{
    nv::message m;
    getGlobalHandler()->requestCmd(CMD_GETPOLICIES, path.data(), m,
                                   createRefListener(this, &ObjectAction::onPolicies), 0);
}

void ObjectAction::onPolicies(IEvent* e)
{
    Reference<ObjectAction> self(this);
    commands.applyReply(replyMessageOf(e));
}

void ObjectAction::setRunID(uint32_t id)
{
    runId = id;
    runIdFixed = 1;
}

void ObjectAction::enterRunning()
{
    bool was = running != 0;
    running = 1;
    // The running listener hears changes of state only, so entering while already running, as on a
    // restart with the cancel still under way, sends no event. The status listeners are told each
    // time.
    if (!was && runningListener) {
        Reference<EventListener> l(runningListener);
        Reference<IEvent> e(new RunningEvent(true));
        l->onEvent(e);
    }
    notifyChanged(status);
}

void ObjectAction::leaveRunning()
{
    bool was = running != 0;
    running = 0;
    // Done before any listener is called, so a run started from a callback does not have its own
    // poll withdrawn here.
    dropPoll();
    if (was && runningListener) {
        Reference<EventListener> l(runningListener);
        Reference<IEvent> e(new RunningEvent(false));
        l->onEvent(e);
    }
    notifyChanged(status);
}

void ObjectAction::dropPoll()
{
    removeTimer(pollTimer, this);
    if (pollPending) {
        pollPending = 0;
        getGlobalHandler()->cancel(pollReply);
    }
}

void ObjectAction::start(EventListener* l)
{
    Reference<ObjectAction> self(this);
    Reference<EventListener> hold(l);
    // When a run is active this either sends its cancel or, with cancel disabled, ends it on the
    // spot. It must come before the increment so that the cancel carries the old number: run 4's
    // cancel reply then finds run 5 current and leaves it running.
    stop(nullptr);
    // A cancel of the earlier run may still be on its way: its reply ends that run only.
    run++;
    enterRunning();
    nv::message m;
    if (argument && argument->getPacker())
        argument->getPacker()->pack(m, argument->record());
    // A fixed id replaces whatever the argument packed. Otherwise the id is taken from the
    // argument, or becomes kNone, so that the earlier run's id is not carried over.
    if (runIdFixed)
        m.setU32(kId, runId);
    else
        runId = m.getU32(kId, kNone);
    getGlobalHandler()->requestCmd(commands.command(0), path.data(), m,
                                   new ActionReply(this, ActionReply::START, run, l), 0);
}

void ObjectAction::onStartReply(uint32_t r, EventListener* l, const nv::message& reply)
{
    if (!running || r != run)
        return;  // stopped, or an earlier run's reply
    bool failed = isError(reply, nullptr, nullptr);
    deliverEditResult(l, argument, failed);
    if (failed) {
        leaveRunning();
        reportEditError(string("Couldn't start"), reply);
        return;
    }
    if (!running || r != run)
        return;  // the listener stopped or restarted it
    // An id given by the router takes over from the one sent, and is used by the polls and the
    // cancel.
    if (reply.hasU32(kId))
        runId = reply.getU32(kId, kNone);
    poll();
}

void ObjectAction::poll()
{
    nv::message m;
    if (runId != kNone)
        m.setU32(kId, runId);
    // Set before the request goes out, so that a reply clears it and not the other way round.
    pollPending = 1;
    getGlobalHandler()->requestCmd(commands.command(1), path.data(), m, pollReply, 0);
}

void ObjectAction::onPollReply(IEvent* e)
{
    Reference<ObjectAction> self(this);
    // Cleared ahead of the running test, since the request is over whether or not its result is
    // still wanted.
    pollPending = 0;
    if (!running)
        return;
    nv::message r = replyMessageOf(e);
    if (isError(r, nullptr, nullptr)) {
        leaveRunning();
        reportEditError(string("Couldn't continue"), r);
        return;
    }
    if (status)
        status->unpackFrom(r);
    notifyChanged(status);
    if (!running)
        return;
    // Looked at after the status has been unpacked and announced, so the values of the last reply
    // are not lost.
    if (r.getBool(kFinished, false)) {
        leaveRunning();
        return;
    }
    removeTimer(pollTimer, this);
    // The wait counts from this reply, not from the request, so polls do not pile up on a slow
    // router: a reply after 300 ms with an interval of 1000 puts the next poll about 1300 ms after
    // the last.
    addTimer(pollInterval, pollTimer, this, false);
}

void ObjectAction::onPollTimer(IEvent*)
{
    Reference<ObjectAction> self(this);
    if (running && !pollPending)
        poll();
}

void ObjectAction::stop(EventListener* l)
{
    Reference<ObjectAction> self(this);
    Reference<EventListener> hold(l);
    if (cancelInFlight)
        return;
    // With nothing running there is nothing to cancel, and the listener gets its success at once.
    if (!running) {
        deliverEditResult(l, argument, false);
        return;
    }
    // Polling ends now, but the action counts as running until the cancel reply arrives.
    dropPoll();
    if (commands.used(2) && commands.enabled(2)) {
        nv::message m;
        if (runId != kNone)
            m.setU32(kId, runId);
        cancelInFlight = 1;
        getGlobalHandler()->requestCmd(commands.command(2), path.data(), m,
                                       new ActionReply(this, ActionReply::CANCEL, run, l), 0);
        return;
    }
    // With cancel disabled the run ends on this side alone and the router is sent nothing.
    leaveRunning();
    deliverEditResult(l, argument, false);
}

void ObjectAction::onCancelReply(uint32_t r2, EventListener* l, const nv::message& r)
{
    cancelInFlight = 0;
    if (r2 == run)
        leaveRunning();
    // Delivered as a success even when the router reports an error, which is then shown
    // separately. The listener test keeps the implicit stop made by start() quiet.
    deliverEditResult(l, argument, false);
    if (isError(r, nullptr, nullptr) && l)
        reportEditError(string("Couldn't stop"), r);
}
