// The MDI area and its panes under real input (xdotool on the test display): dragging
// within the area's limits, edge resize, double-click maximise and restore, F6 order,
// the close button, and the caption colours that show the active pane.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/gdi/dpi.h"
#include "vuz/mdi/mdi.h"

using namespace testwin;

namespace {

uint32_t rgb(Color c)
{
    return screen::rgbOf(c.value);
}

std::string at(Point p)
{
    return std::to_string(p.x) + " " + std::to_string(p.y);
}

// Content that takes whatever size it is offered, as a table or a form would.
class Filler : public Probe {
public:
    Filler() : Probe(LIGHT, "filler") {}
    Point computeSize(int w, int h) override
    {
        if (w == SIZE_PREFERRED || h == SIZE_PREFERRED)
            return Point(200, 120);
        return Point(w, h);
    }
};

class Mdi : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = makeTop(Rect(Point(250, 40), Point(760, 600)), "mdi host");
        area = createMDIFrame();
        top->add(area);
        screen::bringToFront(top->getHandle());
        // The host's client size is final only once its first sizes have been taken
        // in; a busy machine delivers them late.
        screen::settle();
        Rect c = top->getClientAreaBounds();
        area->setBounds(nullptr, Rect(Point(0, 0), Point(c.width(), c.height())), 0);
        screen::settle();
        if (!screen::xdotool("mousemove 1 1"))
            skip = true;
    }
    void TearDown() override
    {
        top->destroy();
        screen::settle();
        EXPECT_EQ(nullptr, getMDIFrame());
    }

    IMDIPane* addPane(char const* title, Rect const& bounds)
    {
        IMDIPane* p = createMDIPane(string(title), nullptr, 0, 0);
        p->setBounds(nullptr, bounds, 0);
        p->setCenter(new Filler);
        area->add(p);
        p->setVisible(true);
        area->activate(p);
        screen::settle();
        return p;
    }

    // The caption's fill colour of a pane, probed right of its title.
    uint32_t captionColour(IMDIPane* p)
    {
        screen::settle();
        screen::Capture c = screen::captureClient(p);
        return c.at(80, 5);
    }
    // Caption height from pixels: the caption fill ends where the body begins.
    int captionHeight(IMDIPane* p)
    {
        screen::settle();
        screen::Capture c = screen::captureClient(p);
        uint32_t fill = c.at(80, 5);
        int y = 5;
        while (y < c.height && c.at(80, y) == fill)
            ++y;
        return y - 2;
    }
    // Presses at `from` (pane client coordinates), moves to the screen point, releases.
    void drag(IWindow* w, Point from, Point toScreen)
    {
        Point s = w->toScreen(from);
        int right = GetSystemMetrics(SM_CXSCREEN) - 1, bottom = GetSystemMetrics(SM_CYSCREEN) - 1;
        toScreen = Point(toScreen.x < 0 ? 0 : (toScreen.x > right ? right : toScreen.x),
                         toScreen.y < 0 ? 0 : (toScreen.y > bottom ? bottom : toScreen.y));
        // Each step returns once its input has been taken in.
        screen::leftButton(s.x, s.y, true);
        screen::moveMouse((s.x + toScreen.x) / 2, (s.y + toScreen.y) / 2);
        screen::moveMouse(toScreen.x, toScreen.y);
        screen::leftButton(toScreen.x, toScreen.y, false);
        screen::settle();
    }
    void doubleClick(IWindow* w, Point p)
    {
        screen::xdotool("mousemove " + at(w->toScreen(p)) + " click --repeat 2 --delay 60 1");
        screen::settle();
    }

    Probe* top = nullptr;
    MDIFrame* area = nullptr;
    bool skip = false;
};

}  // namespace

TEST(MdiArea, NaturalAndMinimumSize)
{
    Reference<MDIFrame> a(createMDIFrame());
    EXPECT_EQ(Point(600, 450), a->computeSize(-1, -1));
    EXPECT_EQ(Point(300, 160), a->computeSize(100, 100));
    EXPECT_EQ(Point(800, 500), a->computeSize(800, 500));
}

