/*
 * Interprets the byte stream sent to a terminal and keeps the resulting screen. feed splits the
 * bytes into printable runs, control bytes and buffered escape sequences; these move the cursor,
 * change the current attribute and edit the lines of the normal or the alternate screen. Touched
 * cells are joined into one rectangle that feed returns, while replies and the change notice are
 * queued and delivered after the last byte. The cursor's rows count from the top of the screen,
 * but getLine, getChar and getAttribute count from the first scrollback line.
 */
#include "api/terminal/terminal_screen.h"

#include <stdio.h>

#include "api/terminal/bell.h"
#include "api/terminal/line_drawing.h"
#include "api/terminal/text_event.h"
#include "foundation/stream.h"

namespace {

// The change listener's event carries nothing.
class ChangeEvent : public IEvent {
public:
    ~ChangeEvent() override {}
};

// Stands for a parameter left empty before a semicolon. Parsed numbers have no sign, so it cannot
// be mistaken for one.
const int32_t OMITTED = -1;

int32_t clampTo(int32_t v, int32_t low, int32_t high)
{
    return v < low ? low : (v > high ? high : v);
}

}

// The alternate screen gets a limit of 0, so lines scrolled off its top are dropped instead of
// kept. scrollBottom is the last row, inclusive, and has to match rows - 1 for the region to cover
// the whole screen.
TerminalScreen::TerminalScreen()
    : normal(NORMAL_LINE_LIMIT), alternateLines(0), alternate(false), columns(80), rows(24), x(0), y(0),
      attribute(TERMINAL_DEFAULT_ATTRIBUTE), g0(CHARSET_ASCII), g1(CHARSET_LINE_DRAWING), scrollTop(0),
      scrollBottom(23), activeSet(0), pendingWrap(false), cursorKeysMode(false), insertMode(false),
      state(NORMAL), bell(terminalBeep), pendingChange(false)
{
    // An ESC 8 that comes before any ESC 7 restores these values: the top left corner with the
    // default attribute and character sets.
    saved.x = 0;
    saved.y = 0;
    saved.attribute = TERMINAL_DEFAULT_ATTRIBUTE;
    saved.g0 = CHARSET_ASCII;
    saved.g1 = CHARSET_LINE_DRAWING;
}

TerminalScreen::~TerminalScreen()
{}

TerminalScreen* createTerminalScreen()
{
    return new TerminalScreen();
}

void TerminalScreen::setOutputListener(EventListener* listener)
{
    outputListener = listener;
}

void TerminalScreen::setChangeListener(EventListener* listener)
{
    changeListener = listener;
}

// Null silences the bell, since control tests the pointer before it calls.
void TerminalScreen::setBell(BellFunction function)
{
    bell = function;
}

// An index outside the stored lines gives the shared blank line, so callers may ask for rows that
// were never made. Otherwise the reference points into the ring, and a later feed or resize can
// move or clear what it names.
const TerminalLine& TerminalScreen::getLine(int32_t index) const
{
    const TerminalLines& lines = current();
    if (index < 0 || static_cast<uint32_t>(index) >= lines.lines.size())
        return blankLine;
    return lines.lines[static_cast<uint32_t>(index)];
}

uint16_t TerminalScreen::getChar(int32_t line, int32_t column) const
{
    const TerminalLine& l = getLine(line);
    if (column < 0 || static_cast<uint32_t>(column) >= l.size())
        return ' ';
    return l[static_cast<uint32_t>(column)].character;
}

TerminalAttribute TerminalScreen::getAttribute(int32_t line, int32_t column) const
{
    const TerminalLine& l = getLine(line);
    if (column < 0 || static_cast<uint32_t>(column) >= l.size())
        return TERMINAL_DEFAULT_ATTRIBUTE;
    return l[static_cast<uint32_t>(column)].attribute;
}

// ---- feeding ----

