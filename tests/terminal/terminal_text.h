#pragma once
// Reading a terminal screen back as text, for tests and the dump tool.
#include <string>

#include "api/terminal/terminal_screen.h"

// The UTF-8 form of one UTF-16 code unit (the screen holds no surrogate pairs).
inline void appendUtf8(std::string& out, uint16_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// The text of a screen row (0 = top of the screen) with the blanks at its right cut.
inline std::string rowText(const TerminalScreen& screen, int32_t row)
{
    int32_t index = static_cast<int32_t>(screen.getScrollbackCount()) + row;
    std::string out;
    for (int32_t c = 0; c < screen.getColumns(); ++c)
        appendUtf8(out, screen.getChar(index, c));
    size_t end = out.find_last_not_of(' ');
    out.erase(end == std::string::npos ? 0 : end + 1);
    return out;
}

// Every row of the screen, each ended by a newline.
inline std::string screenRows(const TerminalScreen& screen)
{
    std::string out;
    for (int32_t r = 0; r < screen.getRows(); ++r)
        out += rowText(screen, r) + "\n";
    return out;
}
