// The terminal screen: a table of byte streams with the screen, cursor and replies
// each must leave, then attributes, scrolling, the alternate screen, resizing, the
// changed region, listeners and the streams that must not break the model.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/terminal/terminal_copy.h"
#include "api/terminal/terminal_screen.h"
#include "api/terminal/text_event.h"
#include "tests/gdi/log_capture.h"
#include "tests/terminal/terminal_text.h"

namespace {

// Collects the replies the screen hands to its output listener.
class ReplyRecorder : public IBase {
public:
    // Appends, so that several replies to one feed end up joined in the order they were sent. The
    // assertion leaves the function on a foreign event, before the null pointer would be used.
    void onReply(IEvent* event)
    {
        TextEvent* text = dynamic_cast<TextEvent*>(event);
        ASSERT_NE(text, nullptr);
        replies += std::string(text->getText().data(), text->getText().size());
        ++count;
    }
    std::string replies;
    int count = 0;
};

// Counts notices only; what changed is read from the screen afterwards.
class ChangeCounter : public IBase {
public:
    void onChange(IEvent*) { ++count; }
    int count = 0;
};

// A new screen, 80 columns by 24 rows, wired to a recorder for replies and a counter for change
// notices. Both objects are held here so that a test can read them after feeding.
struct Session {
    Reference<TerminalScreen> screen;
    Reference<ReplyRecorder> recorder;
    Reference<ChangeCounter> changes;
    Session() : screen(createTerminalScreen()), recorder(new ReplyRecorder()), changes(new ChangeCounter())
    {
        // Keeps BEL bytes in the streams from ringing; the bell test sets its own function.
        screen->setBell(nullptr);
        screen->setOutputListener(createListener(recorder.get(), &ReplyRecorder::onReply));
        screen->setChangeListener(createListener(changes.get(), &ChangeCounter::onChange));
    }
    // Passes the byte count along, so the data needs no terminator, and returns the rectangle of
    // cells that the feed changed.
    Rect feed(const std::string& bytes)
    {
        return screen->feed(bytes.data(), static_cast<uint32_t>(bytes.size()));
    }
    // Rows count from the top of the visible screen, not from the oldest line kept. Trailing
    // blanks do not show up in the text.
    std::string row(int32_t r) const { return rowText(*screen, r); }
};

std::string repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

// One stream and the state it must leave. Cursor positions count from 0 while escape sequences
// count from 1, so ESC[5;10H gives x 9 and y 4. After a write in the last column x stays at 79,
// because the wrap waits for the next character.
struct Case {
    const char* name;
    std::string input;
    std::vector<std::string> rows;  // from the top; every row after them is blank
    int x;
    int y;
    // Replies joined in order, so two identical requests give the same answer twice in a row.
    std::string replies;
};

// There is no line end after the last number, so numbered(24) fills the screen exactly, with the
// cursor on the bottom row; one more line feed scrolls by one.
std::string numbered(int n)
{
    std::string out;
    for (int i = 1; i <= n; ++i)
        out += std::to_string(i) + (i < n ? "\r\n" : "");
    return out;
}

// Rows holding the numbers a to b, then the extra rows.
std::vector<std::string> numberRows(int a, int b, std::vector<std::string> extra = {})
{
    // Both ends are included: 2 to 24 gives 23 rows, and one extra row completes a screen of 24.
    std::vector<std::string> out;
    for (int i = a; i <= b; ++i)
        out.push_back(std::to_string(i));
    out.insert(out.end(), extra.begin(), extra.end());
    return out;
}

// Blank rows, then the text on row r.
std::vector<std::string> onRow(int r, const std::string& text)
{
    // Row r counts from 0, so onRow(23, "X") is 23 blank rows with the X on the bottom one.
    std::vector<std::string> out(r, "");
    out.push_back(text);
    return out;
}

// Built once and shared by the two table tests, which need the very same streams.
const std::vector<Case>& cases()
{
    // Some strings are split after a hex escape because C++ lets the escape run on through further
    // hex digits: written together, the c and d of "cd" would become part of the \x0b before them.
    // The cases with huge numbers check that parameters stop at a ceiling; 4294967298 kept in 32
    // bits would turn into 2 and move the cursor by two instead of to the edge.
    static const std::vector<Case> table = {
        {"plain text", "hello", {"hello"}, 5, 0, ""},
        {"CR LF", "ab\r\ncd", {"ab", "cd"}, 2, 1, ""},
        {"LF keeps the column", "ab\ncd", {"ab", "  cd"}, 4, 1, ""},
        {"VT is a line feed",
         "ab\x0b"
         "cd",
         {"ab", "  cd"},
         4,
         1,
         ""},
        {"FF goes to column 0",
         "ab\x0c"
         "cd",
         {"ab", "cd"},
         2,
         1,
         ""},
        {"80 columns hold the cursor on the last", repeat("a", 80), {repeat("a", 80)}, 79, 0, ""},
        {"the 81st character wraps", repeat("a", 80) + "b", {repeat("a", 80), "b"}, 1, 1, ""},
        {"CR cancels the wrap", repeat("a", 80) + "\rX", {"X" + repeat("a", 79)}, 1, 0, ""},
        {"BS", "abc\b\bX", {"aXc"}, 2, 0, ""},
        {"BS at column 0", "\bX", {"X"}, 1, 0, ""},
        {"BS cancels the wrap", repeat("a", 80) + "\bX", {repeat("a", 78) + "Xa"}, 79, 0, ""},
        {"HT", "a\tb", {"a       b"}, 9, 0, ""},
        {"HT stops at the last column", repeat("\t", 20) + "X", {repeat(" ", 79) + "X"}, 79, 0, ""},
        {"CUP", "\x1b[5;10HX", {"", "", "", "", "         X"}, 10, 4, ""},
        {"CUP without parameters", "ab\x1b[HX", {"Xb"}, 1, 0, ""},
        {"CUP with the first omitted", "\x1b[;5HX", {"    X"}, 5, 0, ""},
        {"HVP", "\x1b[2;3fX", {"", "  X"}, 3, 1, ""},
        {"cursor position report", "\x1b[5;10H\x1b[6n", {}, 9, 4, "\x1b[5;10R"},
        {"private cursor position report", "\x1b[2;3H\x1b[?6n", {}, 2, 1, "\x1b[?2;3R"},
        {"status report", "\x1b[5n", {}, 0, 0, "\x1b[0n"},
        {"device attributes", "\x1b[c\x1b[0c", {}, 0, 0, "\x1b[?1;2c\x1b[?1;2c"},
        {"device attributes 1 asks nothing", "\x1b[1c\x1b[0;0c", {}, 0, 0, ""},
        {"ESC Z", "\x1bZ", {}, 0, 0, "\x1b[?1;2c"},
        {"CUU clamps", "\x1b[3;3H\x1b[99A", {}, 2, 0, ""},
        {"CUD clamps", "\x1b[99B", {}, 0, 23, ""},
        {"CUF clamps", "\x1b[99C", {}, 79, 0, ""},
        {"CUB clamps", "\x1b[5C\x1b[99D", {}, 0, 0, ""},
        {"CUP clamps", "\x1b[99;999H", {}, 79, 23, ""},
        {"CUU with 0 moves nothing", "\x1b[3;3H\x1b[0A", {}, 2, 2, ""},
        {"a long run of digits saturates",
         "\x1b[" + repeat("9", 40) + "B\x1b[" + repeat("9", 40) + "C",
         {},
         79,
         23,
         ""},
        {"2^32 + 2 does not wrap to 2", "\x1b[4294967298C\x1b[4294967298;4294967298H", {}, 79, 23, ""},
        {"saturated CUU",
         "\x1b[24;80H\x1b[" + repeat("9", 30) + "A\x1b[" + repeat("9", 30) + "D",
         {},
         0,
         0,
         ""},
        {"line drawing in G0", "\x1b(0qx\x1b(Bq", {"\xe2\x94\x80\xe2\x94\x82q"}, 3, 0, ""},
        {"SO and SI switch to G1 and back",
         "\x0eqlk\x0fq",
         {"\xe2\x94\x80\xe2\x94\x8c\xe2\x94\x90q"},
         4,
         0,
         ""},
        {"G1 designated ASCII", "\x1b)B\x0eq\x0f", {"q"}, 1, 0, ""},
        {"line drawing leaves bytes below 96", "\x1b(0AZ_`\x1b(B", {"AZ_\xe2\x99\xa6"}, 4, 0, ""},
        {"bytes above 127 are spaces",
         "a\xc3\xa9"
         "b",
         {"a  b"},
         4,
         0,
         ""},
        {"ED 0", "abc\r\ndef\r\nghi\x1b[2;2H\x1b[J", {"abc", "d"}, 1, 1, ""},
        {"ED 1 keeps the cursor cell", "abc\r\ndef\r\nghi\x1b[2;2H\x1b[1J", {"", " ef", "ghi"}, 1, 1, ""},
        {"ED 2 keeps the cursor", "abc\r\ndef\x1b[2J", {}, 3, 1, ""},
        {"EL 0", "abcdef\x1b[1;3H\x1b[K", {"ab"}, 2, 0, ""},
        {"EL 1 keeps the cursor cell", "abcdef\x1b[1;3H\x1b[1K", {"  cdef"}, 2, 0, ""},
        {"EL 2", "abcdef\r\nx\x1b[1;3H\x1b[2K", {"", "x"}, 2, 0, ""},
        {"DCH", "abcdef\x1b[1;2H\x1b[2P", {"adef"}, 1, 0, ""},
        {"DCH past the end", "abcdef\x1b[1;5H\x1b[9P", {"abcd"}, 4, 0, ""},
        {"DCH beyond the line", "ab\x1b[1;9H\x1b[P", {"ab"}, 8, 0, ""},
        {"insert mode", "abcdef\x1b[1;2H\x1b[4hXY\x1b[4l", {"aXYbcdef"}, 3, 0, ""},
        {"insert mode cuts at the width",
         repeat("a", 79) + "b\x1b[H\x1b[4hZ",
         {"Z" + repeat("a", 79)},
         1,
         0,
         ""},
        {"scroll region line feed",
         numbered(5) + "\x1b[2;4r\x1b[4;1H\nX",
         {"1", "3", "4", "X", "5"},
         1,
         3,
         ""},
        {"scroll region reverse index",
         numbered(5) + "\x1b[2;4r\x1b[2;1H\x1bMX",
         {"1", "X", "2", "3", "5"},
         1,
         1,
         ""},
        {"scroll region from the top",
         numbered(5) + "\x1b[1;3r\x1b[3;1H\nX",
         {"2", "3", "X", "4", "5"},
         1,
         2,
         ""},
        {"reverse index at the top", "a\x1bMb", {" b", "a"}, 2, 0, ""},
        {"reverse index above the region", "\x1b[5;10r\x1b[2;1H\x1bM\x1bMX", {"X"}, 1, 0, ""},
        {"line feed below the region", "\x1b[1;5r\x1b[20;1H" + repeat("\n", 10) + "X", onRow(23, "X"), 1, 23,
         ""},
        {"line feed at the bottom scrolls", numbered(24) + "\nX", numberRows(2, 24, {"  X"}), 3, 23, ""},
        {"ESC 7 and ESC 8",
         "\x1b[3;4H\x1b"
         "7\x1b[H\x1b"
         "8X",
         {"", "", "   X"},
         4,
         2,
         ""},
        {"ESC 8 without ESC 7",
         "\x1b[3;4H\x1b"
         "8X",
         {"X"},
         1,
         0,
         ""},
        {"ESC E",
         "ab\x1b"
         "Ec",
         {"ab", "c"},
         1,
         1,
         ""},
        {"ESC D",
         "ab\x1b"
         "Dc",
         {"ab", "  c"},
         3,
         1,
         ""},
        {"ESC N and ESC O do nothing", "a\x1bNb\x1bOc", {"abc"}, 3, 0, ""},
        {"SGR prints nothing", "\x1b[1;31mred\x1b[0m", {"red"}, 3, 0, ""},
        {"ESC c",
         "abc\r\ndef\x1b"
         "c",
         {},
         0,
         0,
         ""},
        {"unknown sequences are dropped",
         "\x1b[5ZX\x1b"
         "zY",
         {"XY"},
         2,
         0,
         ""},
        {"control characters act inside a sequence", "\x1b[2\r;3HX", {"", "  X"}, 3, 1, ""},
        {"ESC inside a sequence",
         "\x1b[12\x1b"
         "7\x1b[3;3H\x1b"
         "8X",
         {"X"},
         1,
         0,
         ""},
        {"too big a sequence is shown as text",
         "\x1b[" + repeat("1", 200) + "m",
         {repeat("1", 80), repeat("1", 80), repeat("1", 40) + "m"},
         41,
         2,
         ""},
        {"an explicit 0 for the bottom is ignored", "\x1b[1;0r" + repeat("\n", 30) + "X", onRow(23, "X"), 1,
         23, ""},
        {"a region of one row is ignored", "\x1b[5;5r\x1b[5;1H\nX", {"", "", "", "", "", "X"}, 1, 5, ""},
        {"a region upside down is ignored", "\x1b[9;3r\x1b[3;1H\nX", {"", "", "", "X"}, 1, 3, ""},
        {"a region beyond the screen is clamped", numbered(24) + "\x1b[23;999r\x1b[24;1H\nX",
         numberRows(1, 22, {"24", "X"}), 1, 23, ""},
        {"DECSTBM leaves the cursor", "\x1b[5;7H\x1b[2;10r", {}, 6, 4, ""},
    };
    return table;
}

TEST(TerminalScreenTable, EachStreamGivesItsScreenCursorAndReplies)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // A fresh screen for each case, so modes, regions and character sets do not leak from one
        // stream into the next.
        Session s;
        s.feed(c.input);
        for (int r = 0; r < 24; ++r) {
            // Rows that the case does not list must be blank, which catches text that landed in
            // the wrong place.
            std::string want = r < static_cast<int>(c.rows.size()) ? c.rows[r] : "";
            EXPECT_EQ(s.row(r), want) << "row " << r;
        }
        EXPECT_EQ(s.screen->getCursorX(), c.x);
        EXPECT_EQ(s.screen->getCursorY(), c.y);
        EXPECT_EQ(s.recorder->replies, c.replies);
    }
}

