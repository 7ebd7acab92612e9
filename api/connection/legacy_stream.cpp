/*
 * Produces one keystream byte per step from a 256-byte permutation. A state must be set by
 * schedule or load first, and both ends must then make matching calls in the same order, since
 * each call moves the state on.
 */
#include "api/connection/legacy_stream.h"

#include <string.h>

void LegacyStream::schedule(const uint8_t* key, uint32_t n, uint32_t drop)
{
    for (int x = 0; x < 256; ++x)
        s[x] = (uint8_t)x;
    i = j = f = 0;
    for (uint32_t x = 0; x < 256; ++x) {
        // A short key repeats: with 12 bytes, x = 13 uses key[1].
        j = (uint8_t)(j + s[x] + key[x % n]);
        uint8_t t = s[x];
        s[x] = s[j];
        s[j] = t;
    }
    for (uint32_t d = 0; d < drop; ++d) {
        i = (uint8_t)(i + 1);
        j = (uint8_t)(j + s[i]);
        uint8_t t = s[i];
        s[i] = s[j];
        s[j] = t;
    }
}

uint8_t LegacyStream::step(uint8_t feedback)
{
    i = (uint8_t)(i + 1);
    j = (uint8_t)(j + s[i] + feedback);
    uint8_t t = s[i];
    s[i] = s[j];
    s[j] = t;
    return s[(uint8_t)(s[i] + s[j])];
}

void LegacyStream::encrypt(uint8_t* data, uint32_t n)
{
    for (uint32_t x = 0; x < n; ++x) {
        uint8_t p = data[x];
        data[x] = (uint8_t)(p ^ step(f));
        f = p;
    }
}

void LegacyStream::decrypt(uint8_t* data, uint32_t n)
{
    for (uint32_t x = 0; x < n; ++x) {
        data[x] = (uint8_t)(data[x] ^ step(f));
        // Feeds back the decrypted byte, which is what encrypt fed back on the other side.
        f = data[x];
    }
}

void LegacyStream::check(uint8_t* out)
{
    j = (uint8_t)(j + f);
    for (int x = 0; x < 256; ++x) {
        j = (uint8_t)(j + s[x]);
        uint8_t t = s[x];
        s[x] = s[j];
        s[j] = t;
    }
    for (int k = 0; k < kCheckBytes; ++k)
        out[k] = step(0);
}

void LegacyStream::save(uint8_t* out) const
{
    memcpy(out, s, 256);
    out[256] = i;
    out[257] = j;
    out[258] = f;
}

void LegacyStream::load(const uint8_t* in)
{
    memcpy(s, in, 256);
    i = in[256];
    j = in[257];
    f = in[258];
}
