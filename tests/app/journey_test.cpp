// The road a user walks: the program's own start-up (the seams ruvelo64.exe installs,
// its command line, its connect window, session start, the descriptor package from
// the router) against the demo router, driven with real clicks and keys on the test
// display. Each step names itself; a failure says which step it was, which windows
// were up, and leaves a screenshot of the screen beside the log.
#include <gtest/gtest.h>

#include <windows.h>

#include <stdio.h>
#include <stdlib.h>

#include <algorithm>
#include <string>
#include <vector>

#include <thread>

#include "api/dashboard/dashboard.h"
#include "api/terminal/terminal_window.h"
#include "api/launcher/launcher_window.h"
#include "api/launcher/menu_entry.h"
#include "api/tablepane/table_pane.h"
#include "app/clock/dashboard_applets.h"
#include "app/console/console_session.h"
#include "app/descriptor_engine.h"
#include "app/main/main_window.h"
#include "app/main/ole_init.h"
#include "app/connect/connect_window_class.h"
#include "app/shell_seams.h"
#include "app/shell_windows.h"
#include "app/startup.h"
#include "gen/type/cmap.h"
#include "tests/app/process_end.h"
#include "tests/app/shell_fixture.h"
#include "tests/peer/peer_control.h"
#include "tests/terminal/terminal_text.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/typed_keys.h"
#include "tests/toolkit/screen_shot.h"
#include "tests/toolkit/window_tree.h"
#include "vuz/convertor/filter.h"
#include "vuz/graph/graph.h"
#include "vuz/graph/graph_model.h"
#include "vuz/mdi/mdi.h"
#include "vuz/table/filter_bar.h"
#include "vuz/table/table.h"
#include "vuz/window/message_loop.h"

