// Screen tests: painting, focus, keyboard navigation driven by real keys, and
// tooltips driven by real mouse movement. They own the display while they run.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/window/default_button.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/tab_switcher.h"
#include "vuz/window/timer_clock.h"
#include "vuz/window/tooltip.h"

using namespace testwin;

namespace {

class DefaultButton : public Probe, public IDefaultButton {
public:
    DefaultButton() : Probe(LIGHT, "default") {}
    void* cast(unsigned id) override
    {
        if (id == CAST_DEFAULT_BUTTON)
            return static_cast<IDefaultButton*>(this);
        return Probe::cast(id);
    }
    bool isDefault() override { return isDefaultNow; }
    void press() override { ++pressed; }
    bool isDefaultNow = true;
    int pressed = 0;
};

class Tabs : public Probe, public ITabSwitcher {
public:
    Tabs() : Probe(LIGHT, "tabs") {}
    void* cast(unsigned id) override
    {
        if (id == CAST_TAB_SWITCHER)
            return static_cast<ITabSwitcher*>(this);
        return Probe::cast(id);
    }
    void switchTab(bool forward) override { switches.push_back(forward); }
    std::vector<bool> switches;
};

// Keys whose release went to a window that closed on the press stay down in
// this thread's key state: start every test with none held.
void releaseModifiers()
{
    BYTE keys[256];
    GetKeyboardState(keys);
    for (int vk : {VK_CONTROL, VK_LCONTROL, VK_RCONTROL, VK_SHIFT, VK_LSHIFT, VK_RSHIFT, VK_MENU})
        keys[vk] = 0;
    SetKeyboardState(keys);
}

class Screen : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBefore = live;
        releaseModifiers();
    }
    void TearDown() override
    {
        setMainWindow(nullptr);
        screen::settle();
        EXPECT_EQ(live, liveBefore) << "windows left alive";
    }
    // A shown top window with a row of lightweight children at (10 + 40 i, 10), 30x20.
    Probe* dialog(std::vector<Probe*> const& children, Rect where = Rect(Point(100, 100), Point(300, 120)))
    {
        Probe* top = makeTop(where);
        int x = 10;
        for (Probe* c : children) {
            top->add(c);
            c->setBounds(nullptr, Rect(Point(x, 10), Point(30, 20)), 0);
            x += 40;
        }
        EXPECT_TRUE(screen::bringToFront(top->getHandle()));
        return top;
    }
    int liveBefore = 0;
};

uint32_t rgb(int r, int g, int b)
{
    return ((uint32_t)r << 16) | ((uint32_t)g << 8) | (uint32_t)b;
}

}  // namespace

TEST_F(Screen, LightweightChildrenPaintInOrderInsideTheirHost)
{
    Probe* top = makeTop(Rect(Point(40, 40), Point(240, 160)));
    top->fills = true;
    top->fill = Color(255, 255, 255);
    Probe* red = new Probe(LIGHT);
    Probe* blue = new Probe(LIGHT);
    Probe* hidden = new Probe(LIGHT);
    for (Probe* p : {red, blue, hidden}) {
        p->fills = true;
        top->add(p);
    }
    red->fill = Color(255, 0, 0);
    blue->fill = Color(0, 0, 255);
    hidden->fill = Color(0, 255, 0);
    red->setBounds(nullptr, Rect(Point(10, 10), Point(60, 40)), 0);
    blue->setBounds(nullptr, Rect(Point(40, 30), Point(60, 40)), 0);  // later: paints over red
    hidden->setBounds(nullptr, Rect(Point(150, 10), Point(20, 20)), 0);
    hidden->setVisible(false);
    screen::bringToFront(top->getHandle());
    top->invalidate(false);
    screen::settle();

    screen::Capture c = screen::captureClient(top);
    ASSERT_GT(c.width, 0);
    EXPECT_EQ(c.at(15, 15), rgb(255, 0, 0));
    EXPECT_EQ(c.at(45, 35), rgb(0, 0, 255)) << "the later child is painted over the earlier one";
    EXPECT_EQ(c.at(120, 100), rgb(255, 255, 255));
    EXPECT_EQ(c.boundsOf(rgb(0, 0, 255)), Rect(Point(40, 30), Point(60, 40)));
    EXPECT_EQ(c.count(rgb(0, 255, 0)), 0u) << "a hidden child is not painted";

    hidden->setVisible(true);
    screen::settle();
    c = screen::captureClient(top);
    EXPECT_EQ(c.boundsOf(rgb(0, 255, 0)), Rect(Point(150, 10), Point(20, 20)));
    top->destroy();
}

