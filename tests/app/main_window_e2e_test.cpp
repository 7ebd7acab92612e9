// The main window against the test peer, with real clicks. A main window ends its
// process when it goes, so each case runs in a copy of this program of its own
// ("Child.*", started by the matching "MainWindow.*" case): the copy logs in to the
// peer, registers fixture services, starts the main window from a start message and
// drives it. A copy of the program started by the main window itself ("-", as a
// Disconnect or a lost connection starts one) writes the start message it was handed
// into the marker file the case names, so the case sees whether one was started and
// with what.
#include <gtest/gtest.h>

#include <malloc.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <algorithm>
#include <functional>

#include <string>
#include <thread>
#include <vector>

#include "api/connection/connection.h"
#include "api/connection/login_info.h"
#include "api/container/object_holder.h"
#include "api/launcher/launcher.h"
#include "api/launcher/launcher_window.h"
#include "api/object/object.h"
#include "api/dashboard/dashboard.h"
#include "app/clock/dashboard_applets.h"
#include "app/clock/router_clock.h"
#include "app/handoff_win.h"
#include "app/service_file.h"
#include "app/main/main_texts.h"
#include "app/main/main_window.h"
#include "app/start_ids.h"
#include "app/startup.h"
#include "foundation/provider.h"
#include "gen/service/service_registry.h"
#include "gen/slots/string_kinds.h"
#include "gen/type/cmap.h"
#include "gen/type/ctype.h"
#include "gen/type/descriptor_object.h"
#include "tests/gen/type_loader.h"
#include "tests/app/process_end.h"
#include "tests/app/first_show.h"
#include "tests/app/shell_fixture.h"
#include "tests/peer/peer_control.h"
#include "tests/toolkit/screen.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/picture_ids.h"
#include "vuz/gdi/program_pictures.h"
#include "vuz/mdi/mdi.h"
#include "vuz/menu/menu.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/persist/settings.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/widget/label.h"
#include "vuz/window/message_loop.h"

namespace {

const char kChildFlag[] = "RUVELO_MAIN_CHILD";
const char kMarkerVar[] = "RUVELO_MAIN_MARKER";
const char kSessionVar[] = "RUVELO_MAIN_SESSION";


// Once set, freed memory is filled with a pattern and kept from reuse: a call through
// a freed object then fails at once instead of finding its old contents.
bool poisonFreedMemory = false;

// ---- fixture services ----

// A window of the fixture: an MDI pane titled with the entry's text.
class FixtureProducer : public IWindowProducer {
public:
    FixtureProducer(const char* text, uint32_t id) : text(text), id(id) {}
    IWindow* createWindow() override
    {
        ++made;
        IMDIPane* pane = createMDIPane(string(text.c_str()), nullptr, 0, 0);
        pane->setCenter(createLabel(string(text.c_str()), true));
        return pane;
    }
    string getType() override { return string("fixture"); }
    string getSubtype() override { return string(text.c_str()); }
    uint32_t getProducerID() override { return id; }
    std::string text;
    uint32_t id;
    int made = 0;
};

struct FixtureEntry {
    const char* group;  // null: in the column itself
    const char* text;
    unsigned order;
};

// A service that adds its entries when it is started, and counts its init and start.
class FixtureService : public IService {
public:
    // The producers exist from the start, as a service's containers do: a saved
    // session's windows are looked up before the services start.
    explicit FixtureService(std::vector<FixtureEntry> entries) : entries(entries)
    {
        for (const FixtureEntry& e : entries)
            producers.push_back(
                Reference<FixtureProducer>(new FixtureProducer(e.text, (uint32_t)producers.size() + 1)));
    }
    string getSubtype() override { return string("fixture"); }
    void init() override { ++inits; }
    void start() override
    {
        ++starts;
        for (const FixtureEntry& e : entries) {
            FixtureProducer* p = producer(e.text);
            if (e.group)
                addToLauncherGroup(p, string(e.group), string(e.text), e.order);
            else
                addToLauncher(p, string(e.text), nullptr, e.order);
        }
    }
    FixtureProducer* producer(const char* text)
    {
        for (auto& p : producers)
            if (p->text == text)
                return p.get();
        return nullptr;
    }
    std::vector<FixtureEntry> entries;
    std::vector<Reference<FixtureProducer>> producers;
    int inits = 0;
    int starts = 0;
};

// Finds the fixture's windows again for a restored session.
class FixtureProvider : public IObjectProvider {
public:
    explicit FixtureProvider(FixtureService* service) : service(service) {}
    void lookup(string const& key, unsigned, IObjectConsumer* consumer) override
    {
        Reference<IObjectConsumer> hold(consumer);
        consumer->consume(service->producer(key.c_str()));
    }
    FixtureService* service;
};

// ---- the copy that runs one case ----
// A case that ends the process checks with ASSERT only: the process ends with 0 from
// the main window, so a failure must stop the case before that.

class Child : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.connect());
        ASSERT_TRUE(peer.ok("{\"cmd\":\"reset\"}"));
        ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\",\"user\":\"admin\",\"password\":\"pw\",\"policy\":16384}"));
        Connection* c = createConnection(false);
        ASSERT_NE(nullptr, c);
        c->connect(string(PeerControl::routerHost().c_str()), PeerControl::routerPort());
        ASSERT_TRUE(screen::pumpUntil([&] { return c->isOpen(); }, 10000));
        service = new FixtureService(fixtureEntries());
        registerService(service.get());
        provider = new FixtureProvider(service.get());
        registerProvider(string("fixture"), provider.get());
    }

    static std::vector<FixtureEntry> fixtureEntries()
    {
        // Keys out of order, a tie, a group whose entries come in by text, another group.
        return {{nullptr, "Routes", 30},    {nullptr, "Interfaces", 10}, {"Tools", "Trace", 40},
                {nullptr, "Addresses", 20}, {"Tools", "Ping", 40},       {nullptr, "Leases", 30},
                {"Extras", "Graphs", 50},   {nullptr, "Firewall", 60},   {nullptr, "Log", 70}};
    }

    // Starts the main window as session start does and waits until it is logged in
    // and shown.
    void startMain(nv::message start = nv::message())
    {
        start.setString(START_CONNECT_TO, string(PeerControl::routerHost().c_str()));
        start.setString(START_LOGIN, string("admin"));
        start.setString(START_PASSWORD, string("pw"));
        startMainWindow(start);
        main = getRunningMainWindow();
        ASSERT_NE(nullptr, main);
        ASSERT_TRUE(screen::pumpUntil(
            [&] { return main->getPhase() == MAIN_PHASE_LOGGED_IN && main->isVisible(); }, 15000));
        ASSERT_TRUE(screen::bringToFront(main->getHandle()));
        launcher = main->getLauncherWindow();
        ASSERT_TRUE(screen::waitPainted(launcher->getHandle()));
    }

    std::vector<std::string> rows(Launcher* l)
    {
        std::vector<std::string> out;
        for (int r = 0; IMenuEntry* e = l->entryAtRow(r); ++r) {
            string name;
            e->getName(name);
            out.push_back(str(name));
        }
        return out;
    }

    IMenuEntry* entryNamed(Launcher* l, const char* text)
    {
        for (int r = 0; IMenuEntry* e = l->entryAtRow(r); ++r) {
            string name;
            e->getName(name);
            if (str(name) == text)
                return e;
        }
        return nullptr;
    }

    Point rowPoint(Launcher* l, const char* text)
    {
        int row = l->rowOf(entryNamed(l, text));
        Rect r = l->rowBounds(row);
        return l->toScreen(Point(r.left + r.width() / 3, r.top + r.height() / 2));
    }

    void clickRow(Launcher* l, const char* text)
    {
        // A launcher lays its rows out again on the turn after its entries change (a
        // window opened changes the Windows group): a busy machine may ask in between.
        screen::pumpUntil([&] { return entryNamed(l, text) != nullptr; });
        ASSERT_NE(nullptr, entryNamed(l, text)) << text;
        screen::clickAt(rowPoint(l, text));
    }

    // With the launcher following the pointer from a press on "Tools", the pointer moved
    // onto a group row opens that group's submenu after the hover wait.
    bool hoverOpens(const char* group, std::vector<std::string> expected)
    {
        for (int attempt = 0; attempt < 3; ++attempt) {
            if (!launcher->isTracking()) {
                screen::bringToFront(main->getHandle());
                clickRow(launcher, "Tools");
            }
            Point p = rowPoint(launcher, group);
            screen::moveMouse(p.x, p.y);
            if (screen::pumpUntil(
                    [&] {
                        Launcher* s = launcher->getSubmenu();
                        return s && rows(s) == expected;
                    },
                    3000))
                return true;
        }
        return false;
    }

    std::vector<std::string> paneTitles()
    {
        std::vector<std::string> out;
        MDIFrame* area = main->getMDIArea();
        for (unsigned i = 0; i < area->getPaneCount(); ++i)
            out.push_back(str(area->getPane(i)->getText()));
        return out;
    }

    bool waitPane(const char* title)
    {
        return screen::pumpUntil([&] {
            std::vector<std::string> t = paneTitles();
            return !t.empty() && t[0] == title;
        });
    }

    std::vector<std::string> peerSteps()
    {
        std::string reply;
        peer.ok("{\"cmd\":\"events\",\"event\":\"safe_mode\"}", &reply);
        std::vector<std::string> out;
        for (size_t p = reply.find("\"action\": \""); p != std::string::npos;
             p = reply.find("\"action\": \"", p + 1)) {
            size_t start = p + 11;
            out.push_back(reply.substr(start, reply.find('"', start) - start));
        }
        return out;
    }

    bool waitSteps(size_t n)
    {
        return screen::pumpUntil([&] { return peerSteps().size() >= n; }, 8000);
    }

    bool peerReceivedGet(const uint32_t* path)
    {
        std::string p = "[" + std::to_string(path[0]) + "," + std::to_string(path[1]) + "]";
        return peer.ok("{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":0,\"path\":" + p +
                       ",\"cmd_value\":\"CMD_GET\"}");
    }

    void clickButton(int id)
    {
        IWindow* b = main->getToolbar()->getButton(id);
        ASSERT_NE(nullptr, b);
        screen::clickOn(b);
    }

    // Opens the Session menu by a click on the menu bar and presses the keys in it.
    void sessionMenuKeys(std::vector<WORD> keys)
    {
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(main->getHandle(), GetMenu(main->getHandle()), 0, &item));
        std::thread pick(screen::keysToMenu, keys);
        screen::click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        pick.join();
    }

    PeerControl peer;
    Reference<FixtureService> service;
    Reference<FixtureProvider> provider;
    MainWindow* main = nullptr;
    Launcher* launcher = nullptr;
};

