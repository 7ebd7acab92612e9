/*
 * Computes an MD5 digest over input that arrives in pieces of any size. update collects bytes in a
 * 64-byte buffer and runs transform on each full block, which folds it into the four state words.
 * final pads through the same update path and writes the words out, so it changes the state and
 * init must run before the next digest.
 */
#include "api/connection/md5.h"

#include <string.h>

namespace {
// n must lie between 1 and 31, since 0 would shift right by 32, which is undefined; kShift holds 4
// to 23.
inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}

const uint32_t kSine[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
const int kShift[64] = {7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22, 7, 12, 17, 22,
                        5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20, 5, 9,  14, 20,
                        4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23, 4, 11, 16, 23,
                        6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21, 6, 10, 15, 21};
}  // namespace

void MD5Context::init()
{
    bits = 0;
    a = 0x67452301;
    b = 0xefcdab89;
    c = 0x98badcfe;
    d = 0x10325476;
    memset(buffer, 0, sizeof buffer);
}

void MD5Context::transform(const uint8_t* block)
{
    // Words are put together low byte first, so the result does not depend on the byte order or
    // alignment of the host.
    uint32_t x[16];
    for (int i = 0; i < 16; ++i)
        x[i] = (uint32_t)block[4 * i] | ((uint32_t)block[4 * i + 1] << 8) |
               ((uint32_t)block[4 * i + 2] << 16) | ((uint32_t)block[4 * i + 3] << 24);
    uint32_t aa = a, bb = b, cc = c, dd = d;
    for (int i = 0; i < 64; ++i) {
        uint32_t f;
        int g;
        if (i < 16) {
            f = (bb & cc) | (~bb & dd);
            g = i;
        } else if (i < 32) {
            f = (dd & bb) | (~dd & cc);
            // Each group of 16 rounds visits all 16 words once in its own order; round 17 takes (5
            // * 17 + 1) % 16 = 6.
            g = (5 * i + 1) % 16;
        } else if (i < 48) {
            f = bb ^ cc ^ dd;
            g = (3 * i + 5) % 16;
        } else {
            f = cc ^ (bb | ~dd);
            g = (7 * i) % 16;
        }
        uint32_t t = dd;
        dd = cc;
        cc = bb;
        bb = bb + rotl(aa + f + kSine[i] + x[g], kShift[i]);
        aa = t;
    }
    a += aa;
    b += bb;
    c += cc;
    d += dd;
}

void MD5Context::update(const void* bytes, uint32_t length)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    // The fill level of the buffer is not stored but derived from the bit count: 70 bytes so far
    // are 560 bits, and 70 & 63 = 6.
    uint32_t used = (uint32_t)((bits >> 3) & 63);
    bits += (uint64_t)length << 3;
    while (length > 0) {
        uint32_t take = 64 - used < length ? 64 - used : length;
        memcpy(buffer + used, p, take);
        used += take;
        p += take;
        length -= take;
        if (used == 64) {
            transform(buffer);
            used = 0;
        }
    }
}

string MD5Context::final()
{
    // Saved first, because the padding passes through update and would be counted in bits.
    uint64_t length = bits;
    uint8_t pad[72];
    uint32_t used = (uint32_t)((bits >> 3) & 63);
    // Padding stops 8 bytes short of a block end to leave room for the length. With 10 bytes used
    // it adds 46; with 60 it adds 60 and spills into a second block. The largest case, 56 used,
    // needs 64, which fits in pad.
    uint32_t padLength = used < 56 ? 56 - used : 120 - used;
    memset(pad, 0, sizeof pad);
    pad[0] = 0x80;
    update(pad, padLength);
    uint8_t tail[8];
    for (int i = 0; i < 8; ++i)
        tail[i] = (uint8_t)(length >> (8 * i));
    update(tail, 8);
    char out[16];
    uint32_t words[4] = {a, b, c, d};
    for (int w = 0; w < 4; ++w)
        for (int i = 0; i < 4; ++i)
            out[4 * w + i] = (char)(words[w] >> (8 * i));
    return string(out, 16);
}
