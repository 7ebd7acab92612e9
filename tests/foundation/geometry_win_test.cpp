// The geometry types against the system's own functions: the same rectangle table as
// the platform-free test, a sweep of small rectangles, and the system colour table.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstddef>

#include "foundation/geometry.h"
#include "tests/foundation/geometry_cases.h"

namespace {

// Copies field by field instead of casting, so these comparisons don't lean on the layout match
// that LayoutIsTheSystemsOwn checks on its own.
RECT toRECT(const Rect& r)
{
    RECT w = {r.left, r.top, r.right, r.bottom};
    return w;
}

void expectSame(const RECT& w, const Rect& r, const char* what)
{
    EXPECT_EQ(w.left, r.left) << what;
    EXPECT_EQ(w.top, r.top) << what;
    EXPECT_EQ(w.right, r.right) << what;
    EXPECT_EQ(w.bottom, r.bottom) << what;
}

// The system's answer is the expected value for both operations. The output is filled with 0x55
// before each call, so a field the call left unwritten would show up as 0x55555555.
void checkPair(const Rect& a, const Rect& b, const char* what)
{
    RECT wa = toRECT(a), wb = toRECT(b), out;
    memset(&out, 0x55, sizeof out);
    IntersectRect(&out, &wa, &wb);
    expectSame(out, a.intersect(b), what);
    // Without this second fill, what IntersectRect left behind could pass for the result of
    // UnionRect.
    memset(&out, 0x55, sizeof out);
    UnionRect(&out, &wa, &wb);
    expectSame(out, a.join(b), what);
}

TEST(GeometryWin, LayoutIsTheSystemsOwn)
{
    static_assert(sizeof(Rect) == sizeof(RECT) && offsetof(Rect, bottom) == offsetof(RECT, bottom), "RECT");
    static_assert(sizeof(Point) == sizeof(POINT) && offsetof(Point, y) == offsetof(POINT, y), "POINT");
    static_assert(sizeof(Color) == sizeof(COLORREF), "COLORREF");
    // RGB keeps red in the lowest byte, so (255, 0, 128) is 0x008000FF; swapped channels would
    // show.
    EXPECT_EQ(RGB(255, 0, 128), Color(255, 0, 128).value);
    EXPECT_EQ(RGB(1, 2, 3), Color(1, 2, 3).value);
}

TEST(GeometryWin, TableAgreesWithIntersectRectAndUnionRect)
{
    for (const RectCase& c : rectCases) {
        checkPair(makeRect(c.a), makeRect(c.b), c.what);
        // Run in both orders, because a special case for an empty or inverted operand could treat
        // the two sides differently.
        checkPair(makeRect(c.b), makeRect(c.a), c.what);
    }
}

TEST(GeometryWin, SweepAgreesWithIntersectRectAndUnionRect)
{
    // Coordinates from a small range so that touching, empty and inverted
    // rectangles come up often.
    uint32_t seed = 12345;
    // The shift drops the low bits, which repeat quickly in a generator of this kind. From 12345
    // the first seed is 3554416254, its upper half 54236, and 54236 % 9 - 4 gives -2; results stay
    // within -4 to 4.
    auto next = [&seed]() {
        seed = seed * 1103515245u + 12345u;
        return static_cast<int32_t>((seed >> 16) % 9) - 4;
    };
    for (int i = 0; i < 20000; ++i) {
        Rect a, b;
        a.left = next(), a.top = next(), a.right = next(), a.bottom = next();
        b.left = next(), b.top = next(), b.right = next(), b.bottom = next();
        checkPair(a, b, "sweep");
        // Stops at the first pair that disagrees, instead of reporting up to 20000 of them.
        if (HasFailure())
            return;
    }
}

TEST(GeometryWin, SysColorReadsTheSystemTable)
{
    for (int index = 0; index <= 30; ++index)
        EXPECT_EQ(GetSysColor(index), SysColor(index).value) << index;
}

}  // namespace
