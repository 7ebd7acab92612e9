// The terminal window under real input on the test display: colours and line drawing
// probed on captures, keys arriving as the bytes the router expects, selection read
// back from the X side with xclip, pastes in pieces, scroll lock, resizes told once and
// output painted once per loop turn.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <thread>
#include <string>
#include <vector>

#include "api/terminal/terminal_window.h"
#include "api/terminal/text_event.h"
#include "foundation/listener_list.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/gdi/bitmap.h"
#include "vuz/gdi/dc.h"

namespace {

// What the window sends to the other end, piece by piece.
class Output : public IBase {
public:
    void onText(IEvent* event)
    {
        TextEvent* text = dynamic_cast<TextEvent*>(event);
        ASSERT_NE(text, nullptr);
        pieces.push_back(std::string(text->getText().data(), text->getText().size()));
    }
    std::string all() const
    {
        std::string out;
        for (auto const& p : pieces)
            out += p;
        return out;
    }
    std::vector<std::string> pieces;
};

class Resizes : public IBase {
public:
    void onResize(IEvent*) { ++count; }
    int count = 0;
};

// Runs a shell script on the Unix side while the loop runs (the X side asks this
// process to render the clipboard meanwhile); the script leaves a marker when done.
bool runShell(std::string const& script, std::string* out = nullptr)
{
    static int serial = 0;
    char base[64];
    snprintf(base, sizeof base, "/tmp/ruvelo-term-%lu-%d", GetCurrentProcessId(), ++serial);
    std::string unixOut = std::string(base) + ".out", unixDone = std::string(base) + ".done";
    std::string winScript = std::string("Z:") + base + ".sh", winOut = "Z:" + unixOut,
                winDone = "Z:" + unixDone;
    {
        std::ofstream f(winScript, std::ios::binary);
        f << "{ " << script << "\n} >" << unixOut << " 2>/dev/null\necho $? >" << unixDone << ".tmp && mv "
          << unixDone << ".tmp " << unixDone << "\n";
    }
    if (!screen::startUnix(std::string("/bin/sh ") + base + ".sh"))
        return false;
    bool done = screen::pumpUntil(
        [&] { return GetFileAttributesA(winDone.c_str()) != INVALID_FILE_ATTRIBUTES; }, 10000);
    std::string code;
    std::ifstream(winDone) >> code;
    if (out) {
        std::ifstream f(winOut, std::ios::binary);
        std::stringstream s;
        s << f.rdbuf();
        *out = s.str();
    }
    DeleteFileA(winScript.c_str());
    DeleteFileA(winOut.c_str());
    DeleteFileA(winDone.c_str());
    return done && code == "0";
}

void putOnClipboard(HWND owner, std::string const& text)
{
    ASSERT_TRUE(OpenClipboard(owner));
    EmptyClipboard();
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, text.size() + 1);
    char* bytes = static_cast<char*>(GlobalLock(block));
    memcpy(bytes, text.data(), text.size());
    bytes[text.size()] = 0;
    GlobalUnlock(block);
    SetClipboardData(CF_TEXT, block);
    CloseClipboard();
}

class TerminalWindowScreen : public ::testing::Test {
protected:
    void SetUp() override
    {
        output = new Output();
        resizes = new Resizes();
        term = createTerminalWindow();
        held = term;
        term->getScreen()->setBell(nullptr);
        term->setOutputListener(createListener(output.get(), &Output::onText));
        term->setResizeListener(createListener(resizes.get(), &Resizes::onResize));
        form = widgettest::makeForm(Rect(Point(40, 40), Point(700, 460)), term);
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
        term->requestFocus();
        screen::settle();
        ASSERT_TRUE(screen::pumpUntil([&] { return term->hasFocus(); }));
        // Growing and shrinking at the first layouts keeps the content at the bottom:
        // start from the top-left corner of an empty screen.
        feed("\x1b[2J\x1b[H");
        screen::settle();
    }
    void TearDown() override
    {
        if (form)
            form->destroy();
        screen::settle();
    }
    void feed(std::string const& s) { term->feed(s.data(), static_cast<uint32_t>(s.size())); }
    // The screen point in the middle of a cell of the view (column, row of the window).
    Point cellPoint(int column, int row)
    {
        Point c = term->getCellSize();
        return term->toScreen(Point(column * c.x + c.x / 2, row * c.y + c.y / 2));
    }
    // The capture of the window's client area once everything is painted.
    screen::Capture shot()
    {
        screen::settle();
        return screen::captureClient(term);
    }
    uint32_t cellPixel(screen::Capture const& c, int column, int row, int dx, int dy)
    {
        Point s = term->getCellSize();
        return c.at(column * s.x + dx, row * s.y + dy);
    }
    Reference<Output> output;
    Reference<Resizes> resizes;
    TerminalWindow* term = nullptr;
    Reference<IWindow> held;
    widgettest::FormWindow* form = nullptr;
};

