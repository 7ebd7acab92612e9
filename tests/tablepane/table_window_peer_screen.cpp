// Table windows over the test peer's tables, on the test display with real input: the
// rows the router holds show, its notifications change, add and remove rows and the
// counts, Disable on a selection sends a set and the router's answer comes back into
// the row, the buttons follow the policies and the selection, a map selector switches
// sub-maps, and a tabbed window keeps its panes' layouts.
#include <gtest/gtest.h>
#include <stddef.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "api/container/container_map.h"
#include "api/container/ordered_map.h"
#include "api/tablepane/table_window.h"
#include "api/tablepane/window_opener.h"
#include "foundation/provider.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/object/name_column.h"
#include "tests/object/test_objects.h"
#include "tests/toolkit/area_host.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/text.h"
#include "vuz/mdi/mdi.h"
#include "vuz/winmgr/window_host.h"
#include "vuz/winmgr/window_manager.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/table/table.h"
#include "vuz/table/table_event.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/combo_box.h"

namespace {


const uint32_t kPath[] = {20, 9, 0xFFFFFFFF};
const uint32_t kParentPath[] = {20, 10, 0xFFFFFFFF};

std::string row(uint32_t id, const char* name, bool disabled = false)
{
    return "{\"u32:STD_ID\":" + std::to_string(id) + ",\"string:0xfe0010\":\"" + name +
           "\",\"u32:0x10002\":" + std::to_string(id) + (disabled ? ",\"bool:0xfe000a\":true" : "") + "}";
}

using ItemNameColumn = RecordNameColumn<Item>;

IWindow* windowOf(IBase* b)
{
    return castTo<IWindow>(b, CAST_WINDOW);
}

std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

class TableWindowPeer : public PeerAreaE2E {
protected:
    void SetUp() override { PeerAreaE2E::SetUp(); }
    void TearDown() override
    {
        closeArea();
        if (map)
            map->close();
        map = nullptr;
        if (parents) {
            // The sub-maps the selector showed.
            for (uint32_t id : {1u, 2u})
                parents->getMap(id)->close();
            parents = nullptr;
        }
        PeerAreaE2E::TearDown();
    }

    void table(const std::string& rows, const std::string& extra = "")
    {
        ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[" + rows + "]" + extra + "}"));
    }

    // A window shown in the MDI area, with a name column, over a fresh map.
    TablePaneWindow* open(bool tabbed)
    {
        TablePaneWindow* w = createTableWindow(string("Items"), tabbed);
        IWindow* pane = windowOf(w);
        area->add(pane);
        pane->setBounds(nullptr, Rect(Point(10, 10), Point(660, 440)), 0);
        pane->setVisible(true);
        area->activate(pane);
        return w;
    }
    void columns(ITablePane* p)
    {
        p->addColumn(new ItemNameColumn, string("Name"), 160, string(), true, nullptr, false);
    }
    void showMap(TablePaneWindow* w)
    {
        columns(w);
        map = createObjectMap(&Item::create, kPath, true, 0);
        w->setMap(map);
        map->activate(false);
    }

    ::TableWindow* widget(ITablePane* p) { return dynamic_cast<::TableWindow*>(p->getTable()); }
    IToolbar* toolbar(ITablePane* p) { return castTo<IToolbar>(p, CAST_TOOLBAR); }
    std::string counts(ITablePane* p)
    {
        IStatusBar* bar = castTo<IStatusBar>(p, CAST_STATUS_BAR);
        StatusField* f = bar ? bar->fields().find(0) : nullptr;
        return f ? text(f->text) : std::string("no field");
    }
    // The combo boxes below a window, depth first.
    static std::vector<IComboBox*> comboBoxesIn(IWindow* top)
    {
        std::vector<IComboBox*> boxes;
        std::function<void(IWindow*)> walk = [&](IWindow* x) {
            for (IWindow* c = x->getChild(nullptr); c; c = x->getChild(c)) {
                if (IComboBox* b = castTo<IComboBox>(c, CAST_COMBO_BOX))
                    boxes.push_back(b);
                walk(c);
            }
        };
        walk(top);
        return boxes;
    }

