#pragma once
// The lines of one terminal screen (the normal one or the alternate one) with the
// scrollback above it. Lines are made lazily: a row without a line, or a line shorter
// than a column, reads as blanks.
#include <stdint.h>

#include "api/terminal/terminal_cell.h"
#include "foundation/export.h"
#include "foundation/vector.h"

typedef vector<TerminalCell> TerminalLine;

struct RUVELO_EXPORT TerminalLines {
    // Scrollback first, then the screen: the screen's row r is line scrollback + r.
    vector<TerminalLine> lines;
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