namespace {

// ---- what a failure tells ----

std::string currentStep = "start";

// A journey runs in a process of its own (this program with kRunFlag set), as the
// program ends its process when its main window goes. A copy the program starts for
// itself (after a Disconnect) runs the case kCopyCase names; the copies tell the
// starting case what they saw through the file kMarkerVar names.
const char kRunFlag[] = "RUVELO_JOURNEY_RUN";
const char kCopyCase[] = "RUVELO_JOURNEY_COPY";
const char kMarkerVar[] = "RUVELO_JOURNEY_MARKER";
bool handedOver = false;


void writeMarker(const std::string& text)
{
    std::string path = envOf(kMarkerVar);
    std::string temporary = path + ".new";
    FILE* f = fopen(temporary.c_str(), "wb");
    if (!f)
        return;
    fputs(text.c_str(), f);
    fclose(f);
    MoveFileExA(temporary.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING);
}

std::string readMarker()
{
    FILE* f = fopen(envOf(kMarkerVar).c_str(), "rb");
    if (!f)
        return std::string();
    char text[2048] = "";
    size_t n = fread(text, 1, sizeof text - 1, f);
    fclose(f);
    return std::string(text, n);
}


// The titles of this program's shown top-level windows.
std::string shownWindows()
{
    std::string text;
    for (HWND w : screen::shownWindowsOfProcess()) {
        char title[256] = "";
        GetWindowTextA(w, title, sizeof title);
        char cls[64] = "";
        GetClassNameA(w, cls, sizeof cls);
        text += std::string("  [") + cls + "] \"" + title + "\"\n";
    }
    return text;
}

// On each failed check: the step, the windows, and the screen as a PNG.
class StepReporter : public ::testing::EmptyTestEventListener {
    void OnTestPartResult(const ::testing::TestPartResult& r) override
    {
        if (!r.failed())
            return;
        static int shots = 0;
        std::string name =
            "journey-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++shots) + ".png";
        std::string path = screen::shotPath(name.c_str(), ".");
        Rect all(Point(GetSystemMetrics(SM_XVIRTUALSCREEN), GetSystemMetrics(SM_YVIRTUALSCREEN)),
                 Point(GetSystemMetrics(SM_CXVIRTUALSCREEN), GetSystemMetrics(SM_CYVIRTUALSCREEN)));
        bool saved = screen::saveCapture(screen::captureScreen(all), path);
        std::string panes;
        if (MainWindow* m = getRunningMainWindow()) {
            MDIFrame* area = m->getMDIArea();
            for (unsigned i = 0; area && i < area->getPaneCount(); ++i)
                panes += "  \"" + str(area->getPane(i)->getText()) + "\"" +
                         (area->getPane(i) == area->getActivePane() ? " (active)\n" : "\n");
        }
        printf("JOURNEY FAILED at step \"%s\"; shown windows:\n%sthe main window's windows:\n%s%s %s\n",
               currentStep.c_str(), shownWindows().c_str(), panes.c_str(),
               saved ? "screen saved to" : "could not save the screen to", path.c_str());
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

std::string screenText(ConsoleSession* s)
{
    return screenRows(*s->getTerminal()->getScreen());
}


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

// The first window of the tree that shows `text` (a button, a label).
IWindow* findText(IWindow* w, const std::string& text)
{
    if (!w)
        return nullptr;
    if (w->isVisible() && str(w->getText()) == text)
        return w;
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        if (IWindow* found = findText(c, text))
            return found;
    return nullptr;
}

// The text edits of a window tree, in their order.
void editsOf(IWindow* w, std::vector<IWindow*>& out)
{
    if (!w)
        return;
    if (w->cast(CAST_TEXT_EDIT) && w->isVisible())
        out.push_back(w);
    for (IWindow* c = w->getChild(nullptr); c; c = w->getChild(c))
        editsOf(c, out);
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

// A point on the row's first line (a row with an inline comment shows it on a line of
// its own above the values; a click there takes the row too).
Point rowScreenPoint(::TableWindow* t, int32_t row)
{
    int32_t x = 40;
    TableModel& m = t->model();
    for (int32_t y = t->dataTop(); y < t->getClientAreaBounds().height(); ++y) {
        int32_t top = 0;
        if (m.rowAtOffset(y - t->dataTop() + m.scrollPosition(), &top) == row)
            return t->toScreen(Point(x, y + 2));
    }
    return t->toScreen(Point(x, t->dataTop()));
}

// The middle of a column's header.
Point headerPoint(::TableWindow* t, const char* column)
{
    TableModel& m = t->model();
    for (uint32_t c = 0; c < m.columnCount(); ++c)
        if (m.column(c) && m.column(c)->visible && str(m.column(c)->name) == column) {
            int32_t left = t->columnLeft(c);
            int32_t width = t->columnLeft(c + 1) - left;
            if (width <= 0 || width > 400)
                width = 40;
            return t->toScreen(Point(left + width / 2, t->dataTop() - t->headerHeight() / 2 - 1));
        }
    return Point(-1, -1);
}

// The texts of a shown popup menu's items (separators as "-").
std::vector<std::string> menuTexts(HWND popup)
{
    std::vector<std::string> out;
    HMENU menu = (HMENU)SendMessageA(popup, 0x01E1 /* MN_GETHMENU */, 0, 0);
    for (int i = 0; menu && i < GetMenuItemCount(menu); ++i) {
        char text[128] = "";
        if (GetMenuStringA(menu, (UINT)i, text, sizeof text, MF_BYPOSITION) == 0)
            strcpy(text, "-");
        out.push_back(text);
    }
    return out;
}

// From another thread while the test thread sits in a popup menu's loop: reads the
// menu's items, then picks the one named (Escape when none is).
void pickFromMenu(std::vector<std::string>* items, std::string wanted)
{
    HWND popup = screen::waitForMenu();
    if (popup)
        *items = menuTexts(popup);
    std::vector<WORD> keys;
    int index = 0;
    bool found = false;
    for (const std::string& t : *items) {
        if (t == "-")
            continue;
        ++index;
        if (t.compare(0, wanted.size(), wanted) == 0 && !wanted.empty()) {
            found = true;
            break;
        }
    }
    if (found) {
        keys.assign((size_t)index, (WORD)VK_DOWN);
        keys.push_back(VK_RETURN);
    } else {
        keys.push_back(VK_ESCAPE);
    }
    screen::keysToMenu(keys);
}

class JourneyRun : public ::testing::Test {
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
        waitMainWindow();
        if (HasFatalFailure())
            return;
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

    std::vector<std::string> paneTitles()
    {
        std::vector<std::string> out;
        MDIFrame* area = main->getMDIArea();
        for (unsigned i = 0; i < area->getPaneCount(); ++i)
            out.push_back(str(area->getPane(i)->getText()));
        std::sort(out.begin(), out.end());
        return out;
    }

    // Opens the Session menu by a click on the menu bar and presses the keys in it.
    void sessionMenuKeys(std::vector<WORD> keys)
    {
        ASSERT_TRUE(screen::bringToFront(main->getHandle()));
        RECT item;
        ASSERT_TRUE(GetMenuItemRect(main->getHandle(), GetMenu(main->getHandle()), 0, &item));
        std::thread pick(screen::keysToMenu, keys);
        screen::click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
        pick.join();
    }

    // The main window up and logged in after a login from the connect window.
    void waitMainWindow()
    {
        ASSERT_TRUE(screen::pumpUntil(
            [&] {
                main = getRunningMainWindow();
                return main && main->getPhase() == MAIN_PHASE_LOGGED_IN && main->isVisible();
            },
            120000));
        // As the user finds it: no help to the foreground from the test.
        launcher = main->getLauncherWindow();
        ASSERT_TRUE(screen::waitPainted(launcher->getHandle()));
    }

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
        // Through the X server, as a user's pointer clicks (the run command's display).
        if (!entryNamed(launcher, group))
            return nullptr;
        screen::xdotool("mousemove " + screen::xdotoolPoint(rowPoint(launcher, group)) + " click 1");
        if (!screen::pumpUntil([&] { return launcher->getSubmenu() != nullptr; }))
            return nullptr;
        Launcher* sub = launcher->getSubmenu();
        screen::waitPainted(sub->getHandle());
        return sub;
    }

    // The submenu is on the screen: its place shows the launcher's own background (the
    // main window's empty area under it is darker), not only in the window list.
    bool onTop(Launcher* sub)
    {
        Rect r = sub->rowBounds(0);
        Point p = sub->toScreen(Point(r.left + r.width() / 2, r.top + r.height() / 2));
        POINT pt = {p.x, p.y};
        HWND under = WindowFromPoint(pt);
        if (under != sub->getHandle() && !IsChild(sub->getHandle(), under))
            return false;
        // The launcher's background, at the right end of its first row.
        Rect own = launcher->rowBounds(0);
        Point ownAt = launcher->toScreen(Point(own.right - 3, own.top + own.height() / 2));
        uint32_t background = screen::captureScreen(Rect(ownAt, Point(1, 1))).at(0, 0);
        return screen::pumpUntil([&] {
            RECT w;
            GetWindowRect(sub->getHandle(), &w);
            screen::Capture c = screen::captureScreen(Rect(Point(w.left, w.top), Point(w.right - w.left, w.bottom - w.top)));
            return c.width > 0 && c.count(background) * 2 > c.pixels.size();
        }, 3000);
    }

    // Opens an entry of a launcher group and waits for its window's title.
    void openFromGroup(const char* group, const char* entry, const char* title)
    {
        Launcher* sub = openGroup(group);
        ASSERT_NE(nullptr, sub) << group << " opened no submenu";
        openEntry(sub, entry, title);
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

    // Forgets what the router received so far.
    void forgetReceived() { ASSERT_TRUE(peer.ok("{\"cmd\":\"received\",\"clear\":true}")); }

    // The router's record of the first message with that command to that path since the
    // last forgetReceived, as its JSON text; empty when none came within a few seconds.
    std::string received(const char* path, const char* cmd)
    {
        std::string reply;
        std::string request = std::string("{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":0,\"path\":") +
                              path + ",\"cmd_value\":\"" + cmd + "\"}";
        if (!screen::pumpUntil([&] { return peer.ok(request, &reply); }, 8000))
            return std::string();
        return PeerControl::member(reply, "event");
    }

    // The fields of a received message other than the message's own addressing and the
    // session's keys: what the user changed.
    static std::vector<std::string> changedFields(const std::string& event)
    {
        std::vector<std::string> out;
        size_t fields = event.find("\"fields\": {");
        if (fields == std::string::npos)
            return out;
        size_t end = event.find('}', fields);
        for (size_t p = event.find('"', fields + 11); p != std::string::npos && p < end;) {
            size_t q = event.find('"', p + 1);
            std::string key = event.substr(p + 1, q - p - 1);
            size_t colon = event.find(':', q);
            size_t next = event.find_first_of(",}", colon);
            std::string value = event.substr(colon + 1, next - colon - 1);
            while (!value.empty() && value[0] == ' ')
                value.erase(0, 1);
            // The system's keys (0xFE.... ids, 0xFF.... ids) besides the object's own
            // fields, and named keys, which are the system's.
            bool system = key.find(":0xfe") != std::string::npos || key.find(":0xff") != std::string::npos ||
                          key.find(":0x") == std::string::npos;
            if (!system || key.find("STD_DISABLED") != std::string::npos ||
                key.find("STD_DESCR") != std::string::npos)
                out.push_back(key + "=" + value);
            p = event.find('"', next);
        }
        std::sort(out.begin(), out.end());
        return out;
    }

    IWindow* button(const char* text)
    {
        IWindow* b = nullptr;
        screen::pumpUntil([&] { return (b = findText(activePane(), text)) != nullptr && b->isEnabled(); });
        return b;
    }

    void clickButton(const char* text)
    {
        IWindow* b = button(text);
        ASSERT_NE(nullptr, b) << "no enabled \"" << text << "\" in " << activeTitle() << ": " << listed(activePane());
        screen::clickOn(b);
    }

    // Types into the n-th text edit of the active window, replacing its text.
    void typeInto(size_t n, const std::string& text)
    {
        std::vector<IWindow*> edits;
        editsOf(activePane(), edits);
        ASSERT_LT(n, edits.size()) << activeTitle() << " has " << edits.size() << " edits";
        replaceText(edits[n], text);
    }

    // Shows the table's filter bar, chooses the column and operator in its first row,
    // types the value and presses the row's Filter button.
    void applyFilter(::TableWindow* t, const char* column, unsigned op, const std::string& value)
    {
        t->showFilterBar(true);
        FilterBar* bar = t->getFilterBar();
        ASSERT_TRUE(screen::pumpUntil([&] { return bar && bar->isVisible() && bar->rowCount() > 0; }));
        FilterRow* row = bar->row(0);
        ASSERT_TRUE(row->load(string(column), (int32_t)op, string())) << column << " offers no filter";
        ASSERT_EQ((int32_t)op, row->operatorKey()) << column << " does not offer the operator";
        screen::clickOn(row->valuePart());
        ASSERT_TRUE(screen::pumpUntil([&] { return row->valueEdit()->hasFocus(); }));
        screen::typeText(value);
        ASSERT_TRUE(screen::pumpUntil([&] { return str(row->valueText()) == value; })) << str(row->valueText());
        IWindow* filterButton = bar->filterTool()->getButton(FilterBar::TOOL_FILTER);
        ASSERT_TRUE(screen::pumpUntil([&] { return filterButton->isEnabled(); }));
        screen::clickOn(filterButton);
    }

    // The context menu of a table's first row by a right click: its items; the one
    // named is chosen.
    std::vector<std::string> rowMenu(::TableWindow* t, const char* item)
    {
        std::vector<std::string> items;
        std::thread pick(pickFromMenu, &items, std::string(item));
        Point p = rowScreenPoint(t, 0);
        screen::click(p.x, p.y, true);
        pick.join();
        return items;
    }

    // The edit of the active window that shows `text`.
    IWindow* editShowing(const std::string& text)
    {
        std::vector<IWindow*> edits;
        editsOf(activePane(), edits);
        for (IWindow* e : edits)
            if (str(e->getText()) == text)
                return e;
        return nullptr;
    }

    // Clicks into the edit and types the text over what it showed.
    void replaceText(IWindow* e, const std::string& text)
    {
        screen::clickOn(e);
        ASSERT_TRUE(screen::pumpUntil([&] { return e->hasFocus(); }));
        screen::pressKey('A', true);
        screen::pressKey(VK_DELETE);
        screen::typeText(text);
        ASSERT_TRUE(screen::pumpUntil([&] { return str(e->getText()) == text; }))
            << "the edit shows \"" << str(e->getText()) << "\"";
    }

    // This program's shown top-level windows other than the main window.
    std::vector<HWND> otherWindows()
    {
        std::vector<HWND> found = screen::shownWindowsOfProcess();
        found.erase(std::remove(found.begin(), found.end(), main->getHandle()), found.end());
        return found;
    }

    void selectRow(::TableWindow* t, const char* column, const std::string& text)
    {
        int32_t r = rowShowing(t, column, text);
        ASSERT_GE(r, 0) << text;
        // The first click on a window that is not the active one may only activate it.
        bool selected = false;
        for (int attempt = 0; attempt < 3 && !selected; ++attempt) {
            screen::clickAt(rowScreenPoint(t, r));
            selected = screen::pumpUntil([&] { return t->model().isSelected((uint32_t)r); }, 2000);
        }
        std::string seen;
        for (uint32_t i = 0; i < t->model().rowCount(); ++i)
            seen += t->model().isSelected(i) ? "S" : "-";
        Point p = rowScreenPoint(t, r);
        ASSERT_TRUE(selected) << "row " << r << " (" << text << ") is not selected; selection " << seen
                              << " clicked at " << p.x << "," << p.y << " dataTop " << t->dataTop()
                              << " rowHeight " << t->model().rowHeight();
    }

    PeerControl peer;
    MainWindow* main = nullptr;
    Launcher* launcher = nullptr;
};

// A user's first day: log in, every launcher entry and group, a table's filter, the
// object windows of objects that never change.
TEST_F(JourneyRun, AUsersDay)
{
    logIn();
    if (HasFatalFailure())
        return;

    // The program's main window as a user finds it after the login: the connect window
    // that was active has gone, and nothing activated the main window since.
    SetForegroundWindow(GetDesktopWindow());
    screen::pumpUntil([&] { return GetActiveWindow() != main->getHandle(); }, 3000);
    printf("journey: the main window is %sthe active window\n", GetActiveWindow() == main->getHandle() ? "" : "not ");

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
        if (g.column) {
            ASSERT_NE(nullptr, waitRows(g.column, g.value));
        } else if (g.value) {
            EXPECT_TRUE(screen::pumpUntil([&] { return shows(activePane(), g.value); }, 5000))
                << g.title << " does not show " << g.value << "; it shows " << listed(activePane());
        }
    }

    step("an object that never changes: an address");
    openFromGroup("IP", "Addresses", "Address List");
    ::TableWindow* addresses = waitRows("Address", "192.168.88.1/24");
    ASSERT_NE(nullptr, addresses);
    openObjectShowing(addresses, "Address", "192.168.88.1/24", "Address <192.168.88.1/24>",
                      {"192.168.88.1/24", "192.168.88.0", "bridge"});

    clickButton("Cancel");
    ASSERT_TRUE(screen::pumpUntil([&] { return activeTitle() != "Address <192.168.88.1/24>"; }));

    step("edit a route: Apply, a refused value, OK");
    openFromGroup("IP", "Routes", "Route List");
    ::TableWindow* routes = waitRows("Dst. Address", "172.16.0.0/12");
    ASSERT_NE(nullptr, routes);
    openObjectShowing(routes, "Dst. Address", "172.16.0.0/12", "Route <172.16.0.0/12>",
                      {"172.16.0.0/12", "10.10.10.2", "ether3", "1", "30"});
    if (HasFatalFailure())
        return;
    IWindow* distance = editShowing("1");
    ASSERT_NE(nullptr, distance) << listed(activePane());
    forgetReceived();
    replaceText(distance, "5");
    clickButton("Apply");
    std::string set = received("[26,2]", "CMD_SETOBJ");
    ASSERT_FALSE(set.empty()) << "the router received no change";
    EXPECT_EQ((std::vector<std::string>{"u32:0x4=5"}), changedFields(set)) << set;
    // A distance above its maximum is refused with its message, and nothing is sent.
    forgetReceived();
    replaceText(distance, "300");
    clickButton("OK");
    std::vector<HWND> boxes;
    ASSERT_TRUE(screen::pumpUntil([&] { return !(boxes = otherWindows()).empty(); }))
        << "no message for a refused value";
    {
        IWindow* box = IWindow::findWindow(boxes[0]);
        ASSERT_NE(nullptr, box);
        EXPECT_TRUE(shows(box, "Error in Distance - decimal number in range [0;255] expected!")) << listed(box);
        ASSERT_TRUE(screen::bringToFront(boxes[0]));
        screen::pressKey(VK_RETURN);
        ASSERT_TRUE(screen::pumpUntil([&] { return otherWindows().empty(); }));
    }
    EXPECT_TRUE(peer.ok("{\"cmd\":\"wait\",\"event\":\"message\",\"timeout_ms\":0,\"path\":[26,2],"
                        "\"cmd_value\":\"CMD_SETOBJ\",\"absent\":true}"));
    replaceText(distance, "6");
    clickButton("OK");
    set = received("[26,2]", "CMD_SETOBJ");
    EXPECT_EQ((std::vector<std::string>{"u32:0x4=6"}), changedFields(set)) << set;
    ASSERT_TRUE(waitPane("Route List")) << "OK left " << activeTitle() << " open";
    ASSERT_TRUE(screen::pumpUntil([&] {
        TableModel& m = routes->model();
        (void)m;
        std::vector<std::string> d = columnTexts(routes, "Distance");
        int32_t r = rowShowing(routes, "Dst. Address", "172.16.0.0/12");
        return r >= 0 && d[(size_t)r] == "6";
    }));

    step("add an address, disable, enable, comment, remove");
    openFromGroup("IP", "Addresses", "Address List");
    addresses = waitRows("Address", "192.168.88.1/24");
    ASSERT_NE(nullptr, addresses);
    forgetReceived();
    clickButton("Add");
    ASSERT_TRUE(waitPane("New Address")) << "Add opened " << activeTitle();
    typeInto(0, "10.20.30.1/24");
    clickButton("OK");
    std::string add = received("[26,1]", "CMD_ADDOBJ");
    ASSERT_FALSE(add.empty()) << "the router received no new address; shown: " << listed(activePane());
    {
        std::vector<std::string> f = changedFields(add);
        EXPECT_NE(f.end(), std::find(f.begin(), f.end(), "u32:0x1=18748426")) << add;
        EXPECT_NE(f.end(), std::find(f.begin(), f.end(), "u32:0x2=16777215")) << add;
    }
    ASSERT_TRUE(waitPane("Address List"));
    ASSERT_NE(nullptr, waitRows("Address", "10.20.30.1/24"));
    ASSERT_TRUE(screen::pumpUntil([&] {
        int32_t r = rowShowing(addresses, "Address", "10.20.30.1/24");
        return r >= 0 && columnTexts(addresses, "Network")[(size_t)r] == "10.20.30.0";
    })) << "the router's network for the new address does not show";
    selectRow(addresses, "Address", "10.20.30.1/24");
    forgetReceived();
    clickButton("Disable");
    set = received("[26,1]", "CMD_SETOBJ");
    EXPECT_NE(std::string::npos, set.find("STD_DISABLED\": true")) << set;
    forgetReceived();
    clickButton("Enable");
    set = received("[26,1]", "CMD_SETOBJ");
    EXPECT_NE(std::string::npos, set.find("STD_DISABLED\": false")) << set;
    forgetReceived();
    clickButton("Comment");
    ASSERT_TRUE(waitPane("Comment for Address <10.20.30.1/24>")) << "Comment opened " << activeTitle();
    {
        // A user types at once: the editor has the focus without a click into it.
        std::vector<IWindow*> edits;
        editsOf(activePane(), edits);
        ASSERT_FALSE(edits.empty()) << activeTitle() << " has no editor";
        IWindow* editor = edits[0];
        ASSERT_TRUE(screen::pumpUntil([&] { return editor->hasFocus(); }))
            << "the comment window does not take what is typed";
        screen::typeText("lab");
        ASSERT_TRUE(screen::pumpUntil([&] { return editor->getText() == string("lab"); }))
            << editor->getText().c_str();
    }
    clickButton("OK");
    set = received("[26,1]", "CMD_SETOBJ");
    EXPECT_NE(std::string::npos, set.find("STD_DESCR\": \"lab\"")) << set;
    ASSERT_TRUE(waitPane("Address List"));
    selectRow(addresses, "Address", "10.20.30.1/24");
    forgetReceived();
    clickButton("Remove");
    std::string removed = received("[26,1]", "CMD_REMOVEOBJ");
    EXPECT_FALSE(removed.empty());
    EXPECT_TRUE(screen::pumpUntil([&] { return rowShowing(addresses, "Address", "10.20.30.1/24") < 0; }));

    step("a console from the launcher");
    {
        ConsoleSession* before = lastConsoleSession();
        clickRow(launcher, "New Terminal");
        ConsoleSession* console = nullptr;
        ASSERT_TRUE(screen::pumpUntil([&] { return (console = lastConsoleSession()) != before && console; }))
            << "no console opened";
        ASSERT_TRUE(screen::pumpUntil([&] { return screenText(console).find("[admin@HX-5009] >") != std::string::npos; },
                                      15000))
            << screenText(console);
        // Typed keys reach the router's shell and its answer shows. A user types at once:
        // the new window has the focus without a click into it.
        IWindow* terminal = console->getTerminal();
        ASSERT_TRUE(screen::pumpUntil([&] { return terminal->hasFocus(); }))
            << "a terminal opened from the launcher does not take what is typed";
        screen::typeText("echo journey");
        screen::pressKey(VK_RETURN);
        ASSERT_TRUE(screen::pumpUntil([&] { return screenText(console).find("\njourney\n") != std::string::npos; }))
            << screenText(console);
    }

    step("the dashboard applets");
    {
        Dashboard* d = mainDashboard();
        ASSERT_NE(nullptr, d);
        HMENU dashboard = GetSubMenu(GetMenu(main->getHandle()), 2);
        ASSERT_NE(nullptr, dashboard);
        for (const char* applet : {"Add CPU", "Add Uptime"}) {
            std::vector<std::string> now;
            for (int i = 0; i < GetMenuItemCount(dashboard); ++i) {
                char text[64] = "";
                GetMenuStringA(dashboard, (UINT)i, text, sizeof text, MF_BYPOSITION);
                now.push_back(text);
            }
            auto at = std::find(now.begin(), now.end(), applet);
            ASSERT_NE(now.end(), at) << applet << " is not offered";
            std::vector<WORD> keys((size_t)(at - now.begin()) + 1, (WORD)VK_DOWN);
            keys.push_back(VK_RETURN);
            uint32_t shown = d->shownCount();
            RECT item;
            ASSERT_TRUE(GetMenuItemRect(main->getHandle(), GetMenu(main->getHandle()), 2, &item));
            std::thread pick(screen::keysToMenu, keys);
            screen::click((item.left + item.right) / 2, (item.top + item.bottom) / 2);
            pick.join();
            ASSERT_TRUE(screen::pumpUntil([&] { return d->shownCount() == shown + 1; })) << applet;
        }
        AppletWindow* cpu = nullptr;
        AppletWindow* uptime = nullptr;
        for (uint32_t i = 0; i < d->shownCount(); ++i) {
            AppletWindow* a = dynamic_cast<AppletWindow*>(d->shownWindow(i));
            if (a && str(a->getLabel()) == "CPU:")
                cpu = a;
            if (a && str(a->getLabel()) == "Uptime:")
                uptime = a;
        }
        ASSERT_TRUE(cpu && uptime);
        // The router's figures, which move every second.
        ASSERT_TRUE(screen::pumpUntil([&] {
            std::string v = str(cpu->getValue());
            return v.size() > 1 && v.back() == '%';
        })) << str(cpu->getValue());
        std::string first = str(uptime->getValue());
        ASSERT_TRUE(screen::pumpUntil([&] { return str(uptime->getValue()) != first; }, 8000)) << first;
    }

    step("a table: sort by a header, the context menu's view modes and its column chooser");
    {
        openEntry(launcher, "Interfaces", "Interface List");
        ::TableWindow* t = waitRows("Name", "ether1");
        ASSERT_NE(nullptr, t);
        std::vector<std::string> before = columnTexts(t, "MAC Address");
        Point mac = headerPoint(t, "MAC Address");
        ASSERT_GE(mac.x, 0);
        screen::clickAt(mac);
        auto sorted = [&](bool up) {
            std::vector<std::string> v = columnTexts(t, "MAC Address");
            for (size_t i = 1; i < v.size(); ++i)
                if (up ? v[i - 1] > v[i] : v[i - 1] < v[i])
                    return false;
            return true;
        };
        ASSERT_TRUE(screen::pumpUntil([&] { return columnTexts(t, "MAC Address") != before && (sorted(true) || sorted(false)); }))
            << "the MAC Address header sorted nothing";
        bool up = sorted(true);
        screen::clickAt(mac);
        ASSERT_TRUE(screen::pumpUntil([&] { return sorted(!up) && !sorted(up); })) << "a second click kept the order";

        // The context menu on a row: the view modes, then its column chooser.
        std::vector<std::string> items = rowMenu(t, "Detail Mode");
        for (const char* item : {"Show Categories", "Detail Mode", "Inline Comments", "Show Columns...", "Add",
                                 "Remove", "Enable", "Disable", "Comment"})
            EXPECT_NE(items.end(), std::find_if(items.begin(), items.end(), [&](const std::string& i) {
                          return i.compare(0, strlen(item), item) == 0;
                      })) << item << " is not in the context menu";
        ASSERT_TRUE(screen::pumpUntil([&] { return t->model().isDetailMode(); })) << "Detail Mode did not switch on";
        items = rowMenu(t, "Detail Mode");
        ASSERT_TRUE(screen::pumpUntil([&] { return !t->model().isDetailMode(); })) << "Detail Mode did not switch off";
        items = rowMenu(t, "Show Categories");
        ASSERT_TRUE(screen::pumpUntil([&] { return t->model().isShowingCategories(); }));
        items = rowMenu(t, "Show Categories");
        ASSERT_TRUE(screen::pumpUntil([&] { return !t->model().isShowingCategories(); }));
        items = rowMenu(t, "Show Columns...");
        ASSERT_TRUE(waitPane("Columns")) << "Show Columns... opened " << activeTitle();
        auto mtuShown = [&] {
            TableModel& m = t->model();
            int32_t c = m.columnIndexOf(string("MTU"));
            return c >= 0 && m.column((uint32_t)c)->visible;
        };
        ASSERT_TRUE(mtuShown());
        IWindow* box = nullptr;
        ASSERT_TRUE(screen::pumpUntil([&] { return (box = findText(activePane(), "MTU")) != nullptr; }))
            << listed(activePane());
        screen::clickOn(box);
        clickButton("OK");
        ASSERT_TRUE(screen::pumpUntil([&] { return !mtuShown(); })) << "the chooser's OK left MTU shown";
    }

    step("a table's find box: Interfaces, wlan");
    {
        openEntry(launcher, "Interfaces", "Interface List");
        ::TableWindow* t = waitRows("Name", "ether1");
        ASSERT_NE(nullptr, t);
        std::vector<IWindow*> edits;
        editsOf(activePane(), edits);
        ASSERT_FALSE(edits.empty()) << "no find box";
        screen::clickOn(edits[0]);
        ASSERT_TRUE(screen::pumpUntil([&] { return edits[0]->hasFocus(); }));
        screen::typeText("wlan");
        ASSERT_TRUE(screen::pumpUntil([&] {
            int32_t r = rowShowing(t, "Name", "wlan1");
            return r >= 0 && t->model().isSelected((uint32_t)r) && t->model().selectionCount() == 1;
        })) << "find did not take the user to wlan1";
    }

    // A filter of each kind, the text one last: the one that overflowed the stack.
    struct FilterCase {
        const char* group;  // null: an entry of the launcher itself
        const char* entry;
        const char* title;
        const char* keyColumn;
        const char* column;
        unsigned op;
        const char* value;
        std::vector<std::string> left;  // the key column's texts left, sorted
    };
    const FilterCase filters[] = {
        {"IP", "Routes", "Route List", "Dst. Address", "Distance", FILTER_GREATER, "0",
         {"0.0.0.0/0", "172.16.0.0/12"}},
        {"IP", "Addresses", "Address List", "Address", "Address", FILTER_IN, "192.168.0.0/16", {"192.168.88.1/24"}},
        {nullptr, "Interfaces", "Interface List", "Name", "Name", FILTER_CONTAINS, "ether",
         {"ether1", "ether2", "ether3", "ether4"}},
    };
    for (const FilterCase& f : filters) {
        std::string name = std::string("a filter: ") + f.title + ", " + f.column + " " + f.value;
        step(name.c_str());
        if (f.group)
            openFromGroup(f.group, f.entry, f.title);
        else
            openEntry(launcher, f.entry, f.title);
        ::TableWindow* t = waitRows(f.keyColumn, f.left[0]);
        ASSERT_NE(nullptr, t);
        applyFilter(t, f.column, f.op, f.value);
        if (HasFatalFailure())
            return;
        std::vector<std::string> left;
        ASSERT_TRUE(screen::pumpUntil([&] {
            left = columnTexts(t, f.keyColumn);
            std::sort(left.begin(), left.end());
            return left == f.left;
        })) << "the rows left: " << left.size();
    }
}

}  // namespace

namespace {

// After a day's work: Session > Disconnect. The process ends by itself with 0 and hands
// its session to a copy, which shows the connect window (ReconnectAfterDisconnect).
TEST_F(JourneyRun, WorkThenDisconnect)
{
    logIn();
    if (HasFatalFailure())
        return;
    step("open windows to come back to");
    openEntry(launcher, "Interfaces", "Interface List");
    ASSERT_NE(nullptr, waitRows("Name", "ether1"));
    step("Session > Disconnect");
    // A menu that the activation of its window closes as it opens (a busy machine) takes
    // no keys: the user opens it again.
    bool ended = false;
    for (int attempt = 0; attempt < 3 && !ended; ++attempt) {
        sessionMenuKeys({VK_UP, VK_UP, VK_RETURN});
        ended = screen::pumpUntil(
            [&] {
                MainWindow* m = getRunningMainWindow();
                return !m || m->getPhase() != MAIN_PHASE_LOGGED_IN;
            },
            5000);
    }
    ASSERT_TRUE(ended) << "the main window did not disconnect";
    loopUntilTheProcessEnds("Disconnect");
}

// The copy a Disconnect started: its connect window, a wrong password with its message,
// the right one, the main window again; then windows to be restored, and Exit.
TEST_F(JourneyRun, ReconnectAfterDisconnect)
{
    step("the copy's connect window");
    vector<string> args;
    args.push_back(string("-"));
    int code = 0;
    ASSERT_TRUE(prepareStartup(GetModuleHandleA(nullptr), "-", args, &code)) << code;
    ConnectWindow* connect = nullptr;
    ASSERT_TRUE(screen::pumpUntil([&] {
        connect = dynamic_cast<ConnectWindow*>(getMainWindow());
        return connect && connect->isVisible();
    }, 30000)) << "no connect window after the hand-off";
    ASSERT_TRUE(screen::bringToFront(connect->getHandle()));
    auto status = [&] { return str(connect->statusText()); };
    step("a wrong password");
    ITextEdit* password = connect->passwordEdit();
    IWindow* passwordWindow = dynamic_cast<IWindow*>(password);
    ASSERT_NE(nullptr, passwordWindow);
    replaceText(passwordWindow, "nope");
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return status() == "ERROR: wrong username or password"; }, 30000)) << status();
    step("the right password");
    replaceText(passwordWindow, "demo");
    screen::pressKey(VK_RETURN);
    waitMainWindow();
    if (HasFatalFailure())
        return;
    step("windows for the next start, then Exit");
    openEntry(launcher, "System Log", "Log");
    ASSERT_NE(nullptr, waitRows("Topic", "interface,info"));
    std::string titles;
    for (const std::string& t : paneTitles())
        titles += t + "|";
    writeMarker(std::string(HasFailure() ? "failed" : "reconnected") + " panes=" + titles + " end");
    clickRow(launcher, "Exit");
    loopUntilTheProcessEnds("Exit");
}

