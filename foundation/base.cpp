#include "foundation/base.h"

IBase::~IBase()
{}

void* IBase::cast(unsigned)
{
    return nullptr;
}

void IBase::release()
{
    // "0 or below": an object released without ever being retained still goes.
    if (--count <= 0)
        delete this;
}

IEvent::~IEvent()
{}

IEventSource::~IEventSource()
{}

void* IEventSource::cast(unsigned id)
{
    if (id == CAST_EVENT_SOURCE)
        return static_cast<IEventSource*>(this);
    return IBase::cast(id);
}