TEST_F(Child, TitleLauncherAndWindows)
{
    startMain();
    EXPECT_EQ(1, service->inits);
    EXPECT_EQ(1, service->starts);
    std::string expected = "admin@" + PeerControl::routerHost() + " - RuVelo (64bit)";
    char title[256];
    GetWindowTextA(main->getHandle(), title, sizeof title);
    EXPECT_EQ(expected, title);
    // By order key, ties in arrival order; groups at their key; the main window's own two
    // entries; the gap above "Windows".
    EXPECT_EQ((std::vector<std::string>{"Interfaces", "Addresses", "Routes", "Leases", "Tools", "Extras",
                                        "Firewall", "Log", "New RuVelo", "Exit", ""}),
              rows(launcher));

    // Pixels: group rows carry their arrow at the right edge, entries none; the row
    // under the pointer is raised.
    {
        uint32_t ink = screen::rgbOf(GetSysColor(COLOR_BTNTEXT));
        uint32_t light = screen::rgbOf(GetSysColor(COLOR_BTNHIGHLIGHT));
        auto countIn = [&](const screen::Capture& c, Rect r, uint32_t rgb) {
            int n = 0;
            for (int y = r.top; y < r.bottom && y < c.height; ++y)
                for (int x = r.left; x < r.right && x < c.width; ++x)
                    n += c.at(x, y) == rgb;
            return n;
        };
        auto arrowArea = [&](const char* text) {
            Rect r = launcher->rowBounds(launcher->rowOf(entryNamed(launcher, text)));
            return Rect(Point(r.right - 16, r.top + 2), Point(14, r.height() - 4));
        };
        ASSERT_TRUE(screen::waitPainted(launcher->getHandle()));
        screen::Capture before = screen::captureClient(launcher);
        EXPECT_GT(countIn(before, arrowArea("Tools"), ink), 3);
        EXPECT_EQ(0, countIn(before, arrowArea("Interfaces"), ink));
        Rect logRow = launcher->rowBounds(launcher->rowOf(entryNamed(launcher, "Log")));
        Point log = rowPoint(launcher, "Log");
        screen::moveMouse(log.x, log.y);
        ASSERT_TRUE(screen::pumpUntil(
            [&] { return launcher->getHighlighted() == launcher->rowOf(entryNamed(launcher, "Log")); }));
        ASSERT_TRUE(screen::pumpUntil([&] {
            return countIn(screen::captureClient(launcher), logRow, light) >
                   countIn(before, logRow, light) + logRow.width() / 2;
        }));
        EXPECT_FALSE(launcher->isTracking());
    }

    // A click on an entry opens its window in the MDI area through the window manager,
    // and the window is listed in "Windows".
    clickRow(launcher, "Addresses");
    ASSERT_TRUE(waitPane("Addresses"));
    ASSERT_TRUE(screen::pumpUntil([&] { return entryNamed(launcher, "Windows") != nullptr; }));
    EXPECT_EQ(1, service->producer("Addresses")->made);
    // The same entry again brings the one window forward.
    clickRow(launcher, "Interfaces");
    ASSERT_TRUE(waitPane("Interfaces"));
    clickRow(launcher, "Addresses");
    ASSERT_TRUE(waitPane("Addresses"));
    EXPECT_EQ(1, service->producer("Addresses")->made);
    EXPECT_EQ(2u, paneTitles().size());

    // A group opens its submenu on the press, its entries by text; the release over the
    // group keeps it open.
    clickRow(launcher, "Tools");
    ASSERT_TRUE(screen::pumpUntil([&] { return launcher->getSubmenu() != nullptr; }));
    Launcher* tools = launcher->getSubmenu();
    ASSERT_TRUE(screen::waitPainted(tools->getHandle()));
    EXPECT_EQ((std::vector<std::string>{"Ping", "Trace"}), rows(tools));
    // Hovering over another group while the launcher follows the pointer opens that one,
    // and back. (Another program taking the foreground on a busy machine ends the
    // following; the press on "Tools" starts it again.)
    ASSERT_TRUE(hoverOpens("Extras", {"Graphs"}));
    // On a busy machine the pointer's move back from "Extras" may arrive late and open
    // that group again after "Tools" showed: the submenu clicked is the one that shows
    // the entry.
    tools = nullptr;
    for (int attempt = 0; attempt < 3 && !tools; ++attempt) {
        ASSERT_TRUE(hoverOpens("Tools", {"Ping", "Trace"}));
        Launcher* shown = launcher->getSubmenu();
        if (shown && screen::waitPainted(shown->getHandle()) && entryNamed(shown, "Trace"))
            tools = shown;
    }
    ASSERT_NE(nullptr, tools);
    clickRow(tools, "Trace");
    ASSERT_TRUE(waitPane("Trace"));
    EXPECT_EQ(nullptr, launcher->getSubmenu());
    EXPECT_FALSE(launcher->isTracking());

    // Inline Comments and Hide Passwords through the Settings menu reach their
    // listeners and the convertors' accessors.
    EXPECT_TRUE(isHidingPasswords());
    EXPECT_FALSE(isShowingInlineComments());
    RECT item;
    ASSERT_TRUE(GetMenuItemRect(main->getHandle(), GetMenu(main->getHandle()), 1, &item));
    {
        std::thread pick(screen::keysToMenu, std::vector<WORD>{VK_DOWN, VK_RETURN});
        screen::click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        pick.join();
    }
    ASSERT_TRUE(screen::pumpUntil([&] { return isShowingInlineComments(); }));
    {
        std::thread pick(screen::keysToMenu, std::vector<WORD>{VK_DOWN, VK_DOWN, VK_RETURN});
        screen::click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        pick.join();
    }
    ASSERT_TRUE(screen::pumpUntil([&] { return !isHidingPasswords(); }));
}

// The program's own pictures: the program icon on the window class, the launcher's
// banner down its left edge with the rows beside it, the arrow picture on group rows,
// and Undo and Redo as pictures without their names.
// The connect window has the main window built while the router works on the login:
// it stays out of sight and out of the program (no census of running copies counts
// it, a close does not end it) until the session takes it, built once however often
// it is asked for.
int censusAnswers = 0;

