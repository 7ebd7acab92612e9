#pragma once
// The shell's windows as start-up and session start reach them (IShellWindows): the
// program's entry installs them before start-up runs.
#include "app/shell_seams.h"
#include "foundation/export.h"

// A new set (count 0): the connect window, and the main window for a running session.
RUVELO_EXPORT IShellWindows* createShellWindows();
