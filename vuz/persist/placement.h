#pragma once
// The main window's placement in settings record 0, beside what its own
// IPersistent keeps there:
//   "winsize" - the 44 bytes of a WINDOWPLACEMENT, little-endian, its normal
//               rectangle at 96 DPI;
//   "pos"     - the window's bounds (screen, current DPI) as packRect.
// Windows only.
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/string.h"

// Records the placement and lets the main window's IPersistent save.
RUVELO_EXPORT void storeAllSettings();
// Restores the placement (or centres the window at its preferred size on the
// work area) and shows the window, then lets its IPersistent load. A position
// other than (0, 0) is where the top-left corner goes instead. With `show` false the
// window is placed and sized but stays hidden until showPlacedMainWindow: a window
// can then start its work before the window system is asked to show it.
RUVELO_EXPORT void loadAllSettings(Point const& position, bool show = true);
// The placement part of loadAllSettings alone, for a main window that loaded its own
// record before it was created.
RUVELO_EXPORT void placeMainWindow(Point const& position, bool show);
// Shows the main window a loadAllSettings left hidden, as that call would have shown
// it (maximized when so placed); nothing when there is none, or once it is gone.
RUVELO_EXPORT void showPlacedMainWindow();
// storeAllSettings, then writeSettingsFile(path). True when the file was written.
RUVELO_EXPORT bool saveSettings(string const& path);
