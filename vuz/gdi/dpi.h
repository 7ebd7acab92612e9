#pragma once
// The process-wide DPI. Every size in the toolkit is designed at 96 DPI and scaled to the
// current DPI, which is always one of 72, 96, 120, 144 and 192; the user's zoom counts
// steps in that table from the starting DPI (the monitor's).
#include "foundation/export.h"
#include "foundation/geometry.h"

class IWindow;

// The DPI of the window's monitor (GetDpiForWindow where the system has it, else the
// screen's LOGPIXELSY).
RUVELO_EXPORT int getWindowDpi(IWindow* window);
// A supported DPI for a raw one. Not nearest-value rounding: for every table value e,
// snapDpi(e + 1) is the next larger table value and snapDpi(e - 1) the next smaller one,
// which is what zooming steps with.
RUVELO_EXPORT int snapDpi(int dpi);
// Sets the current DPI from the main window's monitor (96 without a main window) when it
// is not known yet, and the starting DPI when unset. Returns the current DPI.
RUVELO_EXPORT int initDpi();
RUVELO_EXPORT int getDpi();
// The current DPI as it stands: 0 before initDpi has run.
RUVELO_EXPORT int getDpiIfKnown();
// Sets both and forgets the measured em size.
RUVELO_EXPORT void setDpi(int dpi, int startDpi);
// The DPI `zoom` table steps away from startDpi, within 72 to 192.
RUVELO_EXPORT int rescaleDPI(int startDpi, int zoom);
// Table steps from the starting DPI to the current DPI (positive when larger).
RUVELO_EXPORT int getZoom();
// a x DPI / 96 and back, truncated; rectangles side by side.
RUVELO_EXPORT int scaleToDpi(int a);
RUVELO_EXPORT Rect scaleToDpi(Rect const& r);
RUVELO_EXPORT int scaleFromDpi(int a);
RUVELO_EXPORT Rect scaleFromDpi(Rect const& r);
// ems of the default GUI font (the height of "M") in pixels, rounded half away from zero.
RUVELO_EXPORT int emToPixels(float ems);
