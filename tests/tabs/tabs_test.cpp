// Tabbed and one-tab panes. Pages are coloured probes: the pixels show which page is
// on screen, and the page flags which ones the pane shows.
#include <gtest/gtest.h>

#include <functional>
#include <thread>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/persist/message.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/window/message_loop.h"

using namespace testwin;

namespace {

// Turns a Color into the plain pixel value that the Capture searches below are asked for.
uint32_t rgb(Color c)
{
    return screen::rgbOf(c.value);
}

// Builds a page painted in one flat colour, so that its pixels can be counted in a capture. The
// default minimum is above zero because a page with a 0 by 0 minimum gets no room and no tab, as
// the Hollow page below shows. The pointer comes back with no Reference around it; callers hand it
// to addTab.
Probe* page(Color c, Point minimum = Point(40, 30))
{
    Probe* p = new Probe(LIGHT);
    p->fills = true;
    p->fill = c;
    p->minSize = minimum;
    p->prefSize = minimum;
    return p;
}

// Adds up the isVisible flags as 0 or 1, so a result of 1 proves that a newly selected page
// replaced the old one instead of joining it.
int shownPages(ITabbedPane* pane)
{
    int n = 0;
    for (int i = 0; i < pane->getTabCount(); i++)
        n += pane->getTabPage(i)->isVisible();
    return n;
}

// Copies the name with its explicit length into a std::string, which gtest can compare and print.
std::string name(ITabbedPane* pane, int i)
{
    string s = pane->getTabName(i);
    return std::string(s.c_str(), s.size());
}

// Counts notices without looking at the event, enough to tell a selection that was announced once
// from one that was announced twice or not at all.
class CountListener : public EventListener {
public:
    void onEvent(IEvent*) override { ++events; }
    int events = 0;
};

// Compares the number of live windows before and after a test, so a pane or page that keeps a
// stray reference fails the test that leaked it.
class Tabs : public ::testing::Test {
protected:
    void SetUp() override { liveBefore = live; }
    void TearDown() override
    {
        // The main window is cleared and settle is run before the count is read; a window still
        // held or still closing at that point would be reported as left alive.
        setMainWindow(nullptr);
        screen::settle();
        EXPECT_EQ(live, liveBefore) << "windows left alive";
    }
    // Taken per test, so windows that were alive before SetUp do not count against this one.
    int liveBefore = 0;
};

// Keys sort the tabs and ties keep the order of adding. A with key 5 takes index 0, B with key 1
// pushes it to index 1, and C with key 5 lands behind A at index 2, which gives B, A, C.
TEST_F(Tabs, OrderKeysAndInsertionBeforeTheSelectedTab)
{
    Reference<ITabbedPane> pane(createTabbedPane());
    Probe* a = page(Color(255, 0, 0));
    Probe* b = page(Color(0, 255, 0));
    Probe* c = page(Color(0, 0, 255));
    EXPECT_EQ(pane->addTab(string("A"), a, 5), 0);
    EXPECT_EQ(pane->getSelectedTab(), 0) << "the first tab added is selected";
    EXPECT_EQ(pane->addTab(string("B"), b, 1), 0) << "a lower key goes in front";
    EXPECT_EQ(pane->addTab(string("C"), c, 5), 2) << "an equal key goes after";
    ASSERT_EQ(pane->getTabCount(), 3);
    EXPECT_EQ(name(pane, 0), "B");
    EXPECT_EQ(name(pane, 1), "A");
    EXPECT_EQ(name(pane, 2), "C");
    // The selection followed its page when B went in front of it.
    EXPECT_EQ(pane->getSelectedTab(), 1);
    EXPECT_EQ(pane->getTabPage(pane->getSelectedTab()), a);
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(shownPages(pane), 1);
    EXPECT_EQ(pane->indexOfPage(a), 1);
    // Selecting another tab then hides the old page: one page shown at a time.
    pane->selectTab(2);
    EXPECT_TRUE(c->isVisible());
    EXPECT_FALSE(a->isVisible());
    EXPECT_EQ(shownPages(pane), 1);
    // Out of range does nothing.
    pane->selectTab(3);
    // With tabs 0 to 2, index 3 is the first one past the end. The one-tab pane behaves
    // differently: there an index out of range leaves nothing selected.
    pane->selectTab(-1);
    EXPECT_EQ(pane->getSelectedTab(), 2);
    // Lookup is by exact name, case included. An empty name must find nothing, since that is what
    // saveState writes when no tab is selected.
    EXPECT_EQ(pane->findTab(string("A")), a);
    EXPECT_EQ(pane->findTab(string("a")), nullptr);
    EXPECT_EQ(pane->findTab(string("")), nullptr);
}

// A new pane has a reference count of zero. Code inside addTab or selectTab that took a passing
// reference to the pane and released it would bring the count back to zero and destroy the pane
// under its caller.
TEST_F(Tabs, APaneNobodyHoldsYetSurvivesItsFirstTab)
{
    // Made, filled and only then handed to a holder, as a window builder does.
    ITabbedPane* fresh = createTabbedPane();
    Probe* a = page(Color(255, 0, 0));
    fresh->addTab(string("A"), a, 0);
    fresh->selectTab(0);
    // Still zero: the calls above left no reference behind, so the holder made below becomes the
    // sole owner.
    EXPECT_EQ(fresh->refCount(), 0);
    EXPECT_EQ(fresh->getTabCount(), 1);
    Reference<ITabbedPane> held(fresh);
    EXPECT_EQ(held->getSelectedTab(), 0);
    ITabbedPane* single = createOneTabPane();
    single->addTab(string("A"), page(Color(0, 0, 255)), 0);
    // Asks for no tab and then for the tab again, so that selection code runs in both directions
    // while nobody holds the pane.
    single->selectTab(-1);
    single->selectTab(0);
    Reference<ITabbedPane> heldSingle(single);
    EXPECT_EQ(heldSingle->getSelectedTab(), 0);
}

// Steps through four tabs while they are hidden one by one. With 3 and 1 hidden, forward goes 0,
// 2, 0, and backward from 0 wraps past the hidden 3 to 2.
TEST_F(Tabs, HidingTheSelectedTabMovesOnAndWraps)
{
    Reference<ITabbedPane> pane(createTabbedPane());
    for (int i = 0; i < 4; i++)
        pane->addTab(string(1, (char)('A' + i)), page(Color(10 * i, 0, 0)), i);
    pane->selectTab(3);
    pane->setTabVisible(3, false);
    EXPECT_EQ(pane->getSelectedTab(), 0) << "wraps to the first";
    pane->setTabVisible(1, false);
    pane->selectNext(true);
    EXPECT_EQ(pane->getSelectedTab(), 2) << "hidden tabs are skipped";
    pane->selectNext(true);
    EXPECT_EQ(pane->getSelectedTab(), 0);
    pane->selectNext(false);
    EXPECT_EQ(pane->getSelectedTab(), 2);
    // Tab 2 is selected at this point, so hiding 0 does not matter to the selection; hiding 2 then
    // takes away the last visible tab.
    pane->setTabVisible(0, false);
    pane->setTabVisible(2, false);
    EXPECT_EQ(pane->getSelectedTab(), -1) << "no visible tab: nothing selected";
    pane->selectNext(true);
    EXPECT_EQ(pane->getSelectedTab(), -1);
    // Starts from no selection at all: the step must find the one visible tab without a current
    // index to count from.
    pane->setTabVisible(1, true);
    pane->selectNext(false);
    EXPECT_EQ(pane->getSelectedTab(), 1);
}

// The state carries the name of the tab and not its index, so it can be loaded into a different
// pane that has a tab of that name.
TEST_F(Tabs, SavesAndLoadsTheSelectedTab)
{
    Reference<ITabbedPane> pane(createTabbedPane());
    Reference<IMessage> state(createMessage());
    // Saving an empty pane must still write the key, with an empty value, so that the entry
    // exists.
    pane->saveState(state);
    ASSERT_NE(state->get(string("tab")), nullptr);
    EXPECT_TRUE(state->get(string("tab"))->empty()) << "nothing selected: an empty name";

    pane->addTab(string("General"), page(Color(1, 1, 1)), 0);
    pane->addTab(string("Status"), page(Color(2, 2, 2)), 1);
    pane->addTab(string("Traffic"), page(Color(3, 3, 3)), 2);
    pane->selectTab(2);
    pane->saveState(state);
    EXPECT_EQ(*state->get(string("tab")), string("Traffic"));

    Reference<CountListener> listener(new CountListener);
    Reference<ITabbedPane> again(createTabbedPane());
    again->addTab(string("General"), page(Color(1, 1, 1)), 0);
    again->addTab(string("Status"), page(Color(2, 2, 2)), 1);
    again->addTab(string("Traffic"), page(Color(3, 3, 3)), 2);
    // Attached after the tabs are added, so the automatic selection of the first tab is not
    // counted and the single event below comes from loadState.
    again->addListener(listener);
    again->loadState(state);
    EXPECT_EQ(again->getSelectedTab(), 2);
    EXPECT_EQ(listener->events, 1);

    // An unknown or hidden tab changes nothing.
    state->set(string("tab"), string("Nope"));
    again->loadState(state);
    EXPECT_EQ(again->getSelectedTab(), 2);
    // Tab 1 is not the selected one, so hiding it moves nothing and raises no event. Its name
    // still exists, which makes this a different case from the unknown name above.
    again->setTabVisible(1, false);
    state->set(string("tab"), string("Status"));
    again->loadState(state);
    EXPECT_EQ(again->getSelectedTab(), 2);
    EXPECT_EQ(listener->events, 1);

    // One listener only; removing another one keeps it.
    Reference<CountListener> second(new CountListener);
    // If addListener replaced the first listener, the selection below would leave its count at 1
    // instead of 2.
    again->addListener(second);
    again->removeListener(second);
    again->selectTab(0);
    EXPECT_EQ(listener->events, 2);
    EXPECT_EQ(second->events, 0);
    again->removeListener(listener);
    again->selectTab(2);
    EXPECT_EQ(listener->events, 2);
}

// Drives a real window with mouse and keys and checks the outcome both in captured pixels and in
// the pane's own state. The steps build on each other: each one starts from the tab that the step
// before it left selected.
TEST_F(Tabs, ClicksCtrlTabAndTheOverflowMenuOnScreen)
{
    Probe* top = makeTop(Rect(Point(80, 80), Point(420, 240)));
    // Holds the window so that the pointer stays valid through the explicit destroy at the end.
    Reference<Probe> keep(top);
    Reference<ITabbedPane> pane(createTabbedPane());
    // The colours differ from one another, so a pixel count belongs to exactly one page.
    Color colours[] = {Color(255, 0, 0), Color(0, 160, 0), Color(0, 0, 255), Color(200, 0, 200)};
    const char* names[] = {"General", "Status", "Traffic", "Queues"};
    for (int i = 0; i < 4; i++)
        pane->addTab(string(names[i]), page(colours[i]), i);
    // A page with no minimum size: no tab and no room.
    Probe* hollow = page(Color(0, 200, 200), Point(0, 0));
    pane->addTab(string("Hollow"), hollow, 9);
    top->add(pane.get());
    Rect client = top->getClientAreaBounds();
    pane->setBounds(nullptr, client, 0);
    pane->layout();
    // Mouse and key input goes to what is in front on the desktop, so the rest means nothing if
    // another window covers this one.
    ASSERT_TRUE(screen::bringToFront(top->getHandle()));
    top->invalidate(false);
    screen::settle();

    // Key 9 puts the Hollow page last, at index 4. It remains a tab of the pane, but one of zero
    // width.
    EXPECT_EQ(pane->getTabBounds(4).width(), 0) << "an empty page has no tab";
    EXPECT_EQ(hollow->getBounds().width(), 0);
    EXPECT_TRUE(pane->getOverflowBounds().width() == 0) << "four short tabs fit";
    screen::Capture c = screen::captureClient(top);
    Rect red = c.boundsOf(rgb(colours[0]));
    EXPECT_GT(red.width(), 300);
    // The margin of 2 lets the page overlap the bottom of the tab by one pixel: with a bottom of
    // 20, a page starting at 19 still passes.
    EXPECT_GT(red.top, pane->getTabBounds(0).bottom - 2) << "the page lies below the strip";
    EXPECT_EQ(c.count(rgb(colours[1])), 0u);

    // A click on a tab selects it and shows its page.
    Rect tab = pane->getTabBounds(2);
    // Tab bounds are relative to the client area, while the mouse helpers take screen coordinates.
    Point at = top->toScreen(Point(tab.left + tab.width() / 2, tab.top + tab.height() / 2));
    // The pointer goes there first: a press that arrives with the pointer's entry into
    // a new window can be taken for the move alone.
    screen::moveMouse(at.x, at.y);
    screen::settle();
    ASSERT_TRUE(screen::pumpUntil([&] { return GetForegroundWindow() == top->getHandle(); }, 2000));
    screen::click(at.x, at.y);
    ASSERT_TRUE(screen::pumpUntil([&] { return pane->getSelectedTab() == 2; }, 2000));
    screen::settle();
    c = screen::captureClient(top);
    EXPECT_GT(c.count(rgb(colours[2])), 1000u);
    EXPECT_EQ(c.count(rgb(colours[0])), 0u);

    // Pressed on a tab, released outside it: no change.
    tab = pane->getTabBounds(1);
    // Selection takes a press and a release on the same tab. The button goes down just inside tab
    // 1 and comes up at (200, 180), over the page, so tab 2 stays selected.
    at = top->toScreen(Point(tab.left + 3, tab.top + 3));
    screen::leftButton(at.x, at.y, true);
    screen::settle();
    Point away = top->toScreen(Point(200, 180));
    screen::moveMouse(away.x, away.y);
    screen::leftButton(away.x, away.y, false);
    screen::settle();
    EXPECT_EQ(pane->getSelectedTab(), 2);

    // Ctrl+Tab and Ctrl+Shift+Tab step through the visible tabs, skipping the empty
    // one's neighbours only when hidden.
    pane->setTabVisible(3, false);
    screen::settle();
    // With 3 hidden, Ctrl+Tab goes from 2 to 4: the Hollow page has no width but is not hidden, so
    // it still takes its turn. The next step wraps to 0, and Ctrl+Shift+Tab wraps back to 4.
    screen::pressKey(VK_TAB, true, false);
    EXPECT_TRUE(screen::pumpUntil([&] { return pane->getSelectedTab() == 4; }, 5000));
    screen::settle();
    screen::pressKey(VK_TAB, true, false);
    EXPECT_TRUE(screen::pumpUntil([&] { return pane->getSelectedTab() == 0; }, 5000));
    screen::settle();
    screen::pressKey(VK_TAB, true, true);
    EXPECT_TRUE(screen::pumpUntil([&] { return pane->getSelectedTab() == 4; }, 5000));
    // Selects Status, which the narrow layout must then keep in view and the menu must tick.
    pane->selectTab(1);

    // Too narrow: the "..." button shows and its menu lists the visible tabs only.
    pane->setBounds(nullptr, Rect(Point(client.left, client.top), Point(160, client.height())), 0);
    pane->layout();
    Rect more = pane->getOverflowBounds();
    EXPECT_GT(more.width(), 0);
    EXPECT_LE(more.right, client.left + 160);
    EXPECT_GT(pane->getTabBounds(1).width(), 0) << "the selected tab stays in view";
    EXPECT_EQ(pane->getTabBounds(2).width(), 0) << "no room for the third";
    HMENU menu = createTabMenu(pane);
    ASSERT_NE(menu, nullptr);
    // Menu ids are the tab index plus one. Five tabs without the hidden Queues leave ids 1, 2, 3
    // and 5, so id 2 is Status and id 4 is missing.
    ASSERT_EQ(GetMenuItemCount(menu), 4) << "the hidden tab is not listed";
    char text[64];
    GetMenuStringA(menu, 2, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ(text, "Status");
    EXPECT_EQ(GetMenuState(menu, 2, MF_BYCOMMAND) & MF_CHECKED, (UINT)MF_CHECKED);
    EXPECT_EQ(GetMenuState(menu, 1, MF_BYCOMMAND) & MF_CHECKED, 0u);
    // GetMenuState returns -1 as a UINT for an item that does not exist.
    EXPECT_EQ(GetMenuState(menu, 4, MF_BYCOMMAND), (UINT)-1) << "hidden tab";
    // The menu belongs to no window, so Windows does not free it and the caller has to.
    DestroyMenu(menu);

    top->destroy();
}

TEST_F(Tabs, TheOverflowMenuSelectsATab)
{
    // At 200 pixels the window is too narrow for the tabs, which brings up the overflow button.
    Probe* top = makeTop(Rect(Point(80, 80), Point(200, 200)));
    Reference<Probe> keep(top);
    Reference<ITabbedPane> pane(createTabbedPane());
    const char* names[] = {"General", "Status", "Traffic", "Queues", "Interfaces"};
    for (int i = 0; i < 5; i++)
        pane->addTab(string(names[i]), page(Color(40 * i, 100, 100)), i);
    // Hiding Status makes menu position and tab index differ. The third item is index 3; with no
    // tab hidden it would be index 2.
    pane->setTabVisible(1, false);
    top->add(pane.get());
    pane->setBounds(nullptr, top->getClientAreaBounds(), 0);
    pane->layout();
    ASSERT_TRUE(screen::bringToFront(top->getHandle()));
    screen::settle();
    Rect more = pane->getOverflowBounds();
    ASSERT_GT(more.width(), 0);
    // The menu lists General, Traffic, Queues, Interfaces: the third item is Queues.
    Point at = top->toScreen(Point(more.left + more.width() / 2, more.top + more.height() / 2));
    screen::moveMouse(at.x, at.y);
    screen::settle();
    // The menu runs its own loop inside the click's handler, so its keys come from
    // another thread once the menu is open and has read its own input.
    std::thread keys(screen::keysToMenu, std::vector<WORD>{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    // The first Down highlights the first item, so three of them reach Queues and Return picks it.
    screen::click(at.x, at.y);
    // EXPECT and not ASSERT: an early return here would destroy a thread that has not been joined,
    // which ends the whole process.
    EXPECT_TRUE(screen::pumpUntil([&] { return pane->getSelectedTab() == 3; }, 5000));
    keys.join();
    EXPECT_TRUE(pane->getTabPage(3)->isVisible());
    EXPECT_FALSE(pane->getTabPage(0)->isVisible());
    top->destroy();
}

// What the window procedure below runs when the test thread asks it to: the pane's code
// on the pane's own thread, while the overflow menu's loop runs.
std::function<void()> onMenuOpen;
// Global because a window procedure is a plain function and cannot capture anything from the test.
WNDPROC originalProc = nullptr;
// Numbers from WM_APP upwards are left to applications, so this one does not clash with a system
// message.
const UINT kRunWhileMenuOpen = WM_APP + 77;

// Stands in front of the window's own procedure. A message sent from the key thread is delivered
// on the thread that owns the window, even while a menu loop runs there; other messages pass
// through unchanged.
LRESULT CALLBACK runningProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == kRunWhileMenuOpen) {
        // Calling an empty std::function throws, and the function is empty outside the test that
        // sets it.
        if (onMenuOpen)
            onMenuOpen();
        return 0;
    }
    return CallWindowProcA(originalProc, h, msg, w, l);
}

// A tab added while the overflow menu is open moves the others along: the choice names
// the page that was listed, not whatever tab has its old index now.
TEST_F(Tabs, ATabAddedWhileTheMenuIsOpenDoesNotShiftTheChoice)
{
    Probe* top = makeTop(Rect(Point(80, 80), Point(200, 200)));
    Reference<Probe> keep(top);
    Reference<ITabbedPane> pane(createTabbedPane());
    const char* names[] = {"General", "Status", "Traffic", "Queues", "Interfaces"};
    for (int i = 0; i < 5; i++)
        pane->addTab(string(names[i]), page(Color(40 * i, 100, 100)), i);
    pane->setTabVisible(1, false);
    top->add(pane.get());
    pane->setBounds(nullptr, top->getClientAreaBounds(), 0);
    pane->layout();
    ASSERT_TRUE(screen::bringToFront(top->getHandle()));
    screen::settle();
    // Remembers the page itself, because its index changes from 3 to 4 while the menu is open.
    IWindow* queues = pane->getTabPage(3);
    Rect more = pane->getOverflowBounds();
    ASSERT_GT(more.width(), 0);
    HWND hwnd = top->getHandle();
    originalProc = (WNDPROC)SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)runningProc);
    // Key -1 sorts before the existing keys 0 to 4, so Alpha goes in front and moves the other
    // tabs along by one. The lambda refers to locals of this test and must be cleared before they
    // go.
    onMenuOpen = [&] { pane->addTab(string("Alpha"), page(Color(200, 0, 0)), -1); };
    Point at = top->toScreen(Point(more.left + more.width() / 2, more.top + more.height() / 2));
    screen::moveMouse(at.x, at.y);
    screen::settle();
    // The listed items: General, Traffic, Queues, Interfaces; the third is Queues.
    std::thread keys([hwnd] {
        // Looks for a visible window of the system's menu class, up to 500 times 10 ms, so about
        // five seconds. After that it goes on regardless, and the checks below report the failure.
        for (int i = 0; i < 500; ++i) {
            HWND menu = FindWindowA("#32768", nullptr);
            if (menu && IsWindowVisible(menu))
                break;
            Sleep(10);
        }
        // SendMessage returns once the window's thread has run the insertion, so the keys come
        // after the tab has moved the others.
        SendMessageA(hwnd, kRunWhileMenuOpen, 0, 0);
        screen::pressKey(VK_DOWN);
        screen::pressKey(VK_DOWN);
        screen::pressKey(VK_DOWN);
        screen::pressKey(VK_RETURN);
    });
    // The wait compares pages and not indexes: Alpha alone moves General from 0 to 1, which would
    // look like a new selection.
    IWindow* general = pane->getTabPage(0);
    screen::click(at.x, at.y);
    EXPECT_TRUE(screen::pumpUntil(
        [&] { return pane->getTabCount() == 6 && pane->getTabPage(pane->getSelectedTab()) != general; },
        5000));
    // The key thread sends to the replaced procedure, so it must finish before the old one is put
    // back.
    keys.join();
    SetWindowLongPtrA(hwnd, GWLP_WNDPROC, (LONG_PTR)originalProc);
    onMenuOpen = nullptr;
    ASSERT_EQ("Alpha", name(pane, 0));
    // Queues has moved from 3 to 4. A choice kept as an index would select 3, which is Traffic by
    // now.
    EXPECT_EQ(4, pane->getSelectedTab());
    EXPECT_EQ(queues, pane->getTabPage(pane->getSelectedTab()));
    EXPECT_TRUE(queues->isVisible());
    top->destroy();
}