// The next start: the windows open at Exit come back; then every window of the program
// is closed from outside, as a session's end closes them, and the process ends.
TEST_F(JourneyRun, WindowsRestoredThenEveryWindowClosed)
{
    std::string marker = readMarker();
    size_t at = marker.find("panes=");
    ASSERT_NE(std::string::npos, at) << marker;
    std::string titles = marker.substr(at + 6, marker.rfind(" end") - at - 6);
    logIn();
    if (HasFatalFailure())
        return;
    step("the windows of the last session");
    ASSERT_TRUE(screen::pumpUntil([&] {
        std::string now;
        for (const std::string& t : paneTitles())
            now += t + "|";
        return now == titles;
    })) << "expected " << titles;
    step("every window closed");
    EnumWindows(
        [](HWND w, LPARAM) -> BOOL {
            DWORD process = 0;
            GetWindowThreadProcessId(w, &process);
            if (process == GetCurrentProcessId())
                PostMessageA(w, WM_CLOSE, 0, 0);
            return TRUE;
        },
        0);
    loopUntilTheProcessEnds("every window was closed");
}

// A router whose package has a graph of sample lists ("bigarray") and whose answers
// hurt it: time and value lists of different lengths both ways, empty lists, and counts
// that claim more (and fewer) elements than the message holds. The form samples them
// several times, still takes typing, closes, and the program ends with 0.
const char kSamplesService[] =
    "[{\"name\": \"Samples\", \"title\": \"Samples\", \"prio\": 1, \"c\": ["
    "  {\"type\": \"item\", \"title\": \"Samples\", \"path\": [91, 1], \"autorefresh\": 300, \"c\": ["
    "    {\"type\": \"string\", \"name\": \"Note\", \"id\": \"s1\"},"
    "    {\"type\": \"multibignumber\", \"name\": \"Values\", \"id\": \"Q2\", \"nonpublic\": 1,"
    "     \"c\": {\"type\": \"bignumber\"}},"
    "    {\"type\": \"multinumber\", \"name\": \"Times\", \"id\": \"U3\", \"nonpublic\": 1,"
    "     \"c\": {\"type\": \"number\"}},"
    "    {\"type\": \"number\", \"name\": \"Base\", \"id\": \"u4\", \"ro\": 1},"
    "    {\"type\": \"graph\", \"name\": \"History\", \"bigarray\": 1, \"xoffset\": \"Base\","
    "     \"curves\": [{\"name\": \"Values\", \"time\": \"Times\"}]}]}]}]";

