#include "foundation/heap.h"
#include <cstdlib>
#include <cstdint>

const char* abortMessage = nullptr;

// Every block carries its requested size in a header in front of it, so
// blockSize is one read. The C runtime's own answer is no substitute: glibc
// rounds sizes up (capacities would differ between the builds), and on Windows
// _msize is a call into the heap, under its lock, which vector::push_back and
// every string append would pay again and again.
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

void* nodeAlloc(size_t bytes)
{
    return std::malloc(bytes);
}

void nodeFree(void* node)
{
    std::free(node);
}

#ifdef _WIN32
void abortProcess()
{
    // A GUI process would otherwise show a "Runtime error" message box and wait.
    _set_error_mode(_OUT_TO_STDERR);
    std::abort();
}
#else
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
