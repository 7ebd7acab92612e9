#pragma once
// The one source of randomness of descriptor values (random default MAC
// addresses). The C runtimes of the two builds differ in rand()'s range, so values
// are drawn from this source instead: the Windows runtime's generator, 15 bits per
// draw, the same in every build, started once per run from the system's generator;
// tests seed it or install a source of their own.
#include <stdint.h>

#include "foundation/export.h"

// A draw of 0..32767.
typedef uint32_t (*RandomSource)();

// Installs a source; null restores the built-in generator.
RUVELO_EXPORT void setDescriptorRandom(RandomSource source);
// A fixed start for the built-in generator (the system's is then not asked).
RUVELO_EXPORT void seedDescriptorRandom(uint32_t seed);
RUVELO_EXPORT uint32_t descriptorRandom();
// One byte scaled from a draw: draw * 256 / 32768.
RUVELO_EXPORT uint8_t descriptorRandomByte();