// Feeding one byte at a time gives the same result as one feed: no state is lost
// between feeds.
TEST(TerminalScreenTable, ByteByByteFeedsMatchOneFeed)
{
    for (const Case& c : cases()) {
        SCOPED_TRACE(c.name);
        // One byte per feed cuts each escape sequence at every possible point, so the half-read
        // sequence has to live in the screen between calls. Change notices and returned rectangles
        // are not compared, because they are given per feed.
        Session whole, bytes;
        whole.feed(c.input);
        for (char b : c.input)
            bytes.feed(std::string(1, b));
        for (int r = 0; r < 24; ++r)
            EXPECT_EQ(bytes.row(r), whole.row(r));
        EXPECT_EQ(bytes.screen->getCursorX(), whole.screen->getCursorX());
        EXPECT_EQ(bytes.screen->getCursorY(), whole.screen->getCursorY());
        EXPECT_EQ(bytes.recorder->replies, whole.recorder->replies);
    }
}

// The 80th character goes into column 79 and the cursor stays there with a flag set; the next
// printable character does the wrapping. This is why exactly 80 characters do not open a new line.
TEST(TerminalScreen, PendingWrapFlag)
{
    Session s;
    s.feed(repeat("a", 79));
    EXPECT_FALSE(s.screen->isPendingWrap());
    s.feed("a");
    EXPECT_TRUE(s.screen->isPendingWrap());
    // Movements up, down and reports keep it; LF keeps it as well.
    s.feed("\x1b[A\x1b[6n\n");
    EXPECT_TRUE(s.screen->isPendingWrap());
    // The report gives column 80 for x 79, with nothing in it about the waiting wrap. The row is 1
    // because moving up from the top row was clamped.
    EXPECT_EQ(s.recorder->replies, "\x1b[1;80R");
    // The cursor is already in the last column and cannot go further right, but the attempt still
    // drops the flag.
    s.feed("\x1b[C");
    EXPECT_FALSE(s.screen->isPendingWrap());
}

