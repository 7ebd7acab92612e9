#pragma once
// What convertors need of the application shell and the timers: the router's clock, the
// "Hide Passwords" switch and a one-shot timer. The shell installs its host at start;
// until then (and in the platform-free tests) a host with a router clock at 0, passwords
// shown and no timers answers. Kept behind this interface so the convertors stay free of
// the window toolkit.
#include <stdint.h>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"

class RUVELO_EXPORT IConvertorHost {
public:
    virtual ~IConvertorHost();
    // Seconds since the router booted.
    virtual uint32_t routerUptime() = 0;
    // The router's boot moment, in hundredths of a second since 1970.
    virtual uint64_t routerBootTime() = 0;
    // Seconds east of UTC of the router's clock.
    virtual int32_t routerGmtOffset() = 0;
    virtual bool hidingPasswords() = 0;
    // Fires when the "Hide Passwords" switch changes; may be null.
    virtual IEventSource* hidePasswordsListeners() = 0;
    // A one-shot timer that calls the listener once after the delay; the host holds the
    // listener until the timer fires or is stopped.
    virtual void startTimer(unsigned milliseconds, EventListener* listener, void* cookie) = 0;
    virtual void stopTimer(EventListener* listener, void* cookie) = 0;
    // The "Inline Comments" switch and its change source (may be null); off and null
    // until a main window answers.
    virtual bool showingInlineComments();
    virtual IEventSource* inlineCommentsListeners();
};

// Installs the host (null: back to the idle one). The caller keeps it alive.
RUVELO_EXPORT void setConvertorHost(IConvertorHost* host);
RUVELO_EXPORT IConvertorHost* convertorHost();

RUVELO_EXPORT uint32_t getRouterUptime();
RUVELO_EXPORT uint64_t getRouterBootTime();
RUVELO_EXPORT int32_t getRouterGmtOffset();
RUVELO_EXPORT bool isHidingPasswords();
RUVELO_EXPORT IEventSource* getHidePasswordsListeners();
RUVELO_EXPORT bool isShowingInlineComments();
RUVELO_EXPORT IEventSource* getInlineCommentsListeners();