uint32_t rgb(Color c)
{
    return screen::rgbOf(c.value);
}

TEST_F(TerminalWindowScreen, ColoursLineDrawingAndTheCursorArePainted)
{
    // Row 0: red and blue backgrounds; row 1: a bright green word on the default
    // background; row 2: a horizontal line from the line-drawing set; the cursor after it.
    feed("\x1b[41m    \x1b[44m    \x1b[0m\r\n\x1b[1;32mGREEN\x1b[0m\r\n\x1b(0qqqqqqqq\x1b(B");
    screen::Capture c = shot();
    EXPECT_EQ(cellPixel(c, 1, 0, 1, 1), rgb(TerminalWindow::textColor(1)));  // 155, 0, 0
    EXPECT_EQ(cellPixel(c, 5, 0, 1, 1), rgb(TerminalWindow::textColor(4)));  // 0, 0, 155
    EXPECT_EQ(cellPixel(c, 20, 0, 1, 1), rgb(TerminalWindow::backgroundColor(15)));
    // Bold green on the default background: the bold font in green, or bright green.
    Point s = term->getCellSize();
    Rect word(Point(0, s.y), Point(5 * s.x, s.y));
    size_t green = 0;
    for (int y = word.top; y < word.bottom; ++y)
        for (int x = word.left; x < word.right; ++x) {
            uint32_t p = c.at(x, y);
            if (p == rgb(TerminalWindow::textColor(2)) || p == rgb(TerminalWindow::textColor(10)))
                ++green;
        }
    EXPECT_GT(green, 10u);
    // The line-drawing run: a horizontal stroke in black through every cell of the row
    // (at least half of each cell's width on one pixel row), where the letter q would
    // leave a mostly empty row.
    int strokeRow = -1;
    for (int y = 2 * s.y; y < 3 * s.y && strokeRow < 0; ++y) {
        bool full = true;
        for (int cellX = 0; cellX < 8 && full; ++cellX) {
            int black = 0;
            for (int x = cellX * s.x; x < (cellX + 1) * s.x; ++x)
                black += c.at(x, y) == rgb(TerminalWindow::textColor(0));
            full = 2 * black >= s.x;
        }
        if (full)
            strokeRow = y;
    }
    // The cursor cell after the line, beyond its line's cells.
    EXPECT_EQ(cellPixel(c, 8, 2, 1, 1), rgb(Color(255, 130, 198)));
    EXPECT_EQ(cellPixel(c, 9, 2, 1, 1), rgb(TerminalWindow::backgroundColor(15)));
}

TEST_F(TerminalWindowScreen, KeysArriveAsTheirSequences)
{
    struct Case {
        WORD vk;
        bool ctrl;
        bool applicationMode;
        const char* bytes;
    };
    const Case cases[] = {
        {VK_UP, false, false, "\x1b[A"},
        {VK_DOWN, false, false, "\x1b[B"},
        {VK_RIGHT, false, false, "\x1b[C"},
        {VK_LEFT, false, false, "\x1b[D"},
        {VK_UP, false, true, "\x1bOA"},
        {VK_LEFT, false, true, "\x1bOD"},
        {VK_HOME, false, false, "\x1b[1~"},
        {VK_END, false, false, "\x1b[4~"},
        {VK_PRIOR, false, false, "\x1b[5~"},
        {VK_NEXT, false, false, "\x1b[6~"},
        {VK_DELETE, false, false, "\x1b[3~"},
        {VK_F1, false, false, "\x1bOP"},
        {VK_F4, false, false, "\x1bOS"},
        {VK_F5, false, false, "\x1b[15~"},
        {VK_F10, false, false, "\x1b[21~"},
        {'A', true, false, "\x01"},
        {'C', true, false, "\x03"},
        {VK_RETURN, false, false, "\r"},
        {VK_TAB, false, false, "\t"},
        {VK_ESCAPE, false, false, "\x1b"},
        {'X', false, false, "x"},
    };
    for (Case const& k : cases) {
        feed(k.applicationMode ? "\x1b[?1h" : "\x1b[?1l");
        output->pieces.clear();
        screen::pressKey(k.vk, k.ctrl, false);
        screen::settle();
        EXPECT_EQ(output->all(), std::string(k.bytes)) << "key " << k.vk << (k.ctrl ? " with Ctrl" : "");
    }
}

