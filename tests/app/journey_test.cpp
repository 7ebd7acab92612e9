// The road a user walks: the program's own start-up (the seams ruvelo64.exe installs,
// its command line, its connect window, session start, the descriptor package from
// the router) against the demo router, driven with real clicks and keys on the test
// display. Each step names itself; a failure says which step it was, which windows
// were up, and leaves a screenshot of the screen beside the log.
#include <gtest/gtest.h>

#include <windows.h>
#include <ole2.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include "api/launcher/launcher_window.h"
#include "api/launcher/menu_entry.h"
#include "api/tablepane/table_pane.h"
#include "app/descriptor_engine.h"
#include "app/main/main_window.h"
#include "app/shell_seams.h"
#include "app/shell_windows.h"
#include "app/startup.h"
#include "gen/type/cmap.h"
#include "tests/app/shell_fixture.h"
#include "tests/peer/peer_control.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/screen_shot.h"
#include "vuz/convertor/filter.h"
#include "vuz/mdi/mdi.h"
#include "vuz/table/filter_bar.h"
#include "vuz/table/table.h"

namespace {

// ---- what a failure tells ----

std::string currentStep = "start";

// The titles of this program's shown top-level windows.
std::string shownWindows()
{
    struct Collect {
        std::string text;
    } c;
    EnumWindows(
        [](HWND w, LPARAM data) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(w, &process);
            if (process != GetCurrentProcessId() || !IsWindowVisible(w))
                return TRUE;
            char title[256] = "";
            GetWindowTextA(w, title, sizeof title);
            char cls[64] = "";
            GetClassNameA(w, cls, sizeof cls);
            reinterpret_cast<Collect*>(data)->text += std::string("  [") + cls + "] \"" + title + "\"\n";
            return TRUE;
        },
        reinterpret_cast<LPARAM>(&c));
    return c.text;
}

// On each failed check: the step, the windows, and the screen as a PNG.
class StepReporter : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& r) override
    {
        if (!r.failed())
            return;
        static int shots = 0;
        std::string name = "journey-" + std::to_string(++shots) + ".png";
        std::string path = screen::shotPath(name.c_str(), ".");
        Rect all(Point(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)),
                 Point(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)));
        bool saved = screen::saveCapture(screen::captureScreen(all), path);
        printf("JOURNEY FAILED at step \"%s\"; shown windows:\n%s%s %s\n", currentStep.c_str(),
               shownWindows().c_str(), saved ? "screen saved to" : "could not save the screen to", path.c_str());
        fflush(stdout);
    }
};

void step(const char* name)
{
    currentStep = name;
    printf("journey: %s\n", name);
    fflush(stdout);
}

// ---- the program's windows ----

std::string nameOf(IMenuEntry* e)
{
    string name;
    e->getName(name);
    return str(name);
}

std::vector<std::string> rowsOf(Launcher* l)
{
    std::vector<std::string> out;
    for (int r = 0; IMenuEntry* e = l->entryAtRow(r); ++r)
        out.push_back(nameOf(e));
    return out;
}

IMenuEntry* entryNamed(Launcher* l, const std::string& text)
{
    for (int r = 0; IMenuEntry* e = l->entryAtRow(r); ++r)
        if (nameOf(e) == text)
            return e;
    return nullptr;
}

Point rowPoint(Launcher* l, const std::string& text)
{
    Rect r = l->rowBounds(l->rowOf(entryNamed(l, text)));
    return l->toScreen(Point(r.left + r.width() / 3, r.top + r.height() / 2));
}

// Every text the widgets of a window tree show (labels, edits, boxes).
void textsOf(IWindow* w, std::vector<std::string>& out)
{
    if (!w)
        return;
    std::string t = str(w->getText());
    if (!t.empty())
        out.push_back(t);
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        textsOf(c, out);
}

bool shows(IWindow* w, const std::string& text)
{
    std::vector<std::string> all;
    textsOf(w, all);
    return std::find(all.begin(), all.end(), text) != all.end();
}

std::string listed(IWindow* w)
{
    std::vector<std::string> all;
    textsOf(w, all);
    std::string s;
    for (const std::string& t : all)
        s += "\"" + t + "\" ";
    return s;
}

