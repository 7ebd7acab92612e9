#pragma once
// The windows the descriptor engine opens through seams, for programs that show
// them: the table window of a map container. Windows only.
#include "foundation/export.h"

// Installs the table window maker of map containers (createTableWindow), the maker of
// the status kinds' flags (createFlag) and the object windows (installObjectWindows).
RUVELO_EXPORT void installMapWindows();
// The object window of a type's objects and the separators of forms.
RUVELO_EXPORT void installObjectWindows();
// The setup, action, query and doit windows of the container kinds and the doit's question.
RUVELO_EXPORT void installContainerWindows();
// The status lines of "about" notes (installObjectWindows installs them too).
RUVELO_EXPORT void installAboutViews();
// The embedded table of "table" slots in forms (installMapWindows installs it too).
RUVELO_EXPORT void installTableSlotViews();
// The framed table of "numbertable" slots and the object grid of "gridmultinumber"
// (installTableSlotViews installs them too).
RUVELO_EXPORT void installListViews();
// The status area of object, action and query windows ("statusbar" fields, an
// enumeration with "selector") and the banded flags of "flag" and "numflag".
RUVELO_EXPORT void installStatusAreas();
// The toolbar buttons of "toggle" slots (installMapWindows installs them too).
RUVELO_EXPORT void installToggleButtons();
// The button bars, selections and window opening of the action kinds.
RUVELO_EXPORT void installActionWindows();