    // The names on the rows, in name order (the table sorts as it likes).
    std::vector<std::string> shownNames(ITablePane* p)
    {
        std::vector<std::string> out;
        TableModel& m = widget(p)->model();
        for (uint32_t r = 0; r < m.rowCount(); r++)
            out.push_back(text(static_cast<Item*>(dynamic_cast<IObject*>(m.rowObject(r)))->rec.name));
        std::sort(out.begin(), out.end());
        return out;
    }
    // The middle of row r on the screen.
    Point rowPoint(ITablePane* p, uint32_t r)
    {
        ::TableWindow* t = widget(p);
        TableModel& m = t->model();
        int32_t y = t->dataTop() + static_cast<int32_t>(r) * m.rowHeight() + m.rowHeight() / 2;
        POINT pt = {40, y};
        ClientToScreen(t->getHandle(), &pt);
        return Point(pt.x, pt.y);
    }
    // Dark pixels (text) in the strip of row r.
    size_t inkInRow(ITablePane* p, uint32_t r)
    {
        ::TableWindow* t = widget(p);
        screen::settle();
        screen::Capture c = screen::captureClient(t);
        TableModel& m = t->model();
        int32_t top = t->dataTop() + static_cast<int32_t>(r) * m.rowHeight();
        size_t n = 0;
        for (int y = top; y < top + m.rowHeight() && y < c.height; y++)
            for (int x = 0; x < c.width && x < 200; x++) {
                uint32_t px = c.at(x, y);
                if (((px >> 16) & 0xFF) < 80 && ((px >> 8) & 0xFF) < 80 && (px & 0xFF) < 80)
                    n++;
            }
        return n;
    }
    void clickButton(ITablePane* p, int id)
    {
        IToolbar* tb = toolbar(p);
        ASSERT_TRUE(tb->getButton(id));
        screen::clickOn(tb->getButton(id));
    }

    Reference<ObjectMap> map;
    Reference<ContainerMap> parents;
};

TEST_F(TableWindowPeer, RowsShowAndNotificationsChangeRowsAndCounts)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha") + "," + row(2, "beta") + "," + row(3, "gamma")));
    TablePaneWindow* w = open(false);
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), shownNames(w));
    ASSERT_TRUE(pumpUntil([&] { return counts(w->getPane()) == "3 items"; })) << counts(w->getPane());
    EXPECT_GT(inkInRow(w, 2), 10u);
    EXPECT_EQ(0u, inkInRow(w, 3));

    // The router changes one row, adds one and removes one.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[" + row(2, "bravo") + "," +
                        row(4, "delta") + "," + row(5, "epsilon") + "],\"dead\":[1]}"));
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 4; }));
    EXPECT_EQ((std::vector<std::string>{"bravo", "delta", "epsilon", "gamma"}), shownNames(w));
    ASSERT_TRUE(pumpUntil([&] { return counts(w->getPane()) == "4 items"; })) << counts(w->getPane());
    EXPECT_GT(inkInRow(w, 3), 10u);
    EXPECT_EQ(0u, inkInRow(w, 4));
}

TEST_F(TableWindowPeer, DisableOnTheSelectionSendsASetAndTheAnswerComesBack)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha") + "," + row(2, "beta") + "," + row(3, "gamma")));
    TablePaneWindow* w = open(false);
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 3 && map->policiesKnown(); }));
    screen::settle();
    IToolbar* tb = toolbar(w);
    ASSERT_TRUE(tb->isButtonVisible(PANE_DISABLE));
    EXPECT_FALSE(tb->getButton(PANE_DISABLE)->isEnabled());  // nothing selected

    screen::clickAt(rowPoint(w, 1));
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->hasSelection(); }));
    EXPECT_TRUE(tb->getButton(PANE_DISABLE)->isEnabled());
    EXPECT_TRUE(tb->getButton(PANE_COMMENT)->isEnabled());
    // A move from the row to the toolbar is sometimes put back by a late event of the
    // display (screen.cpp says so on stderr), and the click then lands on the row: the
    // click is repeated until the set comes. A second Disable would send the same set.
    bool sent = false;
    for (int attempt = 0; attempt < 3 && !sent; ++attempt) {
        ASSERT_NO_FATAL_FAILURE(clickButton(w, PANE_DISABLE));
        sent = peerReceived("[20,9]", CMD_SETOBJ, "\"u32:STD_ID\":2,\"bool:0xfe000a\":true", 3000);
    }
    EXPECT_TRUE(sent);

    // The router's notification brings the row back disabled.
    ITableSource* source = castTo<ITableSource>(map, CAST_ROW_SOURCE);
    Reference<IBase> hold(source);
    ASSERT_TRUE(pumpUntil([&] {
        RowStyle style;
        source->rowStyle(map->findObject(2), &style);
        return !style.enabled;
    }));
    std::string rows;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_rows\",\"path\":[20,9]}", &rows));
    EXPECT_NE(std::string::npos, rows.find("true")) << rows;

    // Enable sends the flag cleared.
    ASSERT_TRUE(pumpUntil([&] { return tb->getButton(PANE_ENABLE)->isEnabled(); }));
    ASSERT_NO_FATAL_FAILURE(clickButton(w, PANE_ENABLE));
    EXPECT_TRUE(peerReceived("[20,9]", CMD_SETOBJ, "\"u32:STD_ID\":2,\"bool:0xfe000a\":false"));
}