::TableWindow* tableOf(IWindow* pane)
{
    ITablePane* p = tablePaneOf(pane);
    return p ? dynamic_cast<::TableWindow*>(p->getTable()) : nullptr;
}

// The texts of a table's column, row by row.
std::vector<std::string> columnTexts(::TableWindow* t, const char* column)
{
    std::vector<std::string> out;
    TableModel& m = t->model();
    for (uint32_t c = 0; c < m.columnCount(); ++c) {
        TableColumnRecord* col = m.column(c);
        if (!col || str(col->name) != column)
            continue;
        for (uint32_t r = 0; r < m.rowCount(); ++r)
            out.push_back(str(col->renderer->getText(m.objectForColumn(m.rowObject(r), col))));
    }
    return out;
}

int32_t rowShowing(::TableWindow* t, const char* column, const std::string& text)
{
    std::vector<std::string> texts = columnTexts(t, column);
    for (size_t i = 0; i < texts.size(); ++i)
        if (texts[i] == text)
            return (int32_t)i;
    return -1;
}

// A point on the row's last line (a row with an inline comment shows it on a line of
// its own above the values).
Point rowScreenPoint(::TableWindow* t, int32_t row)
{
    int32_t x = t->columnLeft(0) + 20;
    int32_t bottom = -1;
    TableModel& m = t->model();
    for (int32_t y = t->dataTop(); y < t->getClientAreaBounds().height(); ++y) {
        int32_t top = 0;
        if (m.rowAtOffset(y - t->dataTop() + m.scrollPosition(), &top) == row)
            bottom = y;
    }
    return t->toScreen(Point(x, bottom - 2));
}

// Types letters, digits and dots as keys.
void typeKeys(const std::string& text)
{
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            screen::pressKey((WORD)(c - 'a' + 'A'));
        else if (c >= '0' && c <= '9')
            screen::pressKey((WORD)c);
        else if (c == '.')
            screen::pressKey(VK_OEM_PERIOD);
        else if (c == '/')
            screen::pressKey(VK_DIVIDE);
    }
}

