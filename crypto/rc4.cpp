#include "crypto/rc4.h"

void RC4::setKey(const unsigned char* key, uint32_t length)
{
    for (int k = 0; k < 256; ++k)
        S[k] = (unsigned char)k;
    uint32_t jj = 0;
    for (uint32_t ii = 0; ii < 256; ++ii) {
        jj = (jj + S[ii] + key[ii % length]) & 255;
        unsigned char t = S[ii];
        S[ii] = S[jj];
        S[jj] = t;
    }
    // The next byte uses i before advancing it: the same stream as the usual
    // form that starts at 0 and advances first.
    i = 1;
    j = 0;
}

unsigned char RC4::nextByte()
{
    unsigned char x = S[i];
    j = (j + x) & 255;
    unsigned char y = S[j];
    S[i] = y;
    S[j] = x;
    i = (i + 1) & 255;
    return S[(x + y) & 255];
}

void RC4::crypt(const unsigned char* in, unsigned char* out, uint32_t length)
{
    for (uint32_t k = 0; k < length; ++k)
        out[k] = (unsigned char)(in[k] ^ nextByte());
}

void RC4::discard(uint32_t count)
{
    while (count--)
        nextByte();
}