TEST_F(Screen, FocusFollowsRequestsAndLeavesHiddenOrDisabledWindows)
{
    Probe* a = new Probe(LIGHT, "a");
    Probe* b = new Probe(LIGHT, "b");
    Probe* native = new Probe(CHILD, "native");
    Probe* top = dialog({a, b, native});
    a->setTabStop(true);
    b->setTabStop(true);

    EXPECT_TRUE(a->requestFocus());
    EXPECT_TRUE(a->hasFocus());
    EXPECT_EQ(a->count("focus"), 1);
    EXPECT_GE(top->count("activate"), 1);

    EXPECT_TRUE(native->requestFocus());
    screen::settle();
    EXPECT_TRUE(native->hasFocus());
    EXPECT_EQ(GetFocus(), native->getHandle());
    EXPECT_EQ(a->count("focusLost"), 1);
    EXPECT_EQ(native->count("focus"), 1);

    // Hiding the focus window clears the focus.
    native->setVisible(false);
    EXPECT_EQ(IWindow::getFocusWindow() == native, false);
    EXPECT_EQ(native->count("focusLost"), 1);

    // A disabled window refuses; an unrealized one accepts without change.
    b->setEnabled(false);
    a->requestFocus();
    EXPECT_FALSE(b->requestFocus());
    EXPECT_TRUE(a->hasFocus());
    Reference<Probe> loose(new Probe(LIGHT));
    EXPECT_TRUE(loose->requestFocus());
    EXPECT_TRUE(a->hasFocus());

    // setEnabled(true) also drops the focus the window holds.
    a->setEnabled(true);
    EXPECT_FALSE(a->hasFocus());
    EXPECT_EQ(a->count("focusLost"), 2);
    top->destroy();
}

TEST_F(Screen, TabAndArrowKeysMoveTheFocus)
{
    Probe* a = new Probe(LIGHT, "a");
    Probe* s = new Probe(LIGHT, "static");  // no tab stop: static to navigation
    Probe* b = new Probe(LIGHT, "b");
    Probe* c = new Probe(LIGHT, "c");  // no tab stop, but not static for arrows
    Probe* top = dialog({a, s, b, c});
    a->setTabStop(true);
    b->setTabStop(true);
    c->dialogCode = 0;
    a->requestFocus();

    screen::pressKey(VK_TAB);
    EXPECT_TRUE(screen::pumpUntil([&] { return b->hasFocus(); }, 2000))
        << "Tab skips windows without tab stop";
    screen::pressKey(VK_TAB);
    EXPECT_TRUE(screen::pumpUntil([&] { return a->hasFocus(); }, 2000))
        << "Tab from the last wraps to the first";
    screen::pressKey(VK_TAB, false, true);
    EXPECT_TRUE(screen::pumpUntil([&] { return b->hasFocus(); }, 2000))
        << "Shift+Tab from the first wraps to the last";

    // Arrows: any control that is not static, and the key still reaches the control.
    screen::pressKey(VK_RIGHT);
    EXPECT_TRUE(screen::pumpUntil([&] { return c->hasFocus(); }, 2000));
    EXPECT_TRUE(screen::pumpUntil([&] { return !c->keys.empty(); }, 2000));
    EXPECT_EQ(c->keys.back(), VK_RIGHT);
    EXPECT_TRUE(b->keys.empty());
    screen::pressKey(VK_UP);
    EXPECT_TRUE(screen::pumpUntil([&] { return b->hasFocus(); }, 2000));

    // A single tab stop keeps the focus where it is.
    b->setTabStop(false);
    a->requestFocus();
    EXPECT_FALSE(top->moveFocus(true, true));
    EXPECT_TRUE(a->hasFocus());
    top->destroy();
}

