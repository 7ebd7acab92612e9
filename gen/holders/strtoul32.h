#pragma once
// The C library's strtoul as the Windows runtime computes it (unsigned long is 32
// bits there), the same in every build: leading blanks, an optional sign, for base
// 16 or 0 an optional "0x", digits up to the first one outside the base; a value
// beyond 32 bits gives 0xFFFFFFFF; a minus sign negates; no digits give 0.
// Base 0 picks 16 after "0x", 8 after another leading 0, else 10.
#include <stdint.h>

#include "foundation/export.h"

RUVELO_EXPORT uint32_t strtoul32(const char* text, int base);
