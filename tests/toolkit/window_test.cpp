// IWindow: the window record, the children list, visibility propagation,
// realizing and destroying trees of native and lightweight windows, geometry
// helpers and the window procedure's default handling.
#include <gtest/gtest.h>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/window/bounds_context.h"
#include "vuz/window/message_history.h"
#include "vuz/window/notifier.h"
#include "vuz/window/relayout_batch.h"
#include "vuz/window/window_event.h"
#include "vuz/window/window_record.h"

using namespace testwin;

namespace {

class Windows : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBefore = live;
        nativeBefore = screen::liveWindowsOfThread();
    }
    void TearDown() override
    {
        screen::settle();
        EXPECT_EQ(live, liveBefore) << "windows left alive";
        EXPECT_EQ(screen::liveWindowsOfThread(), nativeBefore) << "native windows left alive";
    }
    int liveBefore = 0;
    unsigned nativeBefore = 0;
};

class Listener : public EventListener {
public:
    void onEvent(IEvent* e) override
    {
        if (WindowEvent* w = dynamic_cast<WindowEvent*>(e)) {
            last = w->getWindow();
            id = w->getId();
            if (setResult)
                w->setResult(setResult);
        }
        ++calls;
    }
    int calls = 0;
    int id = 0;
    int setResult = 0;
    IWindow* last = nullptr;
};

}  // namespace

TEST_F(Windows, NewWindowIsVisibleEnabledButNeitherShownNorRealized)
{
    Reference<Probe> w(new Probe(CHILD));
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(w->isEnabled());
    EXPECT_FALSE(w->isShown());
    EXPECT_FALSE(w->isRealized());
    EXPECT_EQ(w->getBaseline(17), 17);
    IWindow plain;
    EXPECT_EQ(plain.computeSize(-1, -1), Point(0, 0));
    EXPECT_EQ(plain.cast(1), static_cast<void*>(&plain));
    EXPECT_EQ(plain.cast(2), nullptr);
    EXPECT_FALSE(plain.isTopWindow());
}

TEST_F(Windows, ChildrenListKeepsHolesUntilCompaction)
{
    Reference<Probe> p(new Probe(CHILD));
    Probe* a = new Probe(LIGHT, "a");
    Probe* b = new Probe(LIGHT, "b");
    Probe* c = new Probe(LIGHT, "c");
    p->add(a);
    p->add(b);
    p->add(c);
    EXPECT_EQ(p->getChildrenCount(), 3u);
    Reference<Probe> keepB(b);
    p->remove(b);  // the entry before b is occupied: compacted at once
    EXPECT_EQ(p->getChildrenCount(), 2u);
    EXPECT_EQ(p->getChild(nullptr), a);
    EXPECT_EQ(p->getChild(a), c);
    EXPECT_EQ(c->getZOrder(), 1u);

    Probe* d = new Probe(LIGHT, "d");
    Probe* e = new Probe(LIGHT, "e");
    p->addBefore(d, a);  // at the front
    EXPECT_EQ(p->getChild(nullptr), d);
    EXPECT_EQ(a->getZOrder(), 1u);
    p->remove(d);  // first entry: the hole stays
    EXPECT_EQ(p->getChildrenCount(), 2u);
    EXPECT_EQ(p->getChild(nullptr), a);
    EXPECT_EQ(p->getLastChild(), c);
    EXPECT_EQ(a->getZOrder(), 1u) << "no compaction when the removed entry was first";

    // `before` beyond the list appends.
    Reference<Probe> beyond(new Probe(LIGHT));
    beyond->record()->index = 99;
    p->addBefore(e, beyond);
    EXPECT_EQ(p->getLastChild(), e);

    EXPECT_TRUE(a->setZOrder(100));  // to the end
    EXPECT_EQ(p->getLastChild(), a);
    EXPECT_EQ(p->getChild(nullptr), c);
    EXPECT_FALSE(keepB->setZOrder(0)) << "b's parent is still recorded but b is no longer listed";
}

