#pragma once
// A cheap name of the calling thread, for code that keeps state for one thread
// (the Windows build's container heap lists): distinct for threads alive at the
// same time, never 0. Thread-local variables cost a lock in that build's runtime.
// Windows builds only.
#include <cstdint>

#include "foundation/export.h"

RUVELO_EXPORT uintptr_t currentThreadKey();
