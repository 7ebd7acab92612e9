#pragma once
// The crash report's link to the router: the socket of the open management
// connection, to which a report is written when the process dies.
#include <stdint.h>

#include "foundation/export.h"

RUVELO_EXPORT void setCrashSocket(uint64_t socket);
// All bits set when no connection has been made.
RUVELO_EXPORT uint64_t getCrashSocket();