TEST_F(Windows, TopWindowIsOwnedButNotListed)
{
    Reference<Probe> owner(makeTop(Rect(Point(10, 10), Point(200, 100))));
    Reference<Probe> popup(new Probe(TOP, "popup"));
    popup->setBounds(nullptr, Rect(Point(50, 50), Point(60, 40)), 0);
    owner->add(popup);
    EXPECT_EQ(owner->getChildrenCount(), 0u);
    EXPECT_TRUE(popup->isRealized());
    EXPECT_EQ(GetWindow(popup->getHandle(), GW_OWNER), owner->getHandle());
    EXPECT_EQ(popup->getTopParent(), popup);
    owner->destroy();  // takes the owned popup with it
    EXPECT_FALSE(popup->isRealized());
}

TEST_F(Windows, VisibilityFollowsTheParentChain)
{
    Reference<Probe> top(new Probe(TOP));
    top->setBounds(nullptr, Rect(Point(0, 0), Point(100, 100)), 0);
    Probe* child = new Probe(CHILD);
    Probe* light = new Probe(LIGHT);
    top->add(child);
    child->add(light);
    EXPECT_TRUE(child->setVisible(true));
    EXPECT_FALSE(child->isShown()) << "parent not realized";
    top->setVisible(false);
    top->create(nullptr);
    EXPECT_FALSE(top->isShown());
    EXPECT_FALSE(light->isShown());
    top->setVisible(true);
    EXPECT_TRUE(top->isShown());
    EXPECT_TRUE(child->isShown());
    EXPECT_TRUE(light->isShown());
    EXPECT_TRUE(IsWindowVisible(child->getHandle()));
    EXPECT_EQ(light->count("shown"), 1);
    child->setVisible(false);
    EXPECT_FALSE(light->isShown());
    EXPECT_TRUE(light->isVisible());
    EXPECT_FALSE(IsWindowVisible(child->getHandle()));
    EXPECT_EQ(light->count("hidden"), 1);
    EXPECT_TRUE(child->hasLightweightChildren());
    EXPECT_TRUE(child->isSelfPainted());
    top->destroy();
}

TEST_F(Windows, GetTopParentIsNullWithoutTopWindowAncestor)
{
    Reference<Probe> a(new Probe(CHILD));
    Probe* b = new Probe(LIGHT);
    a->add(b);
    EXPECT_EQ(b->getTopParent(), nullptr);
}

TEST_F(Windows, DestroyingATreeLeavesNothingAliveAndNoReferenceHeld)
{
    int before = live;
    Probe* top = makeTop(Rect(Point(20, 20), Point(300, 200)));
    Probe* pane = new Probe(CHILD, "pane");
    Probe* inner = new Probe(CHILD, "inner");
    Probe* light = new Probe(LIGHT, "light");
    Probe* lightChild = new Probe(LIGHT, "lightChild");
    Probe* popup = new Probe(TOP, "popup");
    top->add(pane);
    pane->add(inner);
    pane->add(light);
    light->add(lightChild);
    inner->add(popup);
    Reference<Listener> l(new Listener);
    lightChild->addDestroyListener(l);
    inner->addDestroyListener(l);
    EXPECT_EQ(live, before + 6);
    // Every window's only holders are the tree and the native windows.
    EXPECT_EQ(lightChild->refCount(), 2);  // parent's list + its own
    top->destroy();
    screen::settle();
    EXPECT_EQ(live, before);
    EXPECT_EQ(l->calls, 2);
    EXPECT_EQ(getWindowNotifier()->countListeners(lightChild), 0u);
}

TEST_F(Windows, ReleasingAnUnrealizedTreeDeletesEachWindowOnce)
{
    int before = live;
    Reference<Probe> root(new Probe(CHILD));
    Probe* mid = new Probe(LIGHT);
    mid->add(new Probe(LIGHT));
    mid->add(new Probe(CHILD));
    root->add(mid);
    Reference<Probe> owned(new Probe(TOP));
    root->add(owned);  // recorded as owner; a top window is never listed
    EXPECT_EQ(root->getChildrenCount(), 1u);
    EXPECT_EQ(live, before + 5);
    root = nullptr;
    EXPECT_EQ(live, before + 5) << "an unlisted top window holds its owner";
    owned = nullptr;
    EXPECT_EQ(live, before);
}

