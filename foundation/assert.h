#pragma once
// ASSERT is for programming errors only: it logs "ASSERT in <source>:<line>"
// and stops the process. Anything a router, a descriptor or a file can reach is
// handled as an orderly failure instead.
#include "foundation/export.h"

[[noreturn]] RUVELO_EXPORT void assertFailed(const char* file, int line);

#define ASSERT(condition)                     \
    do {                                      \
        if (!(condition))                     \
            assertFailed(__FILE__, __LINE__); \
    } while (0)