// The steps add up: they share one screen, and each starts from the attributes the one before
// left. The second step ends bold, for instance, and still expects foreground 1 from the first.
TEST(TerminalScreen, GraphicRendition)
{
    struct Step {
        const char* sgr;
        uint32_t style;
        bool bright;
        bool reverse;
        uint32_t foreground;
        uint32_t background;
    };
    // The defaults are foreground 0 and background 15. Some codes act in their own way here: 25
    // ends reverse, 21 gives bright, and 37;38 leaves underline with foreground 0 and not 7. An
    // empty parameter counts as 0, so ;32 first drops bold and then sets foreground 2.
    const Step steps[] = {
        {"\x1b[1;31m", TATTR_STYLE_BOLD, false, false, 1, 15},
        {"\x1b[22m", TATTR_STYLE_NORMAL, false, false, 1, 15},
        {"\x1b[4;44m", TATTR_STYLE_UNDERLINE, false, false, 1, 4},
        {"\x1b[24;7m", TATTR_STYLE_NORMAL, false, true, 1, 4},
        {"\x1b[27;5m", TATTR_STYLE_NORMAL, false, true, 1, 4},
        {"\x1b[25;21m", TATTR_STYLE_NORMAL, true, false, 1, 4},
        {"\x1b[1;2m", TATTR_STYLE_NORMAL, false, false, 1, 4},
        {"\x1b[37;38m", TATTR_STYLE_UNDERLINE, false, false, 0, 4},
        {"\x1b[1;36;39m", TATTR_STYLE_NORMAL, false, false, 0, 4},
        {"\x1b[35;49m", TATTR_STYLE_NORMAL, false, false, 5, 15},
        {"\x1b[1;7;21;33;42;0m", TATTR_STYLE_NORMAL, false, false, 0, 15},
        {"\x1b[1;31m\x1b[m", TATTR_STYLE_NORMAL, false, false, 0, 15},
        {"\x1b[1;31m\x1b[;32m", TATTR_STYLE_NORMAL, false, false, 2, 15},
        {"\x1b[0;90;100;6;3m", TATTR_STYLE_NORMAL, false, false, 0, 15},
    };
    Session s;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.sgr);
        // The X puts the current attribute into a cell, so that it can be read back from the
        // screen as well as from the parser.
        s.feed(std::string(step.sgr) + "X");
        // The cell just written lies one to the left of the cursor. The 14 steps print 14
        // characters, so they stay on row 0 and do not reach the wrap.
        TerminalAttribute a = s.screen->getAttribute(0, s.screen->getCursorX() - 1);
        EXPECT_EQ(a, s.screen->getCurrentAttribute());
        EXPECT_EQ(a & TATTR_STYLE_MASK, step.style);
        EXPECT_EQ((a & TATTR_BRIGHT) != 0, step.bright);
        EXPECT_EQ((a & TATTR_REVERSE) != 0, step.reverse);
        EXPECT_EQ(terminalForeground(a), step.foreground);
        EXPECT_EQ(terminalBackground(a), step.background);
    }
}

