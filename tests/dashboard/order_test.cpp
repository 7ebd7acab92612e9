// The dashboard's decisions without a window: layout from the right with hiding, the
// insert position of a drag, where a drop lands, and the "dboard" id list.
#include <gtest/gtest.h>

#include "api/dashboard/dashboard_order.h"

namespace {

vector<Point> sizes(std::initializer_list<int> widths, int height = 20)
{
    vector<Point> out;
    for (int w : widths)
        out.push_back(Point(w, height));
    return out;
}

TEST(DashboardOrder, LayoutGoesLeftFromTheRightEdgeAndHidesWhatDoesNotFit)
{
    Rect c(Point(0, 0), Point(200, 30));
    vector<DashboardPlace> p = dashboardLayout(c, sizes({50, 60, 70, 10}));
    ASSERT_EQ(p.size(), 4u);
    // 200 - 4 = 196: the first ends there, each next one 4 pixels further left.
    EXPECT_TRUE(p[0].shown);
    EXPECT_EQ(p[0].bounds, Rect(Point(146, 5), Point(50, 20)));
    EXPECT_EQ(p[1].bounds, Rect(Point(82, 5), Point(60, 20)));
    // 82 - 4 - 70 = 8: still inside; the last would start at 8 - 4 - 10 = -6: hidden.
    EXPECT_TRUE(p[2].shown);
    EXPECT_EQ(p[2].bounds.left, 8);
    EXPECT_FALSE(p[3].shown);
    // Narrower: the leftmost ones hide first.
    p = dashboardLayout(Rect(Point(0, 0), Point(130, 30)), sizes({50, 60, 70}));
    EXPECT_TRUE(p[0].shown);
    EXPECT_TRUE(p[1].shown);
    EXPECT_FALSE(p[2].shown);
}

TEST(DashboardOrder, InsertPositionWalksFromTheLeftmost)
{
    // Three shown applets, index 0 rightmost: [100,150) [40,90) [0,30).
    vector<Point> e;
    e.push_back(Point(100, 150));
    e.push_back(Point(40, 90));
    e.push_back(Point(0, 30));
    struct Case {
        int x;
        int position;
    };
    const Case cases[] = {
        {5, 3},    // left half of the leftmost: to its left
        {20, 2},   // right half of the leftmost
        {35, 2},   // the gap after it, left of the next one's centre
        {60, 2},   // left half of the middle one
        {70, 1},   // right half of the middle one
        {120, 1},  // left half of the rightmost
        {140, 0},  // right half of the rightmost
        {400, 0},  // right of everything
    };
    for (Case const& k : cases)
        EXPECT_EQ(dashboardInsertPosition(e, k.x), k.position) << "x " << k.x;
    // A hidden applet (left > right) is skipped by the walk.
    e.push_back(Point(1, 0));
    EXPECT_EQ(dashboardInsertPosition(e, 5), 3);
    EXPECT_EQ(dashboardInsertPosition(vector<Point>(), 5), -1);
}

TEST(DashboardOrder, DropMovesTheDraggedEntryToThePositionBeforeTheMove)
{
    struct Case {
        int dragged, position, count;
        const char* order;
    };
    // Entries a b c d, index 0 = a (rightmost).
    const Case cases[] = {
        {0, 4, 4, "bcda"},  // the rightmost to the far left: last in shown order
        {3, 0, 4, "dabc"},  // the leftmost to the right edge
        {1, 1, 4, "abcd"},  // its own place
        {1, 2, 4, "abcd"},  // just left of itself: the same place
        {1, 3, 4, "acbd"}, {2, 1, 4, "acbd"},
    };
    for (Case const& k : cases) {
        vector<char> list;
        for (const char* c = "abcd"; *c; ++c)
            list.push_back(*c);
        dashboardMove(list, k.dragged, dashboardMoveTarget(k.dragged, k.position, k.count));
        std::string got(list.begin(), list.end());
        EXPECT_EQ(got, k.order) << k.dragged << " to " << k.position;
    }
}

TEST(DashboardOrder, IdListsAreCutOrExtendedAndPackedLittleEndian)
{
    vector<uint32_t> ids;
    ids.push_back(7);
    ids.push_back(0x01020304);
    string packed = packDashboardIds(ids);
    ASSERT_EQ(packed.size(), 8u);
    EXPECT_EQ(static_cast<unsigned char>(packed.data()[4]), 0x04);
    EXPECT_EQ(static_cast<unsigned char>(packed.data()[7]), 0x01);
    EXPECT_EQ(unpackDashboardIds(packed), ids);
    vector<uint32_t> longer = dashboardIds(&packed, 3);
    ASSERT_EQ(longer.size(), 3u);
    EXPECT_EQ(longer[1], 0x01020304u);
    EXPECT_EQ(longer[2], 0xFFFFFFFFu);
    EXPECT_EQ(dashboardIds(&packed, 1).size(), 1u);
    EXPECT_EQ(dashboardIds(nullptr, 2)[0], 0xFFFFFFFFu);
    // A trailing partial id is ignored.
    string odd = packed;
    odd.append("\x01\x02", 2);
    EXPECT_EQ(unpackDashboardIds(odd), ids);
}

}  // namespace
