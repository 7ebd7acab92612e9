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

}  // namespace cryptobytes
