/*
 * Keeps the time values of two router objects moving between reads. A ticker waits for a change
 * notice, drops its listener, and lets a one-second timer add to the values inside the object's
 * own record until it is time to listen again and ask the owner for a refresh. The two tickers and
 * the cached boot instant live in function-local statics, which startRouterClockOn fills and
 * stopRouterClock empties. The value getters read through those statics and give 0 while they are
 * empty; the boot instant is worked out on demand from both tickers.
 */
#include "app/clock/router_clock.h"

#include "api/connection/handler.h"
#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "api/container/object_holder.h"
#include "api/object/object.h"
#include "app/main/main_hooks.h"
#include "foundation/stream.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "vuz/window/timer.h"

namespace {
const unsigned kTickMs = 1000;
const uint32_t kRereadTicks = 60;
const uint32_t kQuietNotices = 4;
const uint32_t kClockNotify = 0x60001;
const uint32_t kClockPath[] = {24, 0, 0xFFFFFFFF};

// A value advanced here shows at once in the windows and applets that follow the
// object (the ticker itself is not listening while it ticks).
void tellListeners(IObjectOwner* owner, IObject* object)
{
    if (ObjectHolder* h = dynamic_cast<ObjectHolder*>(owner))
        h->notifyChanged(object);
}
const uint32_t kResourcePath[] = {24, 2, 0xFFFFFFFF};
// Two seconds, in hundredths.
const uint64_t kBootJitter = 200;

// A number slot's value in the object; null when the type has no such slot or it holds
// something else than a number of that size.
void* numberOf(const ASlotRef& ref, IObject* o, uint32_t size)
{
    if (!o || !o->record())
        return nullptr;
    Slot* s = ref.lookupSlot(o);
    // The size check guards the casts in the callers, which write through this pointer: a 4-byte
    // view of an 8-byte slot would change half the number.
    if (!s || s->valueKind() != ValueKind::plain(size))
        return nullptr;
    return ref.getValue(o);
}

uint32_t* u32Of(const ASlotRef& ref, IObject* o)
{
    return static_cast<uint32_t*>(numberOf(ref, o, 4));
}

uint32_t readU32(const ASlotRef& ref, IObject* o)
{
    uint32_t* v = u32Of(ref, o);
    return v ? *v : 0;
}

Reference<UptimeTicker>& uptimeTicker()
{
    static Reference<UptimeTicker> t;
    return t;
}

Reference<ClockTicker>& clockTicker()
{
    static Reference<ClockTicker> t;
    return t;
}

BootTime& bootTime()
{
    static BootTime b;
    return b;
}
}  // namespace

// ---- BootTime -----------------------------------------------------------------------

uint64_t BootTime::update(uint32_t uptime, uint32_t date, uint32_t time, bool hasJiffies, uint64_t jiffies)
{
    // Date 1700006400 and time 3600 make 1700010000 seconds. With an uptime of 600 and no jiffies,
    // boot is 170001000000 - 60000 = 170000940000 hundredths.
    uint32_t now = date + time;
    if (uptime == 0 || now == 0)
        return 0;
    uint64_t since = hasJiffies ? jiffies : (uint64_t)uptime * 100;
    uint64_t clock = (uint64_t)now * 100;
    // Clamped at 0, since an unsigned difference would wrap to a huge instant when the uptime is
    // longer than the clock value.
    uint64_t boot = clock > since ? clock - since : 0;
    if (cache == 0) {
        cache = boot;
    } else {
        uint64_t diff = boot > cache ? boot - cache : cache - boot;
        // The new value is compared with the cached one, not with the last one computed, so slow
        // drift adds up: 200 is still ignored, 201 replaces the cache.
        if (diff > kBootJitter) {
            cout << "INF: updating bootTime " << cache << " -> " << boot << " diff:" << diff << endl;
            cache = boot;
        }
    }
    return cache;
}

// ---- UptimeTicker ---------------------------------------------------------------------

UptimeTicker::UptimeTicker(IObject* object, IObjectOwner* owner)
    : obj(object), owner(owner), updates(0), ticks(0), listening(false), uptimeRef("Uptime"), jiffiesRef("jiffies")
{
    changeListener = createListener(this, &UptimeTicker::onChange);
    timerListener = createListener(this, &UptimeTicker::onTimer);
}

