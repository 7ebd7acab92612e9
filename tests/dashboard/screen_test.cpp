// The dashboard under real input on the test display: applets added from the free
// area's menu, removed from their own, reordered by one real drag, a click that does
// not drag, hidden from the left when narrow, saved and loaded through the settings
// store, and a monitor applet following its object's value.
#include <gtest/gtest.h>

#include <string>
#include <thread>

#include <ole2.h>

#include "api/dashboard/dashboard.h"
#include "api/object/object.h"
#include "foundation/listener_list.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/persist/message.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/settings.h"

namespace {

std::string str(string const& s)
{
    return std::string(s.data(), s.size());
}

// An applet whose window shows a fixed label; counts the windows it made.
class NamedApplet : public IApplet {
public:
    explicit NamedApplet(const char* label, bool makes = true) : label(label), makes(makes) {}
    IWindow* createWindow(Dashboard* owner) override
    {
        if (!makes)
            return nullptr;
        ++made;
        return new AppletWindow(owner, string(label));
    }
    const char* label;
    bool makes;
    int made = 0;
};

// A form whose one child, the dashboard, is a strip along its top.
class StripForm : public widgettest::FormWindow {
public:
    // Any size from nothing to the largest: a relayout keeps the form's own size.
    Point computeSize(int w, int h) override
    {
        if (w >= 0 && h >= 0)
            return Point(w, h);
        Rect b = getBounds();
        return Point(b.width(), b.height());
    }
    void layout() override
    {
        IWindow* c = getChild(nullptr);
        if (!c)
            return;
        Rect client = getClientAreaBounds().toOrigin();
        c->setBounds(nullptr, Rect(Point(0, 0), Point(client.width(), 30)), 0);
        c->layout();
    }
};

class DashboardScreen : public ::testing::Test {
protected:
    // Drag and drop needs OLE on this thread, as the program's entry point sets it up.
    static void SetUpTestSuite() { OleInitialize(nullptr); }
    void SetUp() override
    {
        clearSettings();
        board = createDashboard();
        held = board;
        cpu = new NamedApplet("CPU:");
        memory = new NamedApplet("Memory:");
        time = new NamedApplet("Time:");
        addToDashboard(cpu, string("CPU"));
        addToDashboard(memory, string("Memory"));
        addToDashboard(time, string("Time"));
        form = widgettest::makeForm<StripForm>(Rect(Point(60, 60), Point(600, 120)), board);
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
        screen::settle();
    }
    void TearDown() override
    {
        if (form)
            form->destroy();
        screen::settle();
        clearSettings();
    }
    // The labels of the shown applets, leftmost first (as the user reads them).
    std::string order()
    {
        std::string out;
        for (int i = static_cast<int>(board->shownCount()) - 1; i >= 0; --i) {
            AppletWindow* a = dynamic_cast<AppletWindow*>(board->shownWindow(static_cast<uint32_t>(i)));
            out += str(a->getLabel());
            if (i > 0)
                out += " ";
        }
        return out;
    }
    // The middle of an applet window on the screen (its own client coordinates mapped).
    Point middle(uint32_t shownIndex)
    {
        IWindow* w = board->shownWindow(shownIndex);
        Rect b = w->getBounds();
        return w->toScreen(Point(b.width() / 2, b.height() / 2));
    }
    void rightClickAndPick(Point at, std::vector<WORD> keys)
    {
        std::thread pick(screen::keysToMenu, keys);
        screen::click(at.x, at.y, true);
        pick.join();
        screen::settle();
    }
    Dashboard* board = nullptr;
    Reference<IWindow> held;
    Reference<NamedApplet> cpu, memory, time;
    StripForm* form = nullptr;
};

TEST_F(DashboardScreen, AddRemoveAndReorderByDragging)
{
    // The free area's menu lists "Add CPU", "Add Memory", "Add Time".
    Point free = board->toScreen(Point(20, 15));
    rightClickAndPick(free, {VK_DOWN, VK_RETURN});
    rightClickAndPick(free, {VK_DOWN, VK_DOWN, VK_RETURN});
    rightClickAndPick(free, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    ASSERT_EQ(board->shownCount(), 3u);
    // Each new one goes to the left of those shown.
    EXPECT_EQ(order(), "Time: Memory: CPU:");
    Rect right = board->shownWindow(0)->getBounds();
    Rect c = board->getClientAreaBounds().toOrigin();
    EXPECT_EQ(right.right, c.right - 4);
    EXPECT_EQ(board->shownWindow(1)->getBounds().right, right.left - 4);

    // An applet's own menu: the "Add" submenu, then "Remove".
    rightClickAndPick(middle(1), {VK_DOWN, VK_DOWN, VK_RETURN});
    EXPECT_EQ(order(), "Time: CPU:");
    // Add from the applet's submenu: Add > Memory.
    rightClickAndPick(middle(0), {VK_DOWN, VK_RIGHT, VK_DOWN, VK_RETURN});
    EXPECT_EQ(order(), "Memory: Time: CPU:");

    // A click without moving starts no drag and frees the mouse.
    screen::clickAt(middle(1));
    screen::settle();
    EXPECT_EQ(order(), "Memory: Time: CPU:");
    EXPECT_EQ(GetCapture(), (HWND) nullptr);

    // One real drag: the rightmost applet to the far left.
    Point from = middle(0);
    Point leftmost = board->shownWindow(2)->toScreen(Point(2, 5));
    Point to(leftmost.x - 6 > board->toScreen(Point(0, 0)).x ? leftmost.x - 6 : leftmost.x, leftmost.y);
    bool done = false;
    std::thread steps([&] {
        screen::leftButton(from.x, from.y, true);
        screen::moveMouse(from.x - 10, from.y);
        screen::moveMouse(from.x - 60, from.y);
        screen::moveMouse(to.x, to.y);
        screen::leftButton(to.x, to.y, false);
        done = true;
    });
    screen::pumpUntil([&] { return done; }, 10000);
    steps.join();
    screen::settle();
    EXPECT_EQ(order(), "CPU: Memory: Time:");
    EXPECT_EQ(board->getInsertPosition(), -1);
}

TEST_F(DashboardScreen, NarrowingHidesTheLeftmostFirst)
{
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_TRUE(board->addApplet(i));
    screen::settle();
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(board->shownWindow(i)->isVisible()) << i;
    int32_t needed =
        board->shownWindow(0)->getBounds().width() + board->shownWindow(1)->getBounds().width() + 20;
    Rect b = form->getBounds();
    Rect client = form->getClientAreaBounds();
    form->setBounds(nullptr,
                    Rect(Point(b.left, b.top), Point(needed + b.width() - client.width(), b.height())), 0);
    screen::settle();
    ASSERT_EQ(board->getClientAreaBounds().width(), needed);
    EXPECT_TRUE(board->shownWindow(0)->isVisible());
    EXPECT_TRUE(board->shownWindow(1)->isVisible());
    EXPECT_FALSE(board->shownWindow(2)->isVisible());
}

TEST_F(DashboardScreen, SavedAndLoadedWithTheSession)
{
    ASSERT_TRUE(board->addApplet(2));
    ASSERT_TRUE(board->addApplet(0));
    ASSERT_TRUE(board->addApplet(1));
    IPersistent* p = getPersistent(board);
    ASSERT_NE(p, nullptr);
    Reference<IMessage> main(getSettings(SETTINGS_MAIN, nullptr, 0));
    ASSERT_TRUE(main);
    p->save(main, 0);
    string* list = main->get(string("dboard"));
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 12u);
    string first = *list;
    // Saving again reuses the records.
    unsigned before = settingsIds().size();
    p->save(main, 0);
    EXPECT_EQ(str(*main->get(string("dboard"))), str(first));
    EXPECT_EQ(settingsIds().size(), before);

    // A record naming an applet no longer offered is skipped; the others come back in order.
    const unsigned char* ids = reinterpret_cast<const unsigned char*>(first.data());
    unsigned second = ids[4] | (ids[5] << 8) | (ids[6] << 16) | (ids[7] << 24);
    Reference<IMessage> cpuRecord(getSettings(second, nullptr, 0));
    ASSERT_TRUE(cpuRecord);
    EXPECT_EQ(str(*cpuRecord->get(string("name"))), "CPU");
    cpuRecord->set(string("name"), string("Gone"));

    form->destroy();
    form = nullptr;
    screen::settle();
    Dashboard* again = createDashboard();
    Reference<IWindow> holdAgain(again);
    Reference<NamedApplet> a(new NamedApplet("CPU:")), b(new NamedApplet("Memory:")),
        c(new NamedApplet("Time:"));
    addToDashboard(a, string("CPU"));
    addToDashboard(b, string("Memory"));
    addToDashboard(c, string("Time"));
    form = widgettest::makeForm<StripForm>(Rect(Point(60, 60), Point(600, 120)), again);
    board = again;
    held = again;
    getPersistent(again)->load(main);
    screen::settle();
    ASSERT_EQ(again->shownCount(), 2u);
    EXPECT_EQ(order(), "Memory: Time:");
}

// Applets removed take their records with them at the next save: round after round of
// adding three, saving, removing them all and saving, only the main record is left.
TEST_F(DashboardScreen, RemovedAppletsLeaveNoRecordsBehind)
{
    IPersistent* p = getPersistent(board);
    ASSERT_NE(p, nullptr);
    Reference<IMessage> main(getSettings(SETTINGS_MAIN, nullptr, 0));
    for (int round = 0; round < 3; round++) {
        for (uint32_t i = 0; i < 3; i++)
            ASSERT_TRUE(board->addApplet(i));
        p->save(main, 0);
        EXPECT_EQ(4u, settingsIds().size()) << "round " << round;
        // One removed, then the rest: the cut list's records go, the others stay.
        board->removeApplet(board->shownWindow(0));
        screen::settle();
        p->save(main, 0);
        EXPECT_EQ(3u, settingsIds().size()) << "round " << round;
        while (board->shownCount())
            board->removeApplet(board->shownWindow(0));
        screen::settle();
        p->save(main, 0);
        EXPECT_EQ(1u, settingsIds().size()) << "round " << round;
    }
}

// An object with one 32-bit field whose owner tells the monitor of changes.
class ValueObject : public IObject {
public:
    IPacker* getPacker() override { return nullptr; }
    void* record() override { return &load; }
    uint32_t load = 7;
};

class ValueOwner : public IObjectOwner {
public:
    void addObjectListener(IObject*, EventListener* l) override { listener = l; }
    void removeObjectListener(IObject*, EventListener* l) override
    {
        if (l == listener.get())
            listener = nullptr;
        ++removals;
    }
    void submit(IObject*, EventListener*) override {}
    void refresh(IObject*, uint32_t) override {}
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override { return string("value"); }
    void changed()
    {
        Reference<IEvent> e(createEvent());
        if (listener)
            listener->onEvent(e);
    }
    Reference<EventListener> listener;
    int removals = 0;
};

TEST_F(DashboardScreen, MonitorAppletFollowsItsValue)
{
    Reference<ValueOwner> owner(new ValueOwner());
    Reference<ValueObject> object(new ValueObject());
    object->setOwner(owner.get());
    member field(0, mbr_type_generic(4));
    Reference<IConvertor> number(numberConvertor(10, 0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0));
    addToDashboard(monitorApplet(string("Load:"), object, field, number), string("Load"));
    ASSERT_TRUE(board->addApplet(board->offeredCount() - 1));
    AppletWindow* w = dynamic_cast<AppletWindow*>(board->shownWindow(0));
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(str(w->getValue()), "7");
    int32_t width = w->getBounds().width();
    // A steady update of the same width keeps the layout.
    object->load = 8;
    owner->changed();
    EXPECT_EQ(str(w->getValue()), "8");
    screen::settle();
    EXPECT_EQ(w->getBounds().width(), width);
    // A wider value measures the window again.
    object->load = 123456789;
    owner->changed();
    screen::settle();
    EXPECT_EQ(str(w->getValue()), "123456789");
    EXPECT_GT(w->getBounds().width(), width);
    // The label and the value are painted: dark text pixels in the window.
    screen::Capture c = screen::captureClient(w);
    size_t dark = 0;
    for (int y = 0; y < c.height; ++y)
        for (int x = 0; x < c.width; ++x)
            dark += c.at(x, y) == 0;
    EXPECT_GT(dark, 20u);
    // Removing the applet stops the listening.
    board->removeApplet(w);
    EXPECT_EQ(owner->removals, 1);
    EXPECT_FALSE(owner->listener);
}

TEST_F(DashboardScreen, FreeAreaMenuWithoutOfferedAppletsDoesNotOpen)
{
    form->destroy();
    form = nullptr;
    screen::settle();
    Dashboard* empty = createDashboard();
    board = empty;
    held = empty;
    form = widgettest::makeForm<StripForm>(Rect(Point(60, 60), Point(600, 120)), empty);
    ASSERT_TRUE(screen::bringToFront(form->getHandle()));
    Point at = empty->toScreen(Point(20, 15));
    screen::click(at.x, at.y, true);
    screen::settle();
    HWND menu = FindWindowA("#32768", nullptr);
    EXPECT_TRUE(menu == nullptr || !IsWindowVisible(menu));
    EXPECT_EQ(empty->shownCount(), 0u);
    // An applet that makes no window adds nothing.
    Reference<NamedApplet> none(new NamedApplet("None:", false));
    addToDashboard(none, string("None"));
    EXPECT_FALSE(empty->addApplet(0));
    EXPECT_EQ(empty->shownCount(), 0u);
}

}  // namespace
