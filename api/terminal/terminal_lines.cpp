#include "api/terminal/terminal_lines.h"

TerminalLine* TerminalLines::row(int32_t r)
{
    if (r < 0)
        return nullptr;
    uint32_t index = scrollback + static_cast<uint32_t>(r);
    return index < lines.size() ? &lines[index] : nullptr;
}

void TerminalLines::makeRows(int32_t r)
{
    if (r < 0)
        return;
    uint32_t want = scrollback + static_cast<uint32_t>(r) + 1;
    if (lines.size() < want)
        lines.resize(want);
}

void TerminalLines::scrollUp(uint32_t k, int32_t rows)
{
    if (k == 0)
        return;
    // Blank rows scroll like written ones: make the k top rows exist first.
    makeRows(static_cast<int32_t>(k) - 1);
    uint32_t room = 0;
    if (limit > 0 && rows >= 0 && limit > static_cast<uint32_t>(rows) + scrollback)
        room = limit - static_cast<uint32_t>(rows) - scrollback;
    uint32_t kept = k < room ? k : room;
    scrollback += kept;
    // The rest leaves from the front: the oldest scrollback first, or the screen's
    // own top lines when there is no scrollback.
    uint32_t drop = k - kept;
    if (drop > lines.size())
        drop = lines.size();
    if (drop > 0)
        lines.erase(lines.begin(), lines.begin() + drop);
    if (scrollback > lines.size())
        scrollback = lines.size();
}

void TerminalLines::clear()
{
    lines.clear();
    scrollback = 0;
}