// A line holds cells only as far as something was written. Reading past its end, or outside the
// lines altogether, gives a blank or an empty line.
TEST(TerminalScreen, CellsKeepTheirAttributeAndBlanksReadDefault)
{
    Session s;
    s.feed("\x1b[41ma\x1b[0m");
    EXPECT_EQ(terminalBackground(s.screen->getAttribute(0, 0)), 1u);
    // Row 0 has a single cell here, so column 5 lies past its end and does not take on the red
    // background of the first cell.
    EXPECT_EQ(s.screen->getAttribute(0, 5), TERMINAL_DEFAULT_ATTRIBUTE);
    EXPECT_EQ(s.screen->getChar(0, 5), ' ');
    EXPECT_EQ(s.screen->getChar(-1, 0), ' ');
    EXPECT_EQ(s.screen->getChar(5000, 0), ' ');
    EXPECT_TRUE(s.screen->getLine(-3).empty());
    EXPECT_TRUE(s.screen->getLine(999).empty());
    // Erased cells are blanks in the default attribute.
    s.feed("\x1b[41mbcd\x1b[0m\x1b[1;3H\x1b[1K");
    // The row reads abcd with the cursor on column 2. The erase is expected to blank the cells
    // before the cursor, while the c under it keeps its red background.
    EXPECT_EQ(s.screen->getAttribute(0, 0), TERMINAL_DEFAULT_ATTRIBUTE);
    EXPECT_EQ(terminalBackground(s.screen->getAttribute(0, 2)), 1u);
}

// A deletion that reaches the end of the line fills up with blanks in the attribute of the last
// cell, while a shorter one makes the line shorter.
TEST(TerminalScreen, DeleteToTheEndKeepsTheLengthInTheLastColour)
{
    Session s;
    // Five characters are asked for at column 1, but only b, c and d are there. The line keeps its
    // four cells, and the three blanks have the background 2 of the d.
    s.feed("ab\x1b[42mcd\x1b[0m\x1b[1;2H\x1b[5P");
    const TerminalLine& line = s.screen->getLine(0);
    ASSERT_EQ(line.size(), 4u);
    EXPECT_EQ(s.row(0), "a");
    for (uint32_t i = 1; i < 4; ++i)
        EXPECT_EQ(terminalBackground(line[i].attribute), 2u) << i;
    // A deletion that does not reach the end shortens the line.
    s.feed("\x1b[2;1Habcdef\x1b[2;2H\x1b[2P");
    // Six cells less two leaves a, d, e and f.
    EXPECT_EQ(s.screen->getLine(1).size(), 4u);
}

// The pattern covers rows that were not written before, so lines have to be created and filled to
// the full width. The cursor stays where it was.
TEST(TerminalScreen, AlignmentFillsTheScreenWithE)
{
    Session s;
    s.feed("xyz\x1b[3;3H\x1b#8");
    for (int r = 0; r < 24; ++r)
        EXPECT_EQ(s.row(r), repeat("E", 80));
    EXPECT_EQ(s.screen->getLineCount(), 24u);
    EXPECT_EQ(s.screen->getLine(23).size(), 80u);
    EXPECT_EQ(s.screen->getCursorX(), 2);
    // Other ESC # sequences do nothing.
    s.feed("\x1b#3");
    EXPECT_EQ(s.row(0), repeat("E", 80));
}