TEST_F(Mdi, DraggingStopsAtTheAreaLimits)
{
    if (skip)
        GTEST_SKIP() << "xdotool not available on this display";
    IMDIPane* p = addPane("A", Rect(Point(100, 100), Point(150, 200)));
    Rect a = area->getClientAreaBounds();
    int cap = captionHeight(p);
    ASSERT_GT(cap, 10);

    Rect start(Point(100, 100), Point(150, 200));
    drag(p, Point(80, 8), area->toScreen(Point(-900, 120)));
    EXPECT_EQ(44, p->getBounds().right) << "far left: the right edge stays 44 px inside";
    EXPECT_EQ(150, p->getBounds().width());

    p->setBounds(nullptr, start, 0);
    drag(p, Point(80, 8), area->toScreen(Point(300, a.height() + 300)));
    a = area->getClientAreaBounds();
    EXPECT_EQ(a.height() - cap, p->getBounds().top) << "far down: the caption stays in";

    p->setBounds(nullptr, start, 0);
    drag(p, Point(80, 8), area->toScreen(Point(1000, -500)));
    EXPECT_EQ(0, p->getBounds().top);
    a = area->getClientAreaBounds();
    EXPECT_EQ(a.width() - 16, p->getBounds().left);
    // The restore bounds followed the moves.
    EXPECT_EQ(p->getBounds(), p->getRestoreBounds());
}

TEST_F(Mdi, EdgeResizeGrowsAndKeepsTheMinimum)
{
    if (skip)
        GTEST_SKIP() << "xdotool not available on this display";
    IMDIPane* p = addPane("A", Rect(Point(100, 80), Point(300, 200)));
    Rect b = p->getBounds();
    // Right edge, middle height: only the width changes.
    drag(p, Point(b.width() - 2, 100), p->toScreen(Point(b.width() - 2 + 60, 130)));
    EXPECT_EQ(Rect(Point(100, 80), Point(360, 200)), p->getBounds());
    // Bottom-left corner: both edges follow, the right and top stay.
    b = p->getBounds();
    drag(p, Point(1, b.height() - 2), p->toScreen(Point(-40, b.height() + 30)));
    EXPECT_EQ(Rect(Point(59, 80), Point(401, 232)), p->getBounds());
    // Dragging the left edge far past the right keeps the minimum size.
    b = p->getBounds();
    drag(p, Point(1, 100), p->toScreen(Point(600, 100)));
    Point least = p->computeSize(0, 0);
    EXPECT_GE(p->getBounds().width(), least.x);
    EXPECT_LE(p->getBounds().width(), least.x + 2);
    EXPECT_EQ(p->getRestoreBounds(), p->getBounds());
}

TEST_F(Mdi, DoubleClickMaximisesAndRestores)
{
    if (skip)
        GTEST_SKIP() << "xdotool not available on this display";
    IMDIPane* p = addPane("A", Rect(Point(120, 90), Point(280, 190)));
    Rect before = p->getBounds();
    Rect a = area->getClientAreaBounds();
    doubleClick(p, Point(80, 8));
    ASSERT_TRUE(screen::pumpUntil([&] { return p->isMaximized(); }, 2000));
    Rect m = p->getBounds();
    EXPECT_EQ(Point(-2, -3), m.origin());
    EXPECT_EQ(Point(a.width() + 5, a.height() + 8), m.size());
    EXPECT_EQ(before, p->getRestoreBounds());
    // The maximised pane's caption does not start a drag.
    drag(p, Point(80, 10), p->toScreen(Point(300, 300)));
    EXPECT_EQ(m, p->getBounds());

    doubleClick(p, Point(80, 10));
    EXPECT_TRUE(screen::pumpUntil([&] { return !p->isMaximized(); }, 2000));
    EXPECT_EQ(before, p->getBounds());
}