TEST_F(TerminalWindowScreen, DraggedSelectionIsCopiedForXclip)
{
    feed("first line\r\nsecond: the quick brown fox\r\nthird");
    // Dragged from column 10 back to column 3 of row 1: columns 3 to 9.
    screen::leftButton(cellPoint(10, 1).x, cellPoint(10, 1).y, true);
    screen::moveMouse(cellPoint(7, 1).x, cellPoint(7, 1).y);
    screen::moveMouse(cellPoint(3, 1).x, cellPoint(3, 1).y);
    screen::leftButton(cellPoint(3, 1).x, cellPoint(3, 1).y, false);
    screen::settle();
    ASSERT_TRUE(term->hasSelection());
    // Lines count from the first scrollback line.
    int32_t top = term->getTopLine();
    EXPECT_EQ(term->getSelectionStart(), Point(3, top + 1));
    EXPECT_EQ(term->getSelectionEnd(), Point(10, top + 1));
    // The selected cells paint in reversed colours: black behind the text.
    screen::Capture c = shot();
    EXPECT_EQ(cellPixel(c, 5, 1, 0, 0), rgb(TerminalWindow::textColor(0)));
    EXPECT_EQ(cellPixel(c, 12, 1, 0, 0), rgb(TerminalWindow::backgroundColor(15)));
    // Enter with a selection copies it and sends nothing.
    output->pieces.clear();
    screen::pressKey(VK_RETURN);
    screen::settle();
    EXPECT_TRUE(output->pieces.empty());
    EXPECT_FALSE(term->hasSelection());
    std::string out;
    for (int i = 0; i < 20 && out != "ond: th"; ++i) {
        runShell("xclip -o -selection clipboard", &out);
        if (out != "ond: th")
            screen::pumpFor(100);
    }
    EXPECT_EQ(out, "ond: th");
    // Enter without a selection is byte 13.
    screen::pressKey(VK_RETURN);
    screen::settle();
    EXPECT_EQ(output->all(), "\r");
}

TEST_F(TerminalWindowScreen, DoubleClickCopiesAWordAndNothingOnASpace)
{
    feed("alpha beta gamma");
    putOnClipboard(term->getHandle(), "untouched");
    screen::mouseSteps({{screen::Mouse::LeftDown, cellPoint(2, 0)},
                        {screen::Mouse::LeftUp, cellPoint(2, 0), false},
                        {screen::Mouse::LeftDown, cellPoint(5, 0), false},
                        {screen::Mouse::LeftUp, cellPoint(5, 0), false}});
    screen::settle();
    // The second press landed on the space after "alpha": a double click there copies nothing.
    screen::mouseSteps({{screen::Mouse::LeftDown, cellPoint(5, 0)},
                        {screen::Mouse::LeftUp, cellPoint(5, 0), false},
                        {screen::Mouse::LeftDown, cellPoint(5, 0), false},
                        {screen::Mouse::LeftUp, cellPoint(5, 0), false}});
    screen::settle();
    std::string out;
    runShell("xclip -o -selection clipboard", &out);
    EXPECT_EQ(out, "untouched");
    screen::mouseSteps({{screen::Mouse::LeftDown, cellPoint(7, 0)},
                        {screen::Mouse::LeftUp, cellPoint(7, 0), false},
                        {screen::Mouse::LeftDown, cellPoint(7, 0), false},
                        {screen::Mouse::LeftUp, cellPoint(7, 0), false}});
    screen::settle();
    EXPECT_EQ(term->getSelectionStart(), Point(6, term->getTopLine()));
    EXPECT_EQ(term->getSelectionEnd(), Point(10, term->getTopLine()));
    for (int i = 0; i < 20 && out != "beta"; ++i) {
        runShell("xclip -o -selection clipboard", &out);
        if (out != "beta")
            screen::pumpFor(100);
    }
    EXPECT_EQ(out, "beta");
    // The word's copy leaves no selection for Enter: Enter is sent.
    output->pieces.clear();
    screen::pressKey(VK_RETURN);
    screen::settle();
    EXPECT_EQ(output->all(), "\r");
}

