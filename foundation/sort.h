#pragma once
// The one sorting routine: Shell sort over a fixed gap table. Not stable.
#include <cstdint>
#include <utility>
#include "foundation/export.h"

namespace sort_detail {
// Gaps in the order they are used; the 0 ends the table.
extern RUVELO_EXPORT const uint32_t shellGaps[17];
}

// Sorts [first, end) in ascending unsigned order.
RUVELO_EXPORT void shellSort(uint32_t* first, uint32_t* end);

// Sorts records [first, end) by a strict less-than comparison; records move by value.
template <class T, class Less>
void shellSort(T* first, T* end, Less less)
{
    uint32_t size = static_cast<uint32_t>(end - first);
    for (const uint32_t* g = sort_detail::shellGaps; *g; ++g) {
        uint32_t gap = *g;
        for (uint32_t j = gap; j < size; ++j) {
            if (!less(first[j], first[j - gap]))
                continue;
            T v(std::move(first[j]));
            uint32_t hole = j;
            do {
                first[hole] = std::move(first[hole - gap]);
                hole -= gap;
            } while (hole >= gap && less(v, first[hole - gap]));
            first[hole] = std::move(v);
        }
    }
}
