// A live graph on the test display, fed sample by sample as the router's uptime
// advances: pixel probes find the bars of each line where their values put them.
#include <gtest/gtest.h>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/convertor/number.h"
#include "vuz/graph/array_graph_model.h"
#include "vuz/graph/graph.h"
#include "vuz/graph/sliding_graph_model.h"

using namespace testwin;

namespace {

const uint32_t RED = 0xFF0000, BLUE = 0x0000FF, GREY = 0x808080;

std::string text(string const& s)
{
    return std::string(s.c_str(), s.size());
}

class GraphScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBefore = live;
        top = makeTop(Rect(Point(60, 60), Point(480, 300)), "graph");
    }
    void TearDown() override
    {
        top->destroy();
        screen::settle();
        EXPECT_EQ(live, liveBefore) << "windows left alive";
    }
    IGraph* show(IGraphModel* model)
    {
        IGraph* graph = createGraph(model);
        graph->addLine(string("rx"), Color(255, 0, 0));
        graph->addLine(string("tx"), Color(0, 0, 255));
        top->add(graph);
        graph->setBounds(nullptr, top->getClientAreaBounds(), 0);
        graph->layout();
        EXPECT_TRUE(screen::bringToFront(top->getHandle()));
        return graph;
    }
    screen::Capture capture(IGraph* graph)
    {
        graph->invalidate(false);
        screen::settle();
        return screen::captureClient(graph);
    }
    // The first row from the top at which the column is the colour, or -1.
    static int topOf(screen::Capture const& c, int x, uint32_t rgb)
    {
        for (int y = 0; y < c.height; y++)
            if (c.at(x, y) == rgb)
                return y;
        return -1;
    }

    int liveBefore = 0;
    Probe* top = nullptr;
};

TEST_F(GraphScreen, BarsGapsAndLegendOfALiveGraph)
{
    Reference<IGraphModel> model(createSlidingGraphModel(2, " pkt"));
    IGraph* graph = show(model);
    // Line rx: 50, every tenth 100; a gap of five seconds; line tx: 25 throughout.
    for (unsigned i = 0; i < 100; i++) {
        unsigned index = 5000 + i;
        if (i < 50 || i >= 55)
            model->setValue(0, index, i % 10 == 9 ? 100 : 50);
        model->setValue(1, index, 25);
    }
    screen::Capture c = capture(graph);
    int W = c.width, H = c.height, step = 3;
    int x0 = W - 100 * step;
    auto redX = [&](int j) { return x0 + 1 + j * step; };
    auto blueX = [&](int j) { return x0 + 2 + j * step; };
    // A bar is a line from the bottom row up to y = (H - 2) - v (H - 2) / maximum; the
    // line's end point is not drawn, so its top pixel is y + 1.
    int half = (H - 2) - 50 * (H - 2) / 100 + 1, quarter = (H - 2) - 25 * (H - 2) / 100 + 1;
    EXPECT_EQ(topOf(c, redX(99), RED), 1) << "the newest sample is the maximum";
    EXPECT_EQ(topOf(c, redX(98), RED), half);
    EXPECT_EQ(topOf(c, blueX(98), BLUE), quarter);
    EXPECT_EQ(c.at(redX(98), H - 1), RED) << "bars stand on the bottom row";
    for (int j = 50; j < 55; j++)
        EXPECT_EQ(topOf(c, redX(j), RED), -1) << "the gap has no bar at " << j;
    EXPECT_EQ(topOf(c, blueX(52), BLUE), quarter) << "the other line goes on";
    EXPECT_EQ(c.count(RED) > 0 && c.at(redX(0) - step, H - 5) != RED, true)
        << "nothing before the first sample";

    EXPECT_EQ(text(graph->getLegendValue(0)), "100 pkt");
    EXPECT_EQ(text(graph->getLegendValue(1)), "25 pkt");
    Rect legend = graph->getLegend()->getBounds();
    EXPECT_EQ(legend.left, 2);
    EXPECT_EQ(legend.bottom, H - 3);
    screen::Capture l = screen::captureClient(graph->getLegend());
    EXPECT_GT(l.count(RED), 20u) << "the legend shows rx's colour";
    EXPECT_GT(l.count(BLUE), 20u);
}

TEST_F(GraphScreen, HoldingTheButtonFreezesThePictureAndShowsTheCrosshair)
{
    Reference<IGraphModel> model(createSlidingGraphModel(2, ""));
    IGraph* graph = show(model);
    for (unsigned i = 0; i < 100; i++) {
        model->setValue(0, 7000 + i, i == 99 ? 100 : 50);
        model->setValue(1, 7000 + i, 10);
    }
    screen::Capture c = capture(graph);
    int W = c.width, H = c.height;
    int newest = W - 3 + 1;
    ASSERT_EQ(c.at(newest, 5), RED);

    Point press = graph->toScreen(Point(W - 30, H / 2));
    // The pointer goes there first: a press that arrives with the pointer's entry into
    // a new window can carry the old position.
    screen::moveMouse(press.x, press.y);
    screen::settle();
    screen::leftButton(press.x, press.y, true);
    ASSERT_TRUE(screen::pumpUntil([&] { return graph->isTracking(); }, 3000));
    // A new, small sample arrives while the button is held: the picture stays.
    model->setValue(0, 7100, 1);
    model->setValue(1, 7100, 1);
    c = capture(graph);
    EXPECT_EQ(c.at(newest, 5), RED) << "frozen: the old newest bar is still at the edge";
    EXPECT_GT(c.count(GREY), (size_t)W) << "the crosshair crosses the window";

    screen::leftButton(press.x, press.y, false);
    ASSERT_TRUE(screen::pumpUntil([&] { return !graph->isTracking(); }, 3000));
    c = capture(graph);
    EXPECT_NE(c.at(newest, 5), RED) << "released: the new sample shows";
    EXPECT_EQ(topOf(c, newest - 3, RED), 1) << "the 100 moved one step left";
    EXPECT_EQ(c.count(GREY), 0u);
}

TEST_F(GraphScreen, ArrayModelOfZerosScalesToThirtyTwo)
{
    vector<int32_t> numbers;
    for (int i = 0; i < 20; i++) {
        numbers.push_back(100 + i);  // time
        numbers.push_back(i == 19 ? 16 : 0);
        numbers.push_back(0);
    }
    Reference<IArrayGraphModel> model(
        createArrayGraphModel(numbers, 2, bigNumberConvertor(0, UINT64_MAX, UINT64_MAX), 0, 0, false));
    IGraph* graph = show(model);
    EXPECT_EQ(model->getMaximum(), 32u);
    screen::Capture c = capture(graph);
    int H = c.height;
    EXPECT_EQ(topOf(c, c.width - 3 + 1, RED), (H - 2) - 16 * (H - 2) / 32 + 1) << "16 of 32: half the height";
}

}  // namespace

namespace {

// Shown (so laid out) before it is realized, as a page of a tabbed pane is.
TEST(GraphUnrealized, ShownBeforeItHasAWindow)
{
    Reference<IGraphModel> model(createSlidingGraphModel(2, ""));
    Reference<IGraph> graph(createGraph(model));
    graph->addLine(string("rx"), Color(255, 0, 0));
    graph->setVisible(false);
    graph->setVisible(true);
    graph->layout();
    EXPECT_EQ(graph->getLegend()->getBounds().left, 2);
}

}  // namespace
