// shellSort: unsigned order, records with a caller's order, sizes around the gaps.
#include <gtest/gtest.h>
#include <algorithm>
#include <random>
#include <vector>
#include "foundation/sort.h"
#include "foundation/string.h"

namespace {

TEST(ShellSort, UnsignedOrderAndTinyArrays)
{
    // As a signed number 0xFFFFFFFF would be -1 and come first; it has to come last.
    uint32_t a[] = {3, 0xFFFFFFFFu, 1};
    shellSort(a, a + 3);
    EXPECT_EQ(a[0], 1u);
    EXPECT_EQ(a[1], 3u);
    EXPECT_EQ(a[2], 0xFFFFFFFFu);
    uint32_t one[] = {5};
    shellSort(one, one + 1);
    EXPECT_EQ(one[0], 5u);
    shellSort(one, one);  // empty
    EXPECT_EQ(one[0], 5u);
}

TEST(ShellSort, MatchesStdSortAtManySizes)
{
    std::mt19937 rng(3);
    for (uint32_t size : {2u, 4u, 5u, 10u, 11u, 57u, 300u, 1751u, 9000u, 50000u}) {
        std::vector<uint32_t> v(size);
        for (auto& x : v)
            x = rng() % (size / 2 + 1);  // with repeats
        // Equal integers cannot be told apart, so std::sort gives the one right answer even with
        // repeats. The fixed seed makes a failure repeatable.
        std::vector<uint32_t> want = v;
        std::sort(want.begin(), want.end());
        shellSort(v.data(), v.data() + v.size());
        EXPECT_EQ(v, want) << size;
    }
}

TEST(ShellSort, RecordsByCallersOrder)
{
    struct Row {
        string name;
        uint32_t id;
    };
    std::vector<Row> rows;
    const char* names[] = {"delta", "alpha", "charlie", "bravo", "echo", "alpha"};
    for (uint32_t i = 0; i < 6; ++i)
        rows.push_back(Row{string(names[i]), i});
    // The two "alpha" rows have ids 1 and 5. Only names are checked below, because a shell sort
    // does not promise to keep equal records in their first order.
    shellSort(rows.data(), rows.data() + rows.size(),
              [](const Row& a, const Row& b) { return a.name.compare(b.name) < 0; });
    const char* want[] = {"alpha", "alpha", "bravo", "charlie", "delta", "echo"};
    for (int i = 0; i < 6; ++i)
        EXPECT_TRUE(rows[i].name == want[i]) << i;
    // Descending by id with the other comparison kind.
    shellSort(rows.data(), rows.data() + rows.size(), [](const Row& a, const Row& b) { return a.id > b.id; });
    // The ids are 0 to 5, so in descending order row 0 holds 5 and row 5 holds 0.
    for (uint32_t i = 0; i < 6; ++i)
        EXPECT_EQ(rows[i].id, 5 - i);
}

}  // namespace
