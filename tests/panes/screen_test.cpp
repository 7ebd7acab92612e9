// A real form on the test display: a surrounded pane framing a flow pane on top
// and a grid pane in the centre, inside a shown top-level window. The pixels
// show where the panes put their coloured children.
#include <gtest/gtest.h>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/panes/flow_pane.h"
#include "vuz/panes/grid_pane.h"
#include "vuz/panes/surrounded_pane.h"
#include "vuz/window/message_loop.h"

using namespace testwin;

namespace {

uint32_t rgb(int r, int g, int b)
{
    return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

Probe* block(Color c, Point least, Point most)
{
    Probe* p = new Probe(LIGHT);
    p->fills = true;
    p->fill = c;
    p->minSize = least;
    p->prefSize = least;
    p->maxSize = most;
    return p;
}

TEST(PaneScreen, SurroundedFlowAndGridPlaceTheirChildren)
{
    int liveBefore = live;
    Probe* top = makeTop(Rect(Point(60, 60), Point(320, 240)));
    top->fills = true;
    top->fill = Color(255, 255, 255);

    ISurroundedPane* frame = createSurroundedPane(0, 10);
    frame->setInsets(Insets(10, 10, 10, 10));
    top->add(frame);
    IFlowPane* row = createFlowPane(20, true, true);
    frame->setTop(row);
    row->add(block(Color(255, 0, 0), Point(40, 30), Point(40, 30)));
    row->add(block(Color(0, 160, 0), Point(60, 30), Point(60, 30)));
    IGridPane* grid = createGridPane(10, 10, false);
    grid->setColumns(2);
    frame->setCenter(grid);
    Color cells[] = {Color(0, 0, 255), Color(255, 200, 0), Color(0, 200, 200), Color(200, 0, 200)};
    for (Color c : cells)
        grid->add(block(c, Point(10, 10), Point(1000, 1000)));

    Rect client = top->getClientAreaBounds();
    frame->setBounds(nullptr, client, 0);
    ASSERT_TRUE(screen::bringToFront(top->getHandle()));
    top->invalidate(false);
    screen::settle();

    screen::Capture c = screen::captureClient(top);
    ASSERT_EQ(c.width, client.width());
    ASSERT_EQ(c.height, client.height());
    // The flow row: its natural width at the top-left margin, 20 px between.
    EXPECT_EQ(c.boundsOf(rgb(255, 0, 0)), Rect(Point(10, 10), Point(40, 30)));
    EXPECT_EQ(c.boundsOf(rgb(0, 160, 0)), Rect(Point(70, 10), Point(60, 30)));
    // The grid below the 10 px gap: two columns and two rows of equal cells.
    int w = client.width() - 20, h = client.height() - 20 - 40;
    int cw = (w - 10) / 2, ch = (h - 10) / 2;
    EXPECT_EQ(c.boundsOf(rgb(0, 0, 255)), Rect(Point(10, 50), Point(cw, ch)));
    EXPECT_EQ(c.boundsOf(rgb(255, 200, 0)), Rect(Point(10 + cw + 10, 50), Point(cw, ch)));
    EXPECT_EQ(c.boundsOf(rgb(0, 200, 200)), Rect(Point(10, 50 + ch + 10), Point(cw, ch)));
    EXPECT_EQ(c.boundsOf(rgb(200, 0, 200)), Rect(Point(10 + cw + 10, 50 + ch + 10), Point(cw, ch)));
    // Margins and gaps stay the window's own white.
    EXPECT_EQ(c.at(5, 5), rgb(255, 255, 255));
    EXPECT_EQ(c.at(60, 20), rgb(255, 255, 255));
    EXPECT_EQ(c.at(10 + cw + 5, 60), rgb(255, 255, 255));
    EXPECT_EQ(c.at(20, 45), rgb(255, 255, 255));

    top->destroy();
    screen::settle();
    EXPECT_EQ(live, liveBefore) << "windows left alive";
}

}  // namespace
