// The table's context menu, its column chooser and its comment display on the test
// display with real input: the entries the menu offers (and with which checks), what
// each does, the column chooser opened through the window manager with type-ahead and
// OK, hidden and shown columns surviving a saved layout, and ids above 4095 reaching the
// menu hooks (and no others).
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "api/launcher/launcher.h"
#include "foundation/listener_list.h"
#include "tests/table/memory_source.h"
#include "tests/table/table_on_screen.h"
#include "tests/toolkit/area_host.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/number.h"
#include "vuz/mdi/mdi.h"
#include "vuz/menu/menu.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"
#include "vuz/table/column_chooser.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/check_box.h"
#include "vuz/window/timer_clock.h"
#include "vuz/winmgr/window_host.h"
#include "vuz/winmgr/window_manager.h"

using namespace widgettest;

namespace {

// The application's "Inline Comments" switch, as the main window offers it.
class Switches : public IConvertorHost, public IEventSource {
public:
    Switches() : list(createListenerList()) {}
    uint32_t routerUptime() override { return 0; }
    uint64_t routerBootTime() override { return 0; }
    int32_t routerGmtOffset() override { return 0; }
    bool hidingPasswords() override { return false; }
    IEventSource* hidePasswordsListeners() override { return nullptr; }
    void startTimer(unsigned, EventListener*, void*) override {}
    void stopTimer(EventListener*, void*) override {}
    bool showingInlineComments() override { return inlineComments; }
    IEventSource* inlineCommentsListeners() override { return this; }
    void addListener(EventListener* l) override { list->add(l); }
    void removeListener(EventListener* l) override { list->remove(l); }
    void flip()
    {
        inlineComments = !inlineComments;
        Reference<IEvent> e(createEvent());
        list->notify(e);
    }
    bool inlineComments = false;
    Reference<ListenerList> list;
};

// Records the menu as the table built it (the hooks see it just before it shows) and
// what comes back to the hooks.
class Hooks : public ITableMenuHooks {
public:
    void addItems(TableEvent* e, IMenu* menu) override
    {
        entries.clear();
        HMENU h = menu->getHandle();
        for (int i = 0; i < GetMenuItemCount(h); ++i) {
            MENUITEMINFOA info;
            char text[80] = "";
            ZeroMemory(&info, sizeof info);
            info.cbSize = sizeof info;
            info.fMask = MIIM_TYPE | MIIM_STATE | MIIM_SUBMENU;
            info.dwTypeData = text;
            info.cch = sizeof text;
            GetMenuItemInfoA(h, (UINT)i, TRUE, &info);
            std::string entry = (info.fType & MFT_SEPARATOR) ? "-" : std::string(text);
            if (info.fState & MFS_CHECKED)
                entry = "[x] " + entry;
            if (info.hSubMenu)
                entry += " >";
            entries.push_back(entry);
        }
        column = e->getColumn();
        if (item)
            menu->addItem(item, string("Hook item"), false);
        ++opened;
    }
    void itemChosen(TableEvent*, int id) override { chosen.push_back(id); }
    std::vector<std::string> entries;
    std::vector<int> chosen;
    int column = -2;
    int item = 0;
    int opened = 0;
};

uint64_t fakeNow = 0;
uint64_t fakeTick()
{
    return fakeNow;
}

struct TableMenu : tabletest::TableOnScreen<> {
    void SetUp() override { setConvertorHost(switches.get()); }
    void TearDown() override
    {
        stopWindowManager();
        closeAllWindows();
        if (mainWindow)
            mainWindow->destroy();
        tabletest::TableOnScreen<>::TearDown();
        setConvertorHost(nullptr);
    }
    TableWindow* makeTable(const std::vector<const char*>& names)
    {
        TableWindow* t = createTable(false);
        for (const char* n : names)
            t->addColumn(textColumn(ITEM_MEMBER(a, mbr_type_generic(4)),
                                    integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false),
                         string(n), 70, "", true, nullptr, false);
        return t;
    }
    void open(const std::vector<const char*>& names)
    {
        for (uint32_t id = 1; id <= 6; ++id)
            source->add(id * 10, static_cast<int32_t>(id));
        source->items[1]->comment = "second row's note";
        table = makeTable(names);
        table->setSource(source);
        hooks = new Hooks;
        table->setMenuHooks(hooks);
        form = makeForm(Rect(Point(60, 60), Point(60 + 420, 60 + 260)), table);
        show();
    }
    // The main window's MDI area, with the window manager started on it.
    void startManager()
    {
        area = createMDIFrame();
        mainWindow = makeForm(Rect(Point(500, 60), Point(500 + 600, 60 + 520)), area);
        host = new AreaHost(area);
        startWindowManager(host, getSettings(0, nullptr, 0));
        screen::settle();
    }
    int32_t rowY(uint32_t row)
    {
        TableModel& m = table->model();
        return table->dataTop() + m.rowTop(row) - m.scrollPosition() + m.rowHeightAt(row) / 2;
    }
    // Right-clicks a row, then presses the keys in the menu; true once it has closed.
    bool menuKeys(uint32_t row, int32_t x, std::vector<WORD> keys)
    {
        int before = hooks->opened;
        std::thread pick(screen::keysToMenu, keys);
        Point p = table->toScreen(Point(x, rowY(row)));
        screen::moveMouse(p.x, p.y);
        screen::pumpFor(100);
        screen::click(p.x, p.y, true);
        bool shown = screen::pumpUntil([&] { return hooks->opened > before; }, 8000);
        pick.join();
        screen::pumpFor(100);
        return shown;
    }
    uint32_t columnIndex(const char* name)
    {
        return static_cast<uint32_t>(table->model().columnIndexOf(string(name)));
    }
    bool visible(const char* name) { return table->model().column(columnIndex(name))->visible != 0; }

