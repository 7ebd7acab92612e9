// The connect window's Neighbors list on the test display, fed by real neighbour
// discovery through a veth link into a second namespace where two routers answer
// (tests/app/neighbours_check.py sets that up and runs this program): the rows
// appear from the answers, real clicks on them fill Connect To and Note by the
// click rules, and Refresh empties the list before the answers come again.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdlib.h>

#include <string>

#include "api/connection/discovery.h"
#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "api/container/object_map.h"
#include "api/tablepane/table_pane.h"
#include "app/connect/connect_window.h"
#include "app/connect/connect_window_class.h"
#include "app/connect/neighbour_lists.h"
#include "app/start_ids.h"
#include "foundation/address.h"
#include "foundation/packer.h"
#include "tests/app/shell_fixture.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/screen_shot.h"
#include "vuz/persist/message.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

namespace {

void noQuit(int)
{}

std::string env(const char* name)
{
    const char* v = getenv(name);
    return v ? v : "";
}

// Counts the rows a map takes out.
struct RemovalCounter : EventListener {
    void onEvent(IEvent* e) override
    {
        MapEvent* me = dynamic_cast<MapEvent*>(e);
        if (me && me->getKind() == MAP_REMOVED)
            ++removed;
    }
    int removed = 0;
};

// A picture of the window for the one who reads a failure (in the build folder).
void shoot(IWindow* w, const char* name)
{
    screen::saveCapture(screen::captureClient(w), name);
}

struct Row {
    uint32_t id = 0;
    nv::message record;
};

class NeighboursScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_FALSE(env("RUVELO_DISCOVERY_MAC").empty()) << "run through tests/app/neighbours_check.py";
        setConnectQuit(noQuit);
        createDiscovery();
        window = dynamic_cast<ConnectWindow*>(createConnectWindow());
        ASSERT_TRUE(window);
        setMainWindow(window);
        // Taller than its first size, as a user makes it to see the neighbours' details.
        Point size = window->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
        window->setBounds(nullptr, Rect(Point(40, 40), Point(size.x + 200, size.y + 400)), 0);
        window->setVisible(true);
        ASSERT_TRUE(screen::bringToFront(window->getHandle()));
        nv::message start;
        start.setBool(START_NO_AUTO_CONNECT, true);
        applyConnectStartMessage(window, start);
        lists = window->neighbourLists();
        ASSERT_TRUE(lists);
        ASSERT_TRUE(lists->neighbourPane());
        table = dynamic_cast<TableWindow*>(lists->neighbourPane()->getTable());
        ASSERT_TRUE(table);
    }
    void TearDown() override
    {
        if (window && !window->isDestroyed())
            window->destroy();
        window = nullptr;
        setMainWindow(nullptr);
        releaseDiscovery();
        screen::settle();
    }

    ObjectMap* map() { return lists->neighbourMap(); }
    std::vector<Row> rows()
    {
        std::vector<Row> out;
        vector<unsigned int> ids;
        map()->listIDs(ids);
        for (unsigned id : ids) {
            IObject* o = map()->findObject(id);
            Row r;
            r.id = id;
            o->getPacker()->pack(r.record, o->record());
            out.push_back(r);
        }
        return out;
    }
    Row find(const char* identity, uint32_t type)
    {
        for (const Row& r : rows())
            if (str(r.record.getString(0x20000003, string())) == identity &&
                r.record.getU32(0x08000008, 9) == type)
                return r;
        return Row();
    }
    // The middle of the row's line at x (table client coordinates), brought into view.
    Point rowPoint(uint32_t id, int32_t x)
    {
        table->scrollToObject(id);
        screen::settle();
        TableModel& m = table->model();
        int32_t row = m.rowOfId(id);
        int32_t y = table->dataTop() + m.rowTop((uint32_t)row) - m.scrollPosition() + m.rowHeight() / 2;
        return table->toScreen(Point(x, y));
    }
    std::string connectTo() { return str(window->connectToEdit()->getText()); }
    // Clicks a row, waits until Connect To changed to the text expected.
    bool pick(uint32_t id, int32_t x, const std::string& expected)
    {
        window->connectToEdit()->setText(string("-"));
        screen::clickAt(rowPoint(id, x));
        return screen::pumpUntil([&] { return connectTo() == expected; }, 5000);
    }

    Reference<ConnectWindow> window;
    NeighbourLists* lists = nullptr;
    TableWindow* table = nullptr;
};

