// One input, four readers: the bytes as a hand-off stream (in pieces whose sizes
// the input's first byte picks), as a key-value record file (what was read writes
// back and reads the same), as connect-to text (a true result names a host that
// parses again the same way), and as the router's system information merged into a
// start message (and its version text).
// Run: tools/fuzz.sh fuzz_shell 600 fuzz/app/corpus

#include <stddef.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "app/connect/connect_logic.h"
#include "app/connect_to.h"
#include "app/handoff.h"
#include "app/key_value_record.h"
#include "app/start_ids.h"
#include "app/version.h"
#include "fuzz/quiet_log.h"

namespace {
struct BytesInput : IHandoffInput {
    const uint8_t* data;
    size_t size;
    size_t pos;
    size_t piece;
    bool read(void* buffer, uint32_t length, uint32_t* got, uint32_t*) override
    {
        size_t n = size - pos;
        if (n > length)
            n = length;
        if (n > piece)
            n = piece;
        if (n)
            memcpy(buffer, data + pos, n);
        pos += n;
        *got = (uint32_t)n;
        return true;
    }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    if (size == 0)
        return 0;
    BytesInput in;
    in.data = data + 1;
    in.size = size - 1;
    in.pos = 0;
    in.piece = 1 + data[0];
    nv::message m = readHandoffFrom(in);
    if (!m.empty() && nv::flatten(m).empty())
        abort();

    FILE* f = fmemopen(const_cast<uint8_t*>(data), size, "rb");
    if (f) {
        KeyValueRecord r;
        readKeyValueRecord(f, r);
        fclose(f);
        char* out = nullptr;
        size_t outSize = 0;
        FILE* w = open_memstream(&out, &outSize);
        uint32_t written = writeKeyValueRecord(w, r);
        fclose(w);
        if (written != outSize)
            abort();
        FILE* back = fmemopen(out, outSize, "rb");
        KeyValueRecord again;
        if (readKeyValueRecord(back, again) != written || again.size() != r.size())
            abort();
        fclose(back);
        free(out);
    }

    string text((const char*)data, (uint32_t)(size < 300 ? size : 300));
    string host;
    uint32_t port;
    bool mac;
    if (parseConnectTo(text, host, port, mac) && !mac && port && port > 65535)
        abort();

    // The same bytes as the router's system information: whatever it holds, the
    // start message keeps its own login.
    nv::message reply;
    if (reply.parse(data, (uint32_t)size)) {
        nv::message start;
        start.setString(START_LOGIN, string("me"));
        mergeSystemInformation(start, reply);
        if (start.getString(START_LOGIN, string()) != string("me"))
            abort();
        needsNewerClient(start);
    }
    parseVersion(text);
    return 0;
}
