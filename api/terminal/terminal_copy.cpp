/*
 * Turns a range of terminal cells into bytes, walking line by line and cutting the first and last
 * line at the given columns.
 */
#include "api/terminal/terminal_copy.h"

#include "foundation/text_builder.h"

namespace {

char copyByte(uint16_t c)
{
    if (c < 256)
        return static_cast<char>(c);
    if (c == 0x2500)
        return '-';
    if (c == 0x2502)
        return '|';
    if (c >= 0x250C && c <= 0x253C)
        return '+';
    return '?';
}

}

string terminalCopyText(const TerminalScreen& screen, int32_t startColumn, int32_t startLine,
                        int32_t endColumn, int32_t endLine)
{
    TextBuilder out;
    if (startLine < 0)
        startLine = 0;
    if (startColumn < 0)
        startColumn = 0;
    for (int32_t line = startLine; line <= endLine; ++line) {
        const TerminalLine& cells = screen.getLine(line);
        int32_t length = static_cast<int32_t>(cells.size());
        int32_t from = line == startLine ? startColumn : 0;
        int32_t to = length;
        if (line == endLine && endColumn < to)
            to = endColumn;
        for (int32_t c = from; c < to; ++c)
            out.append(copyByte(cells[static_cast<uint32_t>(c)].character));
        // A last line of 3 cells gets a line end when endColumn is 5, since the range runs past
        // its text, but none when it is 3. A line shorter than its start column adds nothing.
        if (length >= from && (line != endLine || length < endColumn))
            out.append("\r\n", 2);
    }
    return out.take();
}
