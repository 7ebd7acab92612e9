#include "api/message/debug.h"

#include <stdint.h>

#include "foundation/set.h"

namespace {

bool debugFlag = false;

// Traced addresses as unsigned 64-bit numbers; entries are never removed.
// Made on first use, so tracing may start from other start-up code.
set<uint64_t>& traced()
{
    static set<uint64_t> objects;
    return objects;
}

}  // namespace

void enableDebug(bool on)
{
    debugFlag = on;
}

bool isDebugging()
{
    return debugFlag;
}

void enableDebugFor(const void* object)
{
    traced().insert((uint64_t)(uintptr_t)object);
}

bool isDebuggingFor(const void* object)
{
    return traced().contains((uint64_t)(uintptr_t)object);
}