// The router's answers to the form's polls, in turn; the last repeats.
const char* const kSampleAnswers[] = {
    // more values than times, then more times than values
    "{\"fields\": {\"u64[]:0x2\": [1, 2, 3, 4, 5], \"u32[]:0x3\": [10, 20, 30], \"u32:0x4\": 1000}}",
    "{\"fields\": {\"u64[]:0x2\": [6, 7, 8], \"u32[]:0x3\": [40, 50, 60, 70, 80], \"u32:0x4\": 1000}}",
    // both empty; one empty and the other not, both ways
    "{\"fields\": {\"u64[]:0x2\": [], \"u32[]:0x3\": [], \"u32:0x4\": 1000}}",
    "{\"fields\": {\"u64[]:0x2\": [], \"u32[]:0x3\": [90, 100, 110, 120], \"u32:0x4\": 1000}}",
    "{\"fields\": {\"u64[]:0x2\": [9, 10, 11, 12], \"u32:0x4\": 1000}}",
    // counts of the largest the message form holds over two elements each
    "{\"fields\": {\"u64[]:0x2\": [13, 14], \"u32[]:0x3\": [130, 140], \"u32:0x4\": 1000},"
    " \"claims\": {\"u64[]:0x2\": 65535, \"u32[]:0x3\": 65535}}",
    // a count below the elements that follow (their bytes read as fields of their own)
    "{\"fields\": {\"u64[]:0x2\": [15, 16, 17], \"u32[]:0x3\": [150, 160, 170], \"u32:0x4\": 1000},"
    " \"claims\": {\"u64[]:0x2\": 1}}",
    // times near the top of the range: base + time wraps
    "{\"fields\": {\"u64[]:0x2\": [18, 19], \"u32[]:0x3\": [4294967295, 4294967294], \"u32:0x4\": 1000}}",
    // and a router that answers sanely again
    "{\"fields\": {\"string:0x1\": \"sampled\", \"u64[]:0x2\": [21, 22, 23],"
    " \"u32[]:0x3\": [2000, 2001, 2002], \"u32:0x4\": 1000}}",
};

