#pragma once
// MD5 (RFC 1321). The legacy login answers the router's challenge with it: one
// zero byte, then MD5 of (a zero byte, the password, the challenge).
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

class RUVELO_EXPORT MD5Context {
public:
    MD5Context() { init(); }
    void init();
    void update(const void* bytes, uint32_t length);
    // The 16-byte digest; the context must be initialised again before reuse.
    string final();

private:
    void transform(const uint8_t* block);

    uint64_t bits;
    uint32_t a, b, c, d;
    uint8_t buffer[64];
};
