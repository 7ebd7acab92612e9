// Map containers read from a descriptor, with no service around them, against the test
// peer on the test display: the table window a map opens shows the router's rows in the
// columns of its slots, and a notification from the router changes a row on screen;
// the subtypes of a generic type, each in a tab of one table window as a service adds
// them, show only their own rows of the common list, and follow the router's changes.
#include <gtest/gtest.h>
#include <string.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/container/object_map.h"
#include "api/tablepane/table_window.h"
#include "gen/type/cmap.h"
#include "gen/windows/map_windows.h"
#include "tests/gen/type_loader.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/gdi/flag.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/settings.h"
#include "vuz/table/table.h"
#include "vuz/table/table_source.h"
#include "vuz/tabs/tabbed_pane.h"

namespace {


std::string row(uint32_t id, const char* name, uint32_t count, bool disabled = false)
{
    return "{\"u32:STD_ID\":" + std::to_string(id) + ",\"string:0xfe0010\":\"" + name +
           "\",\"u32:0x10002\":" + std::to_string(count) + (disabled ? ",\"bool:0xfe000a\":true" : "") + "}";
}

std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

class MapPeer : public PeerAreaE2E {
protected:
    // Types from a descriptor fixture of this directory.
    bool load(const char* name)
    {
        std::string text;
        if (!readFile((std::string(MAP_FIXTURES) + "/" + name).c_str(), text))
            return false;
        loadTypes(types, text.data(), text.size());
        return types.parsed;
    }

    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        if (HasFatalFailure())
            return;
        installMapWindows();
    }
    void TearDown() override
    {
        closeArea();
        if (map)
            map->close();
        map = nullptr;
        for (auto& t : types.types)
            t->stop();
        for (auto& t : more.types)
            t->stop();
        PeerAreaE2E::TearDown();
    }

    ::TableWindow* widget(ITablePane* p = nullptr)
    {
        if (!p)
            p = pane;
        return p ? dynamic_cast<::TableWindow*>(p->getTable()) : nullptr;
    }
    // The names a pane shows, sorted.
    std::vector<std::string> names(ITablePane* p)
    {
        std::vector<std::string> out;
        TableModel& m = widget(p)->model();
        for (uint32_t c = 0; c < m.columnCount(); c++) {
            TableColumnRecord* col = m.column(c);
            if (!col || text(col->name) != "name")
                continue;
            for (uint32_t r = 0; r < m.rowCount(); r++)
                out.push_back(text(col->renderer->getText(m.rowObject(r))));
        }
        std::sort(out.begin(), out.end());
        return out;
    }
    // The text of a column's cell on the row of an object id, "" when no row shows it.
    std::string cell(const char* column, uint32_t id)
    {
        TableModel& m = widget()->model();
        for (uint32_t c = 0; c < m.columnCount(); c++) {
            TableColumnRecord* col = m.column(c);
            if (!col || text(col->name) != column)
                continue;
            for (uint32_t r = 0; r < m.rowCount(); r++) {
                IObject* o = dynamic_cast<IObject*>(m.rowObject(r));
                if (o && o->getID() == id)
                    return text(col->renderer->getText(m.rowObject(r)));
            }
        }
        return "";
    }
    // The row an object shows on, -1 when none.
    int32_t rowOf(uint32_t id)
    {
        TableModel& m = widget()->model();
        for (uint32_t r = 0; r < m.rowCount(); r++) {
            IObject* o = dynamic_cast<IObject*>(m.rowObject(r));
            if (o && o->getID() == id)
                return (int32_t)r;
        }
        return -1;
    }
    // A picture of the text drawn in row r inside the name column (its edges left out):
    // one digit a pixel column, the count of its dark pixels.
    std::string inkOfRow(int32_t r)
    {
        ::TableWindow* t = widget();
        TableModel& m = t->model();
        int32_t left = 0, right = 0;
        for (uint32_t c = 0; c < m.columnCount(); c++)
            if (m.column(c) && text(m.column(c)->name) == "name") {
                left = t->columnLeft(c) + 2;
                right = t->columnLeft(c + 1) - 2;
            }
        screen::settle();
        screen::Capture c = screen::captureClient(t);
        int32_t top = t->dataTop() + r * m.rowHeight();
        std::string ink;
        for (int x = left > 0 ? left : 0; x < right && x < c.width; x++) {
            int dark = 0;
            for (int y = top + 1; y < top + m.rowHeight() - 1 && y < c.height; y++) {
                uint32_t px = c.at(x, y);
                if (((px >> 16) & 0xFF) < 80 && ((px >> 8) & 0xFF) < 80 && (px & 0xFF) < 80)
                    dark++;
            }
            ink += char('0' + (dark > 9 ? 9 : dark));
        }
        return ink;
    }
    static bool drawn(const std::string& ink) { return ink.find_first_not_of('0') != std::string::npos; }
    // Where the text of a row ends (0 for none).
    static size_t inkEnd(const std::string& ink) { return drawn(ink) ? ink.find_last_not_of('0') + 1 : 0; }

