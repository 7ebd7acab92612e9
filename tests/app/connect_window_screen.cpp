// The connect window on the test display against the test peer: its form, tabs,
// menus and keys, and the road from a real click on Connect to session start, with
// the errors, the countdown and Cancel while the peer holds an answer. The engine
// and the main window are stand-ins: the cache fetches one real file from the peer,
// and the main window only records the start message it is given.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <thread>
#include <vector>

#include "api/connection/connection.h"
#include "api/connection/download.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "app/connect/connect_window.h"
#include "app/connect/connect_window_class.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "tests/app/first_show.h"
#include "tests/app/kept_file.h"
#include "tests/app/shell_fixture.h"
#include "tests/app/stub_cache.h"
#include "tests/peer/peer_control.h"
#include "tests/toolkit/screen.h"
#include "vuz/gdi/dpi.h"
#include "vuz/menu/menu.h"
#include "vuz/persist/message.h"
#include "vuz/persist/placement.h"
#include "vuz/persist/settings.h"
#include "vuz/statusbar/status_bar.h"
#include "app/data_directory.h"
#include "vuz/tabs/tabbed_pane.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

namespace {

int quits = 0;
void recordQuit(int)
{
    ++quits;
}

ConnectWindow* current = nullptr;

struct MemorySink : IDownloadSink {
    string write(const uint8_t* b, uint32_t n) override
    {
        data.append(reinterpret_cast<const char*>(b), n);
        return string();
    }
    uint32_t bytesWritten() override { return (uint32_t)data.size(); }
    bool open(const string&) override { return true; }
    std::string data;
};

// Fetches the package index "list" from the peer through the fetcher the connect
// road chose, and reports like the real cache.
struct PeerCache : StubDescriptorCache {
    explicit PeerCache(IFetcher* f) : fetcher(f) {}
    void fetchIndex() override
    {
        ++fetches;
        statusAtFetch = current ? str(current->statusText()) : std::string();
        sink = new MemorySink;
        step = createListener(this, &PeerCache::onStep);
        fetcher->start(sink, string("list"), false, step);
    }
    void onStep(IEvent*)
    {
        if (fetcher->isIdle()) {
            done = true;
            if (fetcher->hasError())
                error = fetcher->getErrorText();
        }
        if (progress)
            progress->onEvent(nullptr);
    }
    void setProgressListener(EventListener* l) override { progress = l; }
    bool isFinished() override { return done; }
    string errorText() override { return error; }
    bool loadAll() override { return true; }
    Reference<IFetcher> fetcher;
    Reference<MemorySink> sink;
    Reference<EventListener> step;
    Reference<EventListener> progress;
    bool done = false;
    string error;
    int fetches = 0;
    std::string statusAtFetch;
};

struct StandInEngine : IDescriptorEngine {
    void registerServiceProvider() override {}
    void pruneDescriptorCache() override {}
    IDescriptorCache* createDescriptorCache(IFetcher* f, const string&) override
    {
        cache = new PeerCache(f);
        return cache;
    }
    bool loadServiceFile(const string&) override { return true; }
    void loadSkin(const nv::bytes& d) override { skin.assign(d.begin(), d.end()); }
    void resetSession() override {}
    Reference<PeerCache> cache;
    std::string skin;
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

class ConnectWindowScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(PeerControl::available()) << "run under tests/peer/peer.py --exec";
        ASSERT_TRUE(peer.connect());
        ASSERT_TRUE(peer.ok("{\"cmd\":\"reset\"}"));
        ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\",\"user\":\"admin\",\"password\":\"pw\"}"));
        ASSERT_TRUE(peer.ok("{\"cmd\":\"file\",\"name\":\"list\",\"text\":\"system.jg 1 100\\n\"}"));
        quits = 0;
        setConnectQuit(recordQuit);
        engine = new StandInEngine;
        setDescriptorEngine(engine);
        windows = new StandInWindows;
        setShellWindows(windows);
        window = dynamic_cast<ConnectWindow*>(windows->createConnectWindow());
        ASSERT_TRUE(window);
        current = window;
        setMainWindow(window);
        window->setBounds(nullptr, Rect(Point(40, 40), window->computeSize(SIZE_PREFERRED, SIZE_PREFERRED)),
                          0);
        window->setVisible(true);
        ASSERT_TRUE(screen::bringToFront(window->getHandle()));
    }
    void TearDown() override
    {
        current = nullptr;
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

    // The router, login and password in the form, without connecting by itself.
    void fill(const std::string& address, const char* password = "pw")
    {
        nv::message start;
        start.setString(START_CONNECT_TO, string(address.c_str()));
        start.setString(START_LOGIN, string("admin"));
        start.setString(START_PASSWORD, string(password));
        start.setBool(START_NO_AUTO_CONNECT, true);
        windows->applyStartMessage(window, start);
    }
    std::string peerAddress()
    {
        return PeerControl::routerHost() + ":" + std::to_string(PeerControl::routerPort());
    }
    void click(int id) { screen::clickOn(window->buttonRow()->getButton(id)); }
    bool shown(int id) { return window->buttonRow()->isButtonVisible(id); }
    std::string status() { return str(window->statusText()); }
    bool statusIs(const std::string& s) { return status() == s; }
    bool idle()
    {
        return shown(CONNECT_CONNECT) && !shown(CONNECT_CANCEL) && !window->getFlow()->isConnecting();
    }
    // Waits until the peer has received a message for the path (polling between turns
    // of the loop, which the client needs to send it).
    bool peerGot(const char* path, int cmd)
    {
        std::string q = std::string("{\"cmd\":\"wait\",\"timeout_ms\":0,\"path\":") + path +
                        ",\"cmd_value\":" + std::to_string(cmd) + "}";
        return screen::pumpUntil([&] { return peer.ok(q); }, 20000);
    }

    // Start-up opens the list the path file names: the default one here.
    KeptFile addressPath{str(addressPathFile())};
    PeerControl peer;
    Reference<StandInEngine> engine;
    Reference<StandInWindows> windows;
    Reference<ConnectWindow> window;
};

