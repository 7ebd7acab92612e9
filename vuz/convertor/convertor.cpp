/*
 * Supplies the default behaviour that convertors inherit, plus two services they share: change
 * events and facts about the router. Events go from a source to the listeners registered on it,
 * and two sources can be joined so that one registration covers both. Router facts come from a
 * single process-wide host, reached through free functions that forward to it; an idle host
 * answers with zero, false or null until setConvertorHost installs another.
 */
#include "vuz/convertor/convertor.h"

#include "foundation/listener.h"
#include "foundation/vector.h"
#include "vuz/convertor/display_only.h"
#include "vuz/convertor/host.h"

IConvertor::~IConvertor()
{}

void* IConvertor::cast(unsigned id)
{
    // The pointer leaves as void*, so the receiver must cast it back to IConvertor* and to no
    // other base.
    if (id == CAST_CONVERTOR)
        return static_cast<IConvertor*>(this);
    return IBase::cast(id);
}

bool IConvertor::showsEmpty(const void*)
{
    return false;
}

string IConvertor::hint(const string&)
{
    return string();
}

void IConvertor::setUnset(void* value)
{
    // A kind without a separate unset state needs to override setDefault only.
    setDefault(value);
}

int32_t IConvertor::order(const void* a, const void* b)
{
    if (less(a, b))
        return -1;
    return less(b, a) ? 1 : 0;
}

int32_t IConvertor::category(const void*)
{
    return -1;
}

string IConvertor::categoryName(const void* value)
{
    return format(value);
}

int32_t IConvertor::textStyle(const void*)
{
    return 0;
}

DisplayOnlyConvertor::~DisplayOnlyConvertor()
{}
void DisplayOnlyConvertor::parse(void*, const string&)
{}
bool DisplayOnlyConvertor::check(const string&)
{
    return false;
}
void DisplayOnlyConvertor::setDefault(void*)
{}
IEventSource* DisplayOnlyConvertor::changeSource()
{
    return nullptr;
}

namespace {

class JoinedSource : public IEventSource {
public:
    JoinedSource(IEventSource* a, IEventSource* b) : first(a), second(b) {}
    void addListener(EventListener* listener) override
    {
        // Registered with both, so an event from either source reaches the listener; if both fire,
        // it is called twice.
        first->addListener(listener);
        second->addListener(listener);
    }
    void removeListener(EventListener* listener) override
    {
        first->removeListener(listener);
        second->removeListener(listener);
    }

private:
    Reference<IEventSource> first;
    Reference<IEventSource> second;
};

}  // namespace

IEventSource* mergeChangeSources(IEventSource* a, IEventSource* b)
{
    if (!a)
        return b;
    if (!b)
        return a;
    return new JoinedSource(a, b);
}

struct EventSourceList::Entries {
    vector<EventListener*> listeners;  // each retained once
};

EventSourceList::EventSourceList() : entries(new Entries)
{}

EventSourceList::~EventSourceList()
{
    for (EventListener* l : entries->listeners)
        l->release();
    delete entries;
}

void EventSourceList::addListener(EventListener* listener)
{
    if (!listener)
        return;
    listener->retain();
    // No test for duplicates: a listener added twice is called twice per fire and needs two
    // removals.
    entries->listeners.push_back(listener);
}

void EventSourceList::removeListener(EventListener* listener)
{
    vector<EventListener*>& l = entries->listeners;
    for (uint32_t i = 0; i < l.size(); ++i) {
        if (l[i] == listener) {
            // Taken out of the list before the release, which may destroy the listener. Only the
            // first match goes.
            l.erase(l.begin() + i);
            listener->release();
            return;
        }
    }
}

void EventSourceList::fire(IEvent* event)
{
    // A copy, each retained: a listener may remove itself or others while it runs.
    Reference<IEventSource> self(this);
    // self keeps this source alive if a listener drops the last reference to it. All are retained
    // before the first call, so one listener can unregister a later one, which is still called
    // this time.
    vector<EventListener*> now(entries->listeners);
    for (EventListener* l : now)
        l->retain();
    for (EventListener* l : now)
        l->onEvent(event);
    for (EventListener* l : now)
        l->release();
}

uint32_t EventSourceList::listenerCount() const
{
    return entries->listeners.size();
}

IConvertorHost::~IConvertorHost()
{}

namespace {

class IdleHost : public IConvertorHost {
public:
    uint32_t routerUptime() override { return 0; }
    uint64_t routerBootTime() override { return 0; }
    int32_t routerGmtOffset() override { return 0; }
    bool hidingPasswords() override { return false; }
    IEventSource* hidePasswordsListeners() override { return nullptr; }
    void startTimer(unsigned, EventListener*, void*) override {}
    void stopTimer(EventListener*, void*) override {}
};

IdleHost idleHost;
IConvertorHost* currentHost = &idleHost;

}  // namespace

void setConvertorHost(IConvertorHost* host)
{
    // The host is kept as a plain pointer without a count, so it must outlive its use here. Null
    // goes back to the idle host, which is why the forwarding functions need no null test.
    currentHost = host ? host : &idleHost;
}

IConvertorHost* convertorHost()
{
    return currentHost;
}

uint32_t getRouterUptime()
{
    return currentHost->routerUptime();
}
uint64_t getRouterBootTime()
{
    return currentHost->routerBootTime();
}
int32_t getRouterGmtOffset()
{
    return currentHost->routerGmtOffset();
}
bool isHidingPasswords()
{
    return currentHost->hidingPasswords();
}
IEventSource* getHidePasswordsListeners()
{
    return currentHost->hidePasswordsListeners();
}
bool IConvertorHost::showingInlineComments()
{
    return false;
}
IEventSource* IConvertorHost::inlineCommentsListeners()
{
    return nullptr;
}
bool isShowingInlineComments()
{
    return currentHost->showingInlineComments();
}
IEventSource* getInlineCommentsListeners()
{
    return currentHost->inlineCommentsListeners();
}