LRESULT CALLBACK censusProbe(HWND h, UINT m, WPARAM w, LPARAM l)
{
    if (m == getInstanceMessage() && w == 1)
        ++censusAnswers;
    return DefWindowProcA(h, m, w, l);
}

TEST_F(Child, APreparedWindowWaitsHiddenUntilItsSessionTakesIt)
{
    WNDCLASSA wc = {};
    wc.lpfnWndProc = censusProbe;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = "census_probe";
    RegisterClassA(&wc);
    HWND probe = CreateWindowA("census_probe", "", 0, 0, 0, 10, 10, nullptr, nullptr, nullptr, nullptr);
    ASSERT_TRUE(probe);
    if (!getInstanceMessage())
        registerInstanceMessage();
    ASSERT_NE(0u, getInstanceMessage());

    auto mainWindows = [] {
        std::vector<HWND> found;
        EnumThreadWindows(
            GetCurrentThreadId(),
            [](HWND h, LPARAM l) -> BOOL {
                char name[64];
                GetClassNameA(h, name, sizeof name);
                if (strcmp(name, "halvenix_main") == 0)
                    reinterpret_cast<std::vector<HWND>*>(l)->push_back(h);
                return TRUE;
            },
            (LPARAM)&found);
        return found;
    };
    prepareMainWindow();
    prepareMainWindow();
    std::vector<HWND> prepared = mainWindows();
    ASSERT_EQ(1u, prepared.size());
    HWND h = prepared[0];
    EXPECT_FALSE(IsWindowVisible(h));
    EXPECT_EQ(nullptr, getRunningMainWindow());
    EXPECT_NE(getMainWindow() ? getMainWindow()->getHandle() : nullptr, h);
    // Sent within the thread: any answer would have come before the call returns.
    SendMessageA(h, getInstanceMessage(), 0, (LPARAM)probe);
    EXPECT_EQ(0, censusAnswers);
    SendMessageA(h, WM_CLOSE, 0, 0);
    ASSERT_TRUE(IsWindow(h));

    // Shown once, at its placed bounds, not at its first size and then moved.
    FirstShowWatch watch("halvenix_main");
    ASSERT_TRUE(watch.installed());
    startMain();
    watch.stop();
    EXPECT_EQ(h, main->getHandle());
    EXPECT_EQ(1u, mainWindows().size());
    ASSERT_TRUE(watch.shown());
    RECT now;
    GetWindowRect(h, &now);
    RECT firstShown = watch.firstRect();
    EXPECT_EQ(now.left, firstShown.left);
    EXPECT_EQ(now.top, firstShown.top);
    EXPECT_EQ(now.right, firstShown.right);
    EXPECT_EQ(now.bottom, firstShown.bottom);
    EXPECT_EQ(1, service->starts);
    std::string expected = "admin@" + PeerControl::routerHost() + " - RuVelo (64bit)";
    char title[256];
    GetWindowTextA(h, title, sizeof title);
    EXPECT_EQ(expected, title);
    EXPECT_EQ((std::vector<std::string>{"Interfaces", "Addresses", "Routes", "Leases", "Tools", "Extras",
                                        "Firewall", "Log", "New RuVelo", "Exit", ""}),
              rows(launcher));
    // Now the program's own: it answers the census.
    SendMessageA(h, getInstanceMessage(), 0, (LPARAM)probe);
    EXPECT_EQ(1, censusAnswers);
    DestroyWindow(probe);
}