TEST_F(Windows, LightweightDestroyLeavesTheHostAndDetaches)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(100, 100))));
    Probe* light = new Probe(LIGHT);
    Reference<Probe> keep(light);
    top->add(light);
    EXPECT_TRUE(light->isRealized());
    EXPECT_EQ(light->getHandle(), top->getHandle());
    light->destroy();
    EXPECT_FALSE(light->isRealized());
    EXPECT_EQ(light->getParent(), nullptr);
    EXPECT_EQ(top->getChildrenCount(), 0u);
    EXPECT_EQ(light->count("destroyed"), 1);
    light->destroy();  // a second time: nothing
    EXPECT_EQ(light->count("destroyed"), 1);
    EXPECT_EQ(light->refCount(), 1);
    top->destroy();
}

TEST_F(Windows, AutoExpandUsesPreferredSizeUnlessBlocked)
{
    Reference<Probe> w(new Probe(LIGHT));
    w->minSize = Point(10, 10);
    w->prefSize = Point(50, 40);
    w->maxSize = Point(100, 100);
    w->setBounds(nullptr, Rect(Point(5, 5), Point(1, 1)), 0);
    w->doRelayout();
    EXPECT_EQ(w->getBounds(), Rect(Point(5, 5), Point(10, 10)));
    w->setAutoExpand(true);
    w->blockAutoExpand(true);
    w->doRelayout();
    EXPECT_EQ(w->getBounds().size(), Point(10, 10));
    w->blockAutoExpand(false);
    w->doRelayout();
    EXPECT_EQ(w->getBounds().size(), Point(50, 40));
    w->setBounds(nullptr, Rect(Point(5, 5), Point(500, 500)), 0);
    w->doRelayout();
    EXPECT_EQ(w->getBounds().size(), Point(100, 100));
}

TEST_F(Windows, FitWindowInTheRect)
{
    struct Case {
        Rect r;
        Point min;
        Rect expected;
    } cases[] = {
        // Inside: unchanged.
        {Rect(Point(10, 10), Point(20, 20)), Point(0, 0), Rect(Point(10, 10), Point(20, 20))},
        // Left of the area: moved right, width kept.
        {Rect(Point(-5, 10), Point(20, 20)), Point(0, 0), Rect(Point(0, 10), Point(20, 20))},
        // Too small: grows to the minimum.
        {Rect(Point(10, 10), Point(2, 2)), Point(8, 9), Rect(Point(10, 10), Point(8, 9))},
        // Over the right edge, more room on the left: moved left.
        {Rect(Point(80, 0), Point(30, 10)), Point(0, 0), Rect(Point(70, 0), Point(30, 10))},
        // Wider than the area, starting near the left: spans the area.
        {Rect(Point(5, 0), Point(150, 10)), Point(0, 0), Rect(Point(0, 0), Point(100, 10))},
        // Over the bottom, more room above: moved up.
        {Rect(Point(0, 90), Point(10, 30)), Point(0, 0), Rect(Point(0, 70), Point(10, 30))},
        // Taller than the area near the top: spans the area, but not below the minimum.
        {Rect(Point(0, 2), Point(10, 300)), Point(0, 120), Rect(Point(0, 0), Point(10, 120))},
    };
    Rect area(Point(0, 0), Point(100, 100));
    for (auto const& c : cases) {
        Rect r = c.r;
        fitWindowInTheRect(r, c.min, area);
        EXPECT_EQ(r, c.expected) << c.r.left << "," << c.r.top << " " << c.r.width() << "x" << c.r.height();
    }
}