TEST_F(Screen, EnterPressesTheDefaultButtonUnlessTheControlWantsIt)
{
    Probe* field = new Probe(LIGHT, "field");
    DefaultButton* ok = new DefaultButton;
    Probe* top = dialog({field, ok});
    field->setTabStop(true);
    field->requestFocus();
    screen::pressKey(VK_RETURN);
    EXPECT_TRUE(screen::pumpUntil([&] { return ok->pressed == 1; }, 2000));
    EXPECT_TRUE(field->keys.empty()) << "a consumed Enter is not dispatched";

    // A multi-line edit wants Enter (its dialog code has 4).
    Reference<IWindow> edit(new IWindow);
    edit->setBounds(nullptr, Rect(Point(10, 50), Point(200, 50)), 0);
    top->add(edit);
    ASSERT_TRUE(edit->createWindow(top, string("EDIT"), WS_CHILD | WS_VISIBLE | ES_MULTILINE | ES_WANTRETURN,
                                   0, nullptr, false));
    edit->requestFocus();
    screen::settle();
    screen::pressKey(VK_RETURN);
    screen::settle();
    EXPECT_EQ(ok->pressed, 1);
    EXPECT_EQ(edit->getText().compare("\r\n"), 0) << "Enter reached the edit";

    // No default button among the visible windows: Enter is dispatched.
    ok->isDefaultNow = false;
    field->requestFocus();
    screen::pressKey(VK_RETURN);
    EXPECT_TRUE(screen::pumpUntil([&] { return !field->keys.empty(); }, 2000));
    EXPECT_EQ(field->keys.back(), VK_RETURN);
    top->destroy();
}

TEST_F(Screen, CtrlTabSwitchesTabs)
{
    Probe* field = new Probe(LIGHT, "field");
    Tabs* tabs = new Tabs;
    Probe* top = dialog({field, tabs});
    field->setTabStop(true);
    field->requestFocus();
    screen::pressKey(VK_TAB, true, false);
    screen::pressKey(VK_TAB, true, true);
    EXPECT_TRUE(screen::pumpUntil([&] { return tabs->switches.size() == 2; }, 2000));
    EXPECT_EQ(tabs->switches, (std::vector<bool>{true, false}));
    EXPECT_TRUE(field->hasFocus());
    top->destroy();
}

TEST_F(Screen, EscapeClosesSecondaryTopWindowsButNotTheMainWindow)
{
    Probe* mainField = new Probe(LIGHT, "mainField");
    Probe* mainTop = dialog({mainField}, Rect(Point(50, 50), Point(300, 200)));
    setMainWindow(mainTop);
    mainField->setTabStop(true);
    mainField->requestFocus();
    screen::pressKey(VK_ESCAPE);
    screen::settle();
    EXPECT_TRUE(mainTop->isRealized()) << "Escape never closes the main window";
    EXPECT_EQ(mainField->keys.back(), VK_ESCAPE) << "not consumed: dispatched";

    for (bool ctrlF4 : {false, true}) {
        Probe* field = new Probe(LIGHT, "field");
        Probe* second = dialog({field}, Rect(Point(400, 300), Point(200, 100)));
        Reference<Probe> keep(second);
        field->setTabStop(true);
        field->requestFocus();
        if (ctrlF4)
            screen::pressKey(VK_F4, true, false);
        else
            screen::pressKey(VK_ESCAPE);
        EXPECT_TRUE(screen::pumpUntil([&] { return !second->isRealized(); }, 2000)) << ctrlF4;
    }
    setMainWindow(nullptr);
    mainTop->destroy();
}