TEST_F(ConnectWindowScreen, TheFormTabsMenusAndKeys)
{
    char title[128] = {0};
    GetWindowTextA(window->getHandle(), title, sizeof title);
    EXPECT_STREQ("RuVelo (64bit) v3.42", title);
    ASSERT_TRUE(screen::waitPainted(window->getHandle()));
    // The form has the focus in Connect To, with the buttons of the idle window.
    EXPECT_TRUE(window->connectToEdit()->hasFocus());
    EXPECT_TRUE(shown(CONNECT_CONNECT));
    EXPECT_FALSE(shown(CONNECT_CANCEL));
    EXPECT_FALSE(shown(CONNECT_ALL));
    ITabbedPane* tabs = window->tabPane();
    ASSERT_EQ(3, tabs->getTabCount());
    EXPECT_EQ("Managed", str(tabs->getTabName(0)));
    EXPECT_EQ("Neighbors", str(tabs->getTabName(1)));
    EXPECT_TRUE(tabs->isTabVisible(1));
    EXPECT_FALSE(tabs->isTabVisible(2));
    screen::clickAt(window->toScreen(Point((tabs->getTabBounds(1).left + tabs->getTabBounds(1).right) / 2,
                                           (tabs->getTabBounds(1).top + tabs->getTabBounds(1).bottom) / 2)));
    EXPECT_EQ(1, tabs->getSelectedTab());

    HMENU bar = GetMenu(window->getHandle());
    ASSERT_TRUE(bar);
    ASSERT_EQ(2, GetMenuItemCount(bar));
    char text[64];
    GetMenuStringA(bar, 1, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("Tools", text);
    GetMenuStringA(GetSubMenu(bar, 0), MENU_EXIT, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("Exit", text);
    GetMenuStringA(GetSubMenu(bar, 1), MENU_ZOOM_IN, text, sizeof text, MF_BYCOMMAND);
    EXPECT_STREQ("Zoom In\tCtrl+=", text);

    // Escape and Ctrl+F4 leave the window as it is.
    window->connectToEdit()->requestFocus();
    screen::pressKey(VK_ESCAPE);
    screen::pressKey(VK_F4, true);
    screen::settle();
    EXPECT_FALSE(window->isDestroyed());
    EXPECT_TRUE(IsWindowVisible(window->getHandle()));
    EXPECT_EQ(0, quits);

    // Ctrl+= and Ctrl+- zoom through the accelerators.
    int dpi = getDpi();
    screen::pressKey(VK_OEM_PLUS, true);
    EXPECT_TRUE(screen::pumpUntil([&] { return getDpi() > dpi; }));
    screen::pressKey(VK_OEM_MINUS, true);
    EXPECT_TRUE(screen::pumpUntil([&] { return getDpi() == dpi; }));

    // Tools > Advanced Mode by the mouse and the keyboard shows the advanced rows.
    EXPECT_FALSE(window->isAdvancedMode());
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(window->getHandle(), bar, 1, &item));
    std::thread pick(screen::keysToMenu, std::vector<WORD>{VK_DOWN, VK_RETURN});
    screen::clickAt(Point((item.left + item.right) / 2, (item.top + item.bottom) / 2));
    pick.join();
    EXPECT_TRUE(screen::pumpUntil([&] { return window->isAdvancedMode(); }));
    EXPECT_EQ(MF_CHECKED, GetMenuState(GetSubMenu(bar, 1), MENU_ADVANCED, MF_BYCOMMAND) & MF_CHECKED);
}

TEST_F(ConnectWindowScreen, ALoginReachesSessionStartWithTheMergedStartMessage)
{
    // A router that also names fields of the start message it has no say in.
    ASSERT_TRUE(peer.ok(
        "{\"cmd\":\"profile\",\"sysinfo_extra\":{\"string:0x18\":\"dark\",\"string:0x3ea\":"
        "\"\\\\\\\\evil\\\\s\","
        "\"string:0x3ef\":\"\\\\\\\\evil\\\\a.cdb\",\"string:0x1\":\"root\",\"string:0x3\":\"stolen\","
        "\"string:0x3e8\":\"203.0.113.9\",\"bool:0x3f5\":true}}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"file\",\"name\":\"skins/dark.json\",\"text\":\"{\\\"dark\\\":1}\"}"));
    fill(peerAddress());
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil([&] { return !windows->started.empty(); }, 30000)) << status();
    ASSERT_TRUE(engine->cache);
    EXPECT_EQ("Downloading descriptors...", engine->cache->statusAtFetch);
    EXPECT_EQ("system.jg 1 100\n", engine->cache->sink->data);
    EXPECT_EQ("{\"dark\":1}", engine->skin);
    const nv::message& s = windows->started[0];
    EXPECT_EQ("HX-5009", str(s.getString(0x20000015, string())));
    EXPECT_EQ("dark", str(s.getString(0x20000018, string())));
    EXPECT_EQ("admin", str(s.getString(START_LOGIN, string())));
    EXPECT_EQ("pw", str(s.getString(START_PASSWORD, string())));
    EXPECT_EQ(peerAddress(), str(s.getString(START_CONNECT_TO, string())));
    EXPECT_EQ(std::string::npos, str(s.getString(START_SESSION_FILE, string())).find("evil"));
    EXPECT_FALSE(s.hasItem(START_ADDRESS_FILE));
    EXPECT_FALSE(s.getBool(START_NEW_WINDOW, false));
    // Session start took the window down and the session up.
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_TRUE(getConnection() && getConnection()->isOpen());
    EXPECT_EQ(0, quits);
}