    Reference<Switches> switches{new Switches};
    Reference<Hooks> hooks;
    FormWindow* mainWindow = nullptr;
    MDIFrame* area = nullptr;
    Reference<AreaHost> host;
};

}  // namespace

TEST_F(TableMenu, EntriesFollowTheTableAndTheirChoicesSwitchItsModes)
{
    open({"Name", "MTU"});
    ASSERT_TRUE(menuKeys(1, 30, {VK_ESCAPE}));
    EXPECT_EQ((std::vector<std::string>{"Show Categories", "Detail Mode", "-", "Show Columns >"}),
              hooks->entries)
        << "no comments, no find box, no window manager";
    EXPECT_EQ(0, hooks->column) << "the user column under the mouse";

    // "Show Categories" is the first entry.
    ASSERT_TRUE(menuKeys(2, 30, {VK_DOWN, VK_RETURN}));
    EXPECT_TRUE(table->isShowingCategories());
    table->enableComments(true);
    ASSERT_TRUE(menuKeys(2, 30, {VK_DOWN, VK_DOWN, VK_RETURN}));
    EXPECT_EQ((std::vector<std::string>{"[x] Show Categories", "Detail Mode", "Inline Comments", "-",
                                        "Show Columns >"}),
              hooks->entries);
    EXPECT_TRUE(table->isDetailMode());
    // Without the window manager the submenu toggles a column at once (MTU is the second).
    ASSERT_TRUE(menuKeys(2, 30, {VK_UP, VK_RIGHT, VK_DOWN, VK_RETURN}));
    EXPECT_EQ((std::vector<std::string>{"[x] Show Categories", "[x] Detail Mode", "Inline Comments", "-",
                                        "Show Columns >"}),
              hooks->entries);
    EXPECT_FALSE(visible("MTU"));
    EXPECT_TRUE(visible("Name"));
    EXPECT_EQ(1, table->model().column(columnIndex("MTU"))->defaultVisible) << "its default stays";
    table->setDetailMode(false);
}