Rect TerminalScreen::feed(const char* bytes, uint32_t n)
{
    // A listener may drop the last outside reference while we are told about it.
    Reference<TerminalScreen> keep(this);
    changed = Rect();
    int32_t oldX = x, oldY = y;
    for (uint32_t i = 0; i < n;) {
        uint8_t b = static_cast<uint8_t>(bytes[i]);
        // The run path needs all of these conditions: in another state a printable byte belongs to
        // a sequence, in insert mode each character shifts the rest of its line, and bytes from
        // 128 up are shown as blanks by print.
        if (state == NORMAL && !insertMode && b >= 32 && b < 128) {
            // Text is most of a stream: a run of printable bytes is written line by
            // line, each line grown once, instead of cell by cell.
            uint32_t end = i + 1;
            while (end < n && static_cast<uint8_t>(bytes[end]) >= 32 &&
                   static_cast<uint8_t>(bytes[end]) < 128)
                ++end;
            printRun(reinterpret_cast<const uint8_t*>(bytes) + i, end - i);
            i = end;
            continue;
        }
        processByte(b);
        ++i;
    }
    // A cursor move without any text still changes two cells on display, the one the cursor left
    // and the one it reached.
    if (x != oldX || y != oldY) {
        markCells(oldX, oldY, oldX + 1, oldY + 1);
        markCells(x, y, x + 1, y + 1);
    }
    // Copied because a listener that feeds again resets `changed`.
    Rect result = changed;

    // Listeners run last, so one that feeds again finds the screen at rest.
    vector<string> replies;
    // The queue and the flag are emptied before any listener is called, so a nested feed cannot
    // deliver the same replies or the same notice a second time.
    replies.swap(pendingReplies);
    bool told = pendingChange;
    pendingChange = false;
    for (uint32_t i = 0; i < replies.size(); ++i) {
        // Read again for each reply, because the previous call may have replaced or removed the
        // listener. The local reference keeps it alive during the call; once there is none, the
        // remaining replies are dropped.
        Reference<EventListener> listener(outputListener);
        if (!listener)
            break;
        Reference<IEvent> event(createTextEvent(replies[i]));
        listener->onEvent(event);
    }
    if (told) {
        Reference<EventListener> listener(changeListener);
        if (listener) {
            Reference<IEvent> event(new ChangeEvent());
            listener->onEvent(event);
        }
    }
    return result;
}

void TerminalScreen::processByte(uint8_t b)
{
    // Control bytes act at once, even inside a sequence: in ESC [ 3 BS A the backspace moves the
    // cursor left, then A moves it up 3 rows.
    if (b <= 31) {
        control(b);
        return;
    }
    switch (state) {
    case NORMAL:
        print(b);
        break;
    case ESCAPE:
        escapeByte(b);
        break;
    case CONTROL_SEQUENCE:
        controlSequenceByte(b);
        break;
    }
}

void TerminalScreen::control(uint8_t b)
{
    switch (b) {
    case 0:
        break;
    case 7:
        if (bell)
            bell();
        break;
    case 8:
        if (x > 0)
            --x;
        pendingWrap = false;
        break;
    case 9: {
        // Tab stops lie at every eighth column: x = 5 goes to 8 and x = 8 to 16. On 80 columns x =
        // 75 would give 80 and is held at 79.
        int32_t next = (x / 8 + 1) * 8;
        x = next < columns - 1 ? next : columns - 1;
        pendingWrap = false;
        break;
    }
    case 10:
    case 11:
        lineFeed();
        break;
    case 12:
        x = 0;
        lineFeed();
        pendingWrap = false;
        break;
    case 13:
        x = 0;
        pendingWrap = false;
        break;
    case 14:
        activeSet = 1;
        break;
    case 15:
        activeSet = 0;
        break;
    case 27:
        state = ESCAPE;
        break;
    default:
        cout << "unknown ctrl " << static_cast<unsigned>(b) << endl;
        break;
    }
}

