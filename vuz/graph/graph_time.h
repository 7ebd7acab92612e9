#pragma once
// Sample indices of graphs are seconds of the router's uptime. The moment of index i is
// the router's boot moment (the convertors' host) plus i, in seconds since 1970.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

RUVELO_EXPORT int64_t graphMoment(int64_t uptimeSecond);
// strftime of the moment's UTC breakdown with the pattern; an empty text when the
// moment cannot be broken down.
RUVELO_EXPORT string formatGraphMoment(int64_t uptimeSecond, const char* pattern);
