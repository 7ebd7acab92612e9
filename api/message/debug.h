#pragma once
// Two process-wide diagnostic switches: a debug flag, and a set of objects
// whose work is logged in detail. Traced addresses are never dropped, so an
// address stays traced after its object is gone.
#include "foundation/export.h"

RUVELO_EXPORT void enableDebug(bool on);
RUVELO_EXPORT bool isDebugging();
RUVELO_EXPORT void enableDebugFor(const void* object);
RUVELO_EXPORT bool isDebuggingFor(const void* object);