// Takes the bytes that do not go through printRun: text in insert mode, bytes from 128 up, and
// bytes that checkLength gives back.
void TerminalScreen::print(uint8_t b)
{
    uint16_t c = b;
    if (b >= 128)
        c = ' ';
    else if (b > 95 && (activeSet ? g1 : g0) == CHARSET_LINE_DRAWING)
        c = lineDrawingCharacter(b);
    if (pendingWrap) {
        x = 0;
        lineFeed();
        pendingWrap = false;
    }
    makeCursorCell();
    TerminalLine& line = *current().row(y);
    TerminalCell cell(c, attribute);
    // makeCursorCell has made a cell at x, so the insert position exists. Everything from x on
    // moves right and what passes the last column is lost, hence the marking up to the line's end.
    if (insertMode) {
        line.insert(line.begin() + x, cell);
        if (line.size() > static_cast<uint32_t>(columns))
            line.resize(static_cast<uint32_t>(columns));
        int32_t end = static_cast<int32_t>(line.size());
        markCells(x, y, end > x + 1 ? end : x + 1, y + 1);
    } else {
        line[static_cast<uint32_t>(x)] = cell;
        markCells(x, y, x + 1, y + 1);
    }
    ++x;
    // The wrap waits for the next printable byte. After 80 characters on 80 columns the cursor
    // stays at 79, so a following CR LF moves down one row, not two.
    if (x >= columns) {
        x = columns - 1;
        pendingWrap = true;
    }
}

// Writes the run in pieces that end at the right edge. With 80 columns and x = 70, 25 bytes fill
// 10 cells and set pendingWrap; the next pass feeds a line and writes the other 15 from column 0.
void TerminalScreen::printRun(const uint8_t* text, uint32_t n)
{
    bool drawing = (activeSet ? g1 : g0) == CHARSET_LINE_DRAWING;
    while (n > 0) {
        if (pendingWrap) {
            x = 0;
            lineFeed();
            pendingWrap = false;
        }
        // x is kept at columns - 1 or less, so there is room for at least one cell and each pass
        // shortens the run.
        uint32_t room = static_cast<uint32_t>(columns - x);
        uint32_t k = n < room ? n : room;
        // Looked up afresh for each piece: lineFeed shifts lines between slots and makeRows can
        // replace the ring's storage, so a reference from the previous pass could name another
        // line.
        TerminalLines& lines = current();
        lines.makeRows(y);
        TerminalLine& line = *lines.row(y);
        uint32_t need = static_cast<uint32_t>(x) + k;
        if (line.size() < need) {
            // Room for the whole width at the first growth: later runs on the line
            // neither reallocate nor ask the heap for the block's size again.
            if (line.capacity() < need && need < static_cast<uint32_t>(columns))
                line.resize(static_cast<uint32_t>(columns));
            line.resize(need);
        }
        TerminalCell* cells = line.begin() + x;
        for (uint32_t i = 0; i < k; ++i) {
            uint16_t c = text[i];
            if (drawing && c > 95)
                c = lineDrawingCharacter(static_cast<uint8_t>(c));
            cells[i] = TerminalCell(c, attribute);
        }
        markCells(x, y, x + static_cast<int32_t>(k), y + 1);
        x += static_cast<int32_t>(k);
        text += k;
        n -= k;
        if (x >= columns) {
            x = columns - 1;
            pendingWrap = true;
        }
    }
}

// A '[' right after ESC opens a control sequence. Otherwise bytes below 0x30 are collected until
// one from 0x30 to 0x7E ends the sequence: ESC ( 0 buffers '(' and then acts on '0'.
void TerminalScreen::escapeByte(uint8_t b)
{
    if (sequence.empty() && b == '[') {
        state = CONTROL_SEQUENCE;
    } else if (b < 0x30 || b > 0x7E) {
        sequence.pushBack(static_cast<char>(b));
        checkLength();
    } else {
        escapeAction(b);
        sequence.clear();
        state = NORMAL;
    }
}

