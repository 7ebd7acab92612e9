/*
 * Rotates 32-bit words and converts them to and from four bytes by shifts, so results do not
 * depend on the machine's byte order.
 */
#pragma once
// Word/byte conversions of the digests and ciphers. Internal to crypto/.
#include <stdint.h>

namespace cryptobytes {

// n must be 1 to 31: 0 would make the other shift 32, which is undefined.
inline uint32_t rotl(uint32_t x, int n)
{
    return (x << n) | (x >> (32 - n));
}
inline uint32_t rotr(uint32_t x, int n)
{
    return (x >> n) | (x << (32 - n));
}

inline uint32_t loadBE(const unsigned char* p)
{
    // Widening to unsigned first keeps the shift by 24 out of the sign bit of int.
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline uint32_t loadLE(const unsigned char* p)
{
    return (uint32_t(p[3]) << 24) | (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

inline void storeBE(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

inline void storeLE(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)v;
    p[1] = (unsigned char)(v >> 8);
    p[2] = (unsigned char)(v >> 16);
    p[3] = (unsigned char)(v >> 24);
}

}  // namespace cryptobytes
