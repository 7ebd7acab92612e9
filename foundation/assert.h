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

// The same line for what a descriptor or the router can reach: logged, and the
// caller goes on (it refuses the one item and returns). file is the place the
// line names, which descriptor code gives as its folder ("gen/type").
RUVELO_EXPORT void assertLogged(const char* file, int line);

#define ASSERT_LOGGED(condition)              \
    do {                                      \
        if (!(condition))                     \
            assertLogged(__FILE__, __LINE__); \
    } while (0)
