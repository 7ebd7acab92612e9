#include "foundation/small_blocks.h"

#include <cstdlib>
#include <new>

#include "foundation/heap.h"

namespace {

size_t classOf(size_t bytes)
{
    return bytes ? (bytes - 1) / SmallBlocks::kGrain : 0;
}

void* orStop(void* block)
{
    if (!block) {
        abortMessage = "smallAlloc out of memory";
        abortProcess();
    }
    return block;
}

}  // namespace

SmallBlocks::SmallBlocks(bool lineAligned)
    : chunks_(nullptr), cut_(nullptr), cutEnd_(nullptr), lineAligned_(lineAligned), lineCut_(nullptr),
      lineCutEnd_(nullptr), chunkBytes_(0)
{
    for (Shelf& s : shelves_)
        s = Shelf{nullptr, 0, 0};
}

SmallBlocks::~SmallBlocks()
{
    for (Shelf& s : shelves_)
        std::free(s.blocks);
    while (FreeBlock* c = chunks_) {
        chunks_ = c->next;
        std::free(c);
    }
}

void* SmallBlocks::allocMore(size_t bytes)
{
    if (bytes > kLargest)
        return orStop(std::malloc(bytes));
    size_t c = classOf(bytes);
    Shelf& shelf = shelves_[c];
    if (shelf.count)
        return shelf.blocks[--shelf.count];
    size_t size = (c + 1) * kGrain;
    bool line = lineAligned_ && size >= kLineFrom;
    char*& cut = line ? lineCut_ : cut_;
    char*& cutEnd = line ? lineCutEnd_ : cutEnd_;
    if (line)
        size = (size + kLine - 1) / kLine * kLine;
    if ((size_t)(cutEnd - cut) < size) {
        // The rest of the old chunk (less than the largest block) is left unused.
        FreeBlock* chunk = static_cast<FreeBlock*>(orStop(std::malloc(kChunk)));
        chunk->next = chunks_;
        chunks_ = chunk;
        char* start = reinterpret_cast<char*>(chunk) + kGrain;  // blocks stay 16-byte aligned
        if (line)
            start += (kLine - reinterpret_cast<uintptr_t>(start) % kLine) % kLine;
        cut = start;
        cutEnd = reinterpret_cast<char*>(chunk) + kChunk;
        chunkBytes_ += kChunk;
    }
    void* b = cut;
    cut += size;
    return b;
}

void SmallBlocks::freeMore(void* block, size_t bytes)
{
    if (!block)
        return;
    if (bytes > kLargest) {
        std::free(block);
        return;
    }
    Shelf& shelf = shelves_[classOf(bytes)];
    if (shelf.count == shelf.room) {
        size_t room = shelf.room ? shelf.room * 2 : 256;
        shelf.blocks = static_cast<void**>(orStop(std::realloc(shelf.blocks, room * sizeof(void*))));
        shelf.room = room;
    }
    shelf.blocks[shelf.count++] = block;
}

namespace {
#ifdef RUVELO_ADDRESS_SANITIZER
const bool kPlainHeap = true;
#else
const bool kPlainHeap = false;
#endif

// Set once a test program's own operator new and delete are to see every object.
bool toGlobalHeap = false;

// Made on first use, so that objects made by other files' static constructors find
// it ready; never destroyed (see ~SmallBlocks). Its larger blocks start on a cache
// line: they hold the slots, whose destructors read only their first line and their
// count.
SmallBlocks& processBlocks()
{
    static SmallBlocks* blocks = new SmallBlocks(true);
    return *blocks;
}
}  // namespace

bool SmallBlocks::owns(const void* block) const
{
    const char* p = static_cast<const char*>(block);
    for (const FreeBlock* c = chunks_; c; c = c->next)
        if (p >= reinterpret_cast<const char*>(c) && p < reinterpret_cast<const char*>(c) + kChunk)
            return true;
    return false;
}

void smallBlocksToGlobalHeap()
{
    toGlobalHeap = true;
}

void* smallAlloc(size_t bytes)
{
    if (kPlainHeap || toGlobalHeap || bytes > SmallBlocks::kLargest)
        return ::operator new(bytes);
    return processBlocks().alloc(bytes);
}

void smallFree(void* block, size_t bytes)
{
    if (!block)
        return;
    // Blocks cut before the switch to the global heap still go back to their list.
    if (kPlainHeap || bytes > SmallBlocks::kLargest || (toGlobalHeap && !processBlocks().owns(block)))
        ::operator delete(block);
    else
        processBlocks().free(block, bytes);
}