TEST(TerminalScreen, ScrollbackKeepsAtMostAThousandLines)
{
    Session s;
    std::string text;
    for (int i = 0; i < 2500; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    s.feed(text);
    EXPECT_EQ(s.screen->getLineCount(), 1000u);
    // The limit counts the visible rows too, so 976 lines remain for the scrollback.
    EXPECT_EQ(s.screen->getScrollbackCount(), 1000u - 24u);
    EXPECT_EQ(s.row(22), "line 2499");
    EXPECT_EQ(s.row(23), "");
    // The oldest line kept is the one 1000 lines up.
    std::string first;
    // Here row 0 is the oldest line kept, unlike in Session::row, where it is the top of the
    // screen. The text is nine characters long, so columns 9 to 11 read as blanks.
    for (int c = 0; c < 12; ++c)
        appendUtf8(first, s.screen->getChar(0, c));
    EXPECT_EQ(first, "line 1501   ");
}

TEST(TerminalScreen, BlankLinesScrollIntoTheScrollbackToo)
{
    Session s;
    // Only the top row was written, and the cursor is on the bottom one. Two line feeds push out
    // "top" and then a blank row, so "top" is two rows above the screen.
    s.feed("top\x1b[24;1H\n\n");
    EXPECT_EQ(s.screen->getScrollbackCount(), 2u);
    EXPECT_EQ(rowText(*s.screen, -2), "top");
}

// The two screens keep separate lines. Whatever scrolls off the alternate one is dropped, and
// coming back must find the normal screen with its scrollback as it was.
TEST(TerminalScreen, AlternateScreenKeepsNoScrollbackAndLeavesTheNormalOne)
{
    Session s;
    s.feed(numbered(30));
    // Thirty numbered lines on 24 rows leave six in the scrollback, so there is something to lose.
    uint32_t normalLines = s.screen->getLineCount();
    std::string row0 = s.row(0);
    int changes = s.changes->count;
    s.feed("\x1b[?1047h");
    EXPECT_TRUE(s.screen->isAlternateScreen());
    // Switching screens replaces what is shown and so has to be announced, although nothing
    // scrolled.
    EXPECT_GT(s.changes->count, changes);
    EXPECT_EQ(s.row(0), "");
    // Goes to the top left first, so the count does not depend on where the cursor stood. Of 100
    // lines the last 24 remain, which puts 77 on row 0.
    s.feed("\x1b[H" + numbered(100));
    EXPECT_EQ(s.screen->getScrollbackCount(), 0u);
    EXPECT_LE(s.screen->getLineCount(), 24u);
    EXPECT_EQ(s.row(23), "100");
    EXPECT_EQ(s.row(0), "77");
    s.feed("\x1b[?1047l");
    EXPECT_FALSE(s.screen->isAlternateScreen());
    EXPECT_EQ(s.screen->getLineCount(), normalLines);
    EXPECT_EQ(s.row(0), row0);
    // 47 works the same, and the alternate screen is not cleared on the way back.
    s.feed("\x1b[?47h");
    EXPECT_EQ(s.row(23), "100");
    s.feed("\x1b[?47l");
}

// ESC c clears lines, attribute and character set, but leaves insert mode, cursor keys mode, the
// scroll region and the choice of screen alone.
TEST(TerminalScreen, ResetEmptiesBothScreensButKeepsModesAndRegion)
{
    Session s;
    // Sets one of each kind of state before the reset. The 40 lines also give the normal screen a
    // scrollback, which must be emptied although the alternate screen is the one showing.
    s.feed(numbered(40) + "\x1b[4h\x1b[?1h\x1b[3;9r\x1b[1;32m\x1b(0\x1b[?1047hxyz");
    int changes = s.changes->count;
    s.feed(
        "\x1b"
        "c");
    EXPECT_GT(s.changes->count, changes);
    EXPECT_TRUE(s.screen->isAlternateScreen());
    EXPECT_EQ(s.screen->getNormalLines().lines.size(), 0u);
    EXPECT_EQ(s.screen->getNormalLines().scrollback, 0u);
    EXPECT_EQ(s.screen->getAlternateLines().lines.size(), 0u);
    EXPECT_TRUE(s.screen->isInsertMode());
    EXPECT_TRUE(s.screen->isCursorKeysMode());
    // ESC[3;9r counts rows from 1, and the getters count from 0, hence 2 and 8.
    EXPECT_EQ(s.screen->getScrollTop(), 2);
    EXPECT_EQ(s.screen->getScrollBottom(), 8);
    EXPECT_EQ(s.screen->getCurrentAttribute(), TERMINAL_DEFAULT_ATTRIBUTE);
    s.feed("q");
    EXPECT_EQ(s.row(0), "q");  // G0 is ASCII again
}

TEST(TerminalScreen, ModesAndTheirLogLines)
{
    Session s;
    // Captures the log from here on, so messages from earlier tests cannot satisfy the searches
    // below.
    LogCapture log;
    s.feed("\x1b[?1h");
    EXPECT_TRUE(s.screen->isCursorKeysMode());
    s.feed("\x1b[?1l\x1b[?3h\x1b[?3l\x1b[?25h\x1b[?7l\x1b[20h\x1b[20l");
    EXPECT_FALSE(s.screen->isCursorKeysMode());
    std::string text = log.text();
    EXPECT_NE(text.find("WARNING: 132 mode is not implemented\n"), std::string::npos);
    // The first and the last match are the same place, so the warning came once although mode 3
    // was both set and reset.
    EXPECT_EQ(text.find("WARNING: 132 mode is not implemented\n"), text.rfind("WARNING: 132 mode"));
    EXPECT_NE(text.find("don't know how to enable private mode 25\n"), std::string::npos);
    EXPECT_NE(text.find("don't know how to disable private mode 7\n"), std::string::npos);
    EXPECT_NE(text.find("don't know how to enable mode 20\n"), std::string::npos);
    EXPECT_NE(text.find("don't know how to disable mode 20\n"), std::string::npos);
}

TEST(TerminalScreen, UnknownInputIsLogged)
{
    Session s;
    LogCapture log;
    // Four kinds of input that the parser does not accept: a control byte, a single-letter escape,
    // a sequence with an unknown final letter, and one that is too long. The third is logged with
    // its parameters, so the message shows what was sent.
    s.feed("\x01\x1bz\x1b[12;3y\x1b[" + repeat("2", 200) + "H");
    std::string text = log.text();
    EXPECT_NE(text.find("unknown ctrl 1\n"), std::string::npos);
    EXPECT_NE(text.find("unknown ESC z\n"), std::string::npos);
    EXPECT_NE(text.find("unknown ESC[ 12;3y\n"), std::string::npos);
    EXPECT_NE(text.find("ERROR: too big ESC sequence\n"), std::string::npos);
}

TEST(TerminalScreen, BellRingsOnBel)
{
    // Static so that the bell function can reach it without capturing anything; it is set to zero
    // by hand because a static keeps its value when the test is repeated.
    static int rings;
    rings = 0;
    Session s;
    s.screen->setBell([] { ++rings; });
    s.feed(
        "a\x07"
        "b\x1b[\x07"
        "1m");
    // The second BEL comes in the middle of ESC[1m. It rings at once and the sequence carries on,
    // so "1m" does not appear as text.
    EXPECT_EQ(rings, 2);
    EXPECT_EQ(s.row(0), "ab");
}

// Rectangles are given as a position and a size in cells. The cursor carries over from one check
// to the next, so a step added in between changes the numbers after it.
TEST(TerminalScreen, ChangedRegion)
{
    Session s;
    // Nothing happened: the empty rectangle.
    EXPECT_EQ(s.feed(""), Rect());
    // A new attribute alters no cell until something is printed with it.
    EXPECT_EQ(s.feed("\x1b[1m"), Rect());
    // One character: its cell and the new cursor cell.
    EXPECT_EQ(s.feed("a"), Rect(Point(0, 0), Point(2, 1)));
    // A pure movement: the old and the new cursor cell.
    EXPECT_EQ(s.feed("\x1b[3;5H"), Rect(Point(1, 0), Point(4, 3)));
    // Erase in line from the cursor: the rest of the row.
    EXPECT_EQ(s.feed("\x1b[K"), Rect(Point(4, 2), Point(76, 1)));
    // Insert mode: from the cursor to the line's end.
    s.feed("\x1b[4;1Habcdef\x1b[4;2H");
    // Six cells become seven. From column 1 onwards that is six cells, and the rectangle covers
    // these and not the rest of the row.
    EXPECT_EQ(s.feed("\x1b[4hX\x1b[4l"), Rect(Point(1, 3), Point(6, 1)));
    // Scrolling at the bottom: the whole screen.
    s.feed("\x1b[24;1H");
    // The cursor only touched the bottom row, but every row now shows a different line.
    EXPECT_EQ(s.feed("\n"), Rect(Point(0, 0), Point(80, 24)));
    // A line feed inside a region that does not start at the top: rows top to y.
    s.feed("\x1b[5;10r\x1b[10;1H");
    // The region 5 to 10 is rows 4 to 9 counted from 0, so the rectangle starts at row 4 and is
    // six rows high.
    EXPECT_EQ(s.feed("\n"), Rect(Point(0, 4), Point(80, 6)));
}

TEST(TerminalScreen, ChangeListenerIsToldAboutScrollsOnly)
{
    Session s;
    // Printing, erasing and moving the cursor show up in the rectangle that feed returns, so the
    // listener stays silent.
    s.feed("abc\r\n\x1b[2J\x1b[5;5H");
    EXPECT_EQ(s.changes->count, 0);
    s.feed("\x1b[24;1H\n\n\n");
    EXPECT_EQ(s.changes->count, 1);  // one notice per feed
    // A reverse index on the top row scrolls the other way and counts as a scroll too.
    s.feed("\x1b[H\x1bM");
    EXPECT_EQ(s.changes->count, 2);
}

// A listener that feeds the screen again, and one that drops the last reference,
// while being told.
class Echo : public IBase {
public:
    // A plain pointer, so the listener adds nothing to the reference count of the screen that it
    // listens to.
    TerminalScreen* screen = nullptr;
    int depth = 0;
    void onReply(IEvent* event)
    {
        // Every report asked for here leads to another reply, so without the limit the calls would
        // nest without end. The first two replies feed again and the third stops.
        if (++depth < 3) {
            // The host answers a report with a new report request.
            screen->feed("\x1b[6n", 4);
        }
    }
};

TEST(TerminalScreen, ListenersMayFeedAgain)
{
    Reference<TerminalScreen> screen(createTerminalScreen());
    Reference<Echo> echo(new Echo());
    echo->screen = screen;
    screen->setOutputListener(createListener(echo.get(), &Echo::onReply));
    Rect r = screen->feed("ab\x1b[6n", 6);
    EXPECT_EQ(echo->depth, 3);
    // The rectangle of the outer feed must survive the nested ones: the cells a and b and the new
    // cursor cell, three cells wide.
    EXPECT_EQ(r, Rect(Point(0, 0), Point(3, 1)));
    EXPECT_EQ(rowText(*screen, 0), "ab");
}

// Owns the only reference to the screen and lets go of it during the notice, while feed is still
// running on that object.
class Dropper : public IBase {
public:
    Reference<TerminalScreen> screen;
    void onChange(IEvent*) { screen = nullptr; }
};

TEST(TerminalScreen, ListenerMayDropTheLastReference)
{
    Reference<Dropper> dropper(new Dropper());
    dropper->screen = createTerminalScreen();
    dropper->screen->setChangeListener(createListener(dropper.get(), &Dropper::onChange));
    // Taken as a plain pointer so that the test does not keep the screen alive. After the feed
    // returns it must not be used again.
    TerminalScreen* screen = dropper->screen;
    screen->feed(
        "\x1b"
        "c",
        2);  // the screen goes once the feed returns
    // An empty reference proves that the notice arrived; that feed came back at all shows that the
    // screen held out until its own work was done.
    EXPECT_EQ(dropper->screen.get(), nullptr);
}

// A reply with no listener set has nowhere to go and must not be sent through a null pointer.
TEST(TerminalScreen, RepliesWithoutAListenerAreDropped)
{
    Reference<TerminalScreen> screen(createTerminalScreen());
    screen->feed("\x1b[6n\x1b[c", 7);
    EXPECT_EQ(screen->getCursorX(), 0);
}

// Zero and negative sizes become 1, so the clamping code has at least one valid cell to put the
// cursor in.
TEST(TerminalScreenResize, SizesBelowOneCellCountAsOne)
{
    Session s;
    s.screen->setRows(0);
    s.screen->setColumns(-5);
    EXPECT_EQ(s.screen->getRows(), 1);
    EXPECT_EQ(s.screen->getColumns(), 1);
    // On a single cell each of these steps meets an edge at once: wrapping, moving, scrolling both
    // ways, tabbing and a region with bottom 0. The alignment pattern comes last and leaves the E.
    s.feed("abc\r\nxyz\x1b[99;99H\x1b[6n\x1b[2;0r\n\x1bM\t\x1b#8");
    EXPECT_EQ(s.screen->getCursorX(), 0);
    EXPECT_EQ(s.screen->getCursorY(), 0);
    EXPECT_EQ(s.row(0), "E");
    EXPECT_EQ(s.recorder->replies, "\x1b[1;1R");
}

// The bottom of the screen stays in place when the height changes, and the cursor moves with its
// line.
TEST(TerminalScreenResize, ShrinkingKeepsTheBottomAndGrowingBringsTheScrollbackBack)
{
    Session s;
    s.feed(numbered(24));
    s.screen->setRows(20);
    EXPECT_EQ(s.screen->getRows(), 20);
    EXPECT_EQ(s.row(0), "5");
    EXPECT_EQ(s.row(19), "24");
    EXPECT_EQ(s.screen->getCursorY(), 19);
    EXPECT_EQ(s.screen->getScrollbackCount(), 4u);
    EXPECT_EQ(s.screen->getScrollBottom(), 19);
    // Ten rows more take the four lines back, which makes 24 lines on 30 rows. The missing six are
    // blank rows at the top, so the text still ends on the bottom row.
    s.screen->setRows(30);
    EXPECT_EQ(s.screen->getScrollbackCount(), 0u);
    EXPECT_EQ(s.row(0), "");  // six blank rows above the first line
    EXPECT_EQ(s.row(6), "1");
    EXPECT_EQ(s.row(29), "24");
    EXPECT_EQ(s.screen->getCursorY(), 29);
    EXPECT_EQ(s.screen->getScrollTop(), 0);
    EXPECT_EQ(s.screen->getScrollBottom(), 29);
}

TEST(TerminalScreenResize, NarrowingClampsTheCursorAndKeepsTheCells)
{
    Session s;
    s.feed(repeat("x", 70));
    s.screen->setColumns(40);
    EXPECT_EQ(s.screen->getCursorX(), 39);
    // Cells beyond the new width are kept and merely not shown, so widening the screen again
    // brings the text back.
    EXPECT_EQ(s.screen->getLine(0).size(), 70u);
    s.screen->setColumns(80);
    EXPECT_EQ(s.row(0), repeat("x", 70));
}

// Invariants that must hold after any stream: used by the fuzzer as well.
void expectSound(const TerminalScreen& screen)
{
    ASSERT_GE(screen.getCursorX(), 0);
    ASSERT_LT(screen.getCursorX(), screen.getColumns());
    ASSERT_GE(screen.getCursorY(), 0);
    ASSERT_LT(screen.getCursorY(), screen.getRows());
    // Checks the hidden screen as well as the one showing, since a stream can damage one and then
    // switch away from it.
    const TerminalLines* both[2] = {&screen.getNormalLines(), &screen.getAlternateLines()};
    for (const TerminalLines* lines : both) {
        // Scrollback lines are part of the same list, so there cannot be more of them than there
        // are lines.
        ASSERT_LE(lines->scrollback, lines->lines.size());
        // A buffer may hold a full screen even where its own limit is lower, so the larger of the
        // two numbers is the bound.
        uint32_t most = lines->limit > static_cast<uint32_t>(screen.getRows())
                            ? lines->limit
                            : static_cast<uint32_t>(screen.getRows());
        ASSERT_LE(lines->lines.size(), most);
        // This bound needs a screen that has not been narrowed: setColumns keeps longer lines, as
        // the 70 cells at a width of 40 show above.
        for (uint32_t i = 0; i < lines->lines.size(); ++i)
            ASSERT_LE(lines->lines[i].size(), static_cast<uint32_t>(screen.getColumns()));
    }
}

// Streams with reversed regions, endless parameters, long scrolls and quick switches of screen.
// What they display does not matter here, only that the bounds in expectSound hold throughout.
TEST(TerminalScreenRobust, HostileStreamsKeepTheModelSound)
{
    const std::string streams[] = {
        "\x1b[1;0r" + repeat("\n", 5000),
        "\x1b[0;0r\x1b[999;999r\x1b[24;1r" + repeat("x\n\x1bM", 3000),
        repeat("\x1b[" + repeat("9", 100) + "B\x1b[" + repeat("9", 100) + "C", 50) + "x",
        repeat("\x1b[4h" + repeat("y", 200) + "\x1b[H", 20),
        repeat("\x1b[?1047h" + repeat("z\r\n", 100) + "\x1b[?1047l", 10),
        repeat("\x1b#8\x1b[" + repeat(";", 300) + "H", 10),
        repeat("\x1b[12;1r\x1b[20;1H\n\x1b[3;1H\x1bM", 500),
    };
    for (const std::string& stream : streams) {
        Session s;
        // Pieces of seven bytes cut the sequences at shifting places, so the bounds are also
        // checked while a sequence is half read.
        for (size_t i = 0; i < stream.size(); i += 7) {
            s.feed(stream.substr(i, 7));
            expectSound(*s.screen);
            // A failed ASSERT in expectSound leaves only that function, so the test has to ask for
            // the failure and stop by itself.
            if (HasFatalFailure())
                return;
        }
    }
}

}