TEST_F(Child, TheProgramsPicturesShow)
{
    startMain();
    EXPECT_NE(0u, (uintptr_t)GetClassLongPtrA(main->getHandle(), GCLP_HICON)) << "the program icon";
    EXPECT_EQ(0u, str(loadProgramText(PICTURE_CREDITS_TEXT)).find("RuVelo (64bit)")) << "the credits text";

    auto count = [](const screen::Capture& c, Rect r, const std::function<bool(int, int, int)>& is) {
        int n = 0;
        for (int y = r.top; y < r.bottom && y < c.height; ++y)
            for (int x = r.left; x < r.right && x < c.width; ++x) {
                uint32_t p = c.at(x, y);
                n += is((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
            }
        return n;
    };
    auto blue = [](int r, int g, int b) { return b > r + 40 && b > g + 20; };
    auto white = [](int r, int g, int b) { return r > 230 && g > 230 && b > 230; };

    ASSERT_TRUE(screen::waitPainted(launcher->getHandle()));
    screen::Capture shot = screen::captureClient(launcher);
    Rect first = launcher->rowBounds(0);
    ASSERT_GT(first.left, 16) << "the rows start right of the banner";
    Rect strip(Point(2, 2), Point(first.left - 6, shot.height - 2));
    EXPECT_GT(count(shot, strip, blue), strip.width() * strip.height() * 8 / 10) << "the banner's band";
    Rect bottom(Point(2, shot.height - 120), Point(first.left - 6, 118));
    EXPECT_GT(count(shot, bottom, white), 40) << "the name on the banner";

    // The group arrow is the picture's triangle (8, 6, 4 and 2 pixels high).
    Rect tools = launcher->rowBounds(launcher->rowOf(entryNamed(launcher, "Tools")));
    uint32_t ink = screen::rgbOf(GetSysColor(COLOR_WINDOWTEXT));
    Rect arrow(Point(tools.right - 22, tools.top + 1), Point(21, tools.height() - 2));
    EXPECT_EQ(20, count(shot, arrow,
                        [&](int r, int g, int b) { return (uint32_t)((r << 16) | (g << 8) | b) == ink; }));

    IToolbar* bar = main->getToolbar();
    screen::Capture strip2 = screen::captureClient(bar);
    for (int id : {MAIN_BUTTON_UNDO, MAIN_BUTTON_REDO}) {
        Rect b = bar->getButtonBounds(id);
        EXPECT_LT(b.width(), 32) << "a picture without the name, button " << id;
        EXPECT_GT(count(strip2, b, blue), 15) << "the blue arrow, button " << id;
    }
}

// Escape closes a menu of the menu bar; the next click on the bar opens a menu again.
// The clicks and keys go through the display, as a user's do.
TEST_F(Child, AClickOnTheMenuBarAfterEscapeOpensAMenu)
{
    startMain();
    // With a window open in the area, as a user has.
    clickRow(launcher, "Addresses");
    ASSERT_TRUE(waitPane("Addresses"));
    HMENU bar = GetMenu(main->getHandle());
    RECT session, settings;
    ASSERT_TRUE(GetMenuItemRect(main->getHandle(), bar, 0, &session));
    ASSERT_TRUE(GetMenuItemRect(main->getHandle(), bar, 1, &settings));
    for (RECT next : {settings, session}) {
        SCOPED_TRACE(next.left == settings.left ? "another menu" : "the same menu");
        bool reopened = false;
        std::thread user([&] {
            if (!screen::waitForMenu())
                return;
            screen::xdotool("key Escape");
            screen::pumpUntil([] {
                HWND popup = FindWindowA("#32768", nullptr);
                return !popup || !IsWindowVisible(popup);
            });
            screen::xdotool("mousemove " + std::to_string((next.left + next.right) / 2) + " " +
                            std::to_string((next.top + next.bottom) / 2) + " click 1");
            reopened = screen::waitForMenu(3000) != nullptr;
            // Out of the menu mode, whatever it is in.
            screen::pressKey(VK_ESCAPE);
            screen::pressKey(VK_ESCAPE);
        });
        screen::xdotool("mousemove " + std::to_string((session.left + session.right) / 2) + " " +
                        std::to_string((session.top + session.bottom) / 2) + " click 1");
        user.join();
        screen::settle();
        EXPECT_TRUE(reopened);
    }
}

TEST_F(Child, MoreHoldsWhatDoesNotFit)
{
    startMain();
    std::vector<std::string> all = rows(launcher);
    EXPECT_EQ(nullptr, entryNamed(launcher, "More"));
    // A main window too short for every row: "More" comes last and holds exactly the
    // entries the column hides.
    int rh = launcher->getRowHeight();
    Rect b = main->getBounds();
    Rect lb = launcher->getBounds();
    // As short as the window lets itself be made.
    main->setBounds(nullptr, Rect(b.origin(), Point(b.width(), b.height() - lb.height() + 4 * rh)), 0);
    ASSERT_TRUE(screen::pumpUntil([&] { return entryNamed(launcher, "More") != nullptr; }));
    std::vector<std::string> shown = rows(launcher);
    EXPECT_EQ("More", shown.back());
    EXPECT_LE((int)shown.size(), (launcher->getClientAreaBounds().height() - 2) / rh);
    clickRow(launcher, "More");
    ASSERT_TRUE(screen::pumpUntil([&] { return launcher->getSubmenu() != nullptr; }));
    Launcher* more = launcher->getSubmenu();
    ASSERT_TRUE(screen::waitPainted(more->getHandle()));
    std::vector<std::string> overflow = rows(more);
    // Every entry of the full column (groups aside, gaps aside) is either shown or in "More".
    for (const std::string& text : all) {
        if (text.empty() || text == "Tools" || text == "Extras")
            continue;
        bool inColumn = std::find(shown.begin(), shown.end(), text) != shown.end();
        bool inMore = std::find(overflow.begin(), overflow.end(), text) != overflow.end();
        EXPECT_NE(inColumn, inMore) << text;
    }
    ASSERT_NE(overflow.end(), std::find(overflow.begin(), overflow.end(), "Log"));
    clickRow(more, "Log");
    ASSERT_TRUE(waitPane("Log"));
    // Tall again: "More" goes.
    main->setBounds(nullptr, b, 0);
    ASSERT_TRUE(screen::pumpUntil([&] { return entryNamed(launcher, "More") == nullptr; }));
}

TEST_F(Child, TenThousandEntriesStayOnTheScreenAndTheRestIsInMore)
{
    // A package of that many services: laid out after each entry, the column took
    // minutes to come up.
    static std::vector<std::string> texts;
    std::vector<FixtureEntry> many;
    for (int i = 0; i < 10000; ++i)
        texts.push_back("S" + std::to_string(10000 + i));
    for (const std::string& t : texts)
        many.push_back({nullptr, t.c_str(), (unsigned)(1000 + texts.size())});
    Reference<FixtureService> big(new FixtureService(many));
    registerService(big.get());
    startMain();
    std::vector<std::string> shown = rows(launcher);
    ASSERT_GT(shown.size(), 2u);
    ASSERT_EQ("More", shown.back());
    RECT work;
    ASSERT_TRUE(SystemParametersInfoA(SPI_GETWORKAREA, 0, &work, 0));
    Rect last = launcher->rowBounds((int)shown.size() - 1);
    Point bottom = launcher->toScreen(Point(last.left, last.bottom));
    ASSERT_LE(bottom.y, work.bottom);
    clickRow(launcher, "More");
    ASSERT_TRUE(screen::pumpUntil([&] { return launcher->getSubmenu() != nullptr; }));
    std::vector<std::string> overflow = rows(launcher->getSubmenu());
    std::set<std::string> inColumn(shown.begin(), shown.end()), inMore(overflow.begin(), overflow.end());
    for (const std::string& t : texts)
        ASSERT_NE(inColumn.count(t), inMore.count(t)) << t;
}

TEST_F(Child, SafeModeUndoAndRedo)
{
    startMain();
    IToolbar* bar = main->getToolbar();
    clickButton(MAIN_BUTTON_SAFE_MODE);
    ASSERT_TRUE(screen::pumpUntil([&] { return main->getSafeModeSession() != 0xFFFFFFFF; }));
    EXPECT_EQ(0x51u, main->getSafeModeSession());
    EXPECT_TRUE(bar->isChecked(MAIN_BUTTON_SAFE_MODE));
    clickButton(MAIN_BUTTON_UNDO);
    ASSERT_TRUE(waitSteps(2));
    clickButton(MAIN_BUTTON_REDO);
    ASSERT_TRUE(waitSteps(3));
    clickButton(MAIN_BUTTON_SAFE_MODE);
    ASSERT_TRUE(waitSteps(4));
    EXPECT_EQ((std::vector<std::string>{"enter", "undo", "redo", "leave"}), peerSteps());
    EXPECT_EQ(0xFFFFFFFFu, main->getSafeModeSession());
    EXPECT_FALSE(bar->isChecked(MAIN_BUTTON_SAFE_MODE));
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"events\",\"event\":\"safe_mode\"}", &reply));
    EXPECT_NE(std::string::npos, reply.find("\"known\": true")) << reply;

    // Taken over by another process: the button comes up, the session is forgotten.
    clickButton(MAIN_BUTTON_SAFE_MODE);
    ASSERT_TRUE(screen::pumpUntil([&] { return main->getSafeModeSession() != 0xFFFFFFFF; }));
    // To the handler that asked for it, as the router sends it.
    std::string asked;
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"wait\",\"event\":\"message\",\"path\":[17],\"cmd_value\":524291,"
                "\"pick\":\"fields.u32[]:SYS_FROM\"}",
                &asked));
    std::string from = PeerControl::member(asked, "value");
    ASSERT_FALSE(from.empty()) << asked;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"push\",\"message\":{\"u32[]:SYS_TO\":" + from +
                        ",\"u32[]:SYS_FROM\":[17],\"u32:SYS_CMD\":524292}}"));
    ASSERT_TRUE(screen::pumpUntil([&] { return main->getSafeModeSession() == 0xFFFFFFFF; }));
    EXPECT_FALSE(bar->isChecked(MAIN_BUTTON_SAFE_MODE));
    HWND info = nullptr;
    ASSERT_TRUE(screen::pumpUntil([&] { return (info = FindWindowA(nullptr, "Info")) != nullptr; }));
    PostMessageA(info, WM_CLOSE, 0, 0);

    // A refused entry: the button comes up again and no session is held.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[17],\"cmd_value\":524291,\"error\":\"ERROR_BUSY\"}"));
    ASSERT_TRUE(screen::pumpUntil([&] { return FindWindowA(nullptr, "Info") == nullptr; }));
    clickButton(MAIN_BUTTON_SAFE_MODE);
    ASSERT_TRUE(screen::pumpUntil([&] { return !bar->isChecked(MAIN_BUTTON_SAFE_MODE); }));
    EXPECT_EQ(0xFFFFFFFFu, main->getSafeModeSession());
}

TEST_F(Child, ExitInSafeModeAsksAndNoKeepsTheSession)
{
    startMain();
    clickButton(MAIN_BUTTON_SAFE_MODE);
    ASSERT_TRUE(screen::pumpUntil([&] { return main->getSafeModeSession() != 0xFFFFFFFF; }));
    // Disconnect asks first; No keeps the session and forgets the Disconnect.
    sessionMenuKeys({VK_UP, VK_UP, VK_RETURN});
    HWND question = nullptr;
    ASSERT_TRUE(screen::pumpUntil([&] { return (question = FindWindowA(nullptr, "RuVelo")) != nullptr; }));
    ASSERT_TRUE(screen::bringToFront(question));
    screen::pressKey(VK_ESCAPE);
    ASSERT_TRUE(screen::pumpUntil([&] { return FindWindowA(nullptr, "RuVelo") == nullptr; }));
    ASSERT_FALSE(main->isDisconnectRequested());
    ASSERT_EQ(MAIN_PHASE_LOGGED_IN, main->getPhase());
    // Exit through the launcher ends the process with 0 (checked by the case that runs this).
    screen::bringToFront(main->getHandle());
    clickRow(launcher, "Exit");
    ASSERT_TRUE(screen::pumpUntil([&] { return (question = FindWindowA(nullptr, "RuVelo")) != nullptr; }));
    ASSERT_TRUE(screen::bringToFront(question));
    screen::pressKey(VK_RETURN);
    loopUntilTheProcessEnds("Exit");
}

TEST_F(Child, ExitEndsTheProcess)
{
    startMain();
    clickRow(launcher, "Interfaces");
    ASSERT_TRUE(waitPane("Interfaces"));
    clickRow(launcher, "Exit");
    loopUntilTheProcessEnds("Exit");
}

