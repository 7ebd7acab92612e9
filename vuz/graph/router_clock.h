#pragma once
// The router's clock as graphs need it: sample indices are seconds of the router's
// uptime, and a sample index i is the moment date + time + i - uptime (seconds since
// 1970, shown in UTC). The application shell sets it when it reads the router's date,
// time and uptime; until then the moment of index i is i - 0.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

// dateTime: the router's date plus time, in seconds since 1970; uptime: its uptime
// in seconds, read at the same moment.
RUVELO_EXPORT void setRouterClock(int64_t dateTime, uint32_t uptime);
// The moment of an uptime second, in seconds since 1970.
RUVELO_EXPORT int64_t routerMoment(int64_t uptimeSecond);
// strftime of the moment's UTC breakdown with the pattern; an empty text when the
// moment cannot be broken down.
RUVELO_EXPORT string formatRouterMoment(int64_t uptimeSecond, const char* pattern);
