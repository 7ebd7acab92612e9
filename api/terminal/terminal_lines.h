#pragma once
// The lines of one terminal screen (the normal one or the alternate one) with the
// scrollback above it. Lines are made lazily: a row without a line, or a line shorter
// than a column, reads as blanks.
#include <stdint.h>

#include "api/terminal/terminal_cell.h"
#include "foundation/export.h"
#include "foundation/vector.h"

typedef vector<TerminalCell> TerminalLine;

// The lines in a ring: a line feed at the bottom of a full scrollback drops the oldest
// line by moving the head, not by moving every other line down the array. Inserting or
// erasing a line moves only the lines after it (a screen's worth at most for the
// screen's own edits). Slots outside the used part are always empty lines.
class RUVELO_EXPORT TerminalLineRing {
public:
    TerminalLineRing() : head(0), count(0) {}

    uint32_t size() const { return count; }
    bool empty() const { return count == 0; }
    TerminalLine& operator[](uint32_t i) { return slots[slot(i)]; }
    const TerminalLine& operator[](uint32_t i) const { return slots[slot(i)]; }

    // Cuts to n lines or appends blank ones.
    void resize(uint32_t n);
    // Opens k blank lines before line i (i at most size()).
    void insertBlank(uint32_t i, uint32_t k);
    // Removes line i.
    void erase(uint32_t i);
    // Drops the first k lines (at most size()).
    void dropFront(uint32_t k);
    void clear() { resize(0); }

private:
    uint32_t slot(uint32_t i) const { return (head + i) % slots.size(); }
    // Makes room for at least n lines, the used part starting at slot 0 afterwards
    // when the storage grew.
    void reserve(uint32_t n);

    vector<TerminalLine> slots;
    uint32_t head;
    uint32_t count;
};

struct RUVELO_EXPORT TerminalLines {
    // Scrollback first, then the screen: the screen's row r is line scrollback + r.
    TerminalLineRing lines;
    // How many leading lines are scrollback; never more than lines.size().
    uint32_t scrollback;
    // At most this many lines in total, scrollback included (when the screen itself
    // is not taller); 0 keeps no scrollback at all.
    uint32_t limit;

    explicit TerminalLines(uint32_t limit) : scrollback(0), limit(limit) {}

    // The line of a screen row, or null when it was never made.
    TerminalLine* row(int32_t r);
    // Makes lines up to and including screen row r.
    void makeRows(int32_t r);
    // Scrolls the screen up by k rows (rows counts the screen's rows): the top screen
    // lines become scrollback while there is room under the limit, the oldest lines
    // are dropped from the front beyond it.
    void scrollUp(uint32_t k, int32_t rows);
    // Empties both the screen and the scrollback.
    void clear();
};