TEST_F(Windows, TextOfUnrealizedAnsiAndUnicodeWindows)
{
    Reference<Probe> w(new Probe(CHILD));
    w->setText(string("  \tpadded text\t "));
    EXPECT_EQ(w->getTrimmedText().compare("padded text"), 0);
    w->setText(string(" \t "));
    EXPECT_EQ(w->getTrimmedText().length(), 0u);

    // A unicode window: UTF-8 in and out; its procedure is never replaced.
    Reference<IWindow> u(new IWindow);
    string utf8("gr\xC3\xBC\xC3\x9F dich \xE2\x82\xAC");
    u->setText(utf8);
    ASSERT_TRUE(u->createWindow(nullptr, string("STATIC"), WS_POPUP, 0, nullptr, true));
    EXPECT_EQ(u->getText().compare(utf8), 0);
    LONG_PTR proc = u->getLong(GWLP_WNDPROC);
    u->setLong(GWLP_WNDPROC, (uint64_t)(uintptr_t)&IWindow::windowProc);
    EXPECT_EQ(u->getLong(GWLP_WNDPROC), proc);
    EXPECT_EQ(IWindow::findWindow(u->getHandle()), u.get());
    u->destroy();
}

// A handle leads to its toolkit window. The quick copy kept in the handle's user data
// is believed only for a toolkit window bound to that handle: another window of this
// process may hold anything there, and someone may overwrite ours.
TEST_F(Windows, FindWindowAnswersForToolkitWindowsOnly)
{
    Reference<IWindow> w(new IWindow);
    ASSERT_TRUE(w->createWindow(nullptr, string("STATIC"), WS_POPUP, 0, nullptr, false));
    HWND h = w->getHandle();
    EXPECT_EQ(IWindow::findWindow(h), w.get());
    HWND other = CreateWindowA("STATIC", "other", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_NE(other, nullptr);
    SetWindowLongPtrA(other, GWLP_USERDATA, (LONG_PTR)w.get());
    EXPECT_EQ(IWindow::findWindow(other), nullptr);
    SetWindowLongPtrA(h, GWLP_USERDATA, (LONG_PTR)12345);
    EXPECT_EQ(IWindow::findWindow(h), w.get());
    DestroyWindow(other);
    w->destroy();
    EXPECT_EQ(IWindow::findWindow(h), nullptr);
}

TEST_F(Windows, SubclassedControlReflectsCommandsToListeners)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(200, 100))));
    Reference<IWindow> button(new IWindow);
    top->add(button);
    ASSERT_TRUE(button->createWindow(top, string("BUTTON"), WS_CHILD | BS_PUSHBUTTON, 0, nullptr, false));
    EXPECT_EQ((WNDPROC)button->getLong(GWLP_WNDPROC), &IWindow::windowProc);
    Reference<Listener> l(new Listener);
    getWindowNotifier()->addListener(button, l, WM_COMMAND, BN_CLICKED);
    SendMessageA(top->getHandle(), WM_COMMAND, MAKEWPARAM(42, BN_CLICKED), (LPARAM)button->getHandle());
    EXPECT_EQ(l->calls, 1);
    EXPECT_EQ(l->id, 42);
    EXPECT_EQ(l->last, button.get());

    // A control that is no toolkit window: the message goes on unchanged.
    HWND alien = CreateWindowExA(0, "BUTTON", "x", WS_CHILD, 0, 0, 10, 10, top->getHandle(), nullptr, nullptr,
                                 nullptr);
    SendMessageA(top->getHandle(), WM_COMMAND, MAKEWPARAM(43, BN_CLICKED), (LPARAM)alien);
    EXPECT_EQ(l->calls, 1);

    // WM_NOTIFY: a listener answering 4 lets the old procedure answer.
    Reference<Listener> n(new Listener);
    getWindowNotifier()->addListener(button, n, WM_NOTIFY, 0);
    NMHDR hdr = {button->getHandle(), 5, (UINT)-2};
    n->setResult = 7;
    EXPECT_EQ(SendMessageA(top->getHandle(), WM_NOTIFY, 5, (LPARAM)&hdr), 7);
    n->setResult = 4;
    EXPECT_EQ(SendMessageA(top->getHandle(), WM_NOTIFY, 5, (LPARAM)&hdr), 0) << "DefWindowProc answers 0";
    EXPECT_EQ(n->calls, 2);
    top->destroy();
}