TEST_F(Mdi, MaximizeButtonTogglesAndCloseButtonNeedsARelease)
{
    if (skip)
        GTEST_SKIP() << "xdotool not available on this display";
    IMDIPane* p = addPane("A", Rect(Point(100, 100), Point(300, 200)));
    Reference<IWindow> hold(p);
    int cap = captionHeight(p);
    int w = p->getBounds().width();
    int b = scaleToDpi(15);
    Point close(w - 2 - 3 - b / 2 - 1, 2 + cap / 2);
    Point max(close.x - b - 2, close.y);

    screen::xdotool("mousemove " + at(p->toScreen(max)) + " click 1");
    EXPECT_TRUE(screen::pumpUntil([&] { return p->isMaximized(); }, 2000));
    Point max2(p->getBounds().width() - 2 - 3 - b / 2 - 1 - b - 2, close.y);
    screen::xdotool("mousemove " + at(p->toScreen(max2)) + " click 1");
    EXPECT_TRUE(screen::pumpUntil([&] { return !p->isMaximized(); }, 2000));

    // Pressed on the close button, released outside: nothing.
    drag(p, close, p->toScreen(Point(close.x - 80, close.y + 60)));
    EXPECT_FALSE(p->isDestroyed());
    EXPECT_EQ(1u, area->getPaneCount());
    EXPECT_EQ(Rect(Point(100, 100), Point(300, 200)), p->getBounds());
    // Pressed and released on it: the pane goes and leaves the area.
    screen::xdotool("mousemove " + at(p->toScreen(close)) + " click 1");
    EXPECT_TRUE(screen::pumpUntil([&] { return p->isDestroyed(); }, 2000));
    EXPECT_EQ(0u, area->getPaneCount());
}

TEST_F(Mdi, ClosePressAfterAPressReleasedElsewhere)
{
    // A press and a release on the close button close the pane, however the press
    // comes: the system makes a press soon after the last one, at the same place, a
    // double click; whether it does depended on how fast the test ran.
    using screen::Mouse;
    struct Case {
        char const* name;
        bool soon;       // right after the press released outside: a double click
        bool moveFirst;  // the pointer moves to the button before the press
    } cases[] = {
        {"a plain press after a move", false, true},
        {"a plain press that brings the pointer", false, false},
        {"a double click after a move", true, true},
        {"a double click that brings the pointer", true, false},
    };
    for (Case const& c : cases) {
        SCOPED_TRACE(c.name);
        IMDIPane* p = addPane("A", Rect(Point(100, 100), Point(300, 200)));
        Reference<IWindow> hold(p);
        int cap = captionHeight(p);
        int b = scaleToDpi(15);
        Point close = p->toScreen(Point(p->getBounds().width() - 2 - 3 - b / 2 - 1, 2 + cap / 2));
        Point outside(close.x - 80, close.y + 60);
        std::vector<screen::MouseStep> steps = {
            {Mouse::LeftDown, close}, {Mouse::Move, outside}, {Mouse::LeftUp, outside}};
        if (!c.soon) {
            // A click elsewhere in between: the press on the button is a press of its own.
            steps.push_back({Mouse::LeftDown, outside});
            steps.push_back({Mouse::LeftUp, outside});
        }
        steps.push_back({Mouse::LeftDown, close, c.moveFirst});
        steps.push_back({Mouse::LeftUp, close, c.moveFirst});
        screen::mouseSteps(steps);
        EXPECT_TRUE(screen::pumpUntil([&] { return p->isDestroyed(); }, 2000));
        EXPECT_EQ(0u, area->getPaneCount());
        if (!p->isDestroyed())
            p->destroy();
        screen::moveMouse(1, 1);
    }
}