TEST_F(ConnectWindowScreen, AWrongPasswordGivesItsText)
{
    fill(peerAddress(), "wrong");
    // The password typed for real over the wrong one.
    window->passwordEdit()->setText(string());
    screen::clickOn(window->passwordEdit());
    for (WORD k : {'N', 'O', 'P', 'E'})
        screen::pressKey(k);
    EXPECT_EQ("nope", str(window->passwordEdit()->getText()));
    // Enter on a check box is the box's, not Connect's.
    screen::clickOn(window->findKeepPassword());
    ASSERT_FALSE(window->findKeepPassword()->isChecked());
    EXPECT_FALSE(window->buttonRow()->hasDefaultButton());
    screen::pressKey(VK_RETURN);
    screen::settle();
    EXPECT_TRUE(idle());
    EXPECT_EQ(nullptr, getConnection());
    // From the form's fields Enter connects.
    screen::clickOn(window->passwordEdit());
    EXPECT_TRUE(window->buttonRow()->hasDefaultButton());
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return statusIs("ERROR: wrong username or password"); }, 30000))
        << status();
    EXPECT_TRUE(idle());
    EXPECT_TRUE(windows->started.empty());
    // The whole text shows in the status line: no tooltip stands in for a cut text.
    IStatusBar* bar = window->statusBar();
    StatusField* field = bar->fields().find(0);
    ASSERT_TRUE(field);
    Point middle((field->rect.left + field->rect.right) / 2, (field->rect.top + field->rect.bottom) / 2);
    Reference<IWindow> tip(bar->getTooltipWindow(middle));
    EXPECT_FALSE(tip) << "field 0 is " << field->rect.width() << " pixels wide";
}