TEST_F(TableWindowPeer, ButtonsFollowThePoliciesAndTheSelection)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha") + "," + row(2, "beta"),
                                  ",\"policies\":{\"CMD_ADDOBJ\":false,\"CMD_REMOVEOBJ\":true}"));
    TablePaneWindow* w = open(false);
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 2 && map->policiesKnown(); }));
    screen::settle();
    IToolbar* tb = toolbar(w);
    EXPECT_TRUE(tb->isButtonVisible(PANE_ADD));
    EXPECT_FALSE(tb->getButton(PANE_ADD)->isEnabled());  // the router refuses additions
    EXPECT_FALSE(tb->getButton(PANE_REMOVE)->isEnabled());

    // Two rows selected: Remove and Disable on, Comment (one object only) off.
    screen::clickAt(rowPoint(w, 0));
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->hasSelection(); }));
    // Ctrl, the click and its release in one input, so no other window sees Ctrl held.
    Point second = rowPoint(w, 1);
    screen::moveMouse(second.x, second.y);
    ASSERT_TRUE(screen::xdotool("keydown ctrl click 1 keyup ctrl"));
    ASSERT_TRUE(pumpUntil([&] {
        std::vector<uint32_t> ids;
        widget(w)->getSelection(ids);
        return ids.size() == 2;
    }));
    EXPECT_TRUE(tb->getButton(PANE_REMOVE)->isEnabled());
    EXPECT_TRUE(tb->getButton(PANE_DISABLE)->isEnabled());
    EXPECT_FALSE(tb->getButton(PANE_COMMENT)->isEnabled());

    // The pane may show but not remove: Remove goes off at once.
    w->setEditable(true, false);
    EXPECT_FALSE(tb->getButton(PANE_REMOVE)->isEnabled());
    // Insert with additions refused does nothing.
    static int opened;
    opened = 0;
    setProducerWindowOpener([](IWindowProducer*, void*) { opened++; });
    screen::pressKey(VK_INSERT);
    screen::settle();
    EXPECT_EQ(0, opened);
    setProducerWindowOpener(nullptr);
}

// The buttons show the program's own pictures, not their names: each is about as wide
// as its picture and holds it; a disabled one shows the greyed form, in greys only.
TEST_F(TableWindowPeer, TheButtonsShowTheirPicturesAndNoNames)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha") + "," + row(2, "beta"),
                                  ",\"policies\":{\"CMD_ADDOBJ\":true,\"CMD_REMOVEOBJ\":true}"));
    TablePaneWindow* w = open(false);
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 2 && map->policiesKnown(); }));
    IToolbar* tb = toolbar(w);
    uint32_t face = screen::rgbOf(GetSysColor(COLOR_BTNFACE));
    auto inner = [&](int id) {
        Rect r = tb->getButtonBounds(id);
        r.narrow(Insets(3, 3, 3, 3));
        return r;
    };
    // The picture's pixels inside a button: those in greys and those in colour.
    auto pixels = [&](const screen::Capture& shot, int id, int* grey, int* colour) {
        Rect r = inner(id);
        *grey = *colour = 0;
        for (int y = r.top; y < r.bottom; ++y)
            for (int x = r.left; x < r.right; ++x) {
                uint32_t p = shot.at(x, y);
                int red = (p >> 16) & 0xFF, green = (p >> 8) & 0xFF, blue = p & 0xFF;
                if (p == face)
                    continue;
                if (abs(red - green) < 8 && abs(green - blue) < 8)
                    ++*grey;
                else
                    ++*colour;
            }
    };
    // Nothing selected: Remove is greyed, its picture in greys only.
    int grey = 0, colour = 0;
    ASSERT_TRUE(pumpUntil([&] { return !tb->getButton(PANE_REMOVE)->isEnabled(); }));
    EXPECT_TRUE(pumpUntil([&] {
        pixels(screen::captureClient(tb), PANE_REMOVE, &grey, &colour);
        return grey > 10;
    })) << "the greyed picture";
    EXPECT_EQ(0, colour);

    // A row selected: every button is about as wide as its picture and shows it in colour.
    screen::clickAt(rowPoint(w, 0));
    ASSERT_TRUE(
        pumpUntil([&] { return widget(w)->hasSelection() && tb->getButton(PANE_COMMENT)->isEnabled(); }));
    const int buttons[] = {PANE_ADD, PANE_REMOVE, PANE_ENABLE, PANE_DISABLE, PANE_COMMENT, PANE_FILTER};
    for (int id : buttons) {
        ASSERT_TRUE(tb->isButtonVisible(id)) << id;
        EXPECT_LT(tb->getButtonBounds(id).width(), 32) << "no name on button " << id;
    }
    std::vector<int> colours(sizeof buttons / sizeof buttons[0]);
    EXPECT_TRUE(pumpUntil([&] {
        screen::Capture shot = screen::captureClient(tb);
        bool all = true;
        for (size_t i = 0; i < colours.size(); ++i) {
            pixels(shot, buttons[i], &grey, &colours[i]);
            all = all && colours[i] > 10;
        }
        return all;
    }));
    for (size_t i = 0; i < colours.size(); ++i)
        EXPECT_GT(colours[i], 10) << "the picture of button " << buttons[i] << " in colour";
}

