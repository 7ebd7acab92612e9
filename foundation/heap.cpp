#include "foundation/heap.h"
#include <cstdlib>
#include <atomic>
#include <cstdint>
#include <cstring>

#include "foundation/small_blocks.h"
#include "foundation/thread_key.h"

const char* abortMessage = nullptr;

// Every block carries its requested size in a header in front of it, so
// blockSize is one read. The C runtime's own answer is no substitute: glibc
// rounds sizes up (capacities would differ between the builds), and on Windows
// _msize is a call into the heap, under its lock, which vector::push_back and
// every string append would pay again and again.
//
// Most container blocks are small and made and dropped on the GUI thread (a type
// of a descriptor package has a dozen lists and texts), and the Windows C runtime
// takes about 150 ns to hand out and take back each one. Blocks of up to
// SmallBlocks::kLargest bytes, header included, asked for on the thread that made
// the first block, come from size lists of their own; the header's second word
// names the list (0: a C runtime block). Another thread may free or grow such a
// block (a text handed to a connection's thread): it hands the block back through
// a lock-free stack that the lists' thread empties when it next takes a block.
// Builds under the address sanitizer take every block from the C runtime, so that
// each keeps its own checks (and a text kept with keepText but given to free is
// reported: the block begins before the text).
namespace {
const size_t kHeader = kBlockHeader;

struct Header {
    size_t size;   // what was asked for; blockSize reads it inline
    size_t shelf;  // 0 for a C runtime block, else the list's block size
};
static_assert(sizeof(Header) == kHeader && offsetof(Header, size) == 0,
              "blockSize reads the header's first word");

Header& headerOf(void* raw)
{
    return *static_cast<Header*>(raw);
}

void* rawOf(const void* block)
{
    return const_cast<char*>(static_cast<const char*>(block)) - kHeader;
}

// glibc is faster than the Windows C runtime, but its per-thread caches keep only a
// few free blocks of each size: a package's thousands of small blocks, freed
// together, spill into its slower bins, and reading and resolving one took a tenth
// more instructions there than with the lists.
#if defined(RUVELO_ADDRESS_SANITIZER)
#define RUVELO_HEAP_PLAIN 1
#endif

#ifndef RUVELO_HEAP_PLAIN
std::atomic<uintptr_t> listsThread{0};
// Blocks other threads gave back, linked through their first payload word.
std::atomic<void*> handedBack{nullptr};

// Made on first use and never destroyed: containers of static objects are freed
// after any point of the exit a destructor could run at. Only the lists' thread
// reaches it.
SmallBlocks* listsMade = nullptr;

SmallBlocks& lists()
{
    if (!listsMade)
        listsMade = new SmallBlocks();
    return *listsMade;
}

bool onListsThread()
{
    uintptr_t mine = currentThreadKey();
    uintptr_t owner = listsThread.load(std::memory_order_relaxed);
    if (owner == mine)
        return true;
    if (owner)
        return false;
    // The first block of the process names the thread (static constructors run on
    // the main thread, which runs the windows).
    return listsThread.compare_exchange_strong(owner, mine) || owner == mine;
}

void*& linkOf(void* raw)
{
    return *reinterpret_cast<void**>(static_cast<char*>(raw) + kHeader);
}

void takeBackHanded()
{
    void* raw = handedBack.exchange(nullptr, std::memory_order_acquire);
    while (raw) {
        void* next = linkOf(raw);
        lists().free(raw, headerOf(raw).shelf);
        raw = next;
    }
}

void giveBack(void* raw)
{
    size_t shelf = headerOf(raw).shelf;
    if (onListsThread()) {
        lists().free(raw, shelf);
        return;
    }
    void* head = handedBack.load(std::memory_order_relaxed);
    do
        linkOf(raw) = head;
    while (
        !handedBack.compare_exchange_weak(head, raw, std::memory_order_release, std::memory_order_relaxed));
}

// A listed block for `total` bytes (header included), or null for the C runtime.
void* listedRaw(size_t total)
{
    if (total > SmallBlocks::kLargest || !onListsThread())
        return nullptr;
    if (handedBack.load(std::memory_order_relaxed))
        takeBackHanded();
    void* raw = lists().alloc(total);
    headerOf(raw).shelf = (total + SmallBlocks::kGrain - 1) / SmallBlocks::kGrain * SmallBlocks::kGrain;
    return raw;
}

// Arena blocks kept for the next document, linked through their first word; only
// the lists' thread reaches them.
void* keptArenaBlocks = nullptr;
size_t keptArenaCount = 0;
const size_t kArenaKeptMost = kArenaKeptBytes / kArenaBlockBytes;

void* takeArenaBlock(size_t bytes)
{
    if (bytes != kArenaBlockBytes || !keptArenaBlocks || !onListsThread())
        return nullptr;
    void* b = keptArenaBlocks;
    keptArenaBlocks = *static_cast<void**>(b);
    --keptArenaCount;
    return b;
}

bool keepArenaBlock(void* block, size_t bytes)
{
    if (bytes != kArenaBlockBytes || keptArenaCount >= kArenaKeptMost || !onListsThread())
        return false;
    *static_cast<void**>(block) = keptArenaBlocks;
    keptArenaBlocks = block;
    ++keptArenaCount;
    return true;
}
#else
void* listedRaw(size_t)
{
    return nullptr;
}
void giveBack(void*)
{}
void* takeArenaBlock(size_t)
{
    return nullptr;
}
bool keepArenaBlock(void*, size_t)
{
    return false;
}
#endif
}  // namespace