TEST_F(Screen, KeysOfPlainWindowsAreLeftAlone)
{
    HWND plain = CreateWindowExA(0, "STATIC", "plain", WS_POPUP | WS_VISIBLE, 10, 10, 50, 50, nullptr,
                                 nullptr, nullptr, nullptr);
    MSG msg = {};
    msg.hwnd = plain;
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    bool all = false;
    EXPECT_FALSE(navigateByKeyboard(&msg, &all));
    EXPECT_TRUE(IsWindow(plain));
    msg.wParam = VK_TAB;
    EXPECT_FALSE(navigateByKeyboard(&msg, &all));
    DestroyWindow(plain);
}

TEST_F(Screen, F4InAControlThatWantsAllKeysIsLeftToTheControl)
{
    Probe* greedy = new Probe(LIGHT, "greedy");
    Probe* top = dialog({greedy});
    greedy->setTabStop(true);
    greedy->dialogCode = DLGC_WANTALLKEYS;
    greedy->requestFocus();
    MSG msg = {};
    msg.hwnd = top->getHandle();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_F4;
    bool all = false;
    EXPECT_FALSE(navigateByKeyboard(&msg, &all));
    EXPECT_TRUE(all) << "the MDI key handling must leave F4 to the control";
    msg.wParam = VK_ESCAPE;
    EXPECT_FALSE(navigateByKeyboard(&msg, &all)) << "nor does Escape close the window";
    EXPECT_TRUE(top->isRealized());
    top->destroy();
}

namespace {
class Hover : public ::testing::Test {
protected:
    // The hover delay is a second: run it ten times faster.
    void SetUp() override
    {
        liveBefore = live;
        releaseModifiers();
        setTimerClock(&fast);
    }
    void TearDown() override
    {
        setTimerClock(nullptr);
        // A tooltip whose owner went goes with the next input the loop sees.
        MSG key = {};
        key.message = WM_KEYDOWN;
        relayTooltipMessage(&key);
        screen::settle();
        EXPECT_EQ(getShownTooltip(), nullptr);
        EXPECT_EQ(live, liveBefore);
    }
    ScaledTimerClock fast{10};
    int liveBefore = 0;
};
}  // namespace

TEST_F(Hover, TooltipAppearsOnHoverAndGoesOnInput)
{
    Probe* plainChild = new Probe(LIGHT, "plain");
    Probe* tipped = new Probe(LIGHT, "tipped");
    Probe* top = makeTop(Rect(Point(200, 200), Point(300, 150)));
    top->add(tipped);
    tipped->add(plainChild);  // asks its parent when it offers none itself
    tipped->setBounds(nullptr, Rect(Point(20, 20), Point(200, 80)), 0);
    plainChild->setBounds(nullptr, Rect(Point(30, 30), Point(50, 30)), 0);
    Point asked(-1, -1);
    tipped->tooltip = [&](Point p) {
        asked = p;
        return createTooltip(string("first line\nsecond line"));
    };
    screen::bringToFront(top->getHandle());
    Point inside = top->toScreen(Point(40, 40));
    screen::moveMouse(inside.x, inside.y);
    ASSERT_TRUE(screen::pumpUntil([] { return getShownTooltip() != nullptr; }, 3000));
    IWindow* tip = getShownTooltip();
    EXPECT_EQ(asked, Point(40, 40)) << "asked with the point in the window's client coordinates";
    EXPECT_EQ(getHoveredWindow(), tipped);
    EXPECT_TRUE(IsWindowVisible(tip->getHandle()));
    Rect tb = tip->getBounds();  // an owned popup: screen coordinates
    EXPECT_EQ(tb.left, inside.x + 3);
    EXPECT_EQ(tb.top, inside.y + 16);
    TooltipWindow* tw = static_cast<TooltipWindow*>(static_cast<IWindow*>(tip->cast(CAST_TOOLTIP_WINDOW)));
    ASSERT_NE(tw, nullptr);
    EXPECT_EQ(tw->getLines().size(), 2u);

    // Painted in the info colours.
    screen::settle();
    screen::Capture c = screen::captureClient(tip);
    EXPECT_GT(c.count(screen::rgbOf(GetSysColor(COLOR_INFOBK))), 0u);
    EXPECT_GT(c.count(screen::rgbOf(GetSysColor(COLOR_INFOTEXT))), 0u);

    // A move to the same point keeps it; a key press hides it and is still dispatched.
    screen::moveMouse(inside.x, inside.y);
    screen::settle();
    EXPECT_NE(getShownTooltip(), nullptr);
    plainChild->setTabStop(true);
    plainChild->requestFocus();
    screen::pressKey('A');
    EXPECT_TRUE(screen::pumpUntil([] { return getShownTooltip() == nullptr; }, 2000));
    EXPECT_TRUE(screen::pumpUntil([&] { return !plainChild->keys.empty(); }, 2000));
    top->destroy();
}

