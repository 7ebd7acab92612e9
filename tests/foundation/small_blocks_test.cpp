#include "foundation/small_blocks.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <new>

#include <gtest/gtest.h>

#include "foundation/base.h"

// This program's own operator new counts the blocks it hands out.
static int globalNews = 0;
void* operator new(size_t n)
{
    ++globalNews;
    void* p = malloc(n ? n : 1);
    if (!p)
        throw std::bad_alloc();
    return p;
}
void operator delete(void* p) noexcept
{
    free(p);
}
void operator delete(void* p, size_t) noexcept
{
    free(p);
}

namespace {

// Blocks of every size class in use at once never overlap, keep what was written
// into them, and are 16-byte aligned (on a cache line from kLineFrom bytes, where the
// heap is asked to); a freed block serves the next request of its class and no other.
void everyClassDistinctAlignedAndReused(bool lineAligned)
{
    SmallBlocks heap(lineAligned);
    const size_t sizes[] = {1, 15, 16, 17, 40, 100, 255, 256, 257, 500, 512};
    const int kEach = 300;  // several chunks' worth of the larger classes
    void* blocks[sizeof(sizes) / sizeof(sizes[0])][kEach];
    for (size_t s = 0; s < sizeof(sizes) / sizeof(sizes[0]); ++s) {
        for (int i = 0; i < kEach; ++i) {
            blocks[s][i] = heap.alloc(sizes[s]);
            ASSERT_NE(nullptr, blocks[s][i]);
            EXPECT_EQ(0u, (uintptr_t)blocks[s][i] % 16);
            size_t classBytes =
                (sizes[s] + SmallBlocks::kGrain - 1) / SmallBlocks::kGrain * SmallBlocks::kGrain;
            if (lineAligned && classBytes >= SmallBlocks::kLineFrom) {
                EXPECT_EQ(0u, (uintptr_t)blocks[s][i] % SmallBlocks::kLine) << "size " << sizes[s];
            }
            memset(blocks[s][i], (int)(s * 31 + i) & 0xFF, sizes[s]);
        }
    }
    for (size_t s = 0; s < sizeof(sizes) / sizeof(sizes[0]); ++s) {
        for (int i = 0; i < kEach; ++i) {
            const unsigned char* p = static_cast<unsigned char*>(blocks[s][i]);
            for (size_t k = 0; k < sizes[s]; ++k)
                ASSERT_EQ((s * 31 + i) & 0xFF, p[k])
                    << "size " << sizes[s] << " block " << i << " byte " << k;
        }
    }
    size_t chunks = heap.chunkBytes();
    EXPECT_GT(chunks, SmallBlocks::kChunk);

    heap.free(blocks[4][7], 40);
    EXPECT_NE(blocks[4][7], heap.alloc(16)) << "a 16-byte request took a 48-byte block";
    EXPECT_EQ(blocks[4][7], heap.alloc(33)) << "the freed block of the class served the next request";
    for (size_t s = 0; s < sizeof(sizes) / sizeof(sizes[0]); ++s)
        for (int i = 0; i < kEach; ++i)
            if (!(s == 4 && i == 7))
                heap.free(blocks[s][i], sizes[s]);
    // Everything freed is used again before a new chunk is cut.
    for (size_t s = 0; s < sizeof(sizes) / sizeof(sizes[0]); ++s)
        for (int i = 0; i < kEach; ++i)
            if (sizes[s] <= SmallBlocks::kLargest)
                heap.alloc(sizes[s]);
    EXPECT_EQ(chunks, heap.chunkBytes());
    heap.free(nullptr, 8);
}

TEST(SmallBlocks, BlocksOfEveryClassAreDistinctAlignedAndReused)
{
    for (bool lineAligned : {false, true}) {
        SCOPED_TRACE(lineAligned ? "line-aligned" : "16-byte aligned");
        everyClassDistinctAlignedAndReused(lineAligned);
    }
}

// Objects whose base class takes its blocks from the process lists are deleted
// through any base with their whole size, and the next object of that size gets
// the block back.
class Small : public virtual IBase {
public:
    RUVELO_SMALL_BLOCKS
    explicit Small(int* gone) : gone(gone) {}
    ~Small() override { ++*gone; }
    int* gone;
};

class Larger : public Small {
public:
    explicit Larger(int* gone) : Small(gone) { memset(extra, 0x5A, sizeof extra); }
    char extra[200];
};

TEST(SmallBlocks, ObjectsDeletedThroughTheirBaseGiveTheirBlocksBack)
{
    int gone = 0;
    IBase* a = new Larger(&gone);
    IBase* b = new Small(&gone);
    a->retain();
    b->retain();
    a->release();
    b->release();
    EXPECT_EQ(2, gone);
    Larger* c = new Larger(&gone);
    EXPECT_EQ(0x5A, c->extra[199]);
    c->retain();
    c->release();
    EXPECT_EQ(3, gone);
}

// Switched to the global heap (as the test programs that poison freed blocks do),
// objects come from operator new, and one made before the switch still goes back
// where it came from. Last in this program: the switch is for good.
TEST(SmallBlocks, AfterTheSwitchObjectsComeFromTheGlobalHeap)
{
    int gone = 0;
    Small* before = new Small(&gone);
    before->retain();
    smallBlocksToGlobalHeap();
    int news = globalNews;
    Small* after = new Small(&gone);
    EXPECT_EQ(news + 1, globalNews);
    after->retain();
    before->release();
    after->release();
    EXPECT_EQ(2, gone);
}

}  // namespace
