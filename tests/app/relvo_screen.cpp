// The connect window's ReLVO agent session against the test peer as the agent
// router: Connect To ReLVO logs in as an agent ("+r"), the ReLVO Neighbors list
// shows the active routers the agent reaches, a click on one fills the form with
// its MAC address, and Connect asks the agent to relay to that MAC target and logs
// in through it to session start. The engine and the main window are stand-ins.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "api/connection/connection.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/container/object_map.h"
#include "api/tablepane/table_pane.h"
#include "app/connect/connect_window.h"
#include "app/connect/connect_window_class.h"
#include "app/connect/neighbour_lists.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/stub_cache.h"
#include "tests/peer/peer_control.h"
#include "tests/toolkit/screen.h"
#include "vuz/persist/message.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

namespace {

void noQuit(int)
{}

// Finishes at once: the relayed road ends in session start without packages.
struct DoneCache : StubDescriptorCache {
    void fetchIndex() override
    {
        if (progress)
            progress->onEvent(nullptr);
    }
    void setProgressListener(EventListener* l) override { progress = l; }
    bool isFinished() override { return true; }
    bool loadAll() override { return true; }
    Reference<EventListener> progress;
};

struct StandInEngine : IDescriptorEngine {
    void registerServiceProvider() override {}
    void pruneDescriptorCache() override {}
    IDescriptorCache* createDescriptorCache(IFetcher*, const string&) override { return new DoneCache; }
    bool loadServiceFile(const string&) override { return true; }
    void loadSkin(const nv::bytes&) override {}
    void resetSession() override {}
};

struct StandInWindows : IShellWindows {
    IWindow* createConnectWindow() override { return ::createConnectWindow(); }
    void applyStartMessage(IWindow* w, const nv::message& start) override
    {
        applyConnectStartMessage(w, start);
    }
    void startMainWindow(const nv::message& start) override { started.push_back(start); }
    std::vector<nv::message> started;
};

const char kTarget[] = "02:00:5E:10:00:33";
const char kInactive[] = "02:00:5E:10:00:44";

class RelvoScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PeerControl::available()) << "run under tests/peer/peer.py --exec";
        ASSERT_TRUE(peer.connect());
        ASSERT_TRUE(peer.ok("{\"cmd\":\"reset\"}"));
        ASSERT_TRUE(
            peer.ok("{\"cmd\":\"profile\",\"user\":\"admin\",\"password\":\"pw\",\"relvo_targets\":"
                    "[{\"mac\":\"02:00:5E:10:00:33\",\"user\":\"ops\",\"password\":\"far\",\"board_name\":"
                    "\"HX-FAR\"}]}"));
        // The agent starts ReLVO, and its neighbour list: one active router, one gone.
        ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[127,2],\"cmd_value\":9,\"reply\":{}}"));
        ASSERT_TRUE(peer.ok(
            "{\"cmd\":\"table\",\"path\":[127,4],\"rows\":["
            "{\"raw:0x1\":\"02005e100033\",\"u32:0x2\":10,\"u32:0x3\":1,\"u32:0x4\":1500,"
            "\"raw[]:0x5\":[\"02005e100033\"],\"string:0x6\":\"far-router\",\"string:0x7\":\"7.14\","
            "\"string:0x9\":\"HX-FAR\",\"bool:0x8\":true},"
            "{\"raw:0x1\":\"02005e100044\",\"u32:0x2\":20,\"u32:0x3\":2,\"string:0x6\":\"gone-router\","
            "\"bool:0x8\":false}]}"));
        ASSERT_TRUE(
            peer.ok("{\"cmd\":\"register\",\"path\":[127,4],\"cmd_value\":\"CMD_START\",\"reply\":{\"u32:STD_"
                    "ID\":41}}"));
        ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[127,4],\"cmd_value\":5,\"none\":true}"));
        setConnectQuit(noQuit);
        engine = new StandInEngine;
        setDescriptorEngine(engine);
        windows = new StandInWindows;
        setShellWindows(windows);
        window = dynamic_cast<ConnectWindow*>(windows->createConnectWindow());
        ASSERT_TRUE(window);
        setMainWindow(window);
        window->setBounds(nullptr, Rect(Point(40, 40), window->computeSize(SIZE_PREFERRED, SIZE_PREFERRED)),
                          0);
        window->setVisible(true);
        ASSERT_TRUE(screen::bringToFront(window->getHandle()));
        nv::message start;
        start.setString(START_CONNECT_TO, string(peerAddress().c_str()));
        start.setString(START_LOGIN, string("admin"));
        start.setString(START_PASSWORD, string("pw"));
        start.setBool(START_NO_AUTO_CONNECT, true);
        windows->applyStartMessage(window, start);
    }
    void TearDown() override
    {
        if (window && !window->isDestroyed())
            window->destroy();
        window = nullptr;
        setMainWindow(nullptr);
        setShellWindows(nullptr);
        setDescriptorEngine(nullptr);
        if (getConnection())
            getConnection()->close(false, string());
        releaseConnection();
        releaseLogin();
        screen::settle();
    }
    std::string peerAddress()
    {
        return PeerControl::routerHost() + ":" + std::to_string(PeerControl::routerPort());
    }
    void click(int id) { screen::clickOn(window->buttonRow()->getButton(id)); }
    bool shown(int id) { return window->buttonRow()->isButtonVisible(id); }
    std::string status() { return str(window->statusText()); }
    // Waits for a peer event (polling between turns of the loop).
    bool peerSaw(const std::string& query, std::string* reply = nullptr)
    {
        std::string q = "{\"cmd\":\"wait\",\"timeout_ms\":0," + query + "}";
        return screen::pumpUntil([&] { return peer.ok(q, reply); }, 20000);
    }
    // Logs in to the peer as the agent through the button.
    void openAgentSession()
    {
        ASSERT_TRUE(shown(CONNECT_TO_RELVO));
        click(CONNECT_TO_RELVO);
        ASSERT_TRUE(screen::pumpUntil([&] { return window->getFlow()->isViaAgent(); }, 30000)) << status();
        ASSERT_TRUE(peerSaw("\"event\":\"hello\",\"where\":{\"user\":\"admin+r\"}"));
    }

    PeerControl peer;
    Reference<StandInEngine> engine;
    Reference<StandInWindows> windows;
    Reference<ConnectWindow> window;
};

