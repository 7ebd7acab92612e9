#pragma once
// The terminal's bell: a short 600 Hz tone on Windows, silence elsewhere.
#include "foundation/export.h"

RUVELO_EXPORT void terminalBeep();