// Digits, ';' and '?' lie below 0x40 and are collected; the first byte from 0x40 to 0x7E names the
// action. ESC [ 5 ; 10 H buffers "5;10" and acts on 'H'.
void TerminalScreen::controlSequenceByte(uint8_t b)
{
    if (b < 0x40 || b > 0x7E) {
        sequence.pushBack(static_cast<char>(b));
        checkLength();
    } else {
        parseParameters();
        controlSequenceAction(b);
        sequence.clear();
        state = NORMAL;
    }
}

void TerminalScreen::checkLength()
{
    if (sequence.size() <= MAX_SEQUENCE)
        return;
    cout << "ERROR: too big ESC sequence" << endl;
    // The state is reset and the buffer swapped out before the replay; otherwise processByte would
    // append to the string being walked and come back here.
    state = NORMAL;
    string bytes;
    bytes.swap(sequence);
    // Only bytes above the control range are ever buffered, so in the normal state
    // they are all shown as text and none can start a sequence again.
    for (uint32_t i = 0; i < bytes.size(); ++i)
        processByte(static_cast<uint8_t>(bytes[i]));
}

// ---- escape sequences ----

void TerminalScreen::escapeAction(uint8_t f)
{
    char intermediate = sequence.empty() ? 0 : sequence[0];
    if (intermediate == '(') {
        // Only '0' selects line drawing; any other final byte, such as the 'B' of ESC ( B, selects
        // ASCII.
        g0 = f == '0' ? CHARSET_LINE_DRAWING : CHARSET_ASCII;
        return;
    }
    if (intermediate == ')') {
        g1 = f == '0' ? CHARSET_LINE_DRAWING : CHARSET_ASCII;
        return;
    }
    if (intermediate == '#') {
        if (f == '8') {
            TerminalLines& lines = current();
            TerminalLine full(static_cast<uint32_t>(columns));
            for (uint32_t i = 0; i < full.size(); ++i)
                full[i] = TerminalCell('E', TERMINAL_DEFAULT_ATTRIBUTE);
            // Gives each screen row a line first, because row returns null for one that was never
            // made.
            lines.lines.resize(lines.scrollback + static_cast<uint32_t>(rows));
            for (int32_t r = 0; r < rows; ++r)
                *lines.row(r) = full;
            markAll();
        }
        return;
    }
    switch (f) {
    case '7':
        saved.x = x;
        saved.y = y;
        saved.attribute = attribute;
        saved.g0 = g0;
        saved.g1 = g1;
        break;
    case '8':
        x = saved.x;
        y = saved.y;
        attribute = saved.attribute;
        g0 = saved.g0;
        g1 = saved.g1;
        // The screen may have shrunk since ESC 7: a saved x of 100 becomes 79 on 80 columns.
        keepCursorInside();
        pendingWrap = false;
        break;
    case 'D':
        lineFeed();
        break;
    case 'E':
        lineFeed();
        x = 0;
        pendingWrap = false;
        break;
    case 'M':
        reverseIndex();
        break;
    // Accepted without effect, which keeps them out of the log of unknown sequences.
    case 'N':
    case 'O':
        break;
    case 'Z':
        reply("\x1b[?1;2c");
        break;
    case 'c':
        reset();
        break;
    default:
        cout << "unknown ESC " << sequence << static_cast<char>(f) << endl;
        break;
    }
}

void TerminalScreen::reset()
{
    x = 0;
    y = 0;
    attribute = (attribute & ~TATTR_RESET_MASK) | TERMINAL_DEFAULT_ATTRIBUTE;
    g0 = CHARSET_ASCII;
    g1 = CHARSET_LINE_DRAWING;
    // Both screens are emptied together with their scrollback, whichever one is showing.
    normal.clear();
    alternateLines.clear();
    markAll();
    pendingChange = true;
}

// ---- control sequences ----