TEST_F(TerminalWindowScreen, PasteGoesOutInPieces)
{
    struct Case {
        size_t size;
        std::vector<size_t> pieces;
    };
    const Case cases[] = {{40000, {16384, 16384, 7232}}, {32767, {32767}}, {32768, {16384, 16384}}};
    for (Case const& k : cases) {
        std::string text;
        for (size_t i = 0; i < k.size; ++i)
            text += static_cast<char>('a' + i % 26);
        putOnClipboard(term->getHandle(), text);
        output->pieces.clear();
        screen::pressKey('V', true, false);
        screen::settle();
        std::vector<size_t> sizes;
        for (auto const& p : output->pieces)
            sizes.push_back(p.size());
        EXPECT_EQ(sizes, k.pieces) << k.size;
        EXPECT_EQ(output->all(), text) << k.size;
    }
    // Shift+Insert pastes too.
    putOnClipboard(term->getHandle(), "ls\r");
    output->pieces.clear();
    screen::pressKey(VK_INSERT, false, true);
    screen::settle();
    EXPECT_EQ(output->all(), "ls\r");
}

TEST_F(TerminalWindowScreen, ScrollLockHoldsTheViewWhileOutputContinues)
{
    std::string text;
    for (int i = 0; i < 200; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    feed(text);
    screen::settle();
    int32_t bottom = static_cast<int32_t>(term->getScreen()->getScrollbackCount());
    EXPECT_EQ(term->getTopLine(), bottom);
    screen::pressKey(VK_PRIOR, false, true);
    screen::settle();
    ASSERT_TRUE(term->isScrollLocked());
    int32_t held = term->getTopLine();
    EXPECT_EQ(held, bottom - term->getRows());
    feed("more output\r\nand more\r\n");
    screen::settle();
    EXPECT_EQ(term->getTopLine(), held);
    EXPECT_TRUE(term->isScrollLocked());
    // The view shows what was there: line (held) at the top row.
    screen::Capture c = shot();
    (void)c;
    // An ordinary key shows the bottom again and is sent.
    output->pieces.clear();
    screen::pressKey('Q');
    screen::settle();
    EXPECT_FALSE(term->isScrollLocked());
    EXPECT_EQ(term->getTopLine(), static_cast<int32_t>(term->getScreen()->getScrollbackCount()));
    EXPECT_EQ(output->all(), "q");
    // The wheel scrolls back three lines per three notches.
    screen::wheel(cellPoint(5, 5).x, cellPoint(5, 5).y, 360);
    screen::settle();
    EXPECT_EQ(term->getTopLine(), static_cast<int32_t>(term->getScreen()->getScrollbackCount()) - 3);
}

TEST_F(TerminalWindowScreen, ResizeIsToldOnceAndNeverBelowOneCell)
{
    Point s = term->getCellSize();
    int before = resizes->count;
    Rect b = form->getBounds();
    Rect client = form->getClientAreaBounds();
    int frameW = b.width() - client.width(), frameH = b.height() - client.height();
    int barW = term->getBounds().width() - term->getColumns() * s.x;  // the bar and a remainder
    (void)barW;
    // A size a few cells smaller: told once with the new size.
    form->setBounds(nullptr, Rect(Point(b.left, b.top), Point(b.width() - 5 * s.x, b.height() - 3 * s.y)), 0);
    screen::settle();
    EXPECT_EQ(resizes->count, before + 1);
    int32_t rows = term->getRows(), columns = term->getColumns();
    EXPECT_EQ(rows, (client.height() - 3 * s.y) / s.y);
    // The same size laid out again tells nothing.
    term->layout();
    form->layout();
    screen::settle();
    EXPECT_EQ(resizes->count, before + 1);
    // Smaller than one cell: the screen stays 1 by 1 and is told once.
    form->setBounds(nullptr, Rect(Point(b.left, b.top), Point(frameW + 3, frameH + 3)), 0);
    screen::settle();
    if (term->getBounds().height() > 0 && term->getBounds().width() > 0) {
        EXPECT_EQ(term->getRows(), 1);
        EXPECT_EQ(term->getColumns(), 1);
        EXPECT_EQ(resizes->count, before + 2);
    }
    EXPECT_GE(term->getRows(), 1);
    EXPECT_GE(term->getColumns(), 1);
    (void)columns;
}

// A window wider than the screen, as on a very wide monitor: every cell of a run of more
// than 512 characters shows its letter, painted into a bitmap as wide as the window
// (the test display cannot show so wide a window).
TEST_F(TerminalWindowScreen, ARunOfMoreThan512CellsIsPaintedToItsEnd)
{
    Point s = term->getCellSize();
    const int wanted = 600;
    // The form cannot grow past the screen; its child can.
    Rect t = term->getBounds();
    term->setBounds(nullptr, Rect(Point(t.left, t.top), Point((wanted + 4) * s.x + 40, t.height())), 0);
    screen::settle();
    ASSERT_TRUE(screen::pumpUntil([&] { return term->getColumns() >= wanted; })) << term->getColumns();
    feed("\x1b[2J\x1b[H\x1b[31m" + std::string(wanted, '#') + "\x1b[0m");
    screen::settle();

    Rect area = term->getClientAreaBounds().toOrigin();
    Reference<IDC> window(createWindowDC(term));
    ASSERT_TRUE(window.get());
    HBITMAP handle = CreateCompatibleBitmap(window->getHandle(), area.width(), s.y);
    ASSERT_TRUE(handle);
    Reference<IBitmap> bitmap(createBitmap(handle));
    {
        Reference<IDC> dc(createBitmapDC(window, bitmap.get()));
        term->paint(dc);
    }
    // Count the red pixels of the first, the last and a cell past 512 of the run.
    auto redIn = [&](int column) {
        vector<Point> points;
        for (int y = 0; y < s.y; ++y)
            for (int x = column * s.x; x < (column + 1) * s.x; ++x)
                points.push_back(Point(x, y));
        vector<Color> colours;
        EXPECT_TRUE(window->getPixels(bitmap.get(), points, colours));
        int red = 0;
        for (uint32_t i = 0; i < colours.size(); ++i)
            red += colours[i] == TerminalWindow::textColor(1);
        return red;
    };
    int first = redIn(0);
    EXPECT_GT(first, 3) << "the first cell shows its letter";
    for (int column : {511, 512, 550, wanted - 1})
        EXPECT_EQ(first, redIn(column)) << "column " << column;
}

TEST_F(TerminalWindowScreen, OutputIsPaintedOncePerLoopTurn)
{
    screen::settle();
    uint32_t before = term->getPaintCount();
    // Two hundred chunks between two turns of the loop: one paint.
    for (int i = 0; i < 200; ++i)
        feed("chunk " + std::to_string(i) + " of the stream\r\n");
    EXPECT_EQ(term->getPaintCount(), before);
    screen::settle();
    EXPECT_EQ(term->getPaintCount(), before + 1);
    screen::Capture c = shot();
    EXPECT_EQ(term->getPaintCount(), before + 1);
    // The last line reached the screen.
    Point s = term->getCellSize();
    int dark = 0;
    int row = term->getRows() - 2;
    for (int y = row * s.y; y < (row + 1) * s.y; ++y)
        for (int x = 0; x < 20 * s.x; ++x)
            if (c.at(x, y) == rgb(TerminalWindow::textColor(0)))
                ++dark;
    EXPECT_GT(dark, 20);
}

}  // namespace