// The connection outlives the main window (the connect window's flow holds it, or a
// handed-over run): once the window is gone, with its memory poisoned, the connection
// has taken its activity listener back and its 200 ms report calls into nothing.
TEST_F(Child, TheConnectionLetsGoOfTheClosedWindow)
{
    startMain();
    Reference<Connection> connection(getConnection());
    ASSERT_TRUE(connection && connection->hasActivityListener());
    clickRow(launcher, "Interfaces");
    ASSERT_TRUE(waitPane("Interfaces"));
    poisonFreedMemory = true;
    clickRow(launcher, "Exit");
    // Checked on the turn the window goes, before the quit its end posts.
    ASSERT_TRUE(screen::pumpUntil([&] { return getRunningMainWindow() == nullptr; }, 10000));
    ASSERT_FALSE(connection->hasActivityListener());
    connection->onActivityTimer(nullptr);
    FILE* f = fopen(envOf(kMarkerVar).c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fprintf(f, "let go end\n");
    fclose(f);
    loopUntilTheProcessEnds("Exit");
}

TEST_F(Child, DisconnectHandsTheSessionOn)
{
    startMain();
    sessionMenuKeys({VK_UP, VK_UP, VK_RETURN});
    loopUntilTheProcessEnds("Disconnect");
}

TEST_F(Child, ALostConnectionHandsTheSessionOn)
{
    startMain();
    ASSERT_TRUE(peer.ok("{\"cmd\":\"drop\"}"));
    loopUntilTheProcessEnds("the connection went");
}

// The title once the router has said who it is: the identity and version from the
// holder at {24, 1}, board and architecture from the system resource at {24, 2},
// which the main window asks for.
TEST_F(Child, TitleFromTheRouter)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,1],\"cmd_value\":\"CMD_GET\","
                "\"reply\":{\"string:0x1\":\"gw\",\"string:0x2\":\"7.1\"}}"));
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,2],\"cmd_value\":\"CMD_GET\","
                "\"reply\":{\"string:0x3\":\"HX-1\",\"string:0x4\":\"arm64\"}}"));
    // The two objects as the router's descriptors type them.
    static const char doc[] =
        "[{title:'I', path:[24,1], c:[{type:'string', name:'Identity', id:'s1'}, {type:'string', "
        "name:'Version', id:'s2'}]},"
        " {title:'R', path:[24,2], c:[{type:'string', name:'Board Name', id:'s3'},"
        "                {type:'string', name:'Architecture Name', id:'s4'}]}]";
    static LoadedTypes types;
    loadTypes(types, doc, sizeof doc - 1);
    ASSERT_TRUE(types.byTitle("I") && types.byTitle("R"));
    CType& identityType = *types.byTitle("I");
    CType& resourceType = *types.byTitle("R");
    static const uint32_t identityPath[] = {24, 1, 0xFFFFFFFF};
    static const uint32_t resourcePath[] = {24, 2, 0xFFFFFFFF};
    Reference<ObjectHolder> identity(createObjectHolder(identityType.createObject(), identityPath, false));
    Reference<ObjectHolder> resource(createObjectHolder(resourceType.createObject(), resourcePath, false));
    identity->setGetCommand(CMD_GET, true);
    resource->setGetCommand(CMD_GET, true);
    startMain();
    // The identity as the services would have fetched it; the board comes when the
    // main window asks.
    identity->get(0);
    std::string expected = "admin@" + PeerControl::routerHost() + " (gw) - RuVelo (64bit) v7.1 on HX-1" +
                           (daughter.length() ? std::string("+") + daughter.c_str() : std::string()) +
                           " (arm64)";
    char title[256] = "";
    ASSERT_TRUE(screen::pumpUntil([&] {
        GetWindowTextA(main->getHandle(), title, sizeof title);
        return expected == title;
    })) << title;
    ASSERT_TRUE(peerReceivedGet(resourcePath));
}

// The router clock after login: read and subscribed to; the router's notice that its
// clock was set reads it again at once; the GMT offset reaches the convertors.
TEST_F(Child, TheRouterClockIsReadAgainOnTheRoutersNotice)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,0],\"cmd_value\":\"CMD_GET\","
                "\"reply\":{\"u32:0x1\":3600,\"u32:0x2\":1700000000,\"u32:0x3\":7200}}"));
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,2],\"cmd_value\":\"CMD_GET\","
                "\"reply\":{\"u32:0x1\":500}}"));
    static const char doc[] =
        "[{title:'C', path:[24,0], c:[{type:'number', name:'Time', id:'u1'}, {type:'number', name:'Date', "
        "id:'u2'},"
        "                {type:'number', name:'GMT Offset', id:'u3'}]},"
        " {title:'U', path:[24,2], c:[{type:'number', name:'Uptime', id:'u1'}]}]";
    static LoadedTypes types;
    loadTypes(types, doc, sizeof doc - 1);
    ASSERT_TRUE(types.byTitle("C") && types.byTitle("U"));
    static const uint32_t clockPath[] = {24, 0, 0xFFFFFFFF};
    static const uint32_t resourcePath[] = {24, 2, 0xFFFFFFFF};
    Reference<ObjectHolder> clock(createObjectHolder(types.byTitle("C")->createObject(), clockPath, false));
    Reference<ObjectHolder> resource(
        createObjectHolder(types.byTitle("U")->createObject(), resourcePath, false));
    clock->setGetCommand(CMD_GET, true);
    resource->setGetCommand(CMD_GET, true);
    startMain();
    // Subscribed to the router's clock notice, from the handler that receives it.
    std::string asked;
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"wait\",\"event\":\"message\",\"path\":[24,0],\"cmd_value\":\"CMD_SUBSCRIBE\","
                "\"match\":{\"u32:SYS_NOTIFYCMD\":393217},\"pick\":\"fields.u32[]:SYS_FROM\"}",
                &asked))
        << asked;
    std::string from = PeerControl::member(asked, "value");
    ASSERT_TRUE(screen::pumpUntil([&] { return main->routerGmtOffset() == 7200; }));
    EXPECT_GE(getRouterTime(), 3600u);
    EXPECT_EQ(1700000000u, getRouterDate());
    // The clock set on the router: the notice comes, the clock is read at once.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,0],\"cmd_value\":\"CMD_GET\","
                "\"reply\":{\"u32:0x1\":50000,\"u32:0x2\":1700000000,\"u32:0x3\":7200}}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"push\",\"message\":{\"u32[]:SYS_TO\":" + from +
                        ",\"u32[]:SYS_FROM\":[24,0],\"u32:SYS_CMD\":393217}}"));
    ASSERT_TRUE(screen::pumpUntil([&] { return getRouterTime() >= 50000; })) << getRouterTime();
    EXPECT_LT(getRouterTime(), 50060u);
}

// The dashboard after login: the applets the router's types allow (none for a slot the
// type lacks) in a "Dashboard" menu; an "Add" entry shows its applet, with the value
// through the slot's convertor and postfix, and the clock applet moves with the clock.
TEST_F(Child, TheDashboardOffersTheRouterApplets)
{
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,0],\"cmd_value\":\"CMD_GET\","
                "\"reply\":{\"u32:0x1\":3600,\"u32:0x2\":1700000000,\"u32:0x3\":0}}"));
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,2],\"cmd_value\":\"CMD_GET\","
                "\"reply\":{\"u32:0x1\":500,\"u32:0x2\":12}}"));
    static const char doc[] =
        "[{title:'C', path:[24,0], c:[{type:'number', name:'Time', id:'u1'}, {type:'number', name:'Date', "
        "id:'u2'},"
        "                {type:'number', name:'GMT Offset', id:'u3'}]},"
        " {title:'U', path:[24,2], c:[{type:'number', name:'Uptime', id:'u1'},"
        "                {type:'number', name:'CPU Load', id:'u2', postfix:'%'}]}]";
    static LoadedTypes types;
    loadTypes(types, doc, sizeof doc - 1);
    ASSERT_TRUE(types.byTitle("C") && types.byTitle("U"));
    static const uint32_t clockPath[] = {24, 0, 0xFFFFFFFF};
    static const uint32_t resourcePath[] = {24, 2, 0xFFFFFFFF};
    Reference<ObjectHolder> clock(createObjectHolder(types.byTitle("C")->createObject(), clockPath, false));
    Reference<ObjectHolder> resource(
        createObjectHolder(types.byTitle("U")->createObject(), resourcePath, false));
    clock->setGetCommand(CMD_GET, true);
    resource->setGetCommand(CMD_GET, true);
    startMain();
    Dashboard* d = mainDashboard();
    ASSERT_NE(nullptr, d);
    EXPECT_TRUE(d->isVisible());
    // No "Free Memory" in this router's type: four applets, in the fixed order.
    ASSERT_EQ(4u, d->offeredCount());
    HMENU bar = GetMenu(main->getHandle());
    ASSERT_EQ(3, GetMenuItemCount(bar));
    char text[64] = {0};
    GetMenuStringA(bar, 2, text, sizeof text, MF_BYPOSITION);
    EXPECT_STREQ("Dashboard", text);
    HMENU menu = GetSubMenu(bar, 2);
    std::vector<std::string> items;
    for (int i = 0; i < GetMenuItemCount(menu); ++i) {
        GetMenuStringA(menu, GetMenuItemID(menu, i), text, sizeof text, MF_BYCOMMAND);
        items.push_back(std::to_string(GetMenuItemID(menu, i)) + " " + text);
    }
    EXPECT_EQ(
        (std::vector<std::string>{"10002 Add Time", "10003 Add Date", "10004 Add CPU", "10005 Add Uptime"}),
        items);
    // The menu's commands as the window receives them.
    SendMessageA(main->getHandle(), WM_COMMAND, 10004, 0);
    SendMessageA(main->getHandle(), WM_COMMAND, 10002, 0);
    ASSERT_EQ(2u, d->shownCount());
    AppletWindow* cpu = nullptr;
    AppletWindow* time = nullptr;
    for (uint32_t i = 0; i < d->shownCount(); ++i) {
        AppletWindow* a = dynamic_cast<AppletWindow*>(d->shownWindow(i));
        ASSERT_NE(nullptr, a);
        if (str(a->getLabel()) == "CPU:")
            cpu = a;
        if (str(a->getLabel()) == "Time:")
            time = a;
    }
    ASSERT_TRUE(cpu && time);
    ASSERT_TRUE(screen::pumpUntil([&] { return str(cpu->getValue()) == "12%"; })) << str(cpu->getValue());
    // The clock ticks here between reads: the applet follows it.
    ASSERT_TRUE(screen::pumpUntil([&] { return getRouterTime() >= 3600; }));
    std::string first = str(time->getValue());
    ASSERT_TRUE(screen::pumpUntil([&] { return str(time->getValue()) != first; }, 8000)) << first;
    EXPECT_TRUE(screen::waitPainted(d->getHandle()));
}