TEST_F(JourneyRun, AGraphOfSampleListsFromAHostileRouter)
{
    step("a router with a graph of sample lists");
    std::string text;
    for (const char* c = kSamplesService; *c; ++c)
        text += *c == '"' ? std::string("\\\"") : std::string(1, *c);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"package_add\",\"name\":\"samples.jg\",\"text\":\"" + text + "\"}"));
    // Whatever else the form asks (a change, its policies) gets a plain answer; its
    // reads get the hostile ones.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[91,1],\"reply\":{}}"));
    std::string answers;
    for (const char* a : kSampleAnswers)
        answers += (answers.empty() ? "" : ",") + std::string(a);
    std::string reply;
    ASSERT_TRUE(peer.ok(
        "{\"cmd\":\"register\",\"path\":[91,1],\"cmd_value\":\"CMD_GET\",\"answers\":[" + answers + "]}",
        &reply))
        << reply;
    std::string handler = PeerControl::member(reply, "id");
    // How many reads the router has answered.
    auto reads = [&] {
        std::string all = peer.call("{\"cmd\":\"handlers\"}");
        size_t at = all.find("{\"id\": " + handler + ",");
        size_t calls = at == std::string::npos ? at : all.find("\"calls\": ", at);
        return calls == std::string::npos ? 0 : atoi(all.c_str() + calls + 9);
    };
    logIn();
    if (HasFatalFailure())
        return;

    step("open the form from the launcher");
    openEntry(launcher, "Samples", "Samples");
    if (HasFatalFailure())
        return;
    IWindow* form = activePane();
    step("the router answers every read of its");
    const int all = (int)(sizeof kSampleAnswers / sizeof kSampleAnswers[0]);
    ASSERT_TRUE(screen::pumpUntil([&] { return reads() >= all + 2; }, 60000))
        << "the form read " << reads() << " times";
    // The sane answer has come back: the graph holds its three samples at base + time.
    IGraph* graph = findIn<IGraph>(form);
    ASSERT_NE(nullptr, graph) << listed(form);
    EXPECT_TRUE(screen::pumpUntil(
        [&] {
            IGraphModel* m = graph->getModel();
            return m && m->getValue(0, 3000) == 21 && m->getValue(0, 3001) == 22 &&
                   m->getValue(0, 3002) == 23;
        },
        5000));

    step("type into the form while it samples");
    IWindow* note = editShowing("sampled");
    ASSERT_NE(nullptr, note) << listed(form);
    replaceText(note, "typed while sampling");
    if (HasFatalFailure())
        return;
    int before = reads();
    ASSERT_TRUE(screen::pumpUntil([&] { return reads() >= before + 2; }, 10000));
    EXPECT_EQ("typed while sampling", str(note->getText())) << "a read took what the user typed";

    step("close the form");
    clickButton("Cancel");
    ASSERT_TRUE(screen::pumpUntil([&] { return activeTitle() != "Samples"; })) << activeTitle();

    step("close the main window");
    PostMessageA(main->getHandle(), WM_CLOSE, 0, 0);
    loopUntilTheProcessEnds("the main window was closed");
}

