// Feeds arbitrary bytes to the sprite-sheet decoder through a memory-backed FILE.
// Run: tools/fuzz.sh fuzz_png 600 fuzz/png/corpus

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "fuzz/quiet_log.h"
#include "vuz/png/png.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    if (size == 0)
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    unsigned width = 0, height = 0;
    unsigned char* pixels = loadPNG(f, &width, &height);
    if (pixels) {
        // Touch every byte, so a result shorter than its size shows up under ASan.
        unsigned sum = 0;
        for (size_t i = 0; i < (size_t)width * height * 4; ++i)
            sum += pixels[i];
        if (sum == 0xFFFFFFFF)
            abort();
        free(pixels);
    }
    fclose(f);
    return 0;
}