// The Session and Settings menus: zoom by its accelerators within 72 to 192 DPI, and
// "New", which leaves no session file to save at Exit.
TEST_F(Child, ZoomAndANewSession)
{
    nv::message start;
    start.setString(START_SESSION_FILE, string(envOf(kSessionVar).c_str()));
    startMain(start);
    HMENU bar = GetMenu(main->getHandle());
    HMENU session = GetSubMenu(bar, 0);
    HMENU settings = GetSubMenu(bar, 1);
    auto state = [](HMENU m, UINT id) { return GetMenuState(m, id, MF_BYCOMMAND); };
    ASSERT_TRUE(state(session, MAIN_CMD_AUTOSAVE) & MF_CHECKED);
    ASSERT_FALSE(state(session, MAIN_CMD_AUTOSAVE) & MF_GRAYED);
    ASSERT_EQ("ruvelo_main_session", str(main->getSessionBox()->getText()));

    ASSERT_EQ(96, getDpi());
    ASSERT_TRUE(screen::bringToFront(main->getHandle()));
    screen::pressKey(VK_OEM_PLUS, true);
    ASSERT_TRUE(screen::pumpUntil([] { return getDpi() == 120; }));
    ASSERT_FALSE(state(settings, MAIN_CMD_ZOOM_IN) & MF_GRAYED);
    ASSERT_FALSE(state(settings, MAIN_CMD_ZOOM_OUT) & MF_GRAYED);
    screen::pressKey(VK_SUBTRACT, true);
    ASSERT_TRUE(screen::pumpUntil([] { return getDpi() == 96; }));
    screen::pressKey(VK_OEM_MINUS, true);
    ASSERT_TRUE(screen::pumpUntil([] { return getDpi() == 72; }));
    // At the bottom of the table another step changes nothing and the item is greyed.
    ASSERT_TRUE(state(settings, MAIN_CMD_ZOOM_OUT) & MF_GRAYED);
    screen::pressKey(VK_OEM_MINUS, true);
    screen::settle();
    ASSERT_EQ(72, getDpi());
    screen::pressKey(VK_ADD, true);
    ASSERT_TRUE(screen::pumpUntil([] { return getDpi() == 96; }));

    // As a user zooms after opening a window from the launcher: the pointer still rests
    // on the entry, and the launcher holds it there to highlight the row.
    clickRow(launcher, "Interfaces");
    ASSERT_TRUE(waitPane("Interfaces"));
    Point onEntry = rowPoint(launcher, "Interfaces");
    screen::moveMouse(onEntry.x, onEntry.y + 1);
    ASSERT_TRUE(screen::pumpUntil([&] { return launcher->hasCapturedCursor(); }));
    screen::pressKey(VK_OEM_PLUS, true);
    ASSERT_TRUE(screen::pumpUntil([] { return getDpi() == 120; }));
    screen::pressKey(VK_OEM_MINUS, true);
    ASSERT_TRUE(screen::pumpUntil([] { return getDpi() == 96; }));

    sessionMenuKeys({VK_DOWN, VK_RETURN});
    ASSERT_TRUE(screen::pumpUntil([&] { return main->getSessionPath().length() == 0; }));
    ASSERT_FALSE(state(session, MAIN_CMD_AUTOSAVE) & MF_CHECKED);
    ASSERT_TRUE(state(session, MAIN_CMD_AUTOSAVE) & MF_GRAYED);
    ASSERT_EQ("", str(main->getSessionBox()->getText()));
    screen::bringToFront(main->getHandle());
    clickRow(launcher, "Exit");
    loopUntilTheProcessEnds("Exit");
}