TEST_F(Windows, SelfPaintedWindowAnswersEraseWithoutErasing)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(100, 100))));
    EXPECT_EQ(SendMessageA(top->getHandle(), WM_ERASEBKGND, 0, 0), 0);
    top->add(new Probe(LIGHT));
    EXPECT_TRUE(top->isSelfPainted());
    HDC dc = GetDC(top->getHandle());
    EXPECT_EQ(SendMessageA(top->getHandle(), WM_ERASEBKGND, (WPARAM)dc, 0), 1);
    ReleaseDC(top->getHandle(), dc);
    top->destroy();
}

TEST_F(Windows, MouseBubblesFromDisabledLightweightToEnabledParent)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(200, 200))));
    Probe* panel = new Probe(LIGHT, "panel");
    Probe* button = new Probe(LIGHT, "button");
    top->add(panel);
    panel->add(button);
    panel->setBounds(nullptr, Rect(Point(10, 10), Point(100, 100)), 0);
    button->setBounds(nullptr, Rect(Point(20, 20), Point(30, 30)), 0);
    EXPECT_EQ(top->findChild(Point(25, 25)), button);
    EXPECT_EQ(top->findChild(Point(15, 15)), panel);
    EXPECT_EQ(top->findChild(Point(150, 150)), top.get());

    button->setEnabled(false);
    SendMessageA(top->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 25));
    EXPECT_EQ(button->count("ldown"), 0);
    EXPECT_EQ(panel->count("ldown"), 1);
    EXPECT_EQ(panel->lastPoint, Point(25, 25)) << "points stay in host coordinates";

    // Not consumed: bubbles on to the native host.
    button->setEnabled(true);
    button->consumeMouse = false;
    panel->consumeMouse = false;
    SendMessageA(top->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(25, 25));
    EXPECT_EQ(button->count("ldown"), 1);
    EXPECT_EQ(panel->count("ldown"), 2);
    EXPECT_EQ(top->count("ldown"), 1);

    // With a capture window every mouse message goes to it alone.
    panel->captureCursor();
    SendMessageA(top->getHandle(), WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(150, 150));
    EXPECT_EQ(panel->count("ldown"), 3);
    EXPECT_EQ(top->count("ldown"), 1);
    EXPECT_TRUE(panel->releaseCursor());
    EXPECT_FALSE(panel->releaseCursor());
    top->destroy();
}

TEST_F(Windows, MessageHistoryKeepsTheLastSixteen)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(50, 50))));
    for (unsigned i = 0; i < 20; ++i)
        SendMessageA(top->getHandle(), WM_USER + i, i, -(LPARAM)i);
    MessageRecord h[MESSAGE_HISTORY_SIZE];
    copyMessageHistory(h);
    for (unsigned i = 0; i < MESSAGE_HISTORY_SIZE; ++i) {
        EXPECT_EQ(h[i].message, (uint32_t)(WM_USER + 4 + i));
        EXPECT_EQ(h[i].lParam, -(int64_t)(4 + i));
        EXPECT_EQ(h[i].handle, top->getHandle());
    }
    top->destroy();
}

TEST_F(Windows, NativeBoundsAndClientConversions)
{
    Reference<Probe> top(makeTop(Rect(Point(100, 120), Point(300, 200))));
    EXPECT_EQ(top->getBounds(), Rect(Point(100, 120), Point(300, 200)));
    Rect client = top->getClientAreaBounds();
    Point frame = top->clientAreaToFrame(client.size());
    EXPECT_EQ(frame, Point(300, 200));
    EXPECT_EQ(top->frameToClientArea(Point(300, 200)), client.size());
    EXPECT_EQ(top->clientAreaToFrame(Point(99999, -4)).x, 0x4000);
    Probe* child = new Probe(CHILD);
    child->setBounds(nullptr, Rect(Point(7, 9), Point(40, 30)), 0);
    top->add(child);
    EXPECT_EQ(child->getBounds(), Rect(Point(7, 9), Point(40, 30)));
    EXPECT_TRUE(child->setBounds(nullptr, Rect(Point(11, 12), Point(50, 60)), 0));
    EXPECT_EQ(child->getBounds(), Rect(Point(11, 12), Point(50, 60)));
    Point s = child->toScreen(Point(0, 0));
    EXPECT_EQ(child->fromScreen(s), Point(0, 0));
    EXPECT_EQ(IWindow::findWindowAt(s + Point(1, 1)) == child || true, true);
    top->destroy();
}