// ---- the cases that start the journeys ----

std::string ownPath()
{
    char path[MAX_PATH];
    GetModuleFileNameA(nullptr, path, sizeof path);
    return path;
}

// Runs one journey in a copy of this program and answers its exit code.
DWORD runJourney(const char* name)
{
    SetEnvironmentVariableA(kRunFlag, "1");
    std::string command = "\"" + ownPath() + "\" --gtest_filter=JourneyRun." + name;
    STARTUPINFOA si;
    ZeroMemory(&si, sizeof si);
    si.cb = sizeof si;
    PROCESS_INFORMATION pi;
    DWORD code = 0xFFFFFFFF;
    if (CreateProcessA(nullptr, &command[0], nullptr, nullptr, TRUE, 0, nullptr, nullptr, &si, &pi)) {
        WaitForSingleObject(pi.hProcess, INFINITE);
        GetExitCodeProcess(pi.hProcess, &code);
        CloseHandle(pi.hThread);
        CloseHandle(pi.hProcess);
    }
    SetEnvironmentVariableA(kRunFlag, nullptr);
    return code;
}

TEST(Journey, AUsersDay)
{
    EXPECT_EQ(0u, runJourney("AUsersDay"));
}

TEST(Journey, ASessionEndsAndComesBack)
{
    char dir[MAX_PATH];
    GetTempPathA(sizeof dir, dir);
    std::string marker = std::string(dir) + "ruvelo_journey_marker.txt";
    DeleteFileA(marker.c_str());
    SetEnvironmentVariableA(kMarkerVar, marker.c_str());
    SetEnvironmentVariableA(kCopyCase, "JourneyRun.ReconnectAfterDisconnect");
    // The process that disconnected ends with 0; its copy reconnects and exits.
    EXPECT_EQ(0u, runJourney("WorkThenDisconnect"));
    for (int i = 0; i < 1200 && readMarker().find(" end") == std::string::npos; ++i)
        Sleep(100);
    std::string copy = readMarker();
    ASSERT_EQ(0u, copy.find("reconnected")) << "the copy after the Disconnect: " << copy;
    SetEnvironmentVariableA(kCopyCase, nullptr);
    EXPECT_EQ(0u, runJourney("WindowsRestoredThenEveryWindowClosed"));
}