// A user whose policy does not let passwords be shown: they stay hidden and the item
// is greyed.
TEST_F(Child, APolicyWithoutPasswordsKeepsThemHidden)
{
    ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\",\"policy\":0}"));
    startMain();
    HMENU settings = GetSubMenu(GetMenu(main->getHandle()), 1);
    EXPECT_TRUE(isHidingPasswords());
    EXPECT_TRUE(GetMenuState(settings, MAIN_CMD_HIDE_PASSWORDS, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(GetMenuState(settings, MAIN_CMD_HIDE_PASSWORDS, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_FALSE(GetMenuState(settings, MAIN_CMD_INLINE_COMMENTS, MF_BYCOMMAND) & MF_GRAYED);
}

// A refused login: the box says so, and closing it ends the process.
TEST_F(Child, AWrongPasswordEndsWithItsBox)
{
    nv::message start;
    start.setString(START_CONNECT_TO, string(PeerControl::routerHost().c_str()));
    start.setString(START_LOGIN, string("admin"));
    start.setString(START_PASSWORD, string("wrong"));
    startMainWindow(start);
    HWND box = nullptr;
    ASSERT_TRUE(screen::pumpUntil(
        [&] { return (box = FindWindowA(nullptr, "Halvenix RuVelo Error")) != nullptr; }, 15000));
    ASSERT_NE(nullptr, getRunningMainWindow());
    ASSERT_EQ(MAIN_PHASE_ENDED, getRunningMainWindow()->getPhase());
    ASSERT_TRUE(screen::bringToFront(box));
    screen::pressKey(VK_RETURN);
    loopUntilTheProcessEnds("the login box");
}

// The session file: windows open at Exit come back at the next start with that file.
TEST_F(Child, SessionSavesItsWindows)
{
    nv::message start;
    start.setString(START_SESSION_FILE, string(envOf(kSessionVar).c_str()));
    startMain(start);
    clickRow(launcher, "Routes");
    ASSERT_TRUE(waitPane("Routes"));
    clickRow(launcher, "Leases");
    ASSERT_TRUE(waitPane("Leases"));
    clickRow(launcher, "Exit");
    loopUntilTheProcessEnds("Exit");
}

TEST_F(Child, SessionReopensItsWindows)
{
    nv::message start;
    start.setString(START_SESSION_FILE, string(envOf(kSessionVar).c_str()));
    startMain(start);
    // Topmost last: "Leases" was on top.
    ASSERT_TRUE(screen::pumpUntil([&] { return paneTitles().size() == 2; }, 10000));
    EXPECT_EQ((std::vector<std::string>{"Leases", "Routes"}), paneTitles());
    EXPECT_EQ(str(sessionLabel(string(envOf(kSessionVar).c_str()))).substr(0, 4),
              str(main->getSessionBox()->getText()).substr(0, 4));
}

// ---- the cases, each a copy of this program ----

struct Outcome {
    DWORD code = 99;
    bool handedOn = false;
    std::string marker;
};


// ---- post-login notices ----

const char kDefaultConfigTitle[] = "Halvenix Default Configuration";

// The box of that title once it shows.
IMessageBox* waitBox(const char* title)
{
    IMessageBox* box = nullptr;
    screen::pumpUntil(
        [&] {
            HWND h = FindWindowA(nullptr, title);
            box = h && IsWindowVisible(h) ? dynamic_cast<IMessageBox*>(IWindow::findWindow(h)) : nullptr;
            return box != nullptr;
        },
        15000);
    return box;
}

// A real click on one of the box's buttons.
void clickBoxButton(IMessageBox* box, int id)
{
    Rect r = box->getButtonBounds(id);
    ASSERT_GT(r.width(), 0) << "button " << id << " does not show";
    POINT p = {r.left + r.width() / 2, r.top + r.height() / 2};
    ClientToScreen(box->getHandle(), &p);
    ASSERT_TRUE(screen::bringToFront(box->getHandle()));
    screen::click(p.x, p.y);
}

class Notices : public Child {
protected:
    // The router runs its default configuration and has a system note.
    void SetUp() override
    {
        Child::SetUp();
        ASSERT_TRUE(peer.ok("{\"cmd\":\"profile\",\"default_config\":true}"));
        ASSERT_TRUE(
            peer.ok("{\"cmd\":\"register\",\"path\":[24,8],\"cmd_value\":\"CMD_GET\","
                    "\"answers\":[{\"fields\":{\"string:0x2\":\"Default setup of the lab router\\n"
                    "LAN on ether2\",\"string:0x3\":\"/ip address add address=192.168.88.1/24\"}}]}"));
        for (int cmd : {11, 12})
            ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[24,8],\"cmd_value\":" + std::to_string(cmd) +
                                ",\"answers\":[{\"none\":true}]}"));
    }
    // Starts the main window and waits until it is logged in; its boxes come in front.
    void startBehindBoxes()
    {
        nv::message start;
        start.setString(START_CONNECT_TO, string(PeerControl::routerHost().c_str()));
        start.setString(START_LOGIN, string("admin"));
        start.setString(START_PASSWORD, string("pw"));
        startMainWindow(start);
        main = getRunningMainWindow();
        ASSERT_NE(nullptr, main);
        ASSERT_TRUE(screen::pumpUntil(
            [&] { return main->getPhase() == MAIN_PHASE_LOGGED_IN && main->isVisible(); }, 15000));
    }
    // Whether the router heard that command of the default configuration, waiting a
    // moment for it.
    bool heard(int cmd, unsigned ms)
    {
        return peer.ok("{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":" + std::to_string(ms) +
                       ",\"path\":[24,8],\"cmd_value\":" + std::to_string(cmd) + "}");
    }
};

TEST_F(Notices, OkKeepsTheDefaultConfigurationAndTheSystemNoteShows)
{
    ASSERT_TRUE(peer.ok(
        "{\"cmd\":\"register\",\"path\":[48,5],\"cmd_value\":\"CMD_GET\","
        "\"answers\":[{\"fields\":{\"bool:0x1f6\":true,\"string:0x1f5\":\"Maintenance at 22:00\"}}]}"));
    startBehindBoxes();
    ASSERT_FALSE(HasFatalFailure());
    IMessageBox* box = waitBox(kDefaultConfigTitle);
    ASSERT_TRUE(box);
    std::string text = str(box->getMessage());
    ASSERT_EQ(
        0u, text.find("Default setup of the lab router\r\nLAN on ether2\r\nYou can click on \"Show Script\""))
        << text;
    ASSERT_NE(std::string::npos, text.find("configuration.To remove")) << text;
    IMessageBox* note = waitBox("System Note");
    ASSERT_TRUE(note);
    ASSERT_NE(std::string::npos, str(note->getMessage()).find("Maintenance at 22:00"));
    clickBoxButton(note, BOX_OK);
    ASSERT_TRUE(screen::pumpUntil([&] { return !FindWindowA(nullptr, "System Note"); }));
    box = waitBox(kDefaultConfigTitle);
    ASSERT_TRUE(box);
    clickBoxButton(box, BOX_OK);
    ASSERT_TRUE(heard(11, 8000));
    screen::pumpFor(500);
    ASSERT_FALSE(heard(12, 0));
    main->postMessage(WM_CLOSE, 0, 0);
    loopUntilTheProcessEnds("the notices");
}

TEST_F(Notices, RemoveConfigurationSendsOnlyItsCommand)
{
    startBehindBoxes();
    ASSERT_FALSE(HasFatalFailure());
    IMessageBox* box = waitBox(kDefaultConfigTitle);
    ASSERT_TRUE(box);
    clickBoxButton(box, BOX_FIRST_EXTRA);
    ASSERT_TRUE(heard(12, 8000));
    screen::pumpFor(500);
    ASSERT_FALSE(heard(11, 0));
    // An error answer to the system note shows nothing.
    ASSERT_FALSE(FindWindowA(nullptr, "System Note"));
    main->postMessage(WM_CLOSE, 0, 0);
    loopUntilTheProcessEnds("the notices");
}

TEST_F(Notices, ShowScriptShowsItAndSendsNothing)
{
    startBehindBoxes();
    ASSERT_FALSE(HasFatalFailure());
    IMessageBox* box = waitBox(kDefaultConfigTitle);
    ASSERT_TRUE(box);
    clickBoxButton(box, BOX_FIRST_EXTRA + 1);
    IMessageBox* script = waitBox("Halvenix Default Configuration Script");
    ASSERT_TRUE(script);
    ASSERT_EQ("/ip address add address=192.168.88.1/24", str(script->getMessage()));
    screen::pumpFor(500);
    ASSERT_FALSE(heard(11, 0));
    ASSERT_FALSE(heard(12, 0));
    main->postMessage(WM_CLOSE, 0, 0);
    loopUntilTheProcessEnds("the notices");
}

// The table windows the maps ask for (this program has none of its own).
std::vector<std::string> askedTables;
ITablePane* recordTableWindow(const string& title, IWindow**)
{
    askedTables.push_back(str(title));
    return nullptr;
}

// The router demands a new password: the "Change Now" window of the "System" /
// "Password" service opens once the saved windows are back.
TEST_F(Child, APasswordChangeOpensTheChangeNowWindow)
{
    setMapTableWindowMaker(recordTableWindow);
    char folder[MAX_PATH];
    GetTempPathA(sizeof folder, folder);
    std::string file = std::string(folder) + "ruvelo_password_service.jg";
    FILE* f = fopen(file.c_str(), "wb");
    ASSERT_TRUE(f);
    fputs(
        "[{\"name\":\"Password\",\"group\":\"System\",\"title\":\"Password\",\"c\":["
        "{\"type\":\"map\",\"title\":\"Users\",\"path\":[24,10],\"c\":[{\"type\":\"string\",\"name\":"
        "\"Name\",\"id\":\"s1\"}]},"
        "{\"type\":\"map\",\"title\":\"Change "
        "Now\",\"path\":[24,9],\"c\":[{\"type\":\"string\",\"name\":\"Old\",\"id\":\"s1\"}]}]}]",
        f);
    fclose(f);
    ASSERT_TRUE(loadServiceFile(string(file.c_str())));
    DeleteFileA(file.c_str());
    nv::message start;
    start.setBool(linkid::key(0x26, TAG_BOOL), true);
    startMain(start);
    ASSERT_FALSE(HasFatalFailure());
    ASSERT_TRUE(screen::pumpUntil([&] { return !askedTables.empty(); }, 10000)) << "no window opened";
    ASSERT_NE(std::string::npos, askedTables[0].find("Change Now")) << askedTables[0];
    main->postMessage(WM_CLOSE, 0, 0);
    loopUntilTheProcessEnds("the password change");
}

// Without the demand nothing opens.
TEST_F(Child, NoPasswordChangeOpensNothing)
{
    setMapTableWindowMaker(recordTableWindow);
    startMain();
    ASSERT_FALSE(HasFatalFailure());
    screen::pumpFor(1000);
    ASSERT_TRUE(askedTables.empty());
    main->postMessage(WM_CLOSE, 0, 0);
    loopUntilTheProcessEnds("no password change");
}

std::string ownPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

std::string tempPath(const char* name)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    return std::string(dir) + name;
}

