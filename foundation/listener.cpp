/*
 * Gives the listener bases their destructors and passes events to a plain function, if set.
 */
#include "foundation/listener.h"

EventListener::~EventListener()
{}

BinderBase::~BinderBase()
{}

FunctionListener::FunctionListener(Function function) : function(function)
{}

FunctionListener::~FunctionListener()
{}

void FunctionListener::onEvent(IEvent* event)
{
    if (function)
        function(event);
}