TEST_F(TableMenu, CommentDisplayFollowsTheSwitchUntilChosenInTheTable)
{
    open({"Name"});
    table->enableComments(true);
    EXPECT_FALSE(table->model().isCommentColumn());
    EXPECT_FALSE(visible("Comment"));
    int32_t inlineHeight = table->model().rowHeightAt(1);
    switches->flip();  // the application shows comments in a column now
    EXPECT_TRUE(table->model().isCommentColumn());
    EXPECT_TRUE(visible("Comment"));
    EXPECT_LT(table->model().rowHeightAt(1), inlineHeight) << "the ;;; line is gone";

    // The table's own choice: "Don't Inline Comments" is checked while the table differs.
    ASSERT_TRUE(menuKeys(1, 30, {VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN}));
    EXPECT_EQ("Don't Inline Comments", hooks->entries[2]);
    EXPECT_FALSE(table->model().isCommentColumn());
    EXPECT_TRUE(table->model().isCommentsSetLocally());
    ASSERT_TRUE(menuKeys(1, 30, {VK_ESCAPE}));
    EXPECT_EQ("[x] Don't Inline Comments", hooks->entries[2]);
    switches->flip();
    switches->flip();
    EXPECT_FALSE(table->model().isCommentColumn()) << "a table that chose for itself no longer follows";
    EXPECT_EQ(inlineHeight, table->model().rowHeightAt(1));

    // A table that never chose follows every change, even before comments are enabled.
    TableWindow* other = makeTable({"Name"});
    Reference<IBase> keep(static_cast<ITable*>(other));
    switches->flip();
    EXPECT_FALSE(other->model().isCommentColumn());
    switches->flip();
    EXPECT_TRUE(other->model().isCommentColumn());
    EXPECT_EQ(0, other->model().column(other->model().columnIndexOf(string("Comment")))->visible)
        << "no \"Comment\" column while comments are not enabled";
}

TEST_F(TableMenu, HookIdsAboveTheTablesOwnRangeOnly)
{
    open({"Name", "MTU"});
    hooks->item = 5000;
    ASSERT_TRUE(menuKeys(3, 30, {VK_UP, VK_RETURN}));
    EXPECT_EQ(std::vector<int>{5000}, hooks->chosen);
    // The table's ids (a column toggle is 16 + its index, up to 4095) stay the table's.
    Reference<TableEvent> e(new TableEvent(table, table, nullptr, -1, -1, false));
    table->menuChosen(16 + static_cast<int>(columnIndex("MTU")), e);
    table->menuChosen(4095, e);
    EXPECT_EQ(std::vector<int>{5000}, hooks->chosen);
    EXPECT_FALSE(visible("MTU"));
    table->menuChosen(4096, e);
    EXPECT_EQ((std::vector<int>{5000, 4096}), hooks->chosen);
}

