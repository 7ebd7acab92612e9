#pragma once
// Blocks for the many small objects a descriptor package is made of: a package of
// twenty thousand fields is as many slots and field packers, each a block of a few
// dozen bytes. The Windows C runtime takes about 100 ns to hand out such a block
// and half that to take it back, more than reading the field costs; here a block
// is taken from and given back to a free list of its size in a few instructions.
//
// SmallBlocks keeps the free blocks of each 16-byte size up to kLargest bytes and
// cuts new blocks from chunks it keeps: memory freed here serves the next objects
// of that size (a package loaded again reuses the blocks of the last one). The free
// blocks of a size are listed in an array of their own rather than linked through
// themselves, so that taking one reads no memory gone cold since it was freed.
// Larger requests go to malloc. Like every count of the object core it is used on
// the GUI thread only.
//
// smallAlloc / smallFree are the process's one set of lists; larger blocks go to the
// global operator new. In builds under the address sanitizer every block does, so
// that each object keeps its own checks for leaks, overruns and use after free; a
// test program that replaces operator new and delete to find uses after free
// (tests/toolkit) sends later blocks there too with smallBlocksToGlobalHeap.
#include <cstddef>
#include <cstdint>

// Set in builds under the address sanitizer: the heap's own lists are left out there,
// so that every block keeps the sanitizer's checks.
#if defined(__SANITIZE_ADDRESS__)
#define RUVELO_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define RUVELO_ADDRESS_SANITIZER 1
#endif
#endif

#include "foundation/export.h"

class RUVELO_EXPORT SmallBlocks {
public:
    static constexpr size_t kGrain = 16;
    static constexpr size_t kLargest = 512;
    static constexpr size_t kChunk = 64 * 1024;
    // How far below the top of a free list alloc fetches ahead, in blocks.
    static constexpr size_t kAhead = 32;

    // Blocks of kLineFrom bytes or more start on a cache line of kLine bytes when
    // `lineAligned`: the objects made there keep what is read most in their first line.
    static constexpr size_t kLine = 64;
    static constexpr size_t kLineFrom = 128;

    explicit SmallBlocks(bool lineAligned = false);
    // Frees the chunks: every block of the lists goes with them. The process's
    // lists are never destroyed, since objects may outlive any point of the exit.
    ~SmallBlocks();
    SmallBlocks(const SmallBlocks&) = delete;
    SmallBlocks& operator=(const SmallBlocks&) = delete;

    // A block of at least `bytes` (16-byte aligned); never null (an exhausted heap
    // stops the process, as the containers do). A block of the free list is taken
    // inline; the rest is cut or allocated out of line.
    void* alloc(size_t bytes)
    {
        if (bytes && bytes <= kLargest) {
            Shelf& shelf = shelves_[(bytes - 1) / kGrain];
            if (shelf.count) {
                // The list is read from its top down, and the next package's blocks
                // are taken long after the last one's were listed: fetch a few lines
                // of it ahead, or every eighth block waits for memory.
                __builtin_prefetch(shelf.blocks + (shelf.count > kAhead ? shelf.count - kAhead : 0));
                return shelf.blocks[--shelf.count];
            }
        }
        return allocMore(bytes);
    }
    // `bytes` is the size the block was asked for; null is ignored.
    void free(void* block, size_t bytes)
    {
        if (block && bytes && bytes <= kLargest) {
            Shelf& shelf = shelves_[(bytes - 1) / kGrain];
            if (shelf.count < shelf.room) {
                shelf.blocks[shelf.count++] = block;
                return;
            }
        }
        freeMore(block, bytes);
    }

    // Bytes taken from the C runtime for chunks so far.
    size_t chunkBytes() const { return chunkBytes_; }
    // Whether the block was cut from one of the chunks.
    bool owns(const void* block) const;

private:
    struct FreeBlock {
        FreeBlock* next;
    };
    struct Shelf {
        void** blocks;  // malloc'ed; room entries
        size_t count;
        size_t room;
    };
    static constexpr size_t kClasses = kLargest / kGrain;

    void* allocMore(size_t bytes);
    void freeMore(void* block, size_t bytes);

    Shelf shelves_[kClasses];
    FreeBlock* chunks_;  // each chunk begins with a link to the one before
    char* cut_;          // the unused rest of the newest chunk
    char* cutEnd_;
    bool lineAligned_;
    char* lineCut_;  // the same for line-aligned blocks, which have chunks of their own
    char* lineCutEnd_;
    size_t chunkBytes_;
};

RUVELO_EXPORT void* smallAlloc(size_t bytes);
RUVELO_EXPORT void smallFree(void* block, size_t bytes);
// From now on smallAlloc takes every block from the global operator new; blocks it
// gave out before still go back to their lists.
RUVELO_EXPORT void smallBlocksToGlobalHeap();

// Class-level allocation through smallAlloc, for a base class of many small objects.
// With a virtual destructor, deleting through any base gives the whole object's size.
#define RUVELO_SMALL_BLOCKS                                \
    static void* operator new(size_t bytes)                \
    {                                                      \
        return smallAlloc(bytes);                          \
    }                                                      \
    static void operator delete(void* block, size_t bytes) \
    {                                                      \
        smallFree(block, bytes);                           \
    }