UptimeTicker::~UptimeTicker()
{
    stop();
}

void UptimeTicker::start()
{
    if (!listening && owner && obj) {
        listening = true;
        owner->addObjectListener(obj, changeListener);
    }
}

void UptimeTicker::stop()
{
    removeTimer(timerListener, nullptr);
    if (listening && owner && obj)
        owner->removeObjectListener(obj, changeListener);
    listening = false;
}

uint32_t UptimeTicker::uptime() const
{
    return readU32(uptimeRef, obj.get());
}

bool UptimeTicker::hasJiffies() const
{
    return obj && obj->getCType() && obj->getCType()->slot("jiffies") != nullptr &&
           (numberOf(jiffiesRef, obj.get(), 4) || numberOf(jiffiesRef, obj.get(), 8));
}

uint64_t UptimeTicker::jiffies() const
{
    if (!hasJiffies())
        return 0;
    if (uint32_t* v = u32Of(jiffiesRef, obj.get()))
        return *v;
    if (uint64_t* v = static_cast<uint64_t*>(numberOf(jiffiesRef, obj.get(), 8)))
        return *v;
    return 0;
}

void UptimeTicker::onChange(IEvent*)
{
    // Keeps the ticker alive to the end of the method, should removing the listener drop the last
    // other reference.
    Reference<IBase> hold(this);
    ++updates;
    // Notices 1 to 4 pass. The fifth starts the ticking, and as the count is never reset, after a
    // re-read the first notice is enough.
    if (updates <= kQuietNotices)
        return;
    // From now on the values move here; the router is asked again every minute.
    if (listening) {
        listening = false;
        owner->removeObjectListener(obj, changeListener);
    }
    // Cleared before it is set, so two notices in a row leave one pending timer rather than two
    // ticks a second.
    removeTimer(timerListener, nullptr);
    addTimer(kTickMs, timerListener, nullptr, false);
}

void UptimeTicker::onTimer(IEvent*)
{
    Reference<IBase> hold(this);
    if (uint32_t* u = u32Of(uptimeRef, obj.get()))
        *u += 1;
    // One second is 100 jiffies, the same scale as uptime × 100 in BootTime::update. Without a
    // usable slot there is nothing to advance.
    if (!hasJiffies()) {
    } else if (uint32_t* j = u32Of(jiffiesRef, obj.get()))
        *j += 100;
    else if (uint64_t* j64 = static_cast<uint64_t*>(numberOf(jiffiesRef, obj.get(), 8)))
        *j64 += 100;
    ++ticks;
    tellListeners(owner.get(), obj.get());
    // Ticks 1 to 59 set the next timer. The 60th sets none: ticking goes on when the change notice
    // of the refresh reaches onChange.
    if (ticks < kRereadTicks) {
        addTimer(kTickMs, timerListener, nullptr, false);
        return;
    }
    ticks = 0;
    // Listening comes before the refresh, so the notice it causes cannot be missed.
    start();
    owner->refresh(obj, 0);
}

// ---- ClockTicker ----------------------------------------------------------------------

ClockTicker::ClockTicker(IObject* object, IObjectOwner* owner)
    : obj(object), owner(owner), armed(false), listening(false), timeRef("Time"), dateRef("Date"),
      gmtRef("GMT Offset")
{
    changeListener = createListener(this, &ClockTicker::onChange);
    timerListener = createListener(this, &ClockTicker::onTimer);
}

ClockTicker::~ClockTicker()
{
    stop();
}

void ClockTicker::listen()
{
    if (!listening && owner && obj) {
        listening = true;
        owner->addObjectListener(obj, changeListener);
    }
}

void ClockTicker::start()
{
    listen();
    if (owner && obj)
        owner->refresh(obj, 0);
}

void ClockTicker::stop()
{
    removeTimer(timerListener, nullptr);
    armed = false;
    if (listening && owner && obj)
        owner->removeObjectListener(obj, changeListener);
    listening = false;
}

void ClockTicker::clockChanged()
{
    Reference<IBase> hold(this);
    // A pending timer is left alone here; armed is still set, so the notice that follows adds no
    // second one.
    listen();
    if (owner && obj)
        owner->refresh(obj, 0);
}