    LoadedTypes types;
    LoadedTypes more;  // a second descriptor's types, shown beside the first
    Reference<ObjectMap> map;
    ITablePane* pane = nullptr;
};

TEST_F(MapPeer, ItsTableWindowShowsTheRoutersRowsAndANotificationChangesOne)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[" + row(1, "alpha", 10) + "," +
                        row(2, "beta", 20) + "," + row(3, "gamma", 30, true) + "]}"));
    ASSERT_TRUE(load("items.map.json"));
    ASSERT_EQ(1u, types.maps.size());
    CMap* items = types.maps[0];
    ASSERT_TRUE(items);
    items->init(nullptr);
    items->start();
    map = items->getObjectMap();
    ASSERT_TRUE(map);

    IWindow* window = items->makeWindow(false);
    ASSERT_TRUE(window);
    // The frame of a table window leads back to its pane, as a service's would.
    pane = tablePaneOf(window);
    ASSERT_TRUE(pane);
    area->add(window);
    window->setBounds(nullptr, Rect(Point(10, 10), Point(660, 440)), 0);
    window->setVisible(true);
    area->activate(window);

    ASSERT_TRUE(pumpUntil([&] { return widget()->model().rowCount() == 3; }));
    EXPECT_EQ("alpha", cell("name", 1));
    EXPECT_EQ("beta", cell("name", 2));
    EXPECT_EQ("30", cell("count", 3));
    // The disabled row carries the "X" flag and grey text; an enabled one neither.
    ITableSource* rows = castTo<ITableSource>(map.get(), CAST_ROW_SOURCE);
    Reference<IBase> holdRows(rows);
    RowStyle disabled, enabled;
    rows->rowStyle(map->findObject(3), &disabled);
    rows->rowStyle(map->findObject(1), &enabled);
    ASSERT_EQ(1u, disabled.flags.size());
    IFlag* x = dynamic_cast<IFlag*>(disabled.flags[0].get());
    ASSERT_TRUE(x);
    EXPECT_EQ('X', x->getLetter());
    EXPECT_EQ(Color(128, 128, 128).value, disabled.textColor.value);
    ASSERT_EQ(1u, enabled.flags.size());
    EXPECT_NE(disabled.textColor.value, enabled.textColor.value);
    int32_t r = rowOf(2);
    ASSERT_GE(r, 0);
    std::string before;
    ASSERT_TRUE(pumpUntil([&] { return drawn(before = inkOfRow(r)); }));  // "beta" is drawn

    // The router renames row 2 and changes its count.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[" + row(2, "bravo-changed", 99) + "]}"));
    ASSERT_TRUE(pumpUntil([&] { return cell("name", 2) == "bravo-changed"; }));
    EXPECT_EQ("99", cell("count", 2));
    EXPECT_EQ(3u, widget()->model().rowCount());
    // The row on the screen shows the new, longer name.
    r = rowOf(2);
    ASSERT_GE(r, 0);
    EXPECT_TRUE(pumpUntil([&] { return inkEnd(inkOfRow(r)) > inkEnd(before) + 20; }))
        << inkEnd(inkOfRow(r)) << " " << inkEnd(before);
}


