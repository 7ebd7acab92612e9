#pragma once
// Counts a descriptor chooses (default list sizes, a list's fewest rows, lines of a
// text, the element a grid cell edits) make the program allocate, add rows or draw in
// proportion. A router's descriptor is outside input: each such count is held to a
// bound far above any real form, with a warning, so that one key cannot make every
// new object take hundreds of megabytes.
#include <stdint.h>

#include "foundation/export.h"

// The most elements, rows or lines one descriptor count may ask for.
const uint32_t kMaxDescriptorCount = 4096;

// The count, or the bound when it is above it (logged as a WARNING naming the key
// and the slot); below zero reads as zero.
RUVELO_EXPORT uint32_t boundedCount(int64_t count, const char* key, const char* slotName);
