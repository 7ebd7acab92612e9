#pragma once
// Given to an action's or a query's running listener when it starts or stops running.
#include "foundation/export.h"
#include "foundation/listener.h"

class RUVELO_EXPORT RunningEvent : public IEvent {
public:
    explicit RunningEvent(bool running) : running(running ? 1 : 0) {}
    ~RunningEvent() override;
    virtual bool isRunning() { return running != 0; }

private:
    unsigned char running;
};