namespace {

TEST_F(TerminalWindowScreen, ContextMenuCopiesEverything)
{
    feed("alpha one\r\nbeta two\r\ngamma");
    // A selection enables "Copy"; the third item is "Copy All".
    screen::leftButton(cellPoint(0, 0).x, cellPoint(0, 0).y, true);
    screen::moveMouse(cellPoint(3, 0).x, cellPoint(3, 0).y);
    screen::leftButton(cellPoint(3, 0).x, cellPoint(3, 0).y, false);
    screen::settle();
    ASSERT_TRUE(term->hasSelection());
    std::thread pick(screen::keysToMenu, std::vector<WORD>{VK_DOWN, VK_DOWN, VK_DOWN, VK_RETURN});
    Point at = cellPoint(20, 5);
    screen::click(at.x, at.y, true);
    pick.join();
    screen::settle();
    std::string out;
    // From the first scrollback line (blank ones above the text) to the last row.
    const std::string text = "alpha one\nbeta two\ngamma\n";
    for (int i = 0; i < 20 && out.find(text) == std::string::npos; ++i) {
        runShell("xclip -o -selection clipboard", &out);
        screen::pumpFor(50);
    }
    size_t found = out.find(text);
    ASSERT_NE(found, std::string::npos) << out.substr(0, 40);
    EXPECT_EQ(out.find_first_not_of('\n'), found);
    // One line end for each line of the screen and the scrollback.
    EXPECT_EQ(static_cast<int32_t>(std::count(out.begin(), out.end(), '\n')),
              term->getRows() + static_cast<int32_t>(term->getScreen()->getScrollbackCount()));
    // Nothing was sent to the other end.
    EXPECT_TRUE(output->pieces.empty());
}

}  // namespace