uint32_t ClockTicker::time() const
{
    return readU32(timeRef, obj.get());
}

uint32_t ClockTicker::date() const
{
    return readU32(dateRef, obj.get());
}

int32_t ClockTicker::gmtOffset() const
{
    // The slot holds the bits of a signed number: 0xFFFFF1F0 becomes -3600.
    return (int32_t)readU32(gmtRef, obj.get());
}

void ClockTicker::onChange(IEvent*)
{
    Reference<IBase> hold(this);
    if (listening) {
        listening = false;
        owner->removeObjectListener(obj, changeListener);
    }
    // One timer at most, however many notices come.
    if (!armed) {
        armed = true;
        addTimer(kTickMs, timerListener, nullptr, false);
    }
}

void ClockTicker::onTimer(IEvent*)
{
    Reference<IBase> hold(this);
    // Down before anything else: this timer has fired, and the notice after a re-read must be able
    // to set a new one.
    armed = false;
    uint32_t* t = u32Of(timeRef, obj.get());
    if (!t)
        return;
    *t += 1;
    tellListeners(owner.get(), obj.get());
    // 3599 sets the next timer, 3600 reads again. Midnight falls on this too, as 86400 is a
    // multiple of 60, and that read is what renews the date, which is not advanced here.
    if (*t % 60 != 0) {
        armed = true;
        addTimer(kTickMs, timerListener, nullptr, false);
        return;
    }
    clockChanged();
}

// ---- the program's clock ---------------------------------------------------------------

void startRouterClockOn(IObject* resource, IObjectOwner* resourceOwner, IObject* clock, IObjectOwner* clockOwner)
{
    // A second call replaces the old pair and its cached boot time instead of leaving two sets of
    // timers running.
    stopRouterClock();
    if (resource && resourceOwner) {
        uptimeTicker() = new UptimeTicker(resource, resourceOwner);
        uptimeTicker()->start();
    }
    if (clock && clockOwner) {
        clockTicker() = new ClockTicker(clock, clockOwner);
        clockTicker()->start();
    }
    // The router reports a clock set on it: the clock is read again at once.
    nv::message m;
    m.setU32(linkid::kCmd, CMD_SUBSCRIBE);
    m.setU32(linkid::key(SYS_NOTIFYCMD, TAG_U32), kClockNotify);
    if (IHandler* h = getGlobalHandler())
        h->send(kClockPath, m);
}

UptimeTicker* routerUptimeTicker()
{
    return uptimeTicker().get();
}

ClockTicker* routerClockTicker()
{
    return clockTicker().get();
}

uint32_t getRouterTime()
{
    return clockTicker() ? clockTicker()->time() : 0;
}

uint32_t getRouterDate()
{
    return clockTicker() ? clockTicker()->date() : 0;
}

namespace {
uint64_t bootTimeNow()
{
    UptimeTicker* u = uptimeTicker().get();
    if (!u)
        return 0;
    return bootTime().update(u->uptime(), getRouterDate(), getRouterTime(), u->hasJiffies(), u->jiffies());
}
}  // namespace

// ---- the main window's hooks --------------------------------------------------------------

void startRouterClock()
{
    ObjectHolder* resource = getObjectHolder(kResourcePath);
    ObjectHolder* clock = getObjectHolder(kClockPath);
    startRouterClockOn(resource ? resource->getObject() : nullptr, resource, clock ? clock->getObject() : nullptr,
                       clock);
}

void stopRouterClock()
{
    // The local references keep the tickers alive for stop while the statics are already empty, so
    // code called from there finds no running clock.
    Reference<UptimeTicker> u(uptimeTicker());
    Reference<ClockTicker> c(clockTicker());
    uptimeTicker() = nullptr;
    clockTicker() = nullptr;
    if (u)
        u->stop();
    if (c)
        c->stop();
    bootTime().reset();
}

void routerClockNotification(const nv::message&)
{
    if (clockTicker())
        clockTicker()->clockChanged();
}

uint32_t routerClockUptime()
{
    return uptimeTicker() ? uptimeTicker()->uptime() : 0;
}

uint64_t routerClockBootTime()
{
    return bootTimeNow();
}

int32_t routerClockGmtOffset()
{
    return clockTicker() ? clockTicker()->gmtOffset() : 0;
}