TEST_F(RelvoScreen, TheAgentListsItsNeighboursAndRelaysToTheOnePicked)
{
    openAgentSession();
    // The agent session's idle window: ReLVO Neighbors in place of Neighbors.
    ITabbedPane* tabs = window->tabPane();
    EXPECT_FALSE(tabs->isTabVisible(1));
    EXPECT_TRUE(tabs->isTabVisible(2));
    EXPECT_EQ(2, tabs->getSelectedTab());
    EXPECT_TRUE(shown(CONNECT_DISCONNECT_RELVO));
    EXPECT_FALSE(shown(CONNECT_TO_RELVO));
    EXPECT_TRUE(shown(CONNECT_CONNECT));
    EXPECT_EQ(peerAddress(), str(window->agentCombo()->getEdit()->getText()));
    EXPECT_EQ("", status());

    // Started with CMD_START, then polled with the discovery session the agent gave.
    NeighbourLists* lists = window->neighbourLists();
    ASSERT_TRUE(lists);
    ASSERT_TRUE(
        screen::pumpUntil([&] { return lists->relayMap() && lists->relayMap()->size() == 2; }, 20000));
    EXPECT_EQ(41u, lists->agentSession());
    ASSERT_TRUE(peerSaw("\"path\":[127,4],\"cmd_value\":\"CMD_GETALL\",\"match\":{\"u32:STD_ID\":41}"));
    // Only the active one is listed.
    IGenericMap* shownMap = lists->relayPane()->getMap();
    ASSERT_TRUE(shownMap);
    vector<unsigned int> ids;
    EXPECT_TRUE(screen::pumpUntil([&] {
        shownMap->listIDs(ids);
        return ids.size() == 1;
    }));
    ASSERT_EQ(1u, ids.size());

    // A real click on the row: its MAC address and identity into the form.
    TableWindow* table = dynamic_cast<TableWindow*>(lists->relayPane()->getTable());
    ASSERT_TRUE(table);
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowOfId(ids[0]) >= 0; }));
    TableModel& m = table->model();
    int32_t row = m.rowOfId(ids[0]);
    int32_t y = table->dataTop() + m.rowTop((uint32_t)row) - m.scrollPosition() + m.rowHeight() / 2;
    screen::clickAt(table->toScreen(Point(table->columnLeft(SYS_COLUMNS_CNT + 1) + 8, y)));
    ASSERT_TRUE(screen::pumpUntil([&] { return str(window->connectToEdit()->getText()) == kTarget; }))
        << str(window->connectToEdit()->getText());
    EXPECT_EQ("far-router", str(window->noteEdit()->getText()));
    EXPECT_TRUE(window->loginEdit()->hasFocus());

    // The target's own login, then Connect: relayed through the agent.
    window->loginEdit()->setText(string("ops"));
    window->passwordEdit()->setText(string("far"));
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil([&] { return !windows->started.empty(); }, 30000)) << status();
    // The agent's list stopped first (command 5 with the session), then the relay.
    EXPECT_TRUE(peerSaw("\"path\":[127,4],\"cmd_value\":5,\"match\":{\"u32:STD_ID\":41}"));
    std::string relay;
    ASSERT_TRUE(peerSaw("\"event\":\"relvo\",\"where\":{\"action\":\"connect\"}", &relay));
    EXPECT_NE(std::string::npos, relay.find("\"mac\": \"02005e100033\"")) << relay;
    EXPECT_NE(std::string::npos, relay.find("\"login\": \"ops\"")) << relay;
    EXPECT_NE(std::string::npos, relay.find("\"logged_in\": true")) << relay;
    // The system information came from the target, through the agent.
    EXPECT_TRUE(peerSaw("\"event\":\"relvo\",\"where\":{\"action\":\"relayed\",\"cmd\":7}"));
    const nv::message& s = windows->started[0];
    EXPECT_EQ("HX-FAR", str(s.getString(0x20000015, string())));
    EXPECT_EQ(kTarget, str(s.getString(START_CONNECT_TO, string())));
    EXPECT_EQ("ops", str(s.getString(START_LOGIN, string())));
    nv::message agent = s.getMessage(START_RELAY_AGENT, nv::message());
    EXPECT_EQ(peerAddress(), str(agent.getString(START_CONNECT_TO, string())));
    EXPECT_EQ("admin", str(agent.getString(START_LOGIN, string())));
    // The session runs on the agent's connection, relayed to the peer id.
    ASSERT_TRUE(getConnection());
    EXPECT_NE(0xFFFFFFFFu, getLooper()->getProxy()->getPeerId());
}

