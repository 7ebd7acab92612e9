#pragma once
// The router and shell that convertors ask, for tests: the router's clock and time
// zone, the Hide Passwords switch and the one-shot timer, all set by the test. It
// installs itself for its lifetime, so no test leaves a host behind for the next.
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/host.h"

class TestConvertorHost : public IConvertorHost {
public:
    uint32_t uptime = 0;
    uint64_t boot = 0;
    int32_t offset = 0;
    bool hiding = false;
    Reference<EventSourceList> switchSource = new EventSourceList;
    // The one-shot timer: the last one started, until stopped.
    Reference<EventListener> timer;
    void* cookie = nullptr;
    int starts = 0, stops = 0;

    TestConvertorHost() { setConvertorHost(this); }
    ~TestConvertorHost() override { setConvertorHost(nullptr); }
    uint32_t routerUptime() override { return uptime; }
    uint64_t routerBootTime() override { return boot; }
    int32_t routerGmtOffset() override { return offset; }
    bool hidingPasswords() override { return hiding; }
    IEventSource* hidePasswordsListeners() override { return switchSource; }
    void startTimer(unsigned, EventListener* l, void* c) override
    {
        timer = l;
        cookie = c;
        ++starts;
    }
    void stopTimer(EventListener*, void*) override
    {
        timer = nullptr;
        ++stops;
    }
};
