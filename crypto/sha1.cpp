/*
 * Hashes 64-byte blocks into five 32-bit chaining words. The arithmetic sits in one free function
 * that works on whatever words and block it is given; the methods choose between the object's own
 * words and a throwaway copy, and between buffered, caller-supplied and zero blocks.
 * Initialisation must come before the first block, and finishing pads before it writes out the
 * words.
 */
#include "crypto/sha1.h"

#include "crypto/bytes.h"
#include "crypto/secret.h"

using namespace cryptobytes;

namespace {

// The 80 rounds unrolled, with the message schedule kept in a ring of 16
// words. Each round's function is fixed by its position, so no round picks
// its function at run time.
#define SHA1_W(i) \
    (w[(i)&15] = rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i)&15], 1))
// Picks c where a bit of b is 1 and d where it is 0.
#define SHA1_F0(b, c, d) ((d) ^ ((b) & ((c) ^ (d))))
#define SHA1_F1(b, c, d) ((b) ^ (c) ^ (d))
// Bitwise majority of the three words.
#define SHA1_F2(b, c, d) (((b) & (c)) | ((d) & ((b) | (c))))
#define SHA1_ROUND(a, b, c, d, e, f, k, x)    \
    do {                                      \
        e += rotl(a, 5) + f(b, c, d) + k + x; \
        b = rotl(b, 30);                      \
    } while (0)

// Five rounds bring the rotated names back to their starting roles, so these groups can follow one
// another unchanged.
#define SHA1_FIVE(i, f, k, x)                    \
    SHA1_ROUND(a, b, c, d, e, f, k, x(i));       \
    SHA1_ROUND(e, a, b, c, d, f, k, x((i) + 1)); \
    SHA1_ROUND(d, e, a, b, c, f, k, x((i) + 2)); \
    SHA1_ROUND(c, d, e, a, b, f, k, x((i) + 3)); \
    SHA1_ROUND(b, c, d, e, a, f, k, x((i) + 4))

#define SHA1_LOAD(i) (w[i] = loadBE(block + 4 * (i)))

void compressBlock(uint32_t* h, const unsigned char* block)
{
    uint32_t w[16];
    uint32_t a = h[0], b = h[1], c = h[2], d = h[3], e = h[4];
    const uint32_t k0 = 0x5a827999, k1 = 0x6ed9eba1, k2 = 0x8f1bbcdc, k3 = 0xca62c1d6;
    SHA1_FIVE(0, SHA1_F0, k0, SHA1_LOAD);
    SHA1_FIVE(5, SHA1_F0, k0, SHA1_LOAD);
    SHA1_FIVE(10, SHA1_F0, k0, SHA1_LOAD);
    // The word source changes inside this group, so it is written out: round 15 still loads from
    // the block, round 16 overwrites w[0] using w[13], w[8], w[2] and w[0].
    SHA1_ROUND(a, b, c, d, e, SHA1_F0, k0, SHA1_LOAD(15));
    SHA1_ROUND(e, a, b, c, d, SHA1_F0, k0, SHA1_W(16));
    SHA1_ROUND(d, e, a, b, c, SHA1_F0, k0, SHA1_W(17));
    SHA1_ROUND(c, d, e, a, b, SHA1_F0, k0, SHA1_W(18));
    SHA1_ROUND(b, c, d, e, a, SHA1_F0, k0, SHA1_W(19));
    SHA1_FIVE(20, SHA1_F1, k1, SHA1_W);
    SHA1_FIVE(25, SHA1_F1, k1, SHA1_W);
    SHA1_FIVE(30, SHA1_F1, k1, SHA1_W);
    SHA1_FIVE(35, SHA1_F1, k1, SHA1_W);
    SHA1_FIVE(40, SHA1_F2, k2, SHA1_W);
    SHA1_FIVE(45, SHA1_F2, k2, SHA1_W);
    SHA1_FIVE(50, SHA1_F2, k2, SHA1_W);
    SHA1_FIVE(55, SHA1_F2, k2, SHA1_W);
    SHA1_FIVE(60, SHA1_F1, k3, SHA1_W);
    SHA1_FIVE(65, SHA1_F1, k3, SHA1_W);
    SHA1_FIVE(70, SHA1_F1, k3, SHA1_W);
    SHA1_FIVE(75, SHA1_F1, k3, SHA1_W);
    h[0] += a;
    h[1] += b;
    h[2] += c;
    h[3] += d;
    h[4] += e;
}

}  // namespace

void SHA1::init()
{
    h_[0] = 0x67452301;
    h_[1] = 0xefcdab89;
    h_[2] = 0x98badcfe;
    h_[3] = 0x10325476;
    h_[4] = 0xc3d2e1f0;
}

void SHA1::compress()
{
    compressBlock(h_, buffer_);
}

void SHA1::burnBlocks(uint32_t blocks)
{
    // The same rounds on a copy: the chaining values and the buffer stay as
    // they were, whatever the caller's message state.
    uint32_t h[5];
    for (int i = 0; i < 5; ++i)
        h[i] = h_[i];
    const unsigned char zero[64] = {};
    for (uint32_t i = 0; i < blocks; ++i)
        compressBlock(h, zero);
    wipe(h, sizeof h);
}

void SHA1::compressBlocks(const unsigned char* data, uint32_t blocks)
{
    for (uint32_t i = 0; i < blocks; ++i)
        compressBlock(h_, data + 64 * i);
}

void SHA1::final(unsigned char* out)
{
    // Padding has to come first because it still changes the chaining words.
    pad(true);
    for (int i = 0; i < 5; ++i)
        storeBE(out + 4 * i, h_[i]);
}
