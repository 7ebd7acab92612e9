#include "vuz/window/timer_manager.h"

#include <cstdlib>

#include "foundation/stream.h"
#include "vuz/window/null_window.h"
#include "vuz/window/timer.h"
#include "vuz/window/timer_clock.h"
#include "vuz/window/window_event.h"

struct TimerManager::Entry {
    EventListener* listener;  // held
    void* cookie;
    bool repeat;
};

TimerEvent::TimerEvent(void* c) : cookie(c)
{}
TimerEvent::~TimerEvent()
{}
void* TimerEvent::getCookie()
{
    return cookie;
}

TimerManager::TimerManager()
{
    window = createNullWindow(WM_TIMER, createListener(this, &TimerManager::onTimer));
    if (!window) {
        cout << "ERROR: TimerManager could not create null window" << endl;
        abort();
    }
    window->retain();
}

TimerManager::~TimerManager()
{
    // The manager lives for the whole process; this only runs if someone
    // deliberately tears it down.
    while (!timers.empty())
        erase(timers.begin()->key);
    window->destroy();
    window->release();
}

uint32_t TimerManager::insert(EventListener* listener, void* cookie, bool repeat)
{
    uint32_t id = lastId + 1;
    if (id == 0)
        id = 1;
    lastId = id;
    // After a wrap an id may still be in use by a long-lived timer: that timer
    // would be silently replaced in Windows and in the table, so skip it.
    while (timers.contains(id)) {
        id = id + 1 ? id + 1 : 1;
        lastId = id;
    }
    listener->retain();
    Entry* e = new Entry{listener, cookie, repeat};
    timers.insert(id, e);
    owners.insert(Owner{listener, cookie, id}, id);
    return id;
}

unsigned TimerManager::add(unsigned milliseconds, EventListener* listener, void* cookie, bool repeat)
{
    uint32_t id = insert(listener, cookie, repeat);
    getTimerClock()->start(window->getHandle(), id, milliseconds);
    return id - 1;
}

unsigned TimerManager::addNextTurn(EventListener* listener, void* cookie)
{
    // A call removed before its turn leaves a posted message for an id nobody owns,
    // which onTimer drops.
    uint32_t id = insert(listener, cookie, false);
    getTimerClock()->post(window->getHandle(), id);
    return id - 1;
}

void TimerManager::erase(uint32_t id)
{
    map<uint32_t, Entry*>::node* it = timers.find(id);
    if (it == timers.end())
        return;
    Entry* e = it->value;
    getTimerClock()->stop(window->getHandle(), id);
    timers.erase(it);
    owners.erase(Owner{e->listener, e->cookie, id});
    EventListener* l = e->listener;
    delete e;
    l->release();
}

map<TimerManager::Owner, uint32_t>::node* TimerManager::firstOf(EventListener* listener, void* cookie)
{
    map<Owner, uint32_t>::node* n = owners.lowerBound(Owner{listener, cookie, 0});
    if (n == owners.end() || n->key.listener != listener || n->key.cookie != cookie)
        return nullptr;
    return n;
}

void TimerManager::remove(EventListener* listener, void* cookie)
{
    while (map<Owner, uint32_t>::node* n = firstOf(listener, cookie))
        erase(n->value);
}

void TimerManager::removeByID(unsigned id)
{
    erase(id + 1);
}

bool TimerManager::has(EventListener* listener, void* cookie)
{
    return firstOf(listener, cookie) != nullptr;
}

unsigned TimerManager::count() const
{
    return (unsigned)timers.size();
}

void TimerManager::onTimer(IEvent* event)
{
    MsgEvent* m = dynamic_cast<MsgEvent*>(event);
    if (!m)
        return;
    uint32_t id = (uint32_t)m->getWParam();
    map<uint32_t, Entry*>::node* it = timers.find(id);
    if (it == timers.end()) {
        // Nobody owns this timer any more: stop it.
        getTimerClock()->stop(window->getHandle(), id);
        return;
    }
    Entry* e = it->value;
    // The call holds the listener, so it may remove its own timer, add timers or
    // drop the last other reference to itself while it runs.
    Reference<EventListener> keep(e->listener);
    Reference<TimerEvent> te(new TimerEvent(e->cookie));
    if (!e->repeat)
        erase(id);
    keep->onEvent(te);
}

TimerManager* getTimerManager()
{
    static TimerManager* manager = [] {
        TimerManager* m = new TimerManager;
        m->retain();
        return m;
    }();
    return manager;
}

unsigned addTimer(unsigned milliseconds, EventListener* listener, void* cookie, bool repeat)
{
    return getTimerManager()->add(milliseconds, listener, cookie, repeat);
}

void removeTimer(EventListener* listener, void* cookie)
{
    getTimerManager()->remove(listener, cookie);
}
void removeTimerByID(unsigned id)
{
    getTimerManager()->removeByID(id);
}
bool hasTimer(EventListener* listener, void* cookie)
{
    return getTimerManager()->has(listener, cookie);
}

unsigned addNextTurn(EventListener* listener, void* cookie)
{
    return getTimerManager()->addNextTurn(listener, cookie);
}