TEST_F(TableMenu, ColumnChooserThroughTheWindowManager)
{
    open({"Name", "Actual MTU", "ad Dist"});
    table->enableComments(true);
    startManager();
    ASSERT_TRUE(menuKeys(1, 30, {VK_UP, VK_RETURN}));
    EXPECT_EQ("Show Columns...", hooks->entries.back());
    ColumnChooser* chooser = table->columnChooser();
    ASSERT_NE(nullptr, chooser);
    ASSERT_EQ(1u, area->getPaneCount());
    EXPECT_EQ(chooser->pane(), area->getPane(0));
    EXPECT_STREQ("Columns", chooser->pane()->getText().c_str());
    // Listed by name in string order, "Comment" left out.
    ASSERT_EQ(3u, chooser->boxCount());
    EXPECT_STREQ("Actual MTU", chooser->box(0)->getCaption().c_str());
    EXPECT_STREQ("Name", chooser->box(1)->getCaption().c_str());
    EXPECT_STREQ("ad Dist", chooser->box(2)->getCaption().c_str());
    // Opening again brings the same window forward.
    table->openColumnChooser();
    EXPECT_EQ(chooser, table->columnChooser());
    EXPECT_EQ(1u, area->getPaneCount());

    // Type-ahead with real keys on a focused box: "a" finds "Actual MTU", "ad" (case and
    // blanks ignored) "ad Dist"; after a pause "n" starts afresh at "Name".
    chooser->setTickFunction(fakeTick);
    fakeNow = 10000;
    ASSERT_TRUE(screen::bringToFront(mainWindow->getHandle()));
    chooser->box(1)->requestFocus();
    screen::settle();
    screen::pressKey('A');
    ASSERT_TRUE(screen::pumpUntil([&] { return chooser->box(0)->hasFocus(); }));
    fakeNow += 400;
    screen::pressKey('D');
    ASSERT_TRUE(screen::pumpUntil([&] { return chooser->box(2)->hasFocus(); }));
    fakeNow += 1001;
    screen::pressKey('N');
    ASSERT_TRUE(screen::pumpUntil([&] { return chooser->box(1)->hasFocus(); }));

    // Untick "Actual MTU" by a click (its label turns blue), then OK.
    screen::clickOn(chooser->box(0));
    ASSERT_TRUE(screen::pumpUntil([&] { return !chooser->box(0)->isChecked(); }));
    EXPECT_EQ(Color(0, 0, 255).value, chooser->box(0)->getForeground().value);
    Reference<ColumnChooser> held(chooser);
    IWindow* ok = chooser->toolbar()->getButton(1);
    ASSERT_NE(nullptr, ok);
    screen::clickOn(ok);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->columnChooser() == nullptr; }));
    EXPECT_EQ(0u, area->getPaneCount()) << "OK closes the window";
    EXPECT_FALSE(visible("Actual MTU"));
    EXPECT_TRUE(visible("Name"));
    EXPECT_EQ(1, table->model().column(columnIndex("Actual MTU"))->defaultVisible);

    // The hidden column survives a saved layout into a new table of the same columns.
    table->setColumnVisible(string("Name"), false);  // hidden by default from now on
    table->showColumn(columnIndex("Name"), true);    // shown by the user
    Reference<IMessage> layout(createMessage());
    table->saveLayout(layout, 0);
    TableWindow* next = makeTable({"Name", "Actual MTU", "ad Dist"});
    next->setColumnVisible(string("Name"), false);
    Reference<IBase> keep(static_cast<ITable*>(next));
    next->loadLayout(layout);
    TableModel& m = next->model();
    EXPECT_EQ(0, m.column(m.columnIndexOf(string("Actual MTU")))->visible);
    EXPECT_EQ(1, m.column(m.columnIndexOf(string("Name")))->visible);
    EXPECT_EQ(1, m.column(m.columnIndexOf(string("ad Dist")))->visible);
}

TEST_F(TableMenu, CancelClosesTheChooserWithoutChanges)
{
    open({"Name", "MTU"});
    startManager();
    table->openColumnChooser();
    ColumnChooser* chooser = table->columnChooser();
    ASSERT_NE(nullptr, chooser);
    chooser->box(0)->setChecked(false);
    ASSERT_TRUE(screen::bringToFront(mainWindow->getHandle()));
    screen::clickOn(chooser->toolbar()->getButton(2));
    ASSERT_TRUE(screen::pumpUntil([&] { return table->columnChooser() == nullptr; }));
    EXPECT_TRUE(visible("MTU"));
    EXPECT_TRUE(visible("Name"));
    // A table destroyed while its chooser is open takes the chooser with it.
    table->openColumnChooser();
    ASSERT_EQ(1u, area->getPaneCount());
    form->destroy();
    form = nullptr;
    screen::settle();
    EXPECT_EQ(0u, area->getPaneCount());
}
