#pragma once
// The line-drawing character set: what the bytes 96-127 show when a set designated
// as line drawing is active.
#include <stdint.h>

// The character shown for byte b (32-127) from the line-drawing set; bytes below 96
// are shown unchanged.
uint16_t lineDrawingCharacter(uint8_t b);
