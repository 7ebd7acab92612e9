#pragma once
// A command of a container's skin entry applied to a button of its window: hidden
// commands hide the button, named ones relabel it.
#include "foundation/export.h"

class PaneWindow;
class Skin;

// The command entry `command` of the skin entry's commands (the default entry when it
// has none): hidden and not forced, the button gets the empty label (the window hides
// it); else a non-empty name text relabels it.
RUVELO_EXPORT void applySkinCommand(PaneWindow* window, int id, Skin* skin, const char* command, bool force);