void TerminalScreen::parseParameters()
{
    // Turns the buffered bytes into numbers. A semicolon after a number is consumed with it, so
    // "5;10" gives 5 and 10, "5;" gives only 5, and "5;;7" gives 5, OMITTED and 7.
    parameters.clear();
    uint32_t i = 0, n = sequence.size();
    while (i < n) {
        char c = sequence[i];
        if (c >= '0' && c <= '9') {
            // A run of digits of any length saturates instead of overflowing.
            int32_t value = 0;
            while (i < n && sequence[i] >= '0' && sequence[i] <= '9') {
                value = value * 10 + (sequence[i] - '0');
                if (value > MAX_PARAMETER)
                    value = MAX_PARAMETER;
                ++i;
            }
            parameters.push_back(value);
            if (i < n && sequence[i] == ';')
                ++i;
        } else if (c == ';') {
            parameters.push_back(OMITTED);
            ++i;
        } else {
            // Other bytes, such as a leading '?', are skipped here; controlSequenceAction looks
            // for that one in the buffer itself.
            ++i;
        }
    }
}

// Missing and empty parameters both give the fallback. An explicit 0 comes back as 0, which is why
// the 'r' case tests for it.
int32_t TerminalScreen::parameter(uint32_t i, int32_t fallback) const
{
    if (i >= parameters.size() || parameters[i] == OMITTED)
        return fallback;
    return parameters[i];
}

