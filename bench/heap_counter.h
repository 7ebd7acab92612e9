#pragma once
// The heap a benchmark program has in use (liveBytes), counted by replacing the global
// operator new and delete with ones that keep a size header in front of each block.
// Include in exactly one file of a benchmark program: the replacements are definitions.
#include <stdlib.h>

#include <atomic>
#include <new>

namespace {
std::atomic<long long> liveBytes{0};
}

void* operator new(size_t n)
{
    size_t* p = static_cast<size_t*>(malloc(n + 16));
    if (!p)
        throw std::bad_alloc();
    *p = n;
    liveBytes += static_cast<long long>(n);
    return reinterpret_cast<char*>(p) + 16;
}
void operator delete(void* q) noexcept
{
    if (!q)
        return;
    size_t* p = reinterpret_cast<size_t*>(static_cast<char*>(q) - 16);
    liveBytes -= static_cast<long long>(*p);
    free(p);
}
void operator delete(void* q, size_t) noexcept
{
    operator delete(q);
}
