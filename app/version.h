#pragma once
// Version texts ("6.49", "6.49.1", "6.49rc1", "6.49test") as 32-bit keys that order
// like the releases: major, minor, a letter for the release kind and a low number.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

// The program's own version text.
#define RUVELO_VERSION_TEXT "3.42"

// 0 when the text is not a version text.
RUVELO_EXPORT uint32_t parseVersion(const string& text);
