#pragma once
// The text the terminal window copies from its cells: platform-free, so the rules for
// line ends and short lines are tested without a window.
#include <stdint.h>

#include "api/terminal/terminal_screen.h"
#include "foundation/string.h"

// The characters from (startColumn, startLine) up to (endColumn, endLine), end
// exclusive, lines counted from the first scrollback line; one byte per character,
// "\r\n" after a line that reaches its start column and is either not the last one or
// shorter than the end column. Characters above 255 (the line-drawing set) are written
// as the nearest ASCII look-alike: "-" and "|" for the lines, "+" for corners and
// crossings, "?" for the rest.
string terminalCopyText(const TerminalScreen& screen, int32_t startColumn, int32_t startLine,
                        int32_t endColumn, int32_t endLine);

// The pieces a paste of n bytes goes out in: one piece up to 32767 bytes, otherwise
// pieces of 16384 and the rest.
static const uint32_t TERMINAL_PASTE_WHOLE = 32767;
static const uint32_t TERMINAL_PASTE_PIECE = 16384;