class Journey : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(peer.connect());
    }

    // The program as ruvelo64.exe starts it with an address, a login and a password:
    // the connect window connects by itself, the package comes down, the main window
    // opens.
    void logIn()
    {
        step("log in");
        vector<string> args;
        std::string address = PeerControl::routerHost() + ":" + std::to_string(PeerControl::routerPort());
        args.push_back(string(address.c_str()));
        args.push_back(string("admin"));
        args.push_back(string("demo"));
        int code = 0;
        ASSERT_TRUE(prepareStartup(GetModuleHandleA(nullptr), "journey", args, &code)) << code;
        ASSERT_TRUE(screen::pumpUntil(
            [&] {
                main = getRunningMainWindow();
                return main && main->getPhase() == MAIN_PHASE_LOGGED_IN && main->isVisible();
            },
            120000));
        ASSERT_TRUE(screen::bringToFront(main->getHandle()));
        launcher = main->getLauncherWindow();
        ASSERT_TRUE(screen::waitPainted(launcher->getHandle()));
        // The title reads the router's identity once the System items are in.
        ASSERT_TRUE(screen::pumpUntil(
            [&] {
                char title[256] = "";
                GetWindowTextA(main->getHandle(), title, sizeof title);
                return strstr(title, "(HomeRouter)") != nullptr;
            },
            20000));
    }

    IWindow* activePane() { return main->getMDIArea()->getActivePane(); }

    // Waits for the active pane to be titled `title`.
    bool waitPane(const std::string& title, unsigned ms = 15000)
    {
        return screen::pumpUntil(
            [&] {
                IWindow* p = activePane();
                return p && str(p->getText()) == title;
            },
            ms);
    }

    std::string activeTitle()
    {
        IWindow* p = activePane();
        return p ? str(p->getText()) : std::string("(none)");
    }

    // A click on a launcher row as the user clicks it.
    void clickRow(Launcher* l, const std::string& text)
    {
        ASSERT_NE(nullptr, entryNamed(l, text)) << text;
        screen::clickAt(rowPoint(l, text));
    }

    // The group's submenu, open and on top: the point in the middle of its first row
    // belongs to the submenu, not to the main window under it.
    Launcher* openGroup(const std::string& group)
    {
        screen::bringToFront(main->getHandle());
        clickRow(launcher, group);
        if (!screen::pumpUntil([&] { return launcher->getSubmenu() != nullptr; }))
            return nullptr;
        Launcher* sub = launcher->getSubmenu();
        screen::waitPainted(sub->getHandle());
        return sub;
    }

    bool onTop(Launcher* sub)
    {
        Rect r = sub->rowBounds(0);
        Point p = sub->toScreen(Point(r.left + r.width() / 2, r.top + r.height() / 2));
        POINT pt = {p.x, p.y};
        HWND under = WindowFromPoint(pt);
        return under == sub->getHandle() || IsChild(sub->getHandle(), under);
    }

    // Opens a launcher entry's window and waits for its title.
    void openEntry(Launcher* l, const std::string& entry, const std::string& title)
    {
        clickRow(l, entry);
        ASSERT_TRUE(waitPane(title)) << entry << ": the active window is \"" << activeTitle() << "\"";
    }

    // The window's table shows the router's rows: `text` in `column`.
    ::TableWindow* waitRows(const char* column, const std::string& text)
    {
        ::TableWindow* t = nullptr;
        bool ok = screen::pumpUntil(
            [&] {
                t = tableOf(activePane());
                return t && rowShowing(t, column, text) >= 0;
            },
            15000);
        EXPECT_TRUE(ok) << activeTitle() << ": no row shows " << text << " in " << column
                        << (t ? "" : " (no table)");
        return ok ? t : nullptr;
    }

    void doubleClickRow(::TableWindow* t, int32_t row)
    {
        Point p = rowScreenPoint(t, row);
        screen::mouseSteps({{screen::Mouse::LeftDown, p},
                            {screen::Mouse::LeftUp, p, false},
                            {screen::Mouse::LeftDown, p, false},
                            {screen::Mouse::LeftUp, p, false}});
    }

    // The object window a double click on the row opens shows every value in `values`.
    void openObjectShowing(::TableWindow* t, const char* column, const std::string& row, const std::string& title,
                           std::vector<std::string> values)
    {
        int32_t r = rowShowing(t, column, row);
        ASSERT_GE(r, 0) << row;
        doubleClickRow(t, r);
        ASSERT_TRUE(waitPane(title)) << "the active window is \"" << activeTitle() << "\"";
        IWindow* w = activePane();
        for (const std::string& v : values)
            EXPECT_TRUE(screen::pumpUntil([&] { return shows(w, v); }, 3000))
                << title << " does not show " << v << "; it shows " << listed(w);
    }

    PeerControl peer;
    MainWindow* main = nullptr;
    Launcher* launcher = nullptr;
};

