#pragma once
// Handling of secret bytes: keys, password hashes and MACs. Internal to crypto/.
#include <stddef.h>
#include <stdint.h>

namespace cryptobytes {

// Clears secret bytes through a volatile pointer, so the compiler cannot drop
// the stores as dead before the memory is freed or goes out of scope.
inline void wipe(void* p, size_t n)
{
    volatile unsigned char* b = static_cast<unsigned char*>(p);
    while (n--)
        *b++ = 0;
}

// Compares without an early exit: the time taken depends only on n, so it says
// nothing about where a forged MAC or proof first differs.
inline bool sameBytes(const unsigned char* a, const unsigned char* b, uint32_t n)
{
    unsigned char diff = 0;
    for (uint32_t i = 0; i < n; ++i)
        diff |= (unsigned char)(a[i] ^ b[i]);
    return diff == 0;
}

// Branch-free masks for code whose running time must not depend on secret
// values (decrypted padding and MACs): all ones when the condition holds, zero
// otherwise. The comparisons are done in arithmetic, not with conditional
// jumps. maskIfLess needs both operands below 2^31.
inline uint32_t maskIfLess(uint32_t a, uint32_t b)
{
    return 0u - ((a - b) >> 31);
}

inline uint32_t maskIfZero(uint32_t a)
{
    return 0u - (((a - 1) >> 31) & (~a >> 31));
}

// a where mask is all ones, b where it is zero.
inline uint32_t selectByMask(uint32_t mask, uint32_t a, uint32_t b)
{
    return (a & mask) | (b & ~mask);
}

}  // namespace cryptobytes