TEST_F(RelvoScreen, ATargetThatIsNoMacAddressOrAWrongLoginIsRefused)
{
    openAgentSession();
    window->connectToEdit()->setText(string("10.0.0.9"));
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil([&] { return status() == "ERROR: bad RELVO address"; }, 20000)) << status();
    // The agent session stays, with its list running again.
    EXPECT_TRUE(window->getFlow()->isViaAgent());
    EXPECT_TRUE(shown(CONNECT_DISCONNECT_RELVO));
    EXPECT_TRUE(screen::pumpUntil([&] { return window->neighbourLists()->agentDiscoveryRunning(); }, 20000));

    window->connectToEdit()->setText(string(kTarget));
    window->loginEdit()->setText(string("ops"));
    window->passwordEdit()->setText(string("wrong"));
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil([&] { return status() == "ERROR: wrong username or password"; }, 20000))
        << status();
    window->connectToEdit()->setText(string(kInactive));
    click(CONNECT_CONNECT);
    ASSERT_TRUE(
        screen::pumpUntil([&] { return status() == "ERROR: could not start relvo connection"; }, 20000))
        << status();
    EXPECT_TRUE(windows->started.empty());

    // While the agent session is open the settings keep the agent, not the target typed
    // into the form; the password only as the agent's keep-password says.
    Reference<IMessage> record(createMessage());
    window->save(record, 0);
    auto key = [&](const char* k) {
        string* v = record->get(string(k));
        return v ? str(*v) : std::string("<none>");
    };
    EXPECT_EQ(peerAddress(), key("addr"));
    EXPECT_EQ("admin", key("login"));
    EXPECT_EQ("", key("relvo"));
    bool agentKeeps = window->getFlow()->agentStartMessage().getBool(START_KEEP_PASSWORD, false);
    EXPECT_EQ(agentKeeps ? "pw" : "", key("pwd"));
    EXPECT_EQ(std::string(1, agentKeeps ? '\1' : '\0'), key("keeppwd"));

    // Disconnect From ReLVO: back to the plain window and its Neighbors.
    click(CONNECT_DISCONNECT_RELVO);
    ASSERT_TRUE(screen::pumpUntil([&] { return !window->getFlow()->isViaAgent(); }));
    EXPECT_TRUE(window->tabPane()->isTabVisible(1));
    EXPECT_FALSE(window->tabPane()->isTabVisible(2));
    EXPECT_TRUE(shown(CONNECT_TO_RELVO));
    EXPECT_FALSE(shown(CONNECT_DISCONNECT_RELVO));
    EXPECT_EQ("", str(window->agentCombo()->getEdit()->getText()));
    EXPECT_EQ(nullptr, getConnection());
    Reference<IMessage> after(createMessage());
    window->save(after, 0);
    string* addr = after->get(string("addr"));
    ASSERT_TRUE(addr);
    EXPECT_EQ(kInactive, str(*addr));  // the form again
}

TEST_F(RelvoScreen, AnAgentWithoutReLVOIsRefusedAndAClosedAgentEndsTheSession)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[127,2],\"cmd_value\":9,\"error\":\"ERROR_FAILED\"}"));
    click(CONNECT_TO_RELVO);
    ASSERT_TRUE(
        screen::pumpUntil([&] { return status() == "ERROR: ReLVO is not enabled on the router"; }, 30000))
        << status();
    EXPECT_FALSE(window->getFlow()->isViaAgent());
    EXPECT_EQ(nullptr, getConnection());

    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[127,2],\"cmd_value\":9,\"reply\":{}}"));
    openAgentSession();
    ASSERT_TRUE(screen::pumpUntil([&] { return window->neighbourLists()->agentDiscoveryRunning(); }, 20000));
    // The agent goes away.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"drop\"}"));
    ASSERT_TRUE(screen::pumpUntil([&] { return status() == "ERROR: disconnected from ReLVO"; }, 20000))
        << status();
    EXPECT_FALSE(window->getFlow()->isViaAgent());
    EXPECT_TRUE(window->tabPane()->isTabVisible(1));
    EXPECT_FALSE(window->tabPane()->isTabVisible(2));
}

}  // namespace