// A user's first day: log in, every launcher entry and group, a table's filter, the
// object windows of objects that never change.
TEST_F(Journey, AUsersDay)
{
    logIn();
    if (HasFatalFailure())
        return;

    step("launcher: the package's entries and groups");
    std::vector<std::string> top = rowsOf(launcher);
    for (const char* e : {"Interfaces", "System", "IP", "System Log"})
        EXPECT_NE(top.end(), std::find(top.begin(), top.end(), e)) << e;

    step("launcher: Interfaces");
    openEntry(launcher, "Interfaces", "Interface List");
    ASSERT_NE(nullptr, waitRows("Name", "ether1"));
    // The package's skin names the log "System Log" and its Topics column "Topic".
    step("launcher: System Log");
    openEntry(launcher, "System Log", "Log");
    ASSERT_NE(nullptr, waitRows("Topic", "interface,info"));

    struct GroupEntry {
        const char* group;
        const char* entry;
        const char* title;
        const char* column;  // null: an object's window
        const char* value;
    };
    const GroupEntry grouped[] = {
        {"IP", "Addresses", "Address List", "Address", "192.168.88.1/24"},
        {"IP", "Routes", "Route List", "Dst. Address", "192.168.88.0/24"},
        {"IP", "DHCP Server", "DHCP Server", "Host Name", "laptop"},
        {"IP", "Firewall", "Firewall", "Chain", "input"},
        {"System", "Identity", "Identity", nullptr, "HomeRouter"},
        {"System", "Resources", "Resources", nullptr, "HX-5009"},
        {"System", "Clock", "Clock", nullptr, nullptr},
    };
    for (const GroupEntry& g : grouped) {
        std::string name = std::string("launcher: ") + g.group + " > " + g.entry;
        step(name.c_str());
        Launcher* sub = openGroup(g.group);
        ASSERT_NE(nullptr, sub) << g.group << " opened no submenu";
        ASSERT_TRUE(onTop(sub)) << g.group << "'s submenu is under another window";
        openEntry(sub, g.entry, g.title);
        if (HasFatalFailure())
            return;
        if (g.column)
            ASSERT_NE(nullptr, waitRows(g.column, g.value));
        else if (g.value)
            EXPECT_TRUE(screen::pumpUntil([&] { return shows(activePane(), g.value); }, 5000))
                << g.title << " does not show " << g.value << "; it shows " << listed(activePane());
    }

    step("an object that never changes: an address");
    {
        Launcher* ip = openGroup("IP");
        ASSERT_NE(nullptr, ip);
        openEntry(ip, "Addresses", "Address List");
    }
    ::TableWindow* addresses = waitRows("Address", "192.168.88.1/24");
    ASSERT_NE(nullptr, addresses);
    openObjectShowing(addresses, "Address", "192.168.88.1/24", "Address <192.168.88.1/24>",
                      {"192.168.88.1/24", "192.168.88.0", "bridge"});

    step("a table's filter: Interfaces, Name contains ether");
    openEntry(launcher, "Interfaces", "Interface List");
    ::TableWindow* interfaces = waitRows("Name", "ether1");
    ASSERT_NE(nullptr, interfaces);
    interfaces->showFilterBar(true);
    FilterBar* bar = interfaces->getFilterBar();
    ASSERT_TRUE(screen::pumpUntil([&] { return bar && bar->isVisible() && bar->rowCount() > 0; }));
    FilterRow* row = bar->row(0);
    ASSERT_TRUE(row->load(string("Name"), FILTER_CONTAINS, string()));
    screen::clickOn(row->valuePart());
    ASSERT_TRUE(screen::pumpUntil([&] { return row->valueEdit()->hasFocus(); }));
    typeKeys("ether");
    ASSERT_TRUE(screen::pumpUntil([&] { return str(row->valueText()) == "ether"; }));
    IWindow* filterButton = bar->filterTool()->getButton(FilterBar::TOOL_FILTER);
    ASSERT_TRUE(screen::pumpUntil([&] { return filterButton->isEnabled(); }));
    screen::clickOn(filterButton);
    ASSERT_TRUE(screen::pumpUntil([&] {
        std::vector<std::string> names = columnTexts(interfaces, "Name");
        return !names.empty() && std::all_of(names.begin(), names.end(), [](const std::string& n) {
            return n.find("ether") != std::string::npos;
        }) && rowShowing(interfaces, "Name", "bridge") < 0;
    })) << "the rows left: " << columnTexts(interfaces, "Name").size();
}

}  // namespace

namespace {
class JourneyHandlers : public ILocalHandlerMaker {
public:
    void createAddressBook(GroupList*, SessionList*) override {}
    // No upgrade check: the test has no server to ask.
    void createUpgradeChecker() override {}
};
}  // namespace

int main(int argc, char** argv)
{
    // The seams ruvelo64.exe installs before its start-up.
    OleInitialize(nullptr);
    setDescriptorEngine(new DescriptorEngine);
    setShellWindows(createShellWindows());
    setLocalHandlerMaker(new JourneyHandlers);
    if (argc > 1 && strcmp(argv[1], "-") == 0) {
        // A copy the program started for itself (a Disconnect's hand-off): the program.
        return runStartup(GetModuleHandleA(nullptr), commandLineTail().c_str(), SW_SHOW);
    }
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StepReporter);
    int rc = RUN_ALL_TESTS();
    // The program's windows are still up: the process ends here, as the program's does.
    fflush(stdout);
    ExitProcess((UINT)rc);
}
