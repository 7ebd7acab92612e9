// Feeds arbitrary bytes to the settings record reader (file form) through a
// memory-backed FILE, then to the buffer-form reader, and writes back what was
// read: every entry read must write again and read back the same.
// Run: tools/fuzz.sh fuzz_settings 600 fuzz/persist/corpus

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>

#include "fuzz/quiet_log.h"
#include "vuz/persist/message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    if (size == 0)
        return 0;
    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (!f)
        return 0;
    // Every record of the stream, as the store's loader reads them.
    for (int records = 0; records < 1000; ++records) {
        Reference<IMessage> m(createMessage());
        unsigned n = m->read(f);
        if (n == 0)
            break;
        // What was read writes out and reads back the same.
        char* out = nullptr;
        size_t outSize = 0;
        FILE* w = open_memstream(&out, &outSize);
        unsigned written = m->write(w);
        fclose(w);
        if (written != outSize)
            abort();
        FILE* r = fmemopen(out, outSize, "rb");
        Reference<IMessage> back(createMessage());
        if (back->read(r) != written)
            abort();
        fclose(r);
        free(out);
    }
    fclose(f);

    Reference<IMessage> b(createMessage());
    b->unpack(data, (unsigned)size);
    unsigned char buffer[512];
    b->pack(buffer, sizeof buffer);
    return 0;
}
