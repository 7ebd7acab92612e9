/*
 * Checks the arithmetic of Color, Point, Rect and Insets without calling the system. Rectangle
 * intersection and union run over the shared rectCases table, whose expected columns hold the
 * system's answers. The other tests use worked numbers for memory layout, channel packing,
 * brightness, packed coordinates, moving, scaling and hit testing, with attention to rounding,
 * wrapping and edges.
 */
#include "foundation/geometry.h"

#include <gtest/gtest.h>

#include "tests/foundation/geometry_cases.h"

namespace {

Rect R(int32_t l, int32_t t, int32_t r, int32_t b)
{
    int32_t c[4] = {l, t, r, b};
    return makeRect(c);
}

// Takes the expected edges in the order left, top, right, bottom; what names the table row in a
// failure message.
void expectRect(const int32_t* c, const Rect& r, const char* what)
{
    EXPECT_EQ(c[0], r.left) << what;
    EXPECT_EQ(c[1], r.top) << what;
    EXPECT_EQ(c[2], r.right) << what;
    EXPECT_EQ(c[3], r.bottom) << what;
}

// Sizes are checked while compiling. Reading the Rect as raw integers then checks the field order,
// which the size alone would not reveal.
TEST(Geometry, LayoutMatchesTheWindowsTypes)
{
    static_assert(sizeof(Color) == 4, "COLORREF");
    static_assert(sizeof(Point) == 8, "POINT");
    static_assert(sizeof(Rect) == 16 && sizeof(Insets) == 16, "RECT");
    Rect r = R(1, 2, 3, 4);
    const int32_t* raw = reinterpret_cast<const int32_t*>(&r);
    EXPECT_EQ(1, raw[0]);
    EXPECT_EQ(2, raw[1]);
    EXPECT_EQ(3, raw[2]);
    EXPECT_EQ(4, raw[3]);
}

TEST(Geometry, ColorChannelsAndBrightness)
{
    // Red sits in the lowest byte and blue in the third, so 255, 0, 128 packs to 0x008000FF.
    EXPECT_EQ(0x008000FFu, Color(255, 0, 128).value);
    EXPECT_EQ(0x00FF0001u, Color(257, 0, -1).value);  // low 8 bits of each channel

    // Up to 100 percent a channel becomes (channel * percent + 50) / 100. Above that, the distance
    // to 255 is scaled by percent - 100, with 49 added before dividing, and the result is added to
    // the channel. Nothing is clamped, so out-of-range results wrap.
    struct {
        int channel, percent, expected;
    } cases[] = {
        {100, 150, 177},                                            // 100 + (155 * 50 + 49) / 100
        {101, 50, 51},                                              // (5050 + 50) / 100
        {77, 100, 77},    {77, 0, 0}, {77, 200, 255}, {0, 101, 3},  // (255 + 49) / 100
        {255, 150, 255},  {1, 49, 0},                               // (49 + 50) / 100 truncates
        {0, 300, 254},                                              // 510 wraps to its low byte
        {100, -100, 157},                                           // -99 wraps to its low byte
    };
    for (auto& c : cases) {
        Color in(c.channel, c.channel, c.channel);
        Color out = in.brightness(c.percent);
        EXPECT_EQ(Color(c.expected, c.expected, c.expected), out) << c.channel << " at " << c.percent;
    }
    Color mixed(10, 200, 255);
    EXPECT_EQ(mixed, mixed.brightness(100));
    EXPECT_EQ(Color(0, 0, 0), mixed.brightness(0));
    EXPECT_EQ(Color(255, 255, 255), mixed.brightness(200));
}

TEST(Geometry, PointFromPackedCoordinatesAndOrder)
{
    // Each 16-bit half is read as signed: the low half 0x8000 gives x = -32768 and the high half
    // 0xFFFF gives y = -1.
    Point p(int64_t(0xFFFF8000));
    EXPECT_EQ(-32768, p.x);
    EXPECT_EQ(-1, p.y);
    Point high(int64_t(0x1234000100020000) >> 16);  // 0x123400010002: bits above 31 ignored
    EXPECT_EQ(2, high.x);
    EXPECT_EQ(1, high.y);
    EXPECT_EQ(Point(7, -3), Point(int64_t(0xFFFD0007)));

    // Order goes by y first and x only breaks ties, so (5, 1) comes before (0, 2). Equal points
    // are not less than each other.
    EXPECT_TRUE(Point(5, 1) < Point(0, 2));
    EXPECT_FALSE(Point(0, 2) < Point(5, 1));
    EXPECT_TRUE(Point(1, 2) < Point(2, 2));
    EXPECT_FALSE(Point(2, 2) < Point(2, 2));
    EXPECT_EQ(Point(4, 6), Point(1, 2) + Point(3, 4));
    // max and min work on each coordinate separately, so the result can mix both points: x from
    // one, y from the other.
    EXPECT_EQ(Point(5, 2), Point(5, -1).max(Point(0, 2)));
    EXPECT_EQ(Point(0, -1), Point(5, -1).min(Point(0, 2)));
    EXPECT_TRUE(Point(1, 2) != Point(1, 3));
}

TEST(Geometry, IntersectAndJoinFollowTheSystemRules)
{
    for (const RectCase& c : rectCases) {
        // Each pair is tried in both orders, since neither operation may depend on which rectangle
        // comes first.
        Rect a = makeRect(c.a), b = makeRect(c.b);
        expectRect(c.intersection, a.intersect(b), c.what);
        expectRect(c.intersection, b.intersect(a), c.what);
        expectRect(c.join, a.join(b), c.what);
        expectRect(c.join, b.join(a), c.what);
    }
}

TEST(Geometry, RectMovesInsetsAndScales)
{
    // The second point is a size, not a corner: 10 + 30 gives right 40 and 20 + 40 gives bottom
    // 60.
    Rect r(Point(10, 20), Point(30, 40));
    EXPECT_EQ(R(10, 20, 40, 60), r);
    EXPECT_EQ(Point(30, 40), r.size());
    EXPECT_EQ(R(0, 0, 30, 40), r.toOrigin());
    EXPECT_FALSE(r.isNull());
    EXPECT_TRUE(R(5, 5, 5, 5).isNull());
    // Zero width alone does not make a rectangle null; here the height is still 1.
    EXPECT_FALSE(R(5, 5, 5, 6).isNull());

    Rect m = r;
    EXPECT_EQ(R(7, 25, 37, 65), m.moveBy(-3, 5));
    EXPECT_EQ(R(-1, -2, 29, 38), m.moveTo(Point(-1, -2)));

    Insets in(1, 2, 3, 4);
    EXPECT_EQ(Point(4, 6), in.size());
    Rect e = r;
    EXPECT_EQ(R(9, 18, 43, 64), e.extend(in));
    // narrow gives r back only because extend changed e itself, not just its return value.
    EXPECT_EQ(r, e.narrow(in));

    // Scaling multiplies the position as well as the size: left 10 * 2 = 20, bottom 60 * 3 = 180.
    EXPECT_EQ(R(20, 60, 80, 180), r.scale(Point(2, 3)));
    EXPECT_EQ(R(-1, -1, 1, 1), R(-3, -3, 3, 3).scale(0.5));  // toward zero
    EXPECT_EQ(R(3, 6, 12, 18), R(2, 4, 8, 12).scale(1.5));
    // Converting a double outside the int32_t range is undefined in C++, so the limit has to apply
    // before the conversion.
    EXPECT_EQ(R(INT32_MIN, 0, INT32_MAX, 0), R(-1, 0, 1, 0).scale(1e300));  // stops at the ends
}

// A width of 10 covers x from 0 to 9, so rectangles that touch share no point and an empty one
// contains none.
TEST(Geometry, IncludesExcludesRightAndBottomEdges)
{
    Rect r = R(0, 0, 10, 5);
    EXPECT_TRUE(r.includes(Point(0, 0)));
    EXPECT_TRUE(r.includes(Point(9, 4)));
    EXPECT_FALSE(r.includes(Point(10, 0)));
    EXPECT_FALSE(r.includes(Point(0, 5)));
    EXPECT_FALSE(r.includes(Point(-1, 2)));
    EXPECT_FALSE(R(0, 0, 0, 0).includes(Point(0, 0)));
}

}  // namespace