IWindow* firstTextEditIn(IWindow* w)
{
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c)) {
        if (c->cast(CAST_TEXT_EDIT))
            return c;
        if (IWindow* found = firstTextEditIn(c))
            return found;
    }
    return nullptr;
}

// The strip above the table gives its buttons and the find box their whole height:
// each shows entire above the table's header, its frame drawn along its bottom row.
TEST_F(TableWindowPeer, TheToolbarStripShowsItsButtonsAndFindBoxWholeAboveTheTable)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha"), ",\"policies\":{\"CMD_ADDOBJ\":true,\"CMD_REMOVEOBJ\":true}"));
    TablePaneWindow* w = open(false);
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 1 && map->policiesKnown(); }));
    screen::settle();
    IToolbar* tb = toolbar(w);
    Rect table = screen::boundsOnScreen(widget(w));
    Rect bar = screen::boundsOnScreen(tb);
    ASSERT_GT(table.height(), 0);
    IWindow* find = firstTextEditIn(windowOf(w));
    ASSERT_TRUE(find);
    Rect findRect = screen::boundsOnScreen(find);
    EXPECT_LE(findRect.bottom, table.top) << "find box " << findRect.top << ".." << findRect.bottom;
    EXPECT_GT(findRect.height(), 0);
    uint32_t face = screen::rgbOf(GetSysColor(COLOR_BTNFACE));
    for (int id : {PANE_ADD, PANE_FILTER}) {
        ASSERT_TRUE(tb->isButtonVisible(id)) << id;
        Rect r = screen::boundsOnScreen(tb->getButton(id));
        EXPECT_LE(r.bottom, bar.bottom) << "button " << id << " " << r.top << ".." << r.bottom << " in bar "
                                        << bar.top << ".." << bar.bottom;
        EXPECT_LE(r.bottom, table.top) << "button " << id << " " << r.top << ".." << r.bottom << " above table "
                                       << table.top;
        // The frame's bottom line shows on the screen, not the table's header.
        int drawn = 0;
        EXPECT_TRUE(pumpUntil([&] {
            screen::Capture line = screen::captureScreen(Rect(Point(r.left, r.bottom - 1), Point(r.width(), 1)));
            drawn = 0;
            for (int x = 3; x < line.width - 3; ++x)
                drawn += line.at(x, 0) != face;
            return drawn > (r.width() - 6) / 2;
        })) << "button " << id << ": " << drawn;
    }
}

// The selector's first value is chosen at once, so the pane shows parent 1's map.
TEST_F(TableWindowPeer, AMapSelectorSwitchesSubMaps)
{
    // A container map of the peer's table at [20,10,parent] is the selector's source.
    parents = createContainerMap(&Item::create, kParentPath, true);
    parents->activateAll();
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,10,1],\"rows\":[" + row(1, "one-a") + "," +
                        row(2, "one-b") + "]}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,10,2],\"rows\":[" + row(7, "two-a") + "]}"));
    TablePaneWindow* w = open(true);
    w->addPane(string("Parents"));
    columns(w);
    Reference<widgettest::NamedEnum> ids(new widgettest::NamedEnum);
    ids->add(1, "first");
    ids->add(2, "second");
    w->setMapSelector(parents, ids);
    IComboBox* box = nullptr;
    // The selector is the combo box in the pane's top row.
    screen::settle();
    ITablePane* pane = w->getPane();
    std::vector<IComboBox*> boxes = comboBoxesIn(windowOf(pane));
    ASSERT_EQ(1u, boxes.size());
    box = boxes[0];
    box->setValue(1);
    ASSERT_TRUE(pumpUntil([&] { return widget(pane)->model().rowCount() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"one-a", "one-b"}), shownNames(pane));
    EXPECT_EQ(parents->getMap(1), static_cast<ObjectMap*>(w->getMap()));
    box->setValue(2);
    ASSERT_TRUE(pumpUntil([&] { return widget(pane)->model().rowCount() == 1; }));
    EXPECT_EQ((std::vector<std::string>{"two-a"}), shownNames(pane));

    // The choice is saved with the window and comes back in a new one.
    unsigned id = 0;
    IMessage* record = getSettings(SETTINGS_NEW, &id, 0);
    w->save(record, 0);
    TablePaneWindow* again = open(true);
    again->addPane(string("Parents"));
    columns(again);
    again->setMapSelector(parents, ids);
    again->load(record);
    ASSERT_TRUE(pumpUntil([&] { return widget(again->getPane())->model().rowCount() == 1; }));
    EXPECT_EQ(parents->getMap(2), static_cast<ObjectMap*>(again->getMap()));
}

