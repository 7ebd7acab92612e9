#pragma once
// Session randomness from the platform's cryptographic generator: the login's
// private scalar and every record's IV.
#include <stdint.h>

#include "foundation/export.h"

// False when the generator is unavailable; the caller logs and fails.
RUVELO_EXPORT bool sessionRandom(uint8_t* out, uint32_t length);
