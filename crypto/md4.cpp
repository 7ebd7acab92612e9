/*
 * Implements MD4 on the block buffer: compress() mixes a block's sixteen little-endian words into
 * h_ in three rounds of sixteen steps, and final() pads with a little-endian bit count and writes
 * the four words out.
 */
#include "crypto/md4.h"

#include "crypto/bytes.h"
#include "foundation/string.h"

using namespace cryptobytes;

void MD4::init()
{
    h_[0] = 0x67452301;
    h_[1] = 0xefcdab89;
    h_[2] = 0x98badcfe;
    h_[3] = 0x10325476;
}

void MD4::compress()
{
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = loadLE(buffer_ + 4 * i);
    uint32_t a = h_[0], b = h_[1], c = h_[2], d = h_[3];

    static const int s1[4] = {3, 7, 11, 19};
    for (int i = 0; i < 16; ++i) {
        uint32_t f = (b & c) | (~b & d);
        uint32_t t = rotl(a + f + x[i], s1[i & 3]);
        // The variables change roles instead of the code being unrolled; i & 3 keeps the shifts in
        // step with that cycle of four.
        a = d;
        d = c;
        c = b;
        b = t;
    }
    static const int s2[4] = {3, 5, 9, 13};
    for (int i = 0; i < 16; ++i) {
        // Takes the words column by column: i = 0 to 4 gives k = 0, 4, 8, 12, 1.
        int k = (i & 3) * 4 + (i >> 2);
        uint32_t g = (b & c) | (b & d) | (c & d);
        uint32_t t = rotl(a + g + x[k] + 0x5a827999, s2[i & 3]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    static const int s3[4] = {3, 9, 11, 15};
    // Each entry is its index with the four bits reversed: 1 (0001) gives 8 (1000).
    static const int order3[16] = {0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15};
    for (int i = 0; i < 16; ++i) {
        uint32_t h = b ^ c ^ d;
        uint32_t t = rotl(a + h + x[order3[i]] + 0x6ed9eba1, s3[i & 3]);
        a = d;
        d = c;
        c = b;
        b = t;
    }
    h_[0] += a;
    h_[1] += b;
    h_[2] += c;
    h_[3] += d;
}

void MD4::final(unsigned char* out)
{
    pad(false);
    for (int i = 0; i < 4; ++i)
        storeLE(out + 4 * i, h_[i]);
}

string md4Digest(const void* data, uint32_t length)
{
    MD4 md4;
    md4.update(data, length);
    return digestString(md4);
}