TEST_F(TableWindowPeer, ATabbedWindowSavesEachPaneAndTheActiveTab)
{
    TablePaneWindow* w = open(true);
    for (const char* name : {"First", "Second", "Third"}) {
        w->addPane(string(name));
        columns(w);
    }
    EXPECT_EQ(3u, w->getPaneCount());
    w->getTabbedPane()->selectTab(1);
    // The third pane shows its rows in detail mode; its layout keeps that.
    w->getTable()->setDetailMode(true);
    unsigned id = 0;
    IMessage* record = getSettings(SETTINGS_NEW, &id, 0);
    w->save(record, 0);
    vector<unsigned int> ids = unpackArray32Or(record->get("panes"), vector<unsigned int>());
    ASSERT_EQ(3u, ids.size());

    TablePaneWindow* again = open(true);
    for (const char* name : {"First", "Second", "Third"}) {
        again->addPane(string(name));
        columns(again);
    }
    again->load(record);
    EXPECT_EQ(1, again->getTabbedPane()->getSelectedTab());
    EXPECT_TRUE(again->getTable()->isDetailMode());
    // The same window saved again keeps its records.
    again->save(record, 0);
    EXPECT_EQ(ids.size(), unpackArray32Or(record->get("panes"), vector<unsigned int>()).size());
    EXPECT_EQ(ids[2], unpackArray32Or(record->get("panes"), vector<unsigned int>())[2]);
}


// The window and its panes hold themselves until their windows go, and no longer: a
// caller's hold is then the only one left (an extra release once freed a pane its own
// destroy handler still used, which corrupted the heap between test cases).
TEST_F(TableWindowPeer, AWindowAndItsPanesLeaveOnlyTheCallersHoldsWhenDestroyed)
{
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "single");
        TablePaneWindow* w = open(tabbed);
        std::vector<Reference<ITablePane>> held;
        if (tabbed) {
            for (const char* name : {"First", "Second"}) {
                w->addPane(string(name));
                held.push_back(w->getPane());
            }
        } else {
            held.push_back(w->getPane());
        }
        Reference<TablePaneWindow> window(w);
        screen::settle();
        windowOf(w)->destroy();
        screen::settle();
        EXPECT_EQ(1, window->refCount());
        for (Reference<ITablePane>& p : held)
            EXPECT_EQ(1, p->refCount());
    }
}

// An Item whose window the test sees being made: a titled pane.
class WindowedItem : public Item {
public:
    static void* create(const nv::message&) { return static_cast<IObject*>(new WindowedItem); }
    IWindow* createWindow() override
    {
        made++;
        string title("Item ");
        title.append(rec.name);
        IMDIPane* pane = createMDIPane(title, nullptr, 0, 0);
        last = castTo<IWindow>(pane, CAST_WINDOW);
        return last;
    }
    static int made;
    static IWindow* last;
};
int WindowedItem::made;
IWindow* WindowedItem::last;


// With the window manager running and nothing else installed, a double click on a row
// opens that row's object window through the manager, once however often it is asked.
TEST_F(TableWindowPeer, ADoubleClickedRowOpensItsWindowThroughTheWindowManager)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha") + "," + row(2, "beta")));
    unsigned id = 0;
    IMessage* mainRecord = getSettings(SETTINGS_NEW, &id, 0);
    Reference<AreaHost> host(new AreaHost(area));
    startWindowManager(host, mainRecord);
    WindowedItem::made = 0;
    WindowedItem::last = nullptr;
    TablePaneWindow* w = open(false);
    columns(w);
    map = createObjectMap(&WindowedItem::create, kPath, true, 0);
    w->setMap(map);
    map->activate(false);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 2; }));
    screen::settle();
    for (int round = 0; round < 2; round++) {
        Point p = rowPoint(w, 1);
        screen::moveMouse(p.x, p.y);
        ASSERT_TRUE(screen::xdotool("click --repeat 2 --delay 60 1"));
        ASSERT_TRUE(pumpUntil([&] { return WindowedItem::last && WindowedItem::last->isVisible(); }));
    }
    EXPECT_EQ(1, WindowedItem::made);  // the second time the open window comes forward
    IObject* shown = dynamic_cast<IObject*>(widget(w)->model().rowObject(1));
    ASSERT_NE(nullptr, shown);
    EXPECT_TRUE(openedWindow(shown, nullptr));
    closeAllWindows();
    stopWindowManager();
}