void TerminalScreen::controlSequenceAction(uint8_t f)
{
    bool isPrivate = !sequence.empty() && sequence[0] == '?';
    switch (f) {
    case 'A':
        // Up and down stop at the edges of the screen, not at those of the scroll region.
        y = y - parameter(0, 1);
        if (y < 0)
            y = 0;
        break;
    case 'B':
        y = y + parameter(0, 1);
        if (y > rows - 1)
            y = rows - 1;
        break;
    case 'C':
        x = x + parameter(0, 1);
        if (x > columns - 1)
            x = columns - 1;
        pendingWrap = false;
        break;
    case 'D':
        x = x - parameter(0, 1);
        if (x < 0)
            x = 0;
        pendingWrap = false;
        break;
    case 'H':
    case 'f':
        // Row comes first, then column, both counted from 1: "5;10" gives y = 4 and x = 9. Without
        // parameters the cursor goes to the top left.
        y = clampTo(parameter(0, 1) - 1, 0, rows - 1);
        x = clampTo(parameter(1, 1) - 1, 0, columns - 1);
        pendingWrap = false;
        break;
    case 'J': {
        // Makes the rows down to y and the cells up to x, so the row pointers below are not null
        // and the loop over c < x stays inside the line.
        makeCursorCell();
        TerminalLines& lines = current();
        int32_t how = parameter(0, 0);
        if (how == 0) {
            // Erases by shortening: cells and rows that do not exist read as blanks with the
            // default attribute.
            lines.row(y)->resize(static_cast<uint32_t>(x));
            lines.lines.resize(lines.scrollback + static_cast<uint32_t>(y) + 1);
            markCells(0, y, columns, rows);
        } else if (how == 1) {
            for (int32_t r = 0; r < y; ++r)
                lines.row(r)->clear();
            TerminalLine& line = *lines.row(y);
            for (int32_t c = 0; c < x; ++c)
                line[static_cast<uint32_t>(c)] = TerminalCell();
            markCells(0, 0, columns, y + 1);
        } else if (how == 2) {
            // Drops the screen's rows and keeps the scrollback above them; the cursor stays where
            // it is.
            lines.lines.resize(lines.scrollback);
            markAll();
        }
        pendingWrap = false;
        break;
    }
    case 'K': {
        makeCursorCell();
        TerminalLine& line = *current().row(y);
        int32_t how = parameter(0, 0);
        if (how == 0) {
            line.resize(static_cast<uint32_t>(x));
            markCells(x, y, columns, y + 1);
        } else if (how == 1) {
            for (int32_t c = 0; c < x; ++c)
                line[static_cast<uint32_t>(c)] = TerminalCell();
            markCells(0, y, x + 1, y + 1);
        } else if (how == 2) {
            line.clear();
            markCells(0, y, columns, y + 1);
        }
        pendingWrap = false;
        break;
    }
    case 'P': {
        // The row is not created here: without a cell at x there is nothing to delete. On "abcdef"
        // with x = 2, a count of 2 leaves "abef", while a count of 9 is cut to 4 and leaves "ab"
        // and four blanks.
        TerminalLine* line = current().row(y);
        int32_t count = parameter(0, 1);
        if (line && count > 0 && static_cast<uint32_t>(x) < line->size()) {
            uint32_t length = line->size();
            uint32_t start = static_cast<uint32_t>(x);
            uint32_t remove = length - start;
            if (static_cast<uint32_t>(count) < remove)
                remove = static_cast<uint32_t>(count);
            bool toEnd = start + remove >= length;
            // Read before the erase, which may remove this cell.
            TerminalAttribute last = (*line)[length - 1].attribute;
            line->erase(line->begin() + start, line->begin() + start + remove);
            // Deleting up to the end keeps the line's length and its last colour.
            if (toEnd)
                line->resize(length, TerminalCell(' ', last));
            // setColumns does not trim lines, so a line can be longer than the screen is wide.
            int32_t end = static_cast<int32_t>(length) > columns ? static_cast<int32_t>(length) : columns;
            markCells(x, y, end, y + 1);
        }
        pendingWrap = false;
        break;
    }
    case 'c':
        if (parameters.size() <= 1 && parameter(0, 0) == 0)
            reply("\x1b[?1;2c");
        break;
    case 'g':
        // There are no stops to clear, since control computes them from the column.
        break;
    case 'h':
    case 'l':
        if (isPrivate)
            setPrivateMode(parameter(0, 0), f == 'h');
        else
            setMode(parameter(0, 0), f == 'h');
        break;
    case 'm':
        // No parameters means a reset, and so does an empty one. The rest apply from left to
        // right: "0;1;31" resets, sets bold, then sets foreground 1.
        if (parameters.empty())
            selectGraphicRendition(0);
        for (uint32_t i = 0; i < parameters.size(); ++i)
            selectGraphicRendition(parameter(i, 0));
        break;
    case 'n': {
        int32_t what = parameter(0, 0);
        // Two ints take at most 11 characters each, so the longest report needs 28 bytes with its
        // terminator.
        char text[40];
        if (isPrivate) {
            if (what == 6) {
                snprintf(text, sizeof text, "\x1b[?%d;%dR", static_cast<int>(y + 1), static_cast<int>(x + 1));
                reply(text);
            }
        } else if (what == 5) {
            reply("\x1b[0n");
        } else if (what == 6) {
            snprintf(text, sizeof text, "\x1b[%d;%dR", static_cast<int>(y + 1), static_cast<int>(x + 1));
            reply(text);
        }
        break;
    }
    case 'r': {
        // Both margins are clamped into the screen and a region of fewer than two
        // rows is ignored: an explicit 0 for the bottom must not leave the bottom
        // above the screen, where line feeds would never reach it.
        int32_t top = parameter(0, 1);
        top = top == 0 ? 0 : top - 1;
        // A missing bottom becomes the largest int and so falls to the last row. With 24 rows,
        // "5;20" gives rows 4 to 19, and no parameters give 0 to 23.
        int32_t bottom = parameter(1, 0x7FFFFFFF);
        bottom = bottom > rows ? rows - 1 : bottom - 1;
        top = clampTo(top, 0, rows - 1);
        bottom = clampTo(bottom, 0, rows - 1);
        if (top < bottom) {
            scrollTop = top;
            scrollBottom = bottom;
        }
        break;
    }
    default:
        cout << "unknown ESC[ " << sequence << static_cast<char>(f) << endl;
        break;
    }
}