TEST_F(Hover, MovingOntoTheTooltipHidesItAndIsSwallowed)
{
    Probe* top = makeTop(Rect(Point(200, 200), Point(300, 150)));
    top->tooltip = [](Point) { return createTooltip(string("tip")); };
    screen::bringToFront(top->getHandle());
    Point inside = top->toScreen(Point(40, 40));
    screen::moveMouse(inside.x, inside.y);
    ASSERT_TRUE(screen::pumpUntil([] { return getShownTooltip() != nullptr; }, 3000));
    IWindow* tip = getShownTooltip();
    Rect tb = tip->getBounds();
    // The move as the loop gets it: on the tooltip's own window, no button held.
    MSG msg = {};
    msg.hwnd = tip->getHandle();
    msg.message = WM_MOUSEMOVE;
    msg.pt = {tb.left + 2, tb.top + 2};
    EXPECT_TRUE(relayTooltipMessage(&msg)) << "the move onto the tooltip is swallowed";
    EXPECT_EQ(getShownTooltip(), nullptr);
    EXPECT_EQ(getHoveredWindow(), nullptr);
    top->destroy();
}

TEST_F(Hover, NoTimerWithAButtonHeldAndTheNewWindowIsAsked)
{
    Probe* left = makeTop(Rect(Point(100, 100), Point(150, 100)), "left");
    Probe* right = makeTop(Rect(Point(400, 100), Point(150, 100)), "right");
    int leftAsked = 0, rightAsked = 0;
    left->tooltip = [&](Point) {
        ++leftAsked;
        return nullptr;
    };
    right->tooltip = [&](Point) {
        ++rightAsked;
        return createTooltip(string("right"));
    };
    screen::bringToFront(left->getHandle());
    // Move with the button held: nothing is offered.
    MSG msg = {};
    msg.message = WM_MOUSEMOVE;
    msg.wParam = MK_LBUTTON;
    msg.hwnd = left->getHandle();
    Point lp = left->toScreen(Point(20, 20));
    msg.pt = {lp.x, lp.y};
    EXPECT_FALSE(relayTooltipMessage(&msg));
    screen::pumpFor(250);
    EXPECT_EQ(leftAsked, 0);

    // Over the left window, then on to the right one before the delay is over.
    int leftMoves = left->moves;
    screen::moveMouse(lp.x, lp.y);
    ASSERT_TRUE(screen::pumpUntil([&] { return left->moves > leftMoves; }, 2000));
    Point rp = right->toScreen(Point(20, 20));
    int rightMoves = right->moves;
    screen::moveMouse(rp.x, rp.y);
    ASSERT_TRUE(screen::pumpUntil([&] { return right->moves > rightMoves; }, 2000));
    // A pointer resting on a window still jitters; one more pixel also outruns a
    // move of the X pointer that Wine may report late.
    screen::moveMouse(rp.x + 1, rp.y);
    // Rest on the right window until the tooltip shows, as a user would.
    bool shown = screen::pumpUntil([] { return getShownTooltip() != nullptr; }, 3000);
    POINT cp;
    GetCursorPos(&cp);
    EXPECT_TRUE(shown) << "cursor " << cp.x << "," << cp.y << " right at " << rp.x << "," << rp.y << " under "
                       << (IWindow::findWindowAt(Point(cp.x, cp.y)) == right) << " hovered "
                       << (getHoveredWindow() == right) << " left " << (getHoveredWindow() == left)
                       << " rightMoves " << right->moves << " lbutton " << GetKeyState(VK_LBUTTON) << "/"
                       << GetAsyncKeyState(VK_LBUTTON);
    if (!shown) {
        left->destroy();
        right->destroy();
        return;
    }
    EXPECT_EQ(leftAsked, 0) << "the first window's timer was cancelled";
    EXPECT_EQ(rightAsked, 1);
    left->destroy();
    right->destroy();
}

