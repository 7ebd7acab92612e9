#pragma once
// The RC4 stream cipher, with the keystream discard the address-book cipher
// applies after keying.
#include <stdint.h>

#include "foundation/export.h"

struct RUVELO_EXPORT RC4 {
    unsigned char S[256];
    uint32_t i;
    uint32_t j;

    // length must be at least 1.
    void setKey(const unsigned char* key, uint32_t length);
    unsigned char nextByte();
    // out[k] = in[k] ^ keystream; in and out may be the same buffer.
    void crypt(const unsigned char* in, unsigned char* out, uint32_t length);
    void discard(uint32_t count);
};