TEST_F(ConnectWindowScreen, ARefusedPortCountsDownUntilCancel)
{
    fill("127.0.0.1:1");
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil(
        [&] { return status().find(". Will retry in 5 seconds") != std::string::npos; }, 30000))
        << status();
    EXPECT_EQ(0u, status().find("could not connect to 127.0.0.1:1 Reason:")) << status();
    EXPECT_TRUE(shown(CONNECT_CANCEL));
    EXPECT_FALSE(shown(CONNECT_CONNECT));
    ASSERT_TRUE(screen::pumpUntil(
        [&] { return status().find(". Will retry in 4 seconds") != std::string::npos; }, 30000));
    click(CONNECT_CANCEL);
    EXPECT_TRUE(idle());
    EXPECT_EQ("", status());
    EXPECT_FALSE(window->getFlow()->isCountingDown());
}

TEST_F(ConnectWindowScreen, ALinkDroppedAfterTheLoginProofCountsDownUntilCancel)
{
    // The router accepts the login, then closes the link before its system information.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"fault\",\"name\":\"drop_after_login\"}"));
    fill(peerAddress());
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil(
        [&] { return status().find(". Will retry in 5 seconds") != std::string::npos; }, 30000))
        << status();
    EXPECT_EQ(0u, status().find("could not connect to " + peerAddress() + " Reason:")) << status();
    EXPECT_TRUE(shown(CONNECT_CANCEL));
    click(CONNECT_CANCEL);
    EXPECT_TRUE(idle());
    EXPECT_TRUE(windows->started.empty());
}

TEST_F(ConnectWindowScreen, AMinimumVersionAboveOursIsRefused)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\",\"sysinfo_extra\":{\"string:0x16\":\"9.1\"}}"));
    fill(peerAddress());
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil(
        [&] { return statusIs("ERROR: router requires newer ruvelo, please upgrade"); }, 30000))
        << status();
    EXPECT_TRUE(idle());
    EXPECT_FALSE(engine->cache);
    EXPECT_TRUE(windows->started.empty());
}

TEST_F(ConnectWindowScreen, CancelReturnsToIdleWhileThePeerHoldsAnAnswer)
{
    // The system information held.
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[13,4],\"cmd_value\":7,\"none\":true}", &reply));
    std::string held = PeerControl::member(reply, "id");
    fill(peerAddress());
    click(CONNECT_CONNECT);
    ASSERT_TRUE(peerGot("[13,4]", 7));
    ASSERT_TRUE(screen::pumpUntil([&] { return statusIs("Logging in..."); }));
    click(CONNECT_CANCEL);
    EXPECT_TRUE(idle());
    EXPECT_EQ(nullptr, getConnection());
    ASSERT_TRUE(peer.ok("{\"cmd\":\"unregister\",\"id\":" + held + "}"));

    // A file read held during the download.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[2,2],\"cmd_value\":4,\"none\":true}"));
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil([&] { return engine->cache && engine->cache->fetches == 1; }, 30000))
        << status();
    ASSERT_TRUE(peerGot("[2,2]", 4));
    EXPECT_TRUE(shown(CONNECT_CANCEL));
    click(CONNECT_CANCEL);
    EXPECT_TRUE(idle());
    EXPECT_EQ("", status());
    EXPECT_TRUE(windows->started.empty());
    // The window connects again afterwards as if nothing had happened.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"reset\"}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\",\"user\":\"admin\",\"password\":\"pw\"}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"file\",\"name\":\"list\",\"text\":\"x\"}"));
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil([&] { return !windows->started.empty(); }, 30000)) << status();
}

TEST_F(ConnectWindowScreen, ARouterWithoutTheSecureLoginNeedsLegacyMode)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\",\"secure_login\":false}"));
    fill(peerAddress());
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil(
        [&] {
            return statusIs(
                "ERROR: router does not support secure connection, please enable Legacy Mode if you "
                "want to connect anyway");
        },
        30000))
        << status();
    EXPECT_TRUE(idle());

    // Tools > Legacy Mode, then the challenge login on the same connection, and the
    // package index read on the connection's own file channel.
    HMENU bar = GetMenu(window->getHandle());
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(window->getHandle(), bar, 1, &item));
    std::thread pick(screen::keysToMenu, std::vector<WORD>{VK_DOWN, VK_DOWN, VK_RETURN});
    screen::clickAt(Point((item.left + item.right) / 2, (item.top + item.bottom) / 2));
    pick.join();
    ASSERT_TRUE(screen::pumpUntil([&] { return window->isLegacyMode(); }));
    click(CONNECT_CONNECT);
    ASSERT_TRUE(screen::pumpUntil([&] { return !windows->started.empty(); }, 30000)) << status();
    EXPECT_EQ("system.jg 1 100\n", engine->cache->sink->data);
    EXPECT_EQ("HX-5009", str(windows->started[0].getString(0x20000015, string())));
}