// The lines live in a ring: after the head has wrapped many times, inserts, erases,
// drops and resizes must leave the same lines, in the same order, as a plain list.
TEST(TerminalLineRing, WrappedRingMatchesAPlainList)
{
    // Each operation is done on the ring and on a plain vector, and the two are compared after
    // every step.
    TerminalLineRing ring;
    std::vector<uint16_t> model;  // each line holds one cell naming it
    auto make = [](uint16_t tag) {
        TerminalLine line;
        line.push_back(TerminalCell(tag, TERMINAL_DEFAULT_ATTRIBUTE));
        return line;
    };
    // An empty line reads as 0, the value that the model uses for a blank line.
    auto tagOf = [](const TerminalLine& line) { return line.empty() ? uint16_t(0) : line[0].character; };
    // Tags start at 1, so a written line is not mistaken for a blank one. At most one tag is used
    // per step, so 20000 steps stay within 16 bits.
    uint16_t next = 1;
    // A fixed start gives the same steps on every run, so the step number in a failure message is
    // enough to find it again.
    uint32_t seed = 12345;
    auto random = [&seed](uint32_t n) {
        seed = seed * 1103515245u + 12345u;
        // Drops the lowest eight bits, because in a generator of this kind the low bits repeat
        // after very few steps.
        return n == 0 ? 0u : (seed >> 8) % n;
    };
    for (int step = 0; step < 20000; ++step) {
        uint32_t op = random(10);
        // With fewer than three lines a line is added whatever the draw, so the branches below
        // have something to erase or drop.
        if (op < 4 || model.size() < 3) {  // a line feed at the bottom of a full scrollback
            ring.insertBlank(ring.size(), 1);
            ring[ring.size() - 1] = make(next);
            model.push_back(next++);
            // Dropping one line at the front for one added at the back is what moves the head
            // round the ring; a ring that merely grew would not wrap.
            if (model.size() > 60) {
                ring.dropFront(1);
                model.erase(model.begin());
            }
        } else if (op < 6) {  // a region scroll: one line out, a blank one in
            uint32_t at = random(static_cast<uint32_t>(model.size()));
            ring.erase(at);
            model.erase(model.begin() + at);
            // Drawn after the erase, from the new size plus one, so the blank line may also go in
            // behind the last one.
            uint32_t in = random(static_cast<uint32_t>(model.size()) + 1);
            ring.insertBlank(in, 1);
            model.insert(model.begin() + in, 0);
        } else if (op < 7) {
            // Zero lines is one of the possible draws and must change nothing.
            uint32_t k = random(4);
            uint32_t at = random(static_cast<uint32_t>(model.size()) + 1);
            ring.insertBlank(at, k);
            model.insert(model.begin() + at, k, 0);
        } else if (op < 8) {
            // Reaches from no lines at all to four more than there are. New lines appear at the
            // end and are blank.
            uint32_t n = random(static_cast<uint32_t>(model.size()) + 5);
            ring.resize(n);
            model.resize(n, 0);
        } else {
            uint32_t k = random(3);
            ring.dropFront(k);
            // The limit matters for the vector, where erasing past the end is undefined behaviour.
            model.erase(model.begin(), model.begin() + std::min<size_t>(k, model.size()));
        }
        // Stops at a difference in size, before the loop would read lines that the ring does not
        // have.
        ASSERT_EQ(ring.size(), model.size()) << "step " << step;
        for (uint32_t i = 0; i < model.size(); ++i)
            ASSERT_EQ(tagOf(ring[i]), model[i]) << "step " << step << " line " << i;
    }
}