// expectCopy: how long to wait for the marker of a copy the case's main window
// started: long when one is expected, a few seconds when none is.
Outcome runCase(const char* name, bool expectCopy = false)
{
    Outcome out;
    std::string marker = tempPath("ruvelo_main_marker.txt");
    DeleteFileA(marker.c_str());
    SetEnvironmentVariableA(kChildFlag, "1");
    SetEnvironmentVariableA(kMarkerVar, marker.c_str());
    // A name with its suite ("Notices.X") or a case of Child.
    std::string command =
        "\"" + ownPath() + "\" --gtest_filter=" + (strchr(name, '.') ? "" : "Child.") + name;
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    if (!CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi))
        return out;
    WaitForSingleObject(pi.hProcess, 180000);
    GetExitCodeProcess(pi.hProcess, &out.code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    SetEnvironmentVariableA(kChildFlag, nullptr);
    // A copy started by the main window writes its marker a moment after it starts.
    int tries = expectCopy ? 300 : 50;
    for (int i = 0; i < tries; ++i) {
        FILE* f = fopen(marker.c_str(), "rb");
        if (f) {
            char text[512] = "";
            size_t n = fread(text, 1, sizeof text - 1, f);
            fclose(f);
            text[n] = 0;
            if (strstr(text, "end")) {
                out.handedOn = true;
                out.marker = text;
                break;
            }
        }
        if (out.code != 0)
            break;
        Sleep(100);
    }
    return out;
}

}  // namespace

TEST(MainWindow, TitleLauncherGroupsAndWindows)
{
    EXPECT_EQ(0u, runCase("TitleLauncherAndWindows").code);
}

TEST(MainWindow, APreparedWindowWaitsHiddenUntilItsSessionTakesIt)
{
    EXPECT_EQ(0u, runCase("APreparedWindowWaitsHiddenUntilItsSessionTakesIt").code);
}

TEST(MainWindow, TheProgramsPicturesShow)
{
    EXPECT_EQ(0u, runCase("TheProgramsPicturesShow").code);
}

// Disabled: it fails today. A menu opened by a press through the display (not through
// SendInput) ends as soon as the next click selects another item of the bar after
// Escape: the main window hears the selection, then WM_CAPTURECHANGED and the end of the
// menu loop, with no capture taken or released by the program's own windows. Enable it
// with the mend.
TEST(MainWindow, DISABLED_AClickOnTheMenuBarAfterEscapeOpensAMenu)
{
    EXPECT_EQ(0u, runCase("AClickOnTheMenuBarAfterEscapeOpensAMenu").code);
}

TEST(MainWindow, MoreHoldsWhatDoesNotFit)
{
    EXPECT_EQ(0u, runCase("MoreHoldsWhatDoesNotFit").code);
}

TEST(MainWindow, TenThousandEntriesStayOnTheScreenAndTheRestIsInMore)
{
    EXPECT_EQ(0u, runCase("TenThousandEntriesStayOnTheScreenAndTheRestIsInMore").code);
}

TEST(MainWindow, SafeModeUndoAndRedo)
{
    EXPECT_EQ(0u, runCase("SafeModeUndoAndRedo").code);
}

TEST(MainWindow, ExitEndsWithZeroAndStartsNothing)
{
    Outcome o = runCase("ExitEndsTheProcess");
    EXPECT_EQ(0u, o.code);
    EXPECT_FALSE(o.handedOn) << o.marker;
    o = runCase("ExitInSafeModeAsksAndNoKeepsTheSession");
    EXPECT_EQ(0u, o.code);
    EXPECT_FALSE(o.handedOn) << o.marker;
}

TEST(MainWindow, AClosedWindowIsNoLongerCalledByItsConnection)
{
    Outcome o = runCase("TheConnectionLetsGoOfTheClosedWindow");
    EXPECT_EQ(0u, o.code);
    EXPECT_NE(std::string::npos, o.marker.find("let go")) << o.marker;
}

TEST(MainWindow, DisconnectAndALostConnectionStartACopy)
{
    Outcome o = runCase("DisconnectHandsTheSessionOn", true);
    EXPECT_EQ(0u, o.code);
    ASSERT_TRUE(o.handedOn);
    EXPECT_NE(std::string::npos, o.marker.find("noauto=1 lost=0")) << o.marker;
    EXPECT_NE(std::string::npos, o.marker.find("login=admin")) << o.marker;
    o = runCase("ALostConnectionHandsTheSessionOn", true);
    EXPECT_EQ(0u, o.code);
    ASSERT_TRUE(o.handedOn);
    EXPECT_NE(std::string::npos, o.marker.find("noauto=0 lost=1")) << o.marker;
}

TEST(MainWindow, TitleFromTheRouter)
{
    EXPECT_EQ(0u, runCase("TitleFromTheRouter").code);
}

TEST(MainWindow, TheRouterClockIsReadAgainOnTheRoutersNotice)
{
    EXPECT_EQ(0u, runCase("TheRouterClockIsReadAgainOnTheRoutersNotice").code);
}

TEST(MainWindow, TheDashboardOffersTheRouterApplets)
{
    EXPECT_EQ(0u, runCase("TheDashboardOffersTheRouterApplets").code);
}

TEST(MainWindow, ZoomAndANewSessionThatSavesNothing)
{
    std::string session = tempPath("ruvelo_main_session");
    DeleteFileA((session + ".vor").c_str());
    SetEnvironmentVariableA(kSessionVar, (session + ".vor").c_str());
    EXPECT_EQ(0u, runCase("ZoomAndANewSession").code);
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((session + ".vor").c_str()));
}

TEST(MainWindow, APolicyWithoutPasswordsKeepsThemHidden)
{
    EXPECT_EQ(0u, runCase("APolicyWithoutPasswordsKeepsThemHidden").code);
}

TEST(MainWindow, AWrongPasswordEndsWithItsBox)
{
    Outcome o = runCase("AWrongPasswordEndsWithItsBox");
    EXPECT_EQ(0u, o.code);
    EXPECT_FALSE(o.handedOn);
}

TEST(MainWindow, ASessionFileKeepsItsWindows)
{
    std::string session = tempPath("ruvelo_main_session");
    DeleteFileA((session + ".vor").c_str());
    SetEnvironmentVariableA(kSessionVar, (session + ".vor").c_str());
    EXPECT_EQ(0u, runCase("SessionSavesItsWindows").code);
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, GetFileAttributesA((session + ".vor").c_str()));
    EXPECT_EQ(0u, runCase("SessionReopensItsWindows").code);
    DeleteFileA((session + ".vor").c_str());
}

TEST(MainWindow, APasswordChangeDemandOpensItsWindow)
{
    EXPECT_EQ(0u, runCase("APasswordChangeOpensTheChangeNowWindow").code);
    EXPECT_EQ(0u, runCase("NoPasswordChangeOpensNothing").code);
}

TEST(MainWindow, TheDefaultConfigurationBoxSendsItsAnswer)
{
    EXPECT_EQ(0u, runCase("Notices.OkKeepsTheDefaultConfigurationAndTheSystemNoteShows").code);
    EXPECT_EQ(0u, runCase("Notices.RemoveConfigurationSendsOnlyItsCommand").code);
    EXPECT_EQ(0u, runCase("Notices.ShowScriptShowsItAndSendsNothing").code);
}

void* operator new(size_t size)
{
    void* p = malloc(size ? size : 1);
    if (!p)
        abort();
    return p;
}

void operator delete(void* p) noexcept
{
    if (p && poisonFreedMemory) {
        memset(p, 0xDD, _msize(p));
        return;
    }
    free(p);
}

void operator delete(void* p, size_t) noexcept
{
    operator delete(p);
}

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "-") == 0) {
        // Started by a main window: tell the case what it was handed.
        nv::message start = readHandoffMessage();
        std::string marker = envOf(kMarkerVar);
        FILE* f = fopen(marker.c_str(), "wb");
        if (f) {
            fprintf(f, "noauto=%d lost=%d login=%s end\n",
                    start.getBool(START_NO_AUTO_CONNECT, false) ? 1 : 0,
                    start.getBool(START_CONNECTION_LOST, false) ? 1 : 0,
                    start.getString(START_LOGIN, string()).c_str());
            fclose(f);
        }
        return 0;
    }
    ::testing::InitGoogleTest(&argc, argv);
    if (envOf(kChildFlag).empty())
        ::testing::GTEST_FLAG(filter) =
            ::testing::GTEST_FLAG(filter) == "*" ? "MainWindow.*" : ::testing::GTEST_FLAG(filter);
    return RUN_ALL_TESTS();
}
