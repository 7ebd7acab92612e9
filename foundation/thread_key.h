#pragma once
// A cheap name of the calling thread, for code that keeps state for one thread
// (the container heap's lists): distinct for threads alive at the same time, never
// 0. Thread-local variables cost a lock in the Windows build's runtime.
#include <cstdint>

#include "foundation/export.h"

RUVELO_EXPORT uintptr_t currentThreadKey();