// Table windows of one kind, single or with three tabs, as a launcher entry makes them.
class TableWindows : public IWindowProducer {
public:
    explicit TableWindows(bool tabbed) : tabbed(tabbed) {}
    IWindow* createWindow() override
    {
        last = createTableWindow(string("Items"), tabbed);
        if (tabbed)
            for (const char* name : {"First", "Second", "Third"})
                last->addPane(string(name));
        last->addColumn(new ItemNameColumn, string("Name"), 160, string(), true, nullptr, false);
        return windowOf(last);
    }
    string getType() override { return string("tabletest"); }
    string getSubtype() override { return string(tabbed ? "tabs" : "one"); }
    uint32_t getProducerID() override { return tabbed ? 2 : 1; }

    bool tabbed;
    TablePaneWindow* last = nullptr;
};

// A table window closed and opened again shows the layout the user made (the detail
// mode of its table, the selected tab): the window manager saves it as the window goes,
// and closing it again keeps the same records rather than adding new ones.
TEST_F(TableWindowPeer, AClosedWindowOpensAgainWithItsLayout)
{
    unsigned id = 0;
    IMessage* mainRecord = getSettings(SETTINGS_NEW, &id, 0);
    Reference<AreaHost> host(new AreaHost(area));
    startWindowManager(host, mainRecord);
    for (bool tabbed : {false, true}) {
        SCOPED_TRACE(tabbed ? "tabbed" : "single");
        Reference<TableWindows> kind(new TableWindows(tabbed));
        openWindow(kind, nullptr);
        ASSERT_TRUE(kind->last);
        if (tabbed)
            kind->last->getTabbedPane()->selectTab(2);
        kind->last->getTable()->setDetailMode(true);
        size_t records = 0;
        for (int round = 0; round < 3; round++) {
            windowOf(kind->last)->destroy();
            screen::settle();
            if (round == 0)
                records = settingsIds().size();
            EXPECT_EQ(records, settingsIds().size()) << "round " << round;
            kind->last = nullptr;
            openWindow(kind, nullptr);
            ASSERT_TRUE(kind->last);
            EXPECT_TRUE(kind->last->getTable()->isDetailMode()) << "round " << round;
            if (tabbed) {
                EXPECT_EQ(2, kind->last->getTabbedPane()->getSelectedTab()) << "round " << round;
            }
        }
        windowOf(kind->last)->destroy();
        screen::settle();
    }
    closeAllWindows();
    stopWindowManager();
}

// Gives the window manager's restore the one kind it knows.
class KindProvider : public IObjectProvider {
public:
    explicit KindProvider(TableWindows* kind) : kind(kind) {}
    void lookup(string const&, unsigned, IObjectConsumer* consumer) override
    {
        Reference<IObjectConsumer> c(consumer);
        c->consume(kind);
    }
    TableWindows* kind;
};

// A three-tab window saved with the session, closed and reopened with it, round after
// round: it comes back with its layout, and the settings store does not grow (each save
// replaces the previous one's window and pane records, a reopen takes them out).
TEST_F(TableWindowPeer, SavingAndReopeningASessionKeepsTheStoreFlat)
{
    unsigned id = 0;
    IMessage* mainRecord = getSettings(SETTINGS_NEW, &id, 0);
    Reference<AreaHost> host(new AreaHost(area));
    Reference<TableWindows> kind(new TableWindows(true));
    Reference<KindProvider> provider(new KindProvider(kind));
    registerProvider(string("tabletest"), provider);
    startWindowManager(host, mainRecord);
    openWindow(kind, nullptr);
    ASSERT_TRUE(kind->last);
    kind->last->getTabbedPane()->selectTab(1);
    kind->last->getTable()->setDetailMode(true);
    saveAllWindows(mainRecord);
    size_t saved = settingsIds().size();
    for (int round = 0; round < 4; round++) {
        closeAllWindows();
        screen::settle();
        kind->last = nullptr;
        startWindowManager(host, mainRecord);
        ASSERT_TRUE(pumpUntil([&] { return kind->last && windowOf(kind->last)->isVisible(); })) << round;
        EXPECT_TRUE(kind->last->getTable()->isDetailMode()) << "round " << round;
        EXPECT_EQ(1, kind->last->getTabbedPane()->getSelectedTab()) << "round " << round;
        saveAllWindows(mainRecord);
        EXPECT_EQ(saved, settingsIds().size()) << "round " << round;
    }
    closeAllWindows();
    screen::settle();
    stopWindowManager();
    unregisterProvider(string("tabletest"), provider);
}