// At the bottom of a full scrollback the oldest line leaves by the ring's head; the
// screen's own edits on top of a wrapped ring still see the right lines.
TEST(TerminalScreen, FullScrollbackKeepsOrderThroughRegionsAndResizes)
{
    // Fills the scrollback well past its limit, then edits inside a region and changes the height,
    // so the screen's own operations run on a ring whose head is no longer at the start.
    Session s;
    std::string text;
    for (int i = 0; i < 3000; ++i)
        text += "line " + std::to_string(i) + "\r\n";
    s.feed(text);
    // Scroll region rows 5-10: a line feed at its bottom and a reverse index at its top.
    s.feed("\x1b[5;10r\x1b[10;1Hx\n\x1b[5;1H\x1bM\x1b[r");
    // The buffer is full, so the six extra rows come from the scrollback and the total stays at
    // 1000.
    s.screen->setRows(30);
    s.feed("\x1b[30;1Hlast");
    uint32_t lines = s.screen->getLineCount();
    ASSERT_EQ(lines, 1000u);
    // The first line kept is still the oldest scrollback line, and scrollback reads in order.
    for (uint32_t i = 0; i + 1 < s.screen->getScrollbackCount(); ++i) {
        int a = 0, b = 0;
        const TerminalLine& la = s.screen->getLine(static_cast<int32_t>(i));
        const TerminalLine& lb = s.screen->getLine(static_cast<int32_t>(i + 1));
        std::string ta, tb;
        // The text is "line " and a number, so the digits start at column 5 and end at the first
        // blank or at the end of the line.
        for (uint32_t c = 5; c < la.size() && la[c].character != ' '; ++c)
            ta += static_cast<char>(la[c].character);
        for (uint32_t c = 5; c < lb.size() && lb[c].character != ' '; ++c)
            tb += static_cast<char>(lb[c].character);
        a = atoi(ta.c_str());
        b = atoi(tb.c_str());
        // Neighbouring numbers must differ by exactly one, which catches lines that were lost,
        // doubled or swapped where the ring wraps.
        ASSERT_EQ(b, a + 1) << "scrollback line " << i;
    }
    EXPECT_EQ(s.row(29), "last");
}