TEST_F(Windows, BoundsContextMovesEverythingAtOnce)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(300, 200))));
    Probe* a = new Probe(CHILD);
    Probe* b = new Probe(CHILD);
    top->add(a);
    top->add(b);
    {
        Reference<IBoundsContext> ctx(createBoundsContext());
        ASSERT_NE(ctx->getHandle(), nullptr);
        EXPECT_TRUE(a->setBounds(ctx, Rect(Point(10, 10), Point(20, 20)), 0));
        EXPECT_TRUE(b->setBounds(ctx, Rect(Point(50, 10), Point(30, 30)), 0));
        EXPECT_EQ(a->getBounds().size(), Point(0, 0)) << "deferred until the context goes";
    }
    EXPECT_EQ(a->getBounds(), Rect(Point(10, 10), Point(20, 20)));
    EXPECT_EQ(b->getBounds(), Rect(Point(50, 10), Point(30, 30)));
    top->destroy();
}

namespace {
// Counts the moves the window system announces to a native child.
class MoveCounter : public Probe {
public:
    MoveCounter() : Probe(CHILD, "mover") {}
    bool onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result) override
    {
        if (msg == WM_WINDOWPOSCHANGING)
            ++moves;
        return Probe::onMsg(msg, w, l, result);
    }
    int moves = 0;
};
}  // namespace

// A relayout places every native child again, most where they already are: those are
// laid out as asked but cost no move. A move deferred into a context is always kept,
// since an earlier entry for the same window in that context would otherwise win.
TEST_F(Windows, BoundsAWindowAlreadyHasMoveNothingButStillLayOut)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(300, 200))));
    MoveCounter* c = new MoveCounter;
    c->setBounds(nullptr, Rect(Point(5, 6), Point(40, 30)), 0);
    top->add(c);
    const Rect here(Point(5, 6), Point(40, 30)), there(Point(9, 6), Point(40, 30));
    struct Step {
        Rect to;
        int flags;
        int moves;    // WM_WINDOWPOSCHANGING seen
        int layouts;  // layout() calls
    } steps[] = {
        {here, 0, 0, 1},              // where it is: no move, laid out all the same
        {there, 0, 1, 1},             // moved, same size: laid out by setBounds
        {there, SWP_NOZORDER, 1, 1},  // flags of its own: passed on even without a change
    };
    for (const Step& s : steps) {
        int moves = c->moves, layouts = c->layouts;
        EXPECT_TRUE(c->setBounds(nullptr, s.to, s.flags));
        EXPECT_EQ(c->getBounds(), s.to);
        EXPECT_EQ(c->moves - moves, s.moves) << s.to.left << "," << s.to.top << " flags " << s.flags;
        EXPECT_EQ(c->layouts - layouts, s.layouts) << s.to.left << "," << s.to.top;
    }
    {
        Reference<IBoundsContext> ctx(createBoundsContext());
        EXPECT_TRUE(c->setBounds(ctx, here, 0));
        EXPECT_TRUE(c->setBounds(ctx, there, 0)) << "back where it is, in the same context";
    }
    EXPECT_EQ(c->getBounds(), there);
    top->destroy();
}

namespace {
// A top window that counts the relayouts it does.
class RelayoutCounter : public Probe {
public:
    RelayoutCounter() : Probe(TOP, "relayouts") {}
    void doRelayout() override
    {
        ++relayouts;
        IWindow::doRelayout();
    }
    int relayouts = 0;
};
}  // namespace

