// Feeds arbitrary bytes to the sprite-sheet decoder through a memory-backed FILE.
// Run: tools/fuzz.sh fuzz_png 600 fuzz/png/corpus

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "foundation/stream.h"
#include "vuz/png/png.h"

// The log's own buffer, kept reachable while the log writes elsewhere (it is never freed
// by design, and the leak checker would otherwise report it at exit).
static streambuf* logBuffer = cout.rdbuf();

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    (void)logBuffer;
    static stringbuf* quiet = [] {
        // Keep the decoder's log lines out of the fuzzer's output.
        stringbuf* b = new stringbuf(stringbuf::out);
        cout.init(b);
        return b;
    }();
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
    // The log buffer would otherwise grow for ever.
    static int calls = 0;
    if (++calls % 1000 == 0) {
        delete quiet;
        quiet = new stringbuf(stringbuf::out);
        cout.init(quiet);
    }
    return 0;
}