void* blockAlloc(size_t bytes)
{
    if (bytes > SIZE_MAX - kHeader)
        return nullptr;
    void* raw = listedRaw(bytes + kHeader);
    if (!raw) {
        raw = std::malloc(bytes + kHeader);
        if (!raw)
            return nullptr;
        headerOf(raw).shelf = 0;
    }
    headerOf(raw).size = bytes;
    return static_cast<char*>(raw) + kHeader;
}

void* blockRealloc(void* block, size_t bytes)
{
    if (!block)
        return blockAlloc(bytes);
    if (bytes > SIZE_MAX - kHeader)
        return nullptr;
    void* raw = rawOf(block);
    Header& h = headerOf(raw);
    if (h.shelf) {
        // A listed block: it keeps its place while the new size fits (the lists'
        // blocks are only given back whole, so any thread may note a new size).
        if (bytes + kHeader <= h.shelf) {
            h.size = bytes;
            return block;
        }
        void* grown = blockAlloc(bytes);
        if (!grown)
            return nullptr;
        std::memcpy(grown, block, h.size < bytes ? h.size : bytes);
        giveBack(raw);
        return grown;
    }
    raw = std::realloc(raw, bytes + kHeader);
    if (!raw)
        return nullptr;
    headerOf(raw).size = bytes;
    return static_cast<char*>(raw) + kHeader;
}

void blockFree(void* block)
{
    if (!block)
        return;
    void* raw = rawOf(block);
    if (headerOf(raw).shelf)
        giveBack(raw);
    else
        std::free(raw);
}

char* keepText(const char* text, size_t n)
{
    if (!text)
        return nullptr;
    char* copy = static_cast<char*>(blockAlloc(n + 1));
    if (!copy) {
        abortMessage = "keepText out of memory";
        abortProcess();
    }
    std::memcpy(copy, text, n);
    copy[n] = 0;
    return copy;
}

void* arenaBlockAlloc(size_t bytes)
{
    void* b = takeArenaBlock(bytes);
    return b ? b : std::malloc(bytes);
}

void arenaBlockFree(void* block, size_t bytes)
{
    if (block && !keepArenaBlock(block, bytes))
        std::free(block);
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
