/*
 * Holds the gap table that the shellSort template walks, and the uint32_t overload that calls it.
 */
#include "foundation/sort.h"

namespace sort_detail {
const uint32_t shellGaps[17] = {436692, 198496, 90225, 41011, 18641, 8473, 3851, 1750, 701,
                                301,    132,    57,    23,    10,    4,    1,    0};
}

void shellSort(uint32_t* first, uint32_t* end)
{
    shellSort(first, end, [](uint32_t a, uint32_t b) { return a < b; });
}
