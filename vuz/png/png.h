#pragma once
// Decoder for the icon sprite sheets: 8-bit RGBA, non-interlaced PNG files only.
// Sheets arrive from routers, so every size and length in the file is treated as hostile.

#include <stdio.h>

#include "foundation/export.h"

// Largest width or height accepted, and the largest number of pixels in one image. A
// sheet of 32 icons a row at 32 pixels is 1024 wide; these leave ample room while keeping
// both buffers of one decode well below 128 MiB.
enum : unsigned {
    kPngMaxDimension = 16384,
    kPngMaxPixels = 16u * 1024 * 1024,
};

// Decodes the PNG that starts at the file's current position. Returns a block of
// width x height x 4 bytes (red, green, blue, alpha; rows top to bottom, no padding)
// allocated with malloc, which the caller frees with free; null on any failure, after a
// log line for most of them. width and height are 0 until the header has been read and
// hold the header's values from then on (also when the load fails later). On success the
// file is left just after the type of the IEND chunk; the caller closes it.
RUVELO_EXPORT unsigned char* loadPNG(FILE* file, unsigned* width, unsigned* height);