TEST_F(Hover, TooltipNearTheScreenEdgeIsMovedInside)
{
    Probe* top = makeTop(Rect(Point(0, 0), Point(100, 100)));
    Reference<IWindow> tip(createTooltip(string("a rather long tooltip text that needs room")));
    RECT wa;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &wa, 0);
    showTooltip(top, tip, Point(wa.right - 5, wa.bottom - 5));
    Rect b = tip->getBounds();
    EXPECT_LE(b.right, wa.right);
    EXPECT_LE(b.bottom, wa.bottom);
    EXPECT_GT(b.width(), 20);
    // Any input hides it again.
    MSG msg = {};
    msg.message = WM_LBUTTONDOWN;
    EXPECT_FALSE(relayTooltipMessage(&msg));
    EXPECT_EQ(getShownTooltip(), nullptr);
    tip = nullptr;
    top->destroy();
}

TEST_F(Hover, RealPointerThroughXdotool)
{
    // The same hover driven from the X side, as a user's pointer would be.
    Probe* top = makeTop(Rect(Point(300, 300), Point(200, 100)));
    top->tooltip = [](Point) { return createTooltip(string("x")); };
    screen::bringToFront(top->getHandle());
    Point p = top->toScreen(Point(50, 50));
    if (!screen::xdotool("mousemove " + std::to_string(p.x) + " " + std::to_string(p.y))) {
        top->destroy();
        GTEST_SKIP() << "xdotool not available on this display";
    }
    EXPECT_TRUE(screen::pumpUntil([] { return getShownTooltip() != nullptr; }, 3000));
    top->destroy();
}

namespace {

// How dark each pixel of a top-level window's close button is against the button's
// face, in its middle only (the 3D edges left out): the symbol the system draws there.
struct Glyph {
    int w = 0, h = 0;
    std::vector<int> ink;
    std::string picture;  // for the failure message
    int at(int x, int y) const { return ink[(size_t)y * w + x]; }
};

Glyph closeGlyph(HWND h)
{
    RECT wr;
    GetWindowRect(h, &wr);
    int frame = GetSystemMetrics(SM_CXFRAME) + GetSystemMetrics(SM_CXPADDEDBORDER);
    int bw = GetSystemMetrics(SM_CXSIZE), bh = GetSystemMetrics(SM_CYSIZE);
    // The close button is the rightmost of the caption, inside the frame.
    Rect button(Point(wr.right - frame - bw, wr.top + GetSystemMetrics(SM_CYFRAME)), Point(bw, bh));
    button.narrow(Insets(bw / 4, bh / 4, bw / 4, bh / 4));
    screen::Capture c = screen::captureScreen(button);
    auto sum = [](uint32_t p) { return (int)((p >> 16) & 0xFF) + (int)((p >> 8) & 0xFF) + (int)(p & 0xFF); };
    int face = sum(screen::rgbOf(GetSysColor(COLOR_BTNFACE)));
    Glyph g;
    g.w = c.width;
    g.h = c.height;
    for (int y = 0; y < c.height; ++y) {
        for (int x = 0; x < c.width; ++x) {
            int d = face - sum(c.at(x, y));
            g.ink.push_back(d > 0 ? d : 0);
            g.picture += d > 300 ? '#' : d > 100 ? '+' : d > 30 ? '-' : '.';
        }
        g.picture += '\n';
    }
    return g;
}

}  // namespace