// The ids of the rows, in the table's order.
std::vector<uint32_t> rowIds(::TableWindow* t)
{
    std::vector<uint32_t> ids;
    for (uint32_t r = 0; r < t->model().rowCount(); r++)
        ids.push_back(dynamic_cast<IObject*>(t->model().rowObject(r))->getID());
    return ids;
}

// In an ordered table the rows keep the router's order; a row dragged before another
// sends the move, and the order the router then reports is what the table shows.
TEST_F(TableWindowPeer, ARowDraggedInAnOrderedTableSendsTheMoveAndThePeersOrderComesBack)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"ordered\":true,\"rows\":[" + row(40, "d") +
                        "," + row(10, "a") + "," + row(30, "c") + "," + row(20, "b") + "]}"));
    TablePaneWindow* w = open(false);
    columns(w);
    map = createOrderedObjectMap(&Item::create, kPath, true, true, 0);
    w->setMap(map);
    map->activate(false);
    ::TableWindow* t = widget(w);
    ASSERT_TRUE(pumpUntil([&] { return t->model().rowCount() == 4 && map->policiesKnown(); }));
    screen::settle();
    EXPECT_EQ((std::vector<uint32_t>{40, 10, 30, 20}), rowIds(t));

    // Row 3 (id 20) dragged to just inside the top of row 1 (id 10): it goes before 10.
    Point from = rowPoint(w, 3);
    Point to = rowPoint(w, 1);
    to.y -= t->model().rowHeight() / 2 - 2;
    screen::leftButton(from.x, from.y, true);
    screen::settle();
    for (int i = 1; i <= 6; ++i) {
        screen::moveMouse(from.x + (to.x - from.x) * i / 6, from.y + (to.y - from.y) * i / 6);
        screen::settle();
    }
    screen::leftButton(to.x, to.y, false);
    screen::settle();
    EXPECT_TRUE(peerReceived("[20,9]", CMD_MOVEOBJ, "\"u32:STD_ID\":20,\"u32:STD_NEXTID\":10"));
    ASSERT_TRUE(pumpUntil([&] {
        return rowIds(t) == std::vector<uint32_t>({40, 20, 10, 30});
    })) << ::testing::PrintToString(rowIds(t));
    std::string rows;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_rows\",\"path\":[20,9]}", &rows));
    EXPECT_LT(rows.find("\"u32:STD_ID\": 20"), rows.find("\"u32:STD_ID\": 10")) << rows;
}

// A status field shows its object's field and follows the router's changes to it.
TEST_F(TableWindowPeer, AStatusFieldFollowsItsObject)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha") + "," + row(2, "beta")));
    TablePaneWindow* w = open(false);
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 2; }));
    w->addStatusField(map->findObject(1), member(offsetof(Item::Rec, name), mbr_type_string),
                      textConvertor(0, 64, false), false, 10);
    IStatusBar* bar = castTo<IStatusBar>(w->getPane(), CAST_STATUS_BAR);
    ASSERT_NE(nullptr, bar);
    auto field = [&] {
        StatusField* f = bar->fields().find(1);
        return f ? text(f->text) : std::string("no field");
    };
    EXPECT_EQ("alpha", field());
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[" + row(1, "aleph") + "]}"));
    ASSERT_TRUE(pumpUntil([&] { return field() == "aleph"; })) << field();
    ASSERT_TRUE(pumpUntil([&] { return shownNames(w) == std::vector<std::string>({"aleph", "beta"}); }));
}