void TerminalScreen::selectGraphicRendition(int32_t n)
{
    TerminalAttribute a = attribute;
    switch (n) {
    case 0:
        a = (a & ~TATTR_RESET_MASK) | TERMINAL_DEFAULT_ATTRIBUTE;
        break;
    case 1:
        // The style is a single two-bit field, so bold and underline replace each other, and 22
        // and 24 each end whichever is set.
        a = (a & ~TATTR_STYLE_MASK) | TATTR_STYLE_BOLD;
        break;
    case 2:
        // Apart from 0, this is the only case here that clears the bright bit set by 21.
        a = a & ~(TATTR_STYLE_MASK | TATTR_BRIGHT);
        break;
    case 4:
        a = (a & ~TATTR_STYLE_MASK) | TATTR_STYLE_UNDERLINE;
        break;
    case 5:
    case 7:
        // Blink has no bit of its own and shows as reverse, so 25 and 27 each end both.
        a |= TATTR_REVERSE;
        break;
    case 21:
        a |= TATTR_BRIGHT;
        break;
    case 22:
    case 24:
        a &= ~TATTR_STYLE_MASK;
        break;
    case 25:
    case 27:
        a &= ~TATTR_REVERSE;
        break;
    case 38:
        a = (a & ~(TATTR_STYLE_MASK | TATTR_FOREGROUND_MASK)) | TATTR_STYLE_UNDERLINE;
        break;
    case 39:
        a &= ~(TATTR_STYLE_MASK | TATTR_FOREGROUND_MASK);
        break;
    case 49:
        a = (a & ~TATTR_BACKGROUND_MASK) | (TATTR_BACKGROUND_DEFAULT << TATTR_BACKGROUND_SHIFT);
        break;
    default:
        // The last digit is the palette index: 31 stores 1 as 0x10, and 44 stores 4 as 0x400.
        // Numbers outside both ranges leave the attribute as it was.
        if (n >= 30 && n <= 37)
            a = (a & ~TATTR_FOREGROUND_MASK) | (static_cast<uint32_t>(n - 30) << TATTR_FOREGROUND_SHIFT);
        else if (n >= 40 && n <= 47)
            a = (a & ~TATTR_BACKGROUND_MASK) | (static_cast<uint32_t>(n - 40) << TATTR_BACKGROUND_SHIFT);
        break;
    }
    attribute = a;
}

void TerminalScreen::setPrivateMode(int32_t mode, bool on)
{
    switch (mode) {
    case 1:
        cursorKeysMode = on;
        break;
    case 3:
        if (on)
            cout << "WARNING: 132 mode is not implemented" << endl;
        break;
    case 47:
    case 1047:
        // Neither screen is cleared: switching back shows the other as it was.
        alternate = on;
        // Every row now shows another line. The cursor, the attribute and the scroll region are
        // shared by the two screens and carry over.
        markAll();
        pendingChange = true;
        break;
    default:
        cout << (on ? "don't know how to enable private mode " : "don't know how to disable private mode ")
             << static_cast<int>(mode) << endl;
        break;
    }
}

void TerminalScreen::setMode(int32_t mode, bool on)
{
    if (mode == 4) {
        insertMode = on;
        return;
    }
    cout << (on ? "don't know how to enable mode " : "don't know how to disable mode ")
         << static_cast<int>(mode) << endl;
}

// ---- lines ----

void TerminalScreen::lineFeed()
{
    if (y != scrollBottom) {
        // Below the region the cursor walks down to the last row and stays there.
        if (y < rows - 1)
            ++y;
        return;
    }
    TerminalLines& lines = current();
    if (scrollTop == 0) {
        // A region that starts at the top row feeds the scrollback; one that starts lower loses
        // its top line.
        markAll();
        lines.scrollUp(1, rows);
        // Computed after scrollUp, which may have raised scrollback. scrollUp moved the whole
        // screen, so a blank at the region's bottom pushes the rows below back into place: with a
        // region of 0 to 19, old row 20 went to 19 and returns to 20. If the lines end before this
        // point, the row already reads as blank.
        uint32_t at = lines.scrollback + static_cast<uint32_t>(scrollBottom);
        if (lines.lines.size() >= at)
            lines.lines.insertBlank(at, 1);
    } else {
        markRows(scrollTop, y);
        // One line leaves and one comes in, so rows outside the region keep their places. With a
        // region of 5 to 10, row 5 goes, 6 to 10 move up and a blank opens at 10.
        uint32_t top = lines.scrollback + static_cast<uint32_t>(scrollTop);
        if (top < lines.lines.size())
            lines.lines.erase(top);
        uint32_t at = lines.scrollback + static_cast<uint32_t>(scrollBottom);
        if (lines.lines.size() >= at)
            lines.lines.insertBlank(at, 1);
    }
    pendingChange = true;
}

