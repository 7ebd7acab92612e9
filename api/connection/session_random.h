#pragma once
// Session randomness from the platform's cryptographic generator: the login's
// private scalar and every record's IV.
#include <stdint.h>

#include "foundation/export.h"

// False when the generator is unavailable; the caller logs and fails.
RUVELO_EXPORT bool sessionRandom(uint8_t* out, uint32_t length);

// Twelve bytes that differ from run to run (tick count and performance counter,
// little-endian): they key the legacy session's mixer, which only stirs bytes
// that already come from the generator above.
RUVELO_EXPORT void tickSeed(uint8_t* out);
