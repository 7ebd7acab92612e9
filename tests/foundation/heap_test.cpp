// Container blocks report the size they were asked for, whatever the C runtime
// rounds underneath, after growing and shrinking alike, and keep their bytes;
// list and tree nodes come from the plain heap.
#include <gtest/gtest.h>
#include <cstdint>
#include <cstring>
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

}  // namespace