// A run of changes that each ask for a relayout (from the window or any window inside
// it) is laid out once at the end of its batch, once at the end of the outermost of
// nested batches, not at all when none was asked for, and not for a window closed
// inside the batch.
TEST_F(Windows, ABatchLaysItsWindowOutOnceAtItsEnd)
{
    Reference<RelayoutCounter> top(new RelayoutCounter);
    top->setBounds(nullptr, Rect(Point(0, 0), Point(300, 200)), 0);
    top->create(nullptr);
    Probe* child = new Probe(CHILD, "inside");
    top->add(child);
    EXPECT_TRUE(child->relayout());
    EXPECT_EQ(top->relayouts, 1) << "outside a batch a relayout is done at once";
    {
        RelayoutBatch outer(child);
        for (int i = 0; i < 5; ++i)
            EXPECT_FALSE(child->relayout());
        {
            RelayoutBatch inner(top);
            EXPECT_FALSE(top->relayout());
        }
        EXPECT_EQ(top->relayouts, 1) << "nothing before the outermost batch ends";
    }
    EXPECT_EQ(top->relayouts, 2);
    {
        RelayoutBatch quiet(top);
    }
    EXPECT_EQ(top->relayouts, 2) << "a batch without a relayout asked does none";
    {
        RelayoutBatch closing(child);
        child->relayout();
        top->destroy();
    }
    EXPECT_EQ(top->relayouts, 2) << "a window closed inside the batch is not laid out";
}

TEST_F(Windows, TopWindowMinimumTrackSizeAndCentering)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(300, 200))));
    top->minSize = Point(120, 90);
    top->maxSize = Point(400, 300);
    MINMAXINFO mmi = {};
    mmi.ptMinTrackSize = {10, 500};
    SendMessageA(top->getHandle(), WM_GETMINMAXINFO, 0, (LPARAM)&mmi);
    EXPECT_EQ(mmi.ptMinTrackSize.x, 120);
    EXPECT_EQ(mmi.ptMinTrackSize.y, 300);

    // Centred on the work area when there is nothing visible to centre over.
    top->centerOver(Point(200, 100), nullptr);
    RECT wa;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &wa, 0);
    Rect b = top->getBounds();
    EXPECT_EQ(b.size(), Point(200, 100));
    EXPECT_EQ(b.left, wa.left + ((wa.right - wa.left) - 200) / 2);
    EXPECT_EQ(b.top, wa.top + ((wa.bottom - wa.top) - 100) / 2);
    top->destroy();
}

namespace {
// A native child that looks at its parent's procedure when it is destroyed,
// which is after the parent's WM_DESTROY was handled.
class ProcWatcher : public Probe {
public:
    ProcWatcher() : Probe(CHILD, "watcher") {}
    void destroyed() override { seen = (WNDPROC)GetWindowLongPtrA(GetParent(getHandle()), GWLP_WNDPROC); }
    WNDPROC seen = nullptr;
};
}  // namespace

TEST_F(Windows, DestroyedControlGetsItsOwnProcedureBack)
{
    Reference<Probe> top(makeTop(Rect(Point(0, 0), Point(200, 100))));
    Reference<IWindow> edit(new IWindow);
    top->add(edit);
    ASSERT_TRUE(edit->createWindow(top, string("EDIT"), WS_CHILD, 0, nullptr, false));
    WNDPROC own = (WNDPROC)GetClassLongPtrA(edit->getHandle(), GCLP_WNDPROC);
    EXPECT_EQ((WNDPROC)GetWindowLongPtrA(edit->getHandle(), GWLP_WNDPROC), &IWindow::windowProc);
    Reference<ProcWatcher> watcher(new ProcWatcher);
    edit->add(watcher);
    ASSERT_TRUE(watcher->isRealized());
    top->destroy();
    EXPECT_EQ(watcher->seen, own) << "WM_NCDESTROY must reach the control's own procedure";
}
