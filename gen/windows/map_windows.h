#pragma once
// The windows the descriptor engine opens through seams, for programs that show
// them: the table window of a map container. Windows only.
#include "foundation/export.h"

// Installs the table window maker of map containers (createTableWindow) and the
// maker of the status kinds' flags (createFlag).
RUVELO_EXPORT void installMapWindows();
