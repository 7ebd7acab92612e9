/*
 * Runs a wizard whose pages the router supplies one after another. A step packs the setup object's
 * fields over the last page received and sends them, and onReply turns the answer into a page, an
 * error or the end, which goes to the step listener. At most one request is pending, because each
 * move cancels the earlier one first, so a single advance flag is enough.
 */
#include "api/container/setup_manager.h"

#include "api/connection/looper.h"
#include "api/message/names.h"

using nv::keyOf;

namespace {

const uint32_t kNone = 0xFFFFFFFFu;
const uint32_t kPage = keyOf(STD_PAGE, TAG_MESSAGE);
const uint32_t kPageNo = keyOf(STD_PAGENO, TAG_U32);
const uint32_t kDescr = keyOf(STD_DESCR, TAG_STRING);
const uint32_t kFinished = keyOf(STD_FINISHED, TAG_BOOL);
// The setup manager's element of its type key.
const uint32_t kSetupKey = 0xFFFB;

}  // namespace

SetupEvent::SetupEvent(bool done, const string& text) : done(done ? 1 : 0), text(text)
{}

SetupEvent::~SetupEvent()
{}

SetupManager::SetupManager(ObjectCreator creator, const uint32_t* p) : commands(1), current(0), advance(0)
{
    commands.set(0, CMD_SETFORM, true);
    if (p)
        for (; *p != kNone; ++p)
            path.push_back(*p);
    path.push_back(kNone);
    if (creator)
        object = static_cast<IObject*>(creator(nv::message()));
    if (object)
        object->setOwner(this);
    // No step listener is set yet, so step returns before it takes a reference to a manager still
    // under construction.
    restart();
    registerProvider(getTypeKey(), this);
}

SetupManager::~SetupManager()
{
    cancelPending();
    unregisterProvider(getTypeKey(), this);
    if (object && object->getOwner() == this)
        object->setOwner(nullptr);
}

SetupManager* createSetupManager(ObjectCreator creator, const uint32_t* path)
{
    return new SetupManager(creator, path);
}

void* SetupManager::cast(unsigned id)
{
    return id == CAST_SETUP_MANAGER ? this : nullptr;
}

string SetupManager::getTypeKey()
{
    // The terminator comes off so the key can go before it: a path of 1, 2 gives 1, 2, 0xFFFB and
    // the terminator.
    std::vector<uint32_t> p(path.begin(), path.end() - 1);
    p.push_back(kSetupKey);
    p.push_back(kNone);
    return packArray16(p.data());
}

void SetupManager::lookup(string const&, unsigned, IObjectConsumer* consumer)
{
    if (consumer) {
        Reference<IObjectConsumer> hold(consumer);
        consumer->consume(object.get());
    }
}

void SetupManager::addObjectListener(IObject* o, EventListener* l)
{
    if (o && o == object)
        addListener(l);
}

void SetupManager::removeObjectListener(IObject* o, EventListener* l)
{
    if (o && o == object)
        removeListener(l);
}

void SetupManager::addListener(EventListener* l)
{
    if (l)
        listeners.push_back(Reference<EventListener>(l));
}

void SetupManager::removeListener(EventListener* l)
{
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        if (it->get() == l) {
            listeners.erase(it);
            return;
        }
    }
}

void SetupManager::setStepListener(EventListener* l)
{
    stepListener = l;
}

void SetupManager::clearStepListener(EventListener* l)
{
    if (stepListener.get() == l)
        stepListener = nullptr;
}

uint32_t SetupManager::getPageNumber()
{
    return current < pageNumbers.size() ? pageNumbers[current] : 0;
}

string SetupManager::getPageTitle()
{
    return current < pageTitles.size() ? pageTitles[current] : string();
}

void SetupManager::step(bool done, const string& text)
{
    if (!stepListener)
        return;
    // The listener may drop the manager or clear itself inside onEvent; these references keep both
    // alive until the call returns.
    Reference<SetupManager> self(this);
    Reference<EventListener> l(stepListener);
    Reference<IEvent> e(new SetupEvent(done, text));
    l->onEvent(e);
}

void SetupManager::cancelPending()
{
    if (!pending)
        return;
    // A reply to an earlier step must not move the wizard as it is now.
    if (peekLooper())
        getGlobalHandler()->cancel(pending);
    pending = nullptr;
}

void SetupManager::restart()
{
    cancelPending();
    page = nv::message();
    pageNumbers.assign(1, 1);
    pageTitles.assign(1, string());
    current = 0;
    step(false, string());
}

void SetupManager::back()
{
    if (current == 0)
        return;
    cancelPending();
    current--;
    step(false, string());
}

void SetupManager::next(bool forward)
{
    // With three pages seen and the wizard back on index 1, 2 is below 3, so the third page needs
    // no request. On the last known page, or with forward false, the router is asked.
    if (forward && current + 1 < pageNumbers.size()) {
        cancelPending();
        current++;
        step(false, string());
        return;
    }
    send(true);
}

void SetupManager::submit(IObject* o, EventListener*)
{
    if (o && o == object)
        send(false);
}

void SetupManager::send(bool forward)
{
    if (!object)
        return;
    cancelPending();
    // The fields are packed into a copy; page itself is replaced only when a reply brings a new
    // one.
    nv::message copy = page;
    IPacker* p = object->getPacker();
    if (p)
        p->pack(copy, object->record());
    nv::message m;
    m.setMessage(kPage, copy);
    m.setU32(kPageNo, getPageNumber());
    advance = forward ? 1 : 0;
    pending = createListener(this, &SetupManager::onReply);
    getGlobalHandler()->requestCmd(commands.command(0), path.data(), m, pending, 0);
}

void SetupManager::onReply(IEvent* e)
{
    Reference<SetupManager> self(this);
    // The reply has arrived, so pending is cleared before restart or a listener can try to cancel
    // it.
    pending = nullptr;
    nv::message r = replyMessageOf(e);
    uint32_t code = 0;
    string text;
    if (isError(r, &code, &text)) {
        if (!text.length())
            text = string("failed");
        // The page index stays as it is; done is true for any code but ERROR_RECOVERABLE.
        step(code != ERROR_RECOVERABLE, text);
        return;
    }
    if (r.getBool(kFinished, false)) {
        string descr = r.getString(kDescr, string());
        // restart fires a step of its own, so the listener first hears done false without text,
        // then done true with the router's text.
        restart();
        step(true, descr);
        return;
    }
    if (r.hasItem(kPage))
        page = r.getMessage(kPage, nv::message());
    if (object)
        object->unpackFrom(page);
    // Pages remembered beyond this step are dropped: with numbers 1, 2, 3 at index 0, a reply with
    // page 4 moves to index 1 and leaves 1, 4.
    if (advance) {
        current++;
        pageNumbers.resize(current, 0);
        pageNumbers.push_back(r.getU32(kPageNo, 0));
        pageTitles.resize(current, string());
        pageTitles.push_back(r.getString(kDescr, string()));
    }
    step(false, string());
}
