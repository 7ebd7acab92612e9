#pragma once
// The event an enumeration's change source fires: what changed (0 a value was
// added, 4 everything changed, others copied through from another enumeration),
// the value concerned (0xFFFFFFFF for everything) and a flag.
#include "foundation/base.h"
#include "foundation/export.h"

class RUVELO_EXPORT IEnumEvent : public virtual IEvent {
public:
    enum EventType { ADDED = 0, RELOADED = 4, IGNORED = 5 };
    ~IEnumEvent() override;
    virtual int getType() = 0;
    virtual unsigned getValue() = 0;
    virtual bool getFlag() = 0;
};

RUVELO_EXPORT IEnumEvent* createEnumEvent(int type, unsigned value, bool flag);