TEST_F(ConnectWindowScreen, AStartMessageWithRouterLoginAndPasswordConnectsByItself)
{
    nv::message start;
    start.setString(START_CONNECT_TO, string(peerAddress().c_str()));
    start.setString(START_LOGIN, string("admin"));
    start.setString(START_PASSWORD, string("pw"));
    InvalidateRect(window->getHandle(), nullptr, TRUE);
    windows->applyStartMessage(window, start);
    EXPECT_FALSE(window->newWindowBox()->isVisible());
    // The connection is asked for on the next turn, ahead of the window's paint: the
    // router's answers then arrive while the window paints, not after it.
    MSG msg;
    while (!window->getFlow()->isConnecting() &&
           PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE | PM_QS_POSTMESSAGE | PM_QS_SENDMESSAGE)) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
    EXPECT_TRUE(window->getFlow()->isConnecting()) << "no connection asked for before the paint";
    EXPECT_TRUE(GetUpdateRect(window->getHandle(), nullptr, FALSE)) << "the window painted first";
    ASSERT_TRUE(screen::pumpUntil([&] { return !windows->started.empty(); }, 30000)) << status();
    EXPECT_EQ("admin", str(windows->started[0].getString(START_LOGIN, string())));
}

// As start-up leaves a window that connects by itself: placed but not shown, so that
// its login starts before the window system shows and paints it. It shows once the
// login is out, or with the retry countdown of a router that cannot be reached.
TEST_F(ConnectWindowScreen, AWindowThatConnectsByItselfShowsOnceItsLoginIsOutOrItFails)
{
    struct Case {
        const char* name;
        bool reachable;
    };
    // The last case takes the window down: its session starts.
    const Case cases[] = {{"a refused port", false}, {"a router that answers", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->setVisible(false);
        loadAllSettings(Point(0, 0), false);
        EXPECT_FALSE(IsWindowVisible(window->getHandle())) << "placed and shown at once";
        nv::message start;
        start.setString(START_CONNECT_TO, string(c.reachable ? peerAddress().c_str() : "127.0.0.1:1"));
        start.setString(START_LOGIN, string("admin"));
        start.setString(START_PASSWORD, string("pw"));
        windows->applyStartMessage(window, start);
        EXPECT_FALSE(IsWindowVisible(window->getHandle())) << "shown before it connected";
        ASSERT_TRUE(screen::pumpUntil([&] { return IsWindowVisible(window->getHandle()) != FALSE; }, 20000));
        if (c.reachable) {
            ASSERT_TRUE(screen::pumpUntil([&] { return !windows->started.empty(); }, 30000)) << status();
            EXPECT_EQ("admin", str(windows->started[0].getString(START_LOGIN, string())));
        } else {
            ASSERT_TRUE(screen::pumpUntil(
                [&] { return status().find(". Will retry in") != std::string::npos; }, 30000))
                << status();
            click(CONNECT_CANCEL);
            EXPECT_TRUE(idle());
        }
    }
}

// Start-up's window is built but not created when it gets the start message: it loads
// its saved form, and one that connects by itself sends its login before the window
// system creates it; it is created, placed and shown once the login is out or fails.
// Any other start message creates and shows it at once.
TEST_F(ConnectWindowScreen, StartUpsWindowLogsInBeforeItIsCreated)
{
    struct Case {
        const char* name;
        const char* address;  // null: the peer
        bool autoConnect;
        bool lost;  // started for a session whose connection closed
    };
    Rect idleSize;
    // The last case takes the window down: its session starts.
    const Case cases[] = {
        {"a form filled without connecting", nullptr, false, false},
        {"a lost session without auto reconnect", nullptr, false, true},
        {"a refused port", "127.0.0.1:1", true, false},
        {"a router that answers", nullptr, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        window->destroy();
        window = dynamic_cast<ConnectWindow*>(buildConnectWindow());
        ASSERT_TRUE(window);
        current = window;
        setMainWindow(window);
        IMessage* record = getSettings(SETTINGS_MAIN, nullptr, 0x4000);
        record->set(string("note"), string("saved note"));
        record->set(string("login"), string("saved login"));
        // A saved zoom step too: the window zooms before it exists.
        record->set(string("zoom"), c.lost ? string("\x01\0\0\0", 4) : string("\0\0\0\0", 4));
        ASSERT_FALSE(window->isRealized());
        std::string address = c.address ? c.address : peerAddress();
        nv::message start;
        start.setString(START_CONNECT_TO, string(address.c_str()));
        start.setString(START_LOGIN, string("admin"));
        start.setString(START_PASSWORD, string("pw"));
        if (!c.autoConnect && !c.lost)
            start.setBool(START_NO_AUTO_CONNECT, true);
        if (c.lost) {
            start.setBool(START_CONNECTION_LOST, true);
            start.setBool(START_AUTO_RECONNECT, false);
        }
        // Shown once, where it is placed.
        FirstShowWatch watch("halvenix_connect");
        ASSERT_TRUE(watch.installed());
        windows->applyStartMessage(window, start);
        // The saved form under the start message's fields.
        EXPECT_EQ("saved note", str(window->noteEdit()->getText()));
        EXPECT_EQ("admin", str(window->loginEdit()->getText()));
        if (c.lost) {
            // Created and shown at once, ticking until Reconnect.
            ASSERT_TRUE(window->isRealized());
            EXPECT_TRUE(IsWindowVisible(window->getHandle()));
            watch.stop();
            EXPECT_TRUE(watch.shownOnceWhereItIs(window->getHandle()));
            EXPECT_EQ(0u, status().find("Router " + address + " has been disconnected ")) << status();
            EXPECT_TRUE(shown(CONNECT_RECONNECT));
            EXPECT_FALSE(shown(CONNECT_CONNECT));
            EXPECT_GT(getDpi(), 96);
            RECT client;
            GetClientRect(window->getHandle(), &client);
            Point preferred = window->computeSize(SIZE_PREFERRED, SIZE_PREFERRED);
            EXPECT_GE(client.right, preferred.x * 9 / 10) << "laid out at the size before the zoom";
            window->onCommand(MENU_ZOOM_OUT);
            EXPECT_EQ(96, getDpi());
            click(CONNECT_CANCEL);
            EXPECT_TRUE(idle());
            continue;
        }
        if (!c.autoConnect) {
            ASSERT_TRUE(window->isRealized());
            EXPECT_TRUE(IsWindowVisible(window->getHandle()));
            watch.stop();
            EXPECT_TRUE(watch.shownOnceWhereItIs(window->getHandle()));
            EXPECT_TRUE(idle());
            // The address list's name stays in the title given before the window existed.
            char title[256] = "";
            GetWindowTextA(window->getHandle(), title, sizeof title);
            EXPECT_NE(nullptr, strstr(title, " (Addresses)")) << title;
            idleSize = window->getBounds();
            continue;
        }
        EXPECT_FALSE(window->isRealized()) << "created before its login left";
        EXPECT_TRUE(window->getFlow()->isConnecting());
        EXPECT_EQ("Connecting to " + address + "...", status());
        ASSERT_TRUE(screen::pumpUntil(
            [&] { return window->isRealized() && IsWindowVisible(window->getHandle()) != FALSE; }, 20000));
        Rect shownAt = window->getBounds();
        watch.stop();
        EXPECT_TRUE(watch.shownOnceWhereItIs(window->getHandle()));
        // The size of the idle form, which start-up saves and restores, whatever the
        // start: the rows hidden while it connects count.
        EXPECT_EQ(idleSize.width(), shownAt.width());
        EXPECT_EQ(idleSize.height(), shownAt.height());
        if (c.address) {
            ASSERT_TRUE(screen::pumpUntil(
                [&] { return status().find(". Will retry in") != std::string::npos; }, 30000))
                << status();
            EXPECT_TRUE(shown(CONNECT_CANCEL));
            click(CONNECT_CANCEL);
            EXPECT_TRUE(idle());
        } else {
            ASSERT_TRUE(screen::pumpUntil([&] { return !windows->started.empty(); }, 30000)) << status();
            EXPECT_EQ("admin", str(windows->started[0].getString(START_LOGIN, string())));
            // The main window opens where this one showed, as after a connect by hand.
            EXPECT_EQ((uint32_t)shownAt.left, windows->started[0].getU32(START_WINDOW_LEFT, 0));
            EXPECT_EQ((uint32_t)shownAt.top, windows->started[0].getU32(START_WINDOW_TOP, 0));
            EXPECT_NE(0, shownAt.left);
        }
    }
}

TEST_F(ConnectWindowScreen, ALostSessionWithoutAutoReconnectTicksUntilReconnect)
{
    nv::message start;
    start.setString(START_CONNECT_TO, string(peerAddress().c_str()));
    start.setString(START_LOGIN, string("admin"));
    start.setString(START_PASSWORD, string("pw"));
    start.setBool(START_CONNECTION_LOST, true);
    start.setBool(START_AUTO_RECONNECT, false);
    start.setBool(START_NEW_WINDOW, true);
    windows->applyStartMessage(window, start);
    std::string prefix = "Router " + peerAddress() + " has been disconnected ";
    EXPECT_EQ(0u, status().find(prefix)) << status();
    EXPECT_NE(std::string::npos, status().find(" ago")) << status();
    EXPECT_TRUE(shown(CONNECT_RECONNECT));
    EXPECT_TRUE(shown(CONNECT_CANCEL));
    EXPECT_FALSE(shown(CONNECT_CONNECT));
    EXPECT_FALSE(window->newWindowBox()->isVisible());
    EXPECT_FALSE(window->autoReconnectBox()->isChecked());
    // The ticker counts on while nothing is pressed.
    std::string first = status();
    ASSERT_TRUE(screen::pumpUntil([&] { return status() != first; }, 10000)) << status();
    EXPECT_EQ(0u, status().find(prefix)) << status();
    click(CONNECT_RECONNECT);
    ASSERT_TRUE(screen::pumpUntil([&] { return !windows->started.empty(); }, 30000)) << status();
    // The copy started for a lost session connects here, never in yet another copy.
    EXPECT_FALSE(windows->started[0].getBool(START_NEW_WINDOW, false));
    EXPECT_FALSE(windows->started[0].hasBool(START_CONNECTION_LOST));
}

TEST_F(ConnectWindowScreen, TheSettingsRecordKeepsTheFormAndZoomStopsAtTheEnds)
{
    fill("10.1.2.3", "kept");
    Reference<IMessage> record(createMessage());
    window->save(record, 0);
    EXPECT_EQ("10.1.2.3", str(*record->get(string("addr"))));
    EXPECT_EQ("admin", str(*record->get(string("login"))));
    EXPECT_EQ("kept", str(*record->get(string("pwd"))));
    EXPECT_EQ(std::string(1, '\1'), str(*record->get(string("keeppwd"))));
    EXPECT_EQ(std::string(1, '\1'), str(*record->get(string("secure"))));
    // Keep Password cleared by a real click: the password is not kept.
    screen::clickOn(window->findKeepPassword());
    ASSERT_FALSE(window->findKeepPassword()->isChecked());
    window->save(record, 0);
    EXPECT_EQ("", str(*record->get(string("pwd"))));

    // Exit writes the settings file the settings were loaded from.
    std::string file = str(getDataDirectory()) + "\\connect_test.cfg.vor";
    DeleteFileA(file.c_str());
    loadSettings(string(file.c_str()));
    window->connectToEdit()->setText(string("10.9.9.9"));
    window->onCommand(MENU_EXIT);
    EXPECT_TRUE(window->isDestroyed());
    EXPECT_EQ(1, quits);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(file.c_str()));
    clearSettings();
    readSettingsFile(string(file.c_str()));
    IMessage* saved = getSettings(SETTINGS_MAIN, nullptr, 0);
    ASSERT_TRUE(saved && saved->get(string("addr")));
    EXPECT_EQ("10.9.9.9", str(*saved->get(string("addr"))));
    EXPECT_EQ("", str(*saved->get(string("pwd"))));
    clearSettings();
    DeleteFileA(file.c_str());

    // Another window loads the record; a malformed bool keeps its default.
    record->set(string("autorecon"), string("yes"));
    record->set(string("leg"), string("\x01"));
    window = dynamic_cast<ConnectWindow*>(windows->createConnectWindow());
    current = window;
    setMainWindow(window);
    window->load(record);
    EXPECT_EQ("10.1.2.3", str(window->connectToEdit()->getText()));
    EXPECT_EQ("", str(window->passwordEdit()->getText()));
    EXPECT_TRUE(window->autoReconnectBox()->isChecked());
    EXPECT_TRUE(window->isLegacyMode());

    // Zoom In is greyed at the largest DPI, Zoom Out at the smallest.
    HMENU tools = GetSubMenu(GetMenu(window->getHandle()), 1);
    for (int i = 0; i < 20; ++i)
        window->onCommand(MENU_ZOOM_IN);
    EXPECT_EQ(MF_GRAYED, GetMenuState(tools, MENU_ZOOM_IN, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(0u, GetMenuState(tools, MENU_ZOOM_OUT, MF_BYCOMMAND) & MF_GRAYED);
    int largest = getDpi();
    for (int i = 0; i < 40; ++i)
        window->onCommand(MENU_ZOOM_OUT);
    EXPECT_LT(getDpi(), largest);
    EXPECT_EQ(MF_GRAYED, GetMenuState(tools, MENU_ZOOM_OUT, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_EQ(0u, GetMenuState(tools, MENU_ZOOM_IN, MF_BYCOMMAND) & MF_GRAYED);
    while (getDpi() < 96)
        window->onCommand(MENU_ZOOM_IN);

    // The zoom step is kept in the record and taken back.
    ASSERT_EQ(96, getDpi());
    window->onCommand(MENU_ZOOM_IN);
    int zoomed = getDpi();
    EXPECT_GT(zoomed, 96);
    window->save(record, 0);
    EXPECT_EQ(std::string("\x01\x00\x00\x00", 4), str(*record->get(string("zoom"))));
    window->onCommand(MENU_ZOOM_OUT);
    EXPECT_EQ(96, getDpi());
    window->load(record);
    EXPECT_EQ(zoomed, getDpi());
    // A malformed value changes nothing.
    record->set(string("zoom"), string("\x02"));
    window->load(record);
    EXPECT_EQ(zoomed, getDpi());
    window->onCommand(MENU_ZOOM_OUT);
}

TEST_F(ConnectWindowScreen, BrowseTakesASessionFileFromTheSessionsFolder)
{
    fill("10.1.2.3");
    window->onCommand(MENU_ADVANCED);
    ASSERT_TRUE(window->isAdvancedMode());
    screen::settle();
    std::string file = str(getDataDirectory()) + "\\sessions\\10.1.2.3.vor";
    HANDLE h = CreateFileA(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    window->sessionCombo()->getEdit()->setText(string("<none>"));
    // The dialog opens on the session file of the address; Enter takes it.
    std::thread answer([] {
        HWND dialog = nullptr;
        for (int i = 0; i < 1000 && !dialog; ++i) {
            dialog = FindWindowA(nullptr, "Open Session");
            if (!dialog || !IsWindowVisible(dialog)) {
                dialog = nullptr;
                Sleep(10);
            }
        }
        if (dialog) {
            // The dialog's own loop takes the key; the click below returns once the
            // dialog has closed.
            SetForegroundWindow(dialog);
            INPUT in[2];
            ZeroMemory(in, sizeof in);
            in[0].type = in[1].type = INPUT_KEYBOARD;
            in[0].ki.wVk = in[1].ki.wVk = VK_RETURN;
            in[1].ki.dwFlags = KEYEVENTF_KEYUP;
            SendInput(2, in, sizeof(INPUT));
        }
    });
    screen::clickOn(window->browseBar()->getButton(1));
    answer.join();
    EXPECT_TRUE(screen::pumpUntil([&] {
        return window->sessionCombo()->getEdit()->getText() == string("10.1.2.3");
    })) << str(window->sessionCombo()->getEdit()->getText());
    DeleteFileA(file.c_str());
}

// Alt+F4 ends the program with code 0: run in a child copy of this program, whose
// exit code the test reads.
int runAltF4Child()
{
    setConnectQuit(nullptr);
    Reference<IWindow> w(createConnectWindow());
    setMainWindow(w);
    w->setBounds(nullptr, Rect(Point(60, 60), w->computeSize(SIZE_PREFERRED, SIZE_PREFERRED)), 0);
    w->setVisible(true);
    if (!screen::bringToFront(w->getHandle()))
        return 3;
    INPUT in[4];
    ZeroMemory(in, sizeof in);
    WORD keys[4] = {VK_MENU, VK_F4, VK_F4, VK_MENU};
    for (int i = 0; i < 4; ++i) {
        in[i].type = INPUT_KEYBOARD;
        in[i].ki.wVk = keys[i];
        in[i].ki.dwFlags = i >= 2 ? KEYEVENTF_KEYUP : 0;
    }
    SendInput(4, in, sizeof(INPUT));
    // The quit message ends the process inside the loop with its code.
    screen::pumpUntil([] { return false; }, 20000);
    return 4;
}

TEST(ConnectWindowQuit, AltF4EndsTheProgramWithCodeZero)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, sizeof self);
    std::string line = std::string("\"") + self + "\" --alt-f4-child";
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    ASSERT_TRUE(CreateProcessA(nullptr, &line[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &pi));
    CloseHandle(pi.hThread);
    ASSERT_TRUE(
        screen::pumpUntil([&] { return WaitForSingleObject(pi.hProcess, 0) == WAIT_OBJECT_0; }, 60000));
    DWORD code = 99;
    GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hProcess);
    EXPECT_EQ(0u, code);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "--alt-f4-child") == 0)
        return runAltF4Child();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
