#pragma once
// Names the program writes below a folder of its choosing when the name itself
// comes from elsewhere (a router, a package index): checks that keep such a name one
// plain component of that folder.
#include "foundation/export.h"
#include "foundation/string.h"

// True for a name Windows takes as a device whatever folder it is in: CON, PRN, AUX,
// NUL, CONIN$, CONOUT$, CLOCK$, COM0-9, LPT0-9, bare or with any extension (blanks
// before the extension do not help).
RUVELO_EXPORT bool isDeviceFileName(const string& name);

// True for one plain path component: not empty, not "." or "..", no slash,
// backslash or colon, no control or wildcard character (those cannot be created on
// Windows, and "?" and "*" change what a path names), not ending in a point or blank
// (Windows drops those, so two names would meet), and not a device name.
RUVELO_EXPORT bool isSafeFileName(const string& name);