TEST(Caption, TheCloseButtonShowsACrossNotALetter)
{
    // Wine draws caption buttons from its symbol font; a prefix without that font shows
    // the letter the symbol stands on ("r" for close). A cross looks the same mirrored
    // either way about its middle; a letter does not.
    Probe* top = makeTop(Rect(Point(200, 200), Point(300, 150)), "caption");
    ASSERT_TRUE(screen::bringToFront(top->getHandle()));
    Glyph g = closeGlyph(top->getHandle());
    top->destroy();
    screen::settle();
    // The middle of the symbol: the weighted centre of its ink.
    long total = 0, sx = 0, sy = 0;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            total += g.at(x, y);
            sx += (long)g.at(x, y) * x;
            sy += (long)g.at(x, y) * y;
        }
    ASSERT_GT(total, 0) << "nothing drawn in the close button";
    // Mirrored about that centre (to the nearest half pixel), how much ink meets ink.
    int cx2 = (int)((2 * sx + total / 2) / total), cy2 = (int)((2 * sy + total / 2) / total);
    long met = 0;
    for (int y = 0; y < g.h; ++y)
        for (int x = 0; x < g.w; ++x) {
            int mx = cx2 - x, my = cy2 - y;
            int across = mx >= 0 && mx < g.w ? g.at(mx, y) : 0;
            int down = my >= 0 && my < g.h ? g.at(x, my) : 0;
            met += std::min(g.at(x, y), std::min(across, down));
        }
    EXPECT_GE(met * 10, total * 8) << "the close button's symbol is not a cross (" << met << " of " << total
                                   << " mirrored):\n"
                                   << g.picture;
}

// A press on a caption starts the system's move loop inside the message: the helper
// that sent it waits for the press to be taken in, so the release that would end the
// loop never comes. The helpers' loops end such a loop after their limit and say so;
// the test goes on instead of hanging until another program takes the pointer.
TEST(Caption, APressThatStartsAMoveDoesNotHoldTheTestForEver)
{
    Probe* top = makeTop(Rect(Point(200, 200), Point(300, 150)), "caption");
    ASSERT_TRUE(screen::bringToFront(top->getHandle()));
    RECT w;
    GetWindowRect(top->getHandle(), &w);
    int x = (w.left + w.right) / 2 - 40;
    int y = w.top + GetSystemMetrics(SM_CYFRAME) + GetSystemMetrics(SM_CYCAPTION) / 2;
    ASSERT_EQ(HTCAPTION, SendMessageA(top->getHandle(), WM_NCHITTEST, 0, MAKELPARAM(x, y)));
    screen::setHeldLimit(1500);
    DWORD start = GetTickCount();
    screen::leftButton(x, y, true);
    DWORD took = GetTickCount() - start;
    screen::setHeldLimit(0);
    screen::leftButton(x, y, false);
    GUITHREADINFO gti = {};
    gti.cbSize = sizeof gti;
    ASSERT_TRUE(GetGUIThreadInfo(GetCurrentThreadId(), &gti));
    EXPECT_FALSE(gti.flags & GUI_INMOVESIZE);
    EXPECT_EQ(nullptr, GetCapture());
    // Held until the limit (the loop was entered), then let go well before any
    // helper's or runner's time-out.
    EXPECT_GE(took, 1500u);
    EXPECT_LT(took, 10000u);
    top->destroy();
    screen::settle();
}