TEST_F(NeighboursScreen, AnswersBecomeRowsAndClicksFollowTheRules)
{
    // Both routers answer over IPv4 and IPv6: four neighbours.
    ASSERT_TRUE(screen::pumpUntil([&] { return map()->size() >= 4; }, 20000)) << map()->size();
    ITabbedPane* tabs = window->tabPane();
    Rect tab = tabs->getTabBounds(1);
    screen::clickAt(window->toScreen(Point((tab.left + tab.right) / 2, (tab.top + tab.bottom) / 2)));
    ASSERT_TRUE(screen::pumpUntil([&] { return tabs->getSelectedTab() == 1; }));
    EXPECT_TRUE(table->isDetailMode());
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    shoot(window, "neighbours-detail.png");

    std::string farAddress = env("RUVELO_FAR_ADDRESS");
    Row plain4 = find("plain-router", 0), plain6 = find("plain-router", 1), plix4 = find("far-router", 0);
    ASSERT_NE(0u, plain4.id);
    ASSERT_NE(0u, plain6.id);
    ASSERT_NE(0u, plix4.id);

    // Detail mode shows each row as name/value pairs, MAC Address and IP Address on
    // its first line. A click on the IP pair of an IPv4 neighbour gives its IPv4
    // address, the Note its identity, and the focus goes to Login.
    TableModel& m = table->model();
    int32_t pairsLeft = 1 + m.column(0)->deviceWidth + m.column(1)->deviceWidth;
    int32_t pair = m.column(2)->deviceWidth + m.column(3)->deviceWidth;
    int32_t macPair = pairsLeft + pair / 2, ipPair = pairsLeft + pair + pair / 2;
    ASSERT_TRUE(pick(plain4.id, ipPair, farAddress)) << connectTo();
    EXPECT_EQ("plain-router", str(window->noteEdit()->getText()));
    EXPECT_TRUE(screen::pumpUntil([&] { return window->loginEdit()->hasFocus(); }));
    // IPv6 link-local: in brackets with the interface's scope.
    uint32_t scope = plain6.record.getU32(0x08000007, 0);
    ASSERT_NE(0u, scope);
    IPv6Address a6 = plain6.record.getAddr6(0x18000002, IPv6Address());
    std::string expected6 = "[" + str(a6.toString(false)) + "%" + std::to_string(scope) + "]";
    EXPECT_EQ(0u, expected6.find("[fe80:"));
    ASSERT_TRUE(pick(plain6.id, ipPair, expected6)) << connectTo();
    // The MAC Address pair gives the MAC address, for IPv4 and IPv6 alike.
    ASSERT_TRUE(pick(plain6.id, macPair, env("RUVELO_PLAIN_MAC"))) << connectTo();
    ASSERT_TRUE(pick(plain4.id, macPair, env("RUVELO_PLAIN_MAC"))) << connectTo();
    // The switch system's neighbour gives its web address, wherever it is clicked.
    ASSERT_TRUE(pick(plix4.id, ipPair, "http://" + farAddress + "/")) << connectTo();
    EXPECT_EQ("far-router", str(window->noteEdit()->getText()));
    ASSERT_TRUE(pick(plix4.id, macPair, "http://" + farAddress + "/")) << connectTo();

    // In the list mode the MAC Address column gives the MAC address, the others the address.
    table->setDetailMode(false);
    screen::settle();
    int32_t macX = table->columnLeft(SYS_COLUMNS_CNT) + 8;
    int32_t ipX = table->columnLeft(SYS_COLUMNS_CNT + 1) + 8;
    ASSERT_TRUE(pick(plain4.id, macX, env("RUVELO_PLAIN_MAC"))) << connectTo();
    ASSERT_TRUE(pick(plain4.id, ipX, farAddress)) << connectTo();
    ASSERT_TRUE(pick(plain6.id, macX, env("RUVELO_PLAIN_MAC"))) << connectTo();
    // The switch system's neighbour opens the browser even from its MAC column.
    ASSERT_TRUE(pick(plix4.id, macX, "http://" + farAddress + "/")) << connectTo();
}

TEST_F(NeighboursScreen, RefreshEmptiesTheListBeforeTheAnswersComeAgain)
{
    ASSERT_TRUE(screen::pumpUntil([&] { return map()->size() >= 4; }, 20000)) << map()->size();
    ITabbedPane* tabs = window->tabPane();
    tabs->selectTab(1);
    Reference<RemovalCounter> counter(new RemovalCounter);
    map()->addListener(counter);
    int& removed = counter->removed;
    ASSERT_TRUE(screen::pumpUntil([&] { return lists->neighbourBar()->isVisible(); }));
    screen::clickOn(lists->neighbourBar()->getButton(NeighbourLists::REFRESH));
    ASSERT_TRUE(screen::pumpUntil([&] { return removed >= 4; }, 10000)) << removed;
    // The rescan that follows hears them again.
    EXPECT_TRUE(screen::pumpUntil([&] { return map()->size() >= 4; }, 20000)) << map()->size();
    map()->removeListener(counter);
}

TEST_F(NeighboursScreen, AfterASessionThatDidNotStartTheNewDiscoveryScansForTheList)
{
    ASSERT_TRUE(screen::pumpUntil([&] { return map()->size() >= 4; }, 20000)) << map()->size();
    // Session start releases discovery; a failed start makes it again.
    releaseDiscovery();
    Discovery* again = createDiscovery();
    lists->discoveryRestarted();
    EXPECT_TRUE(screen::pumpUntil([&] { return again->isScanning(); }, 10000));
    EXPECT_TRUE(map()->isSubscribed());
}

}  // namespace

namespace {

TEST_F(NeighboursScreen, EachTablesLayoutHasARecordOfItsOwn)
{
    Reference<IMessage> record(createMessage());
    window->save(record, 0);
    string* neigh = record->get(string("neigh"));
    string* rneigh = record->get(string("rneigh"));
    ASSERT_TRUE(neigh && rneigh);
    ASSERT_EQ(4u, neigh->length());
    ASSERT_EQ(4u, rneigh->length());
    EXPECT_NE(str(*neigh), str(*rneigh));
    // The list mode chosen is kept and comes back with the record.
    table->setDetailMode(false);
    window->save(record, 0);
    EXPECT_EQ(str(*neigh), str(*record->get(string("neigh"))));
    table->setDetailMode(true);
    window->load(record);
    EXPECT_FALSE(table->isDetailMode());
}

}  // namespace
