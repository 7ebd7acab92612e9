#pragma once
// Rectangle pairs with the intersection and union the system's IntersectRect and
// UnionRect give for them. The platform-free test checks Rect against the expected
// columns; the Windows test checks the same pairs against the system itself.
#include "foundation/geometry.h"

struct RectCase {
    const char* what;
    int32_t a[4];
    int32_t b[4];
    int32_t intersection[4];
    int32_t join[4];
};

inline Rect makeRect(const int32_t* c)
{
    Rect r;
    r.left = c[0], r.top = c[1], r.right = c[2], r.bottom = c[3];
    return r;
}

static const RectCase rectCases[] = {
    {"overlap", {0, 0, 10, 10}, {5, 5, 15, 15}, {5, 5, 10, 10}, {0, 0, 15, 15}},
    {"contained", {0, 0, 10, 10}, {2, 3, 4, 5}, {2, 3, 4, 5}, {0, 0, 10, 10}},
    {"equal", {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}},
    {"touching right edge", {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 0, 0, 0}, {0, 0, 20, 10}},
    {"touching bottom edge", {0, 0, 10, 10}, {0, 10, 10, 20}, {0, 0, 0, 0}, {0, 0, 10, 20}},
    {"touching corner", {0, 0, 10, 10}, {10, 10, 20, 20}, {0, 0, 0, 0}, {0, 0, 20, 20}},
    {"disjoint", {0, 0, 1, 1}, {5, 5, 6, 6}, {0, 0, 0, 0}, {0, 0, 6, 6}},
    {"negative coordinates", {-10, -10, 0, 0}, {-5, -20, 5, -5}, {-5, -10, 0, -5}, {-10, -20, 5, 0}},
    {"first all zero", {0, 0, 0, 0}, {3, 3, 7, 9}, {0, 0, 0, 0}, {3, 3, 7, 9}},
    {"second empty, not zero", {3, 3, 7, 9}, {5, 5, 5, 50}, {0, 0, 0, 0}, {3, 3, 7, 9}},
    {"zero height", {-100, 4, 100, 4}, {0, 0, 10, 10}, {0, 0, 0, 0}, {0, 0, 10, 10}},
    {"inverted counts as empty", {10, 10, 0, 0}, {2, 2, 4, 4}, {0, 0, 0, 0}, {2, 2, 4, 4}},
    {"both empty", {5, 5, 5, 9}, {1, 1, 0, 3}, {0, 0, 0, 0}, {0, 0, 0, 0}},
    {"overlap of one pixel", {0, 0, 10, 10}, {9, 9, 11, 11}, {9, 9, 10, 10}, {0, 0, 11, 11}},
};
