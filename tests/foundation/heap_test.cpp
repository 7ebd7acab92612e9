// Container blocks report the size they were asked for, whatever the C runtime
// rounds underneath, after growing and shrinking alike, and keep their bytes;
// list and tree nodes come from the plain heap.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
#include <thread>
#include <vector>
#include "foundation/heap.h"

namespace {

TEST(Heap, BlocksReportTheirRequestedSizeAcrossReallocation)
{
    // Odd sizes, sizes at and around the C runtime's own steps, and a large block
    // (which the heap serves from its own mapping).
    const size_t sizes[] = {1, 7, 8, 24, 25, 40, 4096, 4097, 1 << 20, 24, 3};
    void* block = nullptr;
    size_t kept = 0;
    for (size_t n : sizes) {
        unsigned char* b = static_cast<unsigned char*>(blockRealloc(block, n));
        ASSERT_NE(b, nullptr);
        ASSERT_EQ(blockSize(b), n);
        // What fitted in both the old and the new size came along.
        size_t both = kept < n ? kept : n;
        for (size_t i = 0; i < both; ++i)
            ASSERT_EQ(b[i], static_cast<unsigned char>(i * 7)) << "byte " << i << " after resizing to " << n;
        for (size_t i = 0; i < n; ++i)
            b[i] = static_cast<unsigned char>(i * 7);
        block = b, kept = n;
    }
    blockFree(block);
    blockFree(nullptr);

    void* fresh = blockAlloc(40);
    ASSERT_NE(fresh, nullptr);
    EXPECT_EQ(blockSize(fresh), 40u);
    // Aligned as malloc's blocks are, for elements that need it.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(fresh) % 16, 0u);
    blockFree(fresh);

    void* node = nodeAlloc(48);
    ASSERT_NE(node, nullptr);
    std::memset(node, 0xAB, 48);
    nodeFree(node);
}

// Small blocks made on the windows' thread may be freed or grown on another (a text
// handed to a connection's thread): they keep their bytes, and what another thread
// gives back serves later blocks without harm, while every thread keeps working.
TEST(Heap, BlocksCrossThreadsWhole)
{
    const size_t kBlocks = 2000;
    std::vector<unsigned char*> made;
    for (size_t i = 0; i < kBlocks; ++i) {
        size_t n = 1 + i % 300;
        unsigned char* b = static_cast<unsigned char*>(blockAlloc(n));
        ASSERT_NE(b, nullptr);
        memset(b, (int)(i & 0xFF), n);
        made.push_back(b);
    }
    bool intact = true;
    std::thread other([&] {
        for (size_t i = 0; i < kBlocks; ++i) {
            size_t n = 1 + i % 300;
            for (size_t k = 0; k < n; ++k)
                intact = intact && made[i][k] == (unsigned char)(i & 0xFF);
            if (i % 2) {
                blockFree(made[i]);
                made[i] = nullptr;
            } else {
                // Past the largest listed size: the bytes move to a block of its own.
                made[i] = static_cast<unsigned char*>(blockRealloc(made[i], n + 600));
                for (size_t k = 0; k < n; ++k)
                    intact = intact && made[i][k] == (unsigned char)(i & 0xFF);
                intact = intact && blockSize(made[i]) == n + 600;
            }
        }
    });
    // Meanwhile this thread goes on making and dropping blocks of the same sizes.
    for (int round = 0; round < 50; ++round) {
        void* mine[64];
        for (size_t i = 0; i < 64; ++i) {
            mine[i] = blockAlloc(1 + (i * 7) % 300);
            memset(mine[i], 0x5A, 1 + (i * 7) % 300);
        }
        for (void* b : mine)
            blockFree(b);
    }
    other.join();
    EXPECT_TRUE(intact);
    // What the other thread gave back is taken again here, whole and apart.
    std::vector<unsigned char*> again;
    for (size_t i = 0; i < kBlocks; ++i) {
        size_t n = 1 + i % 300;
        unsigned char* b = static_cast<unsigned char*>(blockAlloc(n));
        ASSERT_EQ(blockSize(b), n);
        memset(b, 0xC3, n);
        again.push_back(b);
    }
    for (size_t i = 0; i < kBlocks; i += 2)
        for (size_t k = 0; k < 1 + i % 300; ++k)
            ASSERT_EQ(made[i][k], (unsigned char)(i & 0xFF)) << "block " << i << " changed under a later one";
    for (unsigned char* b : again)
        blockFree(b);
    for (unsigned char* b : made)
        blockFree(b);
}

TEST(Heap, KeptTextsAreWholeCopies)
{
    const char source[] = "interface-name";
    char* kept = keepText(source, 9);
    ASSERT_NE(kept, nullptr);
    EXPECT_STREQ(kept, "interface");
    EXPECT_NE(kept, source);
    freeText(kept);
    EXPECT_EQ(keepText(nullptr, 3), nullptr);
    freeText(nullptr);
    char* empty = keepText("", 0);
    EXPECT_STREQ(empty, "");
    freeText(empty);
}

// Arena blocks dropped on the heap lists' thread are kept for the next document; the
// parser may run on any thread, so blocks made on one thread and freed on another
// (either way) must stay whole, and what is kept comes back only once.
TEST(Heap, ArenaBlocksCrossThreadsWhole)
{
    const size_t kBlocks = 600;  // past what is kept, so some go back to the C runtime
    const size_t sizes[] = {kArenaBlockBytes, kArenaBlockBytes, kArenaBlockBytes + 40, 64};
    auto fill = [&](std::vector<unsigned char*>& v, unsigned char mark) {
        for (size_t i = 0; i < kBlocks; ++i) {
            v.push_back(static_cast<unsigned char*>(arenaBlockAlloc(sizes[i % 4])));
            memset(v.back(), mark, sizes[i % 4]);
        }
    };
    auto intact = [&](const std::vector<unsigned char*>& v, unsigned char mark) {
        for (size_t i = 0; i < v.size(); ++i)
            for (size_t k = 0; k < sizes[i % 4]; ++k)
                if (v[i][k] != mark)
                    return false;
        return true;
    };
    auto drop = [&](std::vector<unsigned char*>& v) {
        for (size_t i = 0; i < v.size(); ++i)
            arenaBlockFree(v[i], sizes[i % 4]);
        v.clear();
    };
    std::vector<unsigned char*> here, there;
    fill(here, 0x11);
    bool whole = true;
    std::thread other([&] {
        fill(there, 0x22);
        whole = intact(here, 0x11);
        drop(here);  // made on the lists' thread, freed here
    });
    // Meanwhile the lists' thread makes and drops documents of its own.
    for (int round = 0; round < 20; ++round) {
        std::vector<unsigned char*> mine;
        fill(mine, 0x33);
        ASSERT_TRUE(intact(mine, 0x33));
        drop(mine);
    }
    other.join();
    EXPECT_TRUE(whole);
    ASSERT_TRUE(intact(there, 0x22));
    drop(there);  // made on the other thread, freed (and kept) here
    // Two documents at once never share a block.
    std::vector<unsigned char*> a, b;
    fill(a, 0x44);
    fill(b, 0x55);
    EXPECT_TRUE(intact(a, 0x44));
    EXPECT_TRUE(intact(b, 0x55));
    drop(a);
    drop(b);
    arenaBlockFree(nullptr, kArenaBlockBytes);
}

}  // namespace
