/*
 * Opens a batch of window moves on construction, and applies it in flush, which starts another, or
 * in the destructor.
 */
#include "vuz/window/bounds_context.h"

#include "foundation/stream.h"

static HDWP beginDefer()
{
    HDWP h = BeginDeferWindowPos(10);
    if (!h)
        cout << "ERROR: BeginDeferWindowPos failed err=" << (unsigned)GetLastError() << endl;
    return h;
}

IBoundsContext::IBoundsContext() : handle(beginDefer())
{}

IBoundsContext::~IBoundsContext()
{
    if (!handle || !EndDeferWindowPos(handle))
        cout << "ERROR: EndDeferWindowPos failed err=" << (unsigned)GetLastError() << endl;
}

HDWP IBoundsContext::getHandle()
{
    return handle;
}
void IBoundsContext::setHandle(HDWP h)
{
    // DeferWindowPos may return a different handle, which must be stored here before the next move
    // is added.
    handle = h;
}

void IBoundsContext::flush()
{
    if (handle)
        EndDeferWindowPos(handle);
    handle = beginDefer();
}

IBoundsContext* createBoundsContext()
{
    return new IBoundsContext;
}