// A log-style table keeps its newest (last) row in view as rows come; an ordinary one
// stays at the top.
TEST_F(MapPeer, ALogStyleTableKeepsItsLastRowInViewAndAnOrdinaryOneStaysAtTheTop)
{
    std::string rows;
    for (uint32_t id = 1; id <= 80; id++)
        rows += (id > 1 ? "," : "") + row(id, ("entry" + std::to_string(id)).c_str(), id);
    // The same rows in two tables side by side: a log (at 20,10) and an ordinary one.
    for (const char* path : {"[20,9]", "[20,10]"})
        ASSERT_TRUE(
            peer.ok("{\"cmd\":\"table\",\"path\":" + std::string(path) + ",\"rows\":[" + rows + "]}"));
    std::string plainText;
    ASSERT_TRUE(readFile((std::string(MAP_FIXTURES) + "/items.map.json").c_str(), plainText));
    loadTypes(more, plainText.data(), plainText.size());
    ASSERT_TRUE(load("log.map.json"));
    ASSERT_EQ(1u, types.maps.size());
    ASSERT_EQ(1u, more.maps.size());
    CMap* kinds[] = {types.maps[0], more.maps[0]};
    TableModel* models[2] = {};
    Reference<ObjectMap> maps[2];
    for (int k = 0; k < 2; k++) {
        kinds[k]->init(nullptr);
        kinds[k]->start();
        maps[k] = kinds[k]->getObjectMap();
        ASSERT_TRUE(maps[k]);
        IWindow* window = kinds[k]->makeWindow(false);
        ASSERT_TRUE(window);
        ITablePane* p = tablePaneOf(window);
        ASSERT_TRUE(p);
        area->add(window);
        window->setBounds(nullptr, Rect(Point(10 + 320 * k, 10), Point(320 + 320 * k, 260)), 0);
        window->setVisible(true);
        area->activate(window);
        models[k] = &widget(p)->model();
    }
    TableModel& log = *models[0];
    TableModel& ordinary = *models[1];
    ASSERT_TRUE(pumpUntil([&] { return log.rowCount() == 80 && ordinary.rowCount() == 80; }));
    ASSERT_GT(log.contentHeight(), log.pageHeight());  // the rows do not all fit
    EXPECT_TRUE(pumpUntil([&] { return log.isRowFullyVisible(log.rowCount() - 1); }));
    EXPECT_EQ(0, ordinary.firstRowInView());

    // The router adds an entry at the end: the log shows it, the ordinary table stays.
    for (const char* path : {"[20,9]", "[20,10]"})
        ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":" + std::string(path) + ",\"objs\":[" +
                            row(81, "entry81", 81) + "]}"));
    ASSERT_TRUE(pumpUntil([&] { return log.rowCount() == 81 && ordinary.rowCount() == 81; }));
    EXPECT_TRUE(pumpUntil([&] { return log.isRowFullyVisible(log.rowCount() - 1); }));
    EXPECT_EQ(81u, log.rowId(log.rowCount() - 1));
    EXPECT_EQ(0, ordinary.firstRowInView());
    EXPECT_FALSE(ordinary.isRowFullyVisible(ordinary.rowCount() - 1));

    closeArea();
    for (auto& m : maps)
        m->close();
}

TEST_F(MapPeer, EachSubtypeInItsTabShowsOnlyItsRows)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table\",\"path\":[20,9],\"rows\":[" + row(1, "accept-one", 1) + "," +
                        row(2, "drop-one", 2) + "," + row(3, "accept-two", 1) + "]}"));
    ASSERT_TRUE(load("rules.map.json"));
    ASSERT_EQ(3u, types.maps.size());
    for (CMap* m : types.maps)
        m->init(nullptr);
    for (CMap* m : types.maps)
        m->start();
    map = types.maps[0]->getObjectMap();
    ASSERT_TRUE(map);

    // As a service does: one tabbed window, a tab for each table, each container
    // handed the window's frame.
    TablePaneWindow* w = createTableWindow(string("Rules"), true);
    IWindow* frame = castTo<IWindow>(w, CAST_WINDOW);
    w->addPane(string("Accept"));
    ITablePane* accept = w->getPane();
    types.maps[1]->addToTableWindow(frame);
    w->addPane(string("Drop"));
    ITablePane* drop = w->getPane();
    types.maps[2]->addToTableWindow(frame);
    area->add(frame);
    frame->setBounds(nullptr, Rect(Point(10, 10), Point(660, 440)), 0);
    frame->setVisible(true);
    area->activate(frame);

    // The first tab is the one on screen; a tab's table follows its view once shown.
    ASSERT_TRUE(pumpUntil([&] { return widget(accept)->model().rowCount() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"accept-one", "accept-two"}), names(accept));
    w->getTabbedPane()->selectTab(1);
    ASSERT_TRUE(pumpUntil([&] { return widget(drop)->model().rowCount() == 1; }));
    EXPECT_EQ((std::vector<std::string>{"drop-one"}), names(drop));
    // The Drop tab is on screen now: its one row is drawn, the row after it is not.
    pane = drop;
    EXPECT_TRUE(pumpUntil([&] { return drawn(inkOfRow(0)) && !drawn(inkOfRow(1)); }));

    // The router moves row 3 to the other kind and adds one of the first.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"table_notify\",\"path\":[20,9],\"objs\":[" + row(3, "accept-two", 2) +
                        "," + row(4, "accept-three", 1) + "]}"));
    ASSERT_TRUE(pumpUntil([&] { return names(drop).size() == 2; }));
    EXPECT_EQ((std::vector<std::string>{"accept-two", "drop-one"}), names(drop));
    EXPECT_TRUE(pumpUntil([&] { return drawn(inkOfRow(1)); }));
    w->getTabbedPane()->selectTab(0);
    ASSERT_TRUE(pumpUntil([&] { return names(accept).size() == 2 && names(accept)[1] == "accept-three"; }));
    EXPECT_EQ((std::vector<std::string>{"accept-one", "accept-three"}), names(accept));
}

}  // namespace
