#pragma once
// The model behind the terminal window: interprets the byte stream from the router's
// console as a VT102-style terminal and keeps the screen as lines of attributed
// cells with a scrollback, an alternate screen, a cursor, a scroll region and two
// character sets. It reports which cells a feed changed and hands the replies a
// terminal owes the host (device attributes, cursor position) to its output listener.
//
// The stream is outside input: whatever it holds, the cursor stays on the screen,
// numbers saturate, written lines stay within the width and the lines within the
// scrollback limit.
#include <stdint.h>

#include "api/terminal/terminal_cell.h"
#include "api/terminal/terminal_lines.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/listener.h"
#include "foundation/string.h"
#include "foundation/vector.h"

class RUVELO_EXPORT TerminalScreen : public virtual IBase {
public:
    // Lines kept by the normal screen, scrollback included.
    static const uint32_t NORMAL_LINE_LIMIT = 1000;
    // A sequence longer than this is abandoned and shown as text.
    static const uint32_t MAX_SEQUENCE = 128;
    // Numeric parameters saturate here.
    static const int32_t MAX_PARAMETER = 65535;

    typedef void (*BellFunction)();

    TerminalScreen();
    ~TerminalScreen() override;

    // Processes the bytes in order. Returns the union of the changed cells in screen
    // rows and columns (right and bottom exclusive; all zero when nothing changed),
    // the old and the new cursor cell included when the cursor moved.
    Rect feed(const char* bytes, uint32_t n);
    Rect feed(const string& bytes) { return feed(bytes.data(), bytes.size()); }

    // Resizing; sizes below one cell count as one.
    void setRows(int32_t n);
    void setColumns(int32_t n);

    int32_t getRows() const { return rows; }
    int32_t getColumns() const { return columns; }
    int32_t getCursorX() const { return x; }
    int32_t getCursorY() const { return y; }
    // Of the current lines (normal or alternate).
    uint32_t getScrollbackCount() const { return current().scrollback; }
    uint32_t getLineCount() const { return current().lines.size(); }
    // The line with that absolute index (scrollback included) of the current lines,
    // or an empty line when there is none.
    const TerminalLine& getLine(int32_t index) const;
    // The character and attribute of a cell by absolute line index; blanks where
    // nothing was written.
    uint16_t getChar(int32_t line, int32_t column) const;
    TerminalAttribute getAttribute(int32_t line, int32_t column) const;

    bool isAlternateScreen() const { return alternate; }
    bool isCursorKeysMode() const { return cursorKeysMode; }
    bool isInsertMode() const { return insertMode; }
    bool isPendingWrap() const { return pendingWrap; }
    TerminalAttribute getCurrentAttribute() const { return attribute; }
    int32_t getScrollTop() const { return scrollTop; }
    int32_t getScrollBottom() const { return scrollBottom; }
    const TerminalLines& getNormalLines() const { return normal; }
    const TerminalLines& getAlternateLines() const { return alternateLines; }

    // The output listener receives each reply as a TextEvent; the change listener an
    // empty event when the lines scrolled, the screen was reset or the current screen
    // changed. Both are told after the bytes of a feed are processed, so a listener
    // may feed again. Either may be null.
    void setOutputListener(EventListener* listener);
    void setChangeListener(EventListener* listener);
    // What BEL calls; the system beep by default.
    void setBell(BellFunction bell);

private:
    enum ParserState { NORMAL, ESCAPE, CONTROL_SEQUENCE };
    enum { CHARSET_ASCII = 0, CHARSET_LINE_DRAWING = 1 };

    struct CursorState {
        int32_t x;
        int32_t y;
        TerminalAttribute attribute;
        uint8_t g0;
        uint8_t g1;
    };

    TerminalLines& current() { return alternate ? alternateLines : normal; }
    const TerminalLines& current() const { return alternate ? alternateLines : normal; }

    void processByte(uint8_t b);
    void control(uint8_t b);
    void print(uint8_t b);
    // The printable bytes 32-127 in the normal state outside insert mode, as print
    // would write them one by one.
    void printRun(const uint8_t* text, uint32_t n);
    void escapeByte(uint8_t b);
    void controlSequenceByte(uint8_t b);
    void checkLength();
    void escapeAction(uint8_t final);
    void controlSequenceAction(uint8_t final);
    void parseParameters();
    int32_t parameter(uint32_t i, int32_t fallback) const;
    void selectGraphicRendition(int32_t n);
    void setPrivateMode(int32_t mode, bool on);
    void setMode(int32_t mode, bool on);
    void reset();

    void lineFeed();
    void reverseIndex();
    void makeCursorCell();
    void keepCursorInside();
    void reply(const string& text);

    void markCells(int32_t left, int32_t top, int32_t right, int32_t bottom);
    void markRows(int32_t top, int32_t bottom) { markCells(0, top, columns, bottom + 1); }
    void markAll() { markCells(0, 0, columns, rows); }

    TerminalLines normal;
    TerminalLines alternateLines;
    bool alternate;
    TerminalLine blankLine;

    int32_t columns;
    int32_t rows;
    int32_t x;
    int32_t y;
    TerminalAttribute attribute;
    uint8_t g0;
    uint8_t g1;
    CursorState saved;
    int32_t scrollTop;
    int32_t scrollBottom;
    uint8_t activeSet;  // 0 = G0, 1 = G1
    bool pendingWrap;
    bool cursorKeysMode;
    bool insertMode;

    Rect changed;
    string sequence;
    ParserState state;
    vector<int32_t> parameters;

    Reference<EventListener> outputListener;
    Reference<EventListener> changeListener;
    BellFunction bell;
    // Told after the feed: the replies in order, and whether the lines changed.
    vector<string> pendingReplies;
    bool pendingChange;
};

// A new screen of 80 columns and 24 rows (count 0).
RUVELO_EXPORT TerminalScreen* createTerminalScreen();
