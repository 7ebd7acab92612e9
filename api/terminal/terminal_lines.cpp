#include "api/terminal/terminal_lines.h"

void TerminalLineRing::reserve(uint32_t n)
{
    uint32_t capacity = slots.size();
    if (n <= capacity)
        return;
    uint32_t grown = capacity < 16 ? 16 : capacity * 2;
    while (grown < n)
        grown *= 2;
    // Lines are byte-movable vectors: swapping them into the new storage moves no cells.
    vector<TerminalLine> bigger(grown);
    for (uint32_t i = 0; i < count; ++i)
        bigger[i].swap(slots[slot(i)]);
    slots.swap(bigger);
    head = 0;
}

void TerminalLineRing::resize(uint32_t n)
{
    if (n > count) {
        reserve(n);
        count = n;
        return;
    }
    for (uint32_t i = n; i < count; ++i)
        (*this)[i].clear();
    count = n;
    if (count == 0)
        head = 0;
}

void TerminalLineRing::insertBlank(uint32_t i, uint32_t k)
{
    if (k == 0)
        return;
    if (i > count)
        i = count;
    reserve(count + k);
    // The slots [count, count + k) are empty: walking the tail up by k leaves the
    // empty ones at [i, i + k).
    for (uint32_t j = count; j > i; --j)
        (*this)[j - 1 + k].swap((*this)[j - 1]);
    count += k;
}

void TerminalLineRing::erase(uint32_t i)
{
    if (i >= count)
        return;
    (*this)[i].clear();
    for (uint32_t j = i; j + 1 < count; ++j)
        (*this)[j].swap((*this)[j + 1]);
    --count;
}

void TerminalLineRing::dropFront(uint32_t k)
{
    if (k > count)
        k = count;
    for (uint32_t j = 0; j < k; ++j)
        (*this)[j].clear();
    if (k > 0)
        head = slot(k);
    count -= k;
}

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
    lines.dropFront(k - kept);
    if (scrollback > lines.size())
        scrollback = lines.size();
}

void TerminalLines::clear()
{
    lines.clear();
    scrollback = 0;
}
