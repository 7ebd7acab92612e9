#include "foundation/heap.h"
#include <cstdlib>
#include <cstdint>

const char* abortMessage = nullptr;

#ifdef _WIN32
#include <malloc.h>

// The C runtime records the requested size of each block and _msize reports it.
size_t blockSize(const void* block)
{
    return block ? _msize(const_cast<void*>(block)) : 0;
}

void* blockAlloc(size_t bytes)
{
    return std::malloc(bytes);
}
void* blockRealloc(void* block, size_t bytes)
{
    return std::realloc(block, bytes);
}
void blockFree(void* block)
{
    std::free(block);
}

void abortProcess()
{
    // A GUI process would otherwise show a "Runtime error" message box and wait.
    _set_error_mode(_OUT_TO_STDERR);
    std::abort();
}
#else
// glibc rounds block sizes up, so the host build keeps the requested size in a
// header in front of the block; capacities then come out the same as on Windows.
namespace {
const size_t kHeader = 16;  // keeps the block 16-byte aligned, as malloc's are

size_t& sizeOf(void* raw)
{
    return *static_cast<size_t*>(raw);
}
}

size_t blockSize(const void* block)
{
    if (!block)
        return 0;
    return sizeOf(const_cast<char*>(static_cast<const char*>(block)) - kHeader);
}

void* blockAlloc(size_t bytes)
{
    if (bytes > SIZE_MAX - kHeader)
        return nullptr;
    void* raw = std::malloc(bytes + kHeader);
    if (!raw)
        return nullptr;
    sizeOf(raw) = bytes;
    return static_cast<char*>(raw) + kHeader;
}

void* blockRealloc(void* block, size_t bytes)
{
    if (!block)
        return blockAlloc(bytes);
    if (bytes > SIZE_MAX - kHeader)
        return nullptr;
    void* raw = std::realloc(static_cast<char*>(block) - kHeader, bytes + kHeader);
    if (!raw)
        return nullptr;
    sizeOf(raw) = bytes;
    return static_cast<char*>(raw) + kHeader;
}

void blockFree(void* block)
{
    if (block)
        std::free(static_cast<char*>(block) - kHeader);
}

void abortProcess()
{
    std::abort();
}
#endif

void crash()
{
    // An access fault rather than abort: the crash handler sees it with the stack
    // intact. The first page is never mapped; an address in it other than null
    // keeps the sanitizers from reporting the store as a bug of its own.
    volatile uintptr_t nowhere = 8;
    *reinterpret_cast<volatile int*>(nowhere) = 0;
    std::abort();
}

// A call of an operation that a class left unimplemented (a pure virtual called
// from a constructor or destructor, or through a dead object).
extern "C" void __cxa_pure_virtual()
{
    abortMessage = "pure virtual function called";
    abortProcess();
}