void TerminalScreen::reverseIndex()
{
    if (y != scrollTop) {
        if (y > 0)
            --y;
        return;
    }
    TerminalLines& lines = current();
    markRows(y, scrollBottom);
    // The mirror of lineFeed: the bottom line goes first, so the blank opened at the top shifts
    // only the region. The removed line is lost, and nothing returns from the scrollback.
    uint32_t bottom = lines.scrollback + static_cast<uint32_t>(scrollBottom);
    if (bottom < lines.lines.size())
        lines.lines.erase(bottom);
    uint32_t at = lines.scrollback + static_cast<uint32_t>(scrollTop);
    if (lines.lines.size() >= at)
        lines.lines.insertBlank(at, 1);
    pendingChange = true;
}

// Guarantees a cell at (x, y), which callers index straight afterwards. The gap left by a cursor
// jump is filled with default blanks.
void TerminalScreen::makeCursorCell()
{
    TerminalLines& lines = current();
    lines.makeRows(y);
    TerminalLine& line = *lines.row(y);
    // One cell at a time: push_back doubles the block, resize would grow it by one.
    while (line.size() <= static_cast<uint32_t>(x))
        line.push_back(TerminalCell());
}

void TerminalScreen::keepCursorInside()
{
    x = clampTo(x, 0, columns - 1);
    y = clampTo(y, 0, rows - 1);
}

void TerminalScreen::reply(const string& text)
{
    pendingReplies.push_back(text);
}

// right and bottom are exclusive: the single cell at the cursor is (x, y, x + 1, y + 1).
void TerminalScreen::markCells(int32_t left, int32_t top, int32_t right, int32_t bottom)
{
    Rect r;
    r.left = left;
    r.top = top;
    r.right = right;
    r.bottom = bottom;
    changed = changed.join(r);
}

// ---- resizing ----

void TerminalScreen::setColumns(int32_t n)
{
    if (n < 1)
        n = 1;
    // Stored lines keep cells beyond the new width; only the cursor is pulled inside.
    columns = n;
    if (x > columns - 1)
        x = columns - 1;
}

void TerminalScreen::setRows(int32_t n)
{
    if (n < 1)
        n = 1;
    if (n == rows)
        return;
    int32_t old = rows;
    // Both screens are resized, the hidden one too, because they share one row count and one
    // cursor.
    TerminalLines* both[2] = {&normal, &alternateLines};
    for (TerminalLines* lines : both) {
        if (n < old) {
            lines->scrollUp(static_cast<uint32_t>(old - n), old);
        } else {
            // The content stays on the bottom: lines come back from the scrollback,
            // blank ones fill the rest above.
            uint32_t grow = static_cast<uint32_t>(n - old);
            uint32_t back = grow < lines->scrollback ? grow : lines->scrollback;
            // Lowering the count is enough to bring lines back, as screen row r is line scrollback
            // + r. Growing from 24 to 30 rows with 2 lines of scrollback returns those 2 and puts
            // 4 blanks above them, so old row 0 becomes row 6.
            lines->scrollback -= back;
            if (grow > back && lines->lines.size() > lines->scrollback) {
                lines->lines.insertBlank(lines->scrollback, grow - back);
            }
        }
    }
    rows = n;
    // The scroll region does not survive a change of height and covers the whole screen again.
    scrollTop = 0;
    scrollBottom = n - 1;
    // The cursor follows its text: from 24 to 20 rows y = 23 becomes 19, while y = 2 would become
    // -2 and is held at 0.
    int32_t moved = y - (old - n);
    y = moved < 0 ? 0 : (moved > n - 1 ? n - 1 : moved);
}
