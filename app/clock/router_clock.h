#pragma once
// The router's clock and uptime as the program keeps them between reads: two
// tickers advance the values once a second on the router's own objects and read them
// again from the router once a minute (and the clock at once when the router says it
// was set), and the boot instant derived from them for the convertors that turn tick
// counts into dates.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "gen/type/slot_condition.h"

class IObject;
class IObjectOwner;

// The boot instant in hundredths of a second since 1970, kept stable against the
// jitter between the locally advanced clock and uptime.
class RUVELO_EXPORT BootTime {
public:
    // 0 (the cache untouched) while uptime or the clock is 0. The product and the
    // difference are 64-bit: uptime × 100 passes 32 bits after about 497 days.
    uint64_t update(uint32_t uptime, uint32_t date, uint32_t time, bool hasJiffies, uint64_t jiffies);
    uint64_t cached() const { return cache; }
    void reset() { cache = 0; }

private:
    uint64_t cache = 0;
};

// Advances "Uptime" (and "jiffies") of the system-resource object once a second from
// its fifth change notice on, and asks the router again every 60 ticks.
class RUVELO_EXPORT UptimeTicker : public virtual IBase {
public:
    UptimeTicker(IObject* object, IObjectOwner* owner);
    ~UptimeTicker() override;
    // Adds the ticker as the object's listener.
    void start();
    void stop();
    uint32_t uptime() const;
    bool hasJiffies() const;
    uint64_t jiffies() const;
    IObject* object() const { return obj.get(); }

private:
    void onChange(IEvent*);
    void onTimer(IEvent*);
    Reference<IObject> obj;
    Reference<IObjectOwner> owner;
    Reference<EventListener> changeListener;
    Reference<EventListener> timerListener;
    uint32_t updates;
    uint32_t ticks;
    bool listening;
    ASlotRef uptimeRef;
    ASlotRef jiffiesRef;
};

// Advances "Time" of the clock object once a second after each change notice, and
// reads the clock from the router whenever "Time" reaches a whole minute or the router
// reports that its clock changed.
class RUVELO_EXPORT ClockTicker : public virtual IBase {
public:
    ClockTicker(IObject* object, IObjectOwner* owner);
    ~ClockTicker() override;
    // Adds the ticker as the object's listener and asks the owner for the object.
    void start();
    void stop();
    // The router's clock notification: listen again and read the clock now.
    void clockChanged();
    uint32_t time() const;
    uint32_t date() const;
    int32_t gmtOffset() const;
    bool timerArmed() const { return armed; }
    bool isListening() const { return listening; }

private:
    void listen();
    void onChange(IEvent*);
    void onTimer(IEvent*);
    Reference<IObject> obj;
    Reference<IObjectOwner> owner;
    Reference<EventListener> changeListener;
    Reference<EventListener> timerListener;
    bool armed;
    bool listening;
    ASlotRef timeRef;
    ASlotRef dateRef;
    ASlotRef gmtRef;
};

// The main window's set-up after login, on objects the caller found (tests pass their
// own): the uptime ticker, the clock ticker, the clock subscription to the router.
RUVELO_EXPORT void startRouterClockOn(IObject* resource, IObjectOwner* resourceOwner, IObject* clock,
                                      IObjectOwner* clockOwner);
RUVELO_EXPORT UptimeTicker* routerUptimeTicker();
RUVELO_EXPORT ClockTicker* routerClockTicker();

// The values as the tickers keep them; 0 before login. The uptime, boot time and GMT
// offset reach the convertors through the main window (routerClockUptime and the
// others of main_hooks.h, which answer from here).
RUVELO_EXPORT uint32_t getRouterTime();
RUVELO_EXPORT uint32_t getRouterDate();