// The one-tab pane shares the interface but not the edge rules: stepping stops at both ends
// instead of wrapping, and an index out of range clears the selection.
TEST_F(Tabs, OneTabPaneSwitchesPagesUnderItsTitle)
{
    Reference<ITabbedPane> pane(createOneTabPane());
    // An object that is not a window is turned away, yet the result is 0, the same as for a first
    // tab. The count is what tells the two apart.
    EXPECT_EQ(pane->addTab(string("not a window"), static_cast<IBase*>(createMessage()), 0), 0);
    EXPECT_EQ(pane->getTabCount(), 0);
    Probe* first = page(Color(255, 0, 0));
    Probe* second = page(Color(0, 255, 0));
    pane->addTab(string("Interface"), first, 0);
    pane->addTab(string("Address"), second, 1);
    EXPECT_EQ(pane->getSelectedTab(), 0);
    EXPECT_TRUE(first->isVisible());
    EXPECT_FALSE(second->isVisible());
    pane->selectNext(true);
    EXPECT_EQ(pane->getSelectedTab(), 1);
    pane->selectNext(true);
    EXPECT_EQ(pane->getSelectedTab(), 1) << "forward on the last page stays";
    EXPECT_TRUE(second->isVisible());
    EXPECT_FALSE(first->isVisible());
    // Two steps back from page 1: the first reaches 0 and the second has to stay there.
    pane->selectNext(false);
    pane->selectNext(false);
    EXPECT_EQ(pane->getSelectedTab(), 0);
    pane->selectTab(7);
    EXPECT_EQ(pane->getSelectedTab(), -1);
    EXPECT_FALSE(first->isVisible());
    Point size = pane->computeSize(-1, -1);
    // Both pages ask for 40 by 30, so the width must be at least 40, and a height above 30 shows
    // that the title has been added.
    EXPECT_GE(size.x, 40);
    EXPECT_GT(size.y, 30) << "the title bar adds to the tallest page";
}

}  // namespace