TEST_F(Mdi, F6CyclesAndTheActiveCaptionShows)
{
    IMDIPane* c = addPane("C", Rect(Point(400, 300), Point(220, 150)));
    IMDIPane* b = addPane("B", Rect(Point(250, 170), Point(220, 150)));
    IMDIPane* a = addPane("A", Rect(Point(100, 40), Point(220, 150)));
    auto order = [this] {
        std::string s;
        for (unsigned i = 0; i < area->getPaneCount(); ++i)
            s += area->getPane(i)->getText().c_str();
        return s;
    };
    ASSERT_EQ("ABC", order());
    EXPECT_EQ(a, area->getActivePane());
    uint32_t active = rgb(Color(57, 60, 198).brightness(110));
    uint32_t inactive = rgb(SysColor(COLOR_BTNFACE).brightness(80));
    EXPECT_EQ(active, captionColour(a));
    EXPECT_EQ(inactive, captionColour(c));

    screen::pressKey(VK_F6);
    ASSERT_TRUE(screen::pumpUntil([&] { return area->getActivePane() == b; }, 2000));
    EXPECT_EQ("BCA", order());
    EXPECT_EQ(active, captionColour(b));
    EXPECT_EQ(inactive, captionColour(a));

    screen::pressKey(VK_F6, false, true);
    ASSERT_TRUE(screen::pumpUntil([&] { return area->getActivePane() == a; }, 2000));
    EXPECT_EQ("ABC", order());

    // Ctrl+Tab cycles like F6; F4 closes the active pane and the next takes over.
    screen::pressKey(VK_TAB, true, false);
    ASSERT_TRUE(screen::pumpUntil([&] { return area->getActivePane() == b; }, 2000));
    screen::pressKey(VK_F4);
    ASSERT_TRUE(screen::pumpUntil([&] { return area->getPaneCount() == 2; }, 2000));
    EXPECT_EQ(c, area->getActivePane());
    EXPECT_EQ("CA", order());
    // The area's own background around the panes.
    screen::Capture whole = screen::captureClient(area);
    EXPECT_EQ(rgb(SysColor(COLOR_BTNSHADOW)), whole.at(whole.width - 10, whole.height - 10));
}

TEST_F(Mdi, HoverOnAnEdgeCapturesAndLeavingReleases)
{
    if (skip)
        GTEST_SKIP() << "xdotool not available on this display";
    IMDIPane* p = addPane("A", Rect(Point(100, 80), Point(300, 200)));
    // Over the body's content right at the frame: the pane takes the pointer so that
    // the resize cursor shows there.
    Point edge = p->toScreen(Point(p->getBounds().width() - 3, 120));
    screen::xdotool("mousemove " + at(edge));
    EXPECT_TRUE(screen::pumpUntil([&] { return p->hasCapturedCursor(); }, 2000));
    Point inside = p->toScreen(Point(150, 120));
    screen::xdotool("mousemove " + at(inside));
    EXPECT_TRUE(screen::pumpUntil([&] { return !p->hasCapturedCursor(); }, 2000));
}

TEST_F(Mdi, RestoredPaneIsCutToASmallerArea)
{
    IMDIPane* p = addPane("A", Rect(Point(50, 50), Point(500, 400)));
    area->setBounds(nullptr, Rect(Point(0, 0), Point(320, 200)), 0);
    screen::settle();
    Rect b = p->getBounds();
    EXPECT_EQ(320, b.width());
    EXPECT_EQ(200, b.height());
    // Pulled back so that it can still be reached.
    EXPECT_LE(b.left, 320 - scaleToDpi(16));
}

// A pane whose content is one native window with a tab stop (a terminal) passes the
// focus on to it when the pane is activated: keys typed right after a window opens
// reach its content, not the pane's frame.
TEST_F(Mdi, ActivatedPaneGivesTheFocusToItsNativeContent)
{
    IMDIPane* p = createMDIPane(string("T"), nullptr, 0, 0);
    p->setBounds(nullptr, Rect(Point(40, 40), Point(300, 200)), 0);
    Probe* content = new Probe(CHILD, "content");
    p->setCenter(content);
    area->add(p);
    content->setTabStop(true);
    p->setVisible(true);
    p->requestFocus();
    area->activate(p);
    ASSERT_TRUE(screen::pumpUntil([&] { return content->hasFocus(); }, 2000))
        << "the focus is on " << (IWindow::getFocusWindow() == p ? "the pane" : "another window");
}