// The text the window copies: line ends after whole lines and after a last line the
// selection reaches past, none after a line that ends before the first column.
TEST(TerminalCopyText, LinesAndLineEnds)
{
    // Three rows of plain text, then a row of five cells in line drawing, with its third cell a
    // corner, its fourth a space and its last a vertical bar.
    Session s;
    s.feed("hello world\r\nsecond\r\nthird\r\n\x1b(0lqk x\x1b(B");
    struct Case {
        int startColumn, startLine, endColumn, endLine;
        const char* text;
    };
    // The end column is not included: 3 to 9 on "hello world" gives the six characters "lo wor". A
    // line end is added when the selection goes past the text, so column 20 on "second" adds one,
    // while column 5 on the five cells of row 3 does not. Starting at column 8 of "second" lies
    // past its six cells and gives neither text nor a line end.
    const Case cases[] = {
        {3, 0, 9, 0, "lo wor"},                              // inside one line
        {0, 1, 20, 1, "second\r\n"},                         // past the end of the last line
        {6, 0, 3, 1, "world\r\nsec"},                        // across a line end
        {8, 1, 2, 2, "th"},                                  // a first line shorter than its start
        {0, 0, 0, 3, "hello world\r\nsecond\r\nthird\r\n"},  // everything, as Copy All
        {0, 3, 5, 3, "+-+ |"},                               // line drawing as ASCII look-alikes
        {0, 5, 4, 5, "\r\n"},                                // a line never written
    };
    for (Case const& k : cases) {
        string got = terminalCopyText(*s.screen, k.startColumn, k.startLine, k.endColumn, k.endLine);
        EXPECT_EQ(std::string(got.data(), got.size()), k.text)
            << k.startColumn << "," << k.startLine << " to " << k.endColumn << "," << k.endLine;
    }
}