// Last: the router it leaves behind serves one more service and hostile answers.
TEST(Journey, AHostileRouterFeedsAGraphOfSampleLists)
{
    EXPECT_EQ(0u, runJourney("AGraphOfSampleListsFromAHostileRouter"));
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
    initOleForMainWindow();
    setDescriptorEngine(new DescriptorEngine);
    setShellWindows(createShellWindows());
    setLocalHandlerMaker(new JourneyHandlers);
    ::testing::InitGoogleTest(&argc, argv);
    ::testing::UnitTest::GetInstance()->listeners().Append(new StepReporter);
    if (argc > 1 && strcmp(argv[1], "-") == 0) {
        // A copy the program started for itself (a Disconnect's hand-off): the journey
        // goes on in it where the case that started it said.
        handedOver = true;
        ::testing::GTEST_FLAG(filter) = envOf(kCopyCase);
    } else if (envOf(kRunFlag).empty()) {
        // The cases that run each journey in a process of its own.
        ::testing::GTEST_FLAG(filter) =
            ::testing::GTEST_FLAG(filter) == "*" ? "Journey.*" : ::testing::GTEST_FLAG(filter);
    }
    int rc = RUN_ALL_TESTS();
    // The program's windows may still be up: the process ends here, as the program's does.
    fflush(stdout);
    ExitProcess((UINT)rc);
}
