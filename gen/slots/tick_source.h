#pragma once
// The millisecond tick that rate slots sample: the system's monotonic clock by
// default, a source of the tests' own in tests, so no test waits for time.
#include <stdint.h>

#include "foundation/export.h"

typedef uint32_t (*TickSource)();

// Installs a source; null restores the system clock.
RUVELO_EXPORT void setDescriptorTicks(TickSource source);
RUVELO_EXPORT uint32_t descriptorTicks();
