// Freed objects stay poisoned, for the Windows tests that look for a use after free.
// Wine's heap, like the Windows one, keeps most of a freed block as it was, so a call
// through a freed object usually still works and the fault goes unseen. Linked into a
// test program, these replacements fill every block with 0xA5 when it is deleted and
// keep it out of circulation for a while (the newest blocks up to a budget), so that a
// later call through it reads 0xA5A5... pointers and faults at once: the test program
// then fails with the faulting address (tests/toolkit/screen_main.cpp).
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <new>

#include "foundation/small_blocks.h"

namespace {

const unsigned char kPoison = 0xA5;
// A block's size sits in front of it; the header keeps the block 16-byte aligned.
const size_t kHeader = 16;
const size_t kQuarantineBlocks = 1u << 16;
const size_t kQuarantineBytes = 64u << 20;

struct Quarantine {
    void* blocks[kQuarantineBlocks];
    size_t sizes[kQuarantineBlocks];
    size_t head = 0, count = 0, bytes = 0;
};

Quarantine quarantine;
std::atomic_flag busy = ATOMIC_FLAG_INIT;

void lock()
{
    while (busy.test_and_set(std::memory_order_acquire)) {
    }
}

void unlock()
{
    busy.clear(std::memory_order_release);
}

void* allocate(size_t n)
{
    unsigned char* p = static_cast<unsigned char*>(std::malloc(n + kHeader));
    if (!p)
        return nullptr;
    std::memcpy(p, &n, sizeof n);
    return p + kHeader;
}

void* allocateOrThrow(size_t n)
{
    void* p = allocate(n);
    if (!p)
        throw std::bad_alloc();
    return p;
}

void release(void* q)
{
    if (!q)
        return;
    unsigned char* p = static_cast<unsigned char*>(q) - kHeader;
    size_t n = 0;
    std::memcpy(&n, p, sizeof n);
    std::memset(q, kPoison, n);
    lock();
    // The oldest blocks go back to the heap once the quarantine is full.
    while (quarantine.count == kQuarantineBlocks || (quarantine.count && quarantine.bytes + n > kQuarantineBytes)) {
        size_t oldest = (quarantine.head + kQuarantineBlocks - quarantine.count) % kQuarantineBlocks;
        std::free(quarantine.blocks[oldest]);
        quarantine.bytes -= quarantine.sizes[oldest];
        --quarantine.count;
    }
    quarantine.blocks[quarantine.head] = p;
    quarantine.sizes[quarantine.head] = n;
    quarantine.head = (quarantine.head + 1) % kQuarantineBlocks;
    ++quarantine.count;
    quarantine.bytes += n;
    unlock();
}

}  // namespace

void* operator new(size_t n)
{
    return allocateOrThrow(n);
}

void* operator new[](size_t n)
{
    return allocateOrThrow(n);
}

void* operator new(size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n);
}

void* operator new[](size_t n, const std::nothrow_t&) noexcept
{
    return allocate(n);
}

void operator delete(void* q) noexcept
{
    release(q);
}

void operator delete[](void* q) noexcept
{
    release(q);
}

void operator delete(void* q, size_t) noexcept
{
    release(q);
}

void operator delete[](void* q, size_t) noexcept
{
    release(q);
}

void operator delete(void* q, const std::nothrow_t&) noexcept
{
    release(q);
}

void operator delete[](void* q, const std::nothrow_t&) noexcept
{
    release(q);
}

namespace {
// Slots, packers and the other small objects of the descriptor engine are kept in
// lists of their own: from here on they come from these replacements too.
struct SmallBlocksHere {
    SmallBlocksHere() { smallBlocksToGlobalHeap(); }
} smallBlocksHere;
}  // namespace