// A category filter shows the rows of the chosen category only.
TEST_F(TableWindowPeer, ACategoryFilterShowsTheChosenCategory)
{
    ASSERT_NO_FATAL_FAILURE(
        table(row(1, "one") + "," + row(2, "two") + "," + row(3, "three") + "," + row(4, "four")));
    TablePaneWindow* w = open(false);
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 4; }));
    Reference<widgettest::NamedEnum> kinds(new widgettest::NamedEnum);
    kinds->add(1, "odd");
    kinds->add(2, "even");
    w->setCategoryFunctions(
        [](IObject* o, IEnum*, uint32_t* selected) { return o->getID() % 2 == (*selected == 1 ? 1u : 0u); },
        [](IObject*, IEnum*, uint32_t*) {}, kinds);
    // The first category (in the enumeration's order) is chosen at once.
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 2; }));
    std::vector<IComboBox*> boxes = comboBoxesIn(windowOf(w->getPane()));
    ASSERT_EQ(1u, boxes.size());
    boxes[0]->setValue(1);
    ASSERT_TRUE(pumpUntil([&] { return shownNames(w) == std::vector<std::string>({"one", "three"}); }));
    boxes[0]->setValue(2);
    ASSERT_TRUE(pumpUntil([&] { return shownNames(w) == std::vector<std::string>({"four", "two"}); }));
    // A row the router adds shows only when it is of the chosen category.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[" + row(5, "five") + "," +
                        row(6, "six") + "]}"));
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"four", "six", "two"}), shownNames(w));
}

}  // namespace

// Freeze holds the rows as they are while the router goes on; released, the table shows
// what came meanwhile. The button takes a real click each way and keeps its state.
TEST_F(TableWindowPeer, FreezeHoldsTheRowsUntilReleased)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha") + "," + row(2, "beta")));
    TablePaneWindow* w = open(false);
    w->addFreezeButton();
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 2; }));
    screen::settle();
    IToolbar* tb = toolbar(w);
    ASSERT_TRUE(tb->isButtonVisible(PANE_FREEZE));
    EXPECT_FALSE(tb->isChecked(PANE_FREEZE));
    ASSERT_NO_FATAL_FAILURE(clickButton(w, PANE_FREEZE));
    ASSERT_TRUE(pumpUntil([&] { return tb->isChecked(PANE_FREEZE); }));

    // The frozen table no longer listens, so its map stops following the router; the
    // router's addition meanwhile does not show.
    ASSERT_TRUE(pumpUntil([&] { return !map->isSubscribed(); }));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[" + row(3, "gamma") + "]}"));
    screen::settle();
    EXPECT_EQ(2u, widget(w)->model().rowCount());
    EXPECT_EQ(0u, inkInRow(w, 2));

    // Released, the table listens again: the map subscribes, reloads, and the row shows.
    ASSERT_NO_FATAL_FAILURE(clickButton(w, PANE_FREEZE));
    ASSERT_TRUE(pumpUntil([&] { return !tb->isChecked(PANE_FREEZE); }));
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 3; }));
    EXPECT_EQ((std::vector<std::string>{"alpha", "beta", "gamma"}), shownNames(w));
    EXPECT_GT(inkInRow(w, 2), 10u);
    // Following the router again.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[],\"dead\":[1]}"));
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 2; }));
}

// A right click on a row opens the pane's context menu for that row: an entry the
// window added is offered there and its listener hears of the row's object.
TEST_F(TableWindowPeer, TheContextMenuOfARowRunsAnAddedEntryForThatRow)
{
    ASSERT_NO_FATAL_FAILURE(table(row(1, "alpha") + "," + row(2, "beta") + "," + row(3, "gamma")));
    TablePaneWindow* w = open(false);
    static uint32_t chosen;
    static int calls;
    chosen = 0, calls = 0;
    struct Recorder : EventListener {
        void onEvent(IEvent* e) override
        {
            ++calls;
            TableEvent* te = dynamic_cast<TableEvent*>(e);
            IObject* o = te ? dynamic_cast<IObject*>(te->getObject()) : nullptr;
            chosen = o ? o->getID() : 0;
        }
    };
    w->addMenuEntry(string("Mark"), new Recorder, true);
    showMap(w);
    ASSERT_TRUE(pumpUntil([&] { return widget(w)->model().rowCount() == 3 && map->policiesKnown(); }));
    screen::settle();

    // The menu's last entry is the added one: Up from no choice reaches it.
    uint32_t r = static_cast<uint32_t>(widget(w)->model().rowOfId(2));
    std::thread pick(screen::keysToMenu, std::vector<WORD>{VK_UP, VK_RETURN});
    Point p = rowPoint(w, r);
    screen::click(p.x, p.y, true);
    bool ran = pumpUntil([&] { return calls > 0; });
    pick.join();
    ASSERT_TRUE(ran);
    EXPECT_EQ(1, calls);
    EXPECT_EQ(2u, chosen);
    // The right click selected the row it was on.
    std::vector<uint32_t> ids;
    widget(w)->getSelection(ids);
    EXPECT_EQ(std::vector<uint32_t>{2u}, ids);
}
