// Feeds the input to a terminal screen one byte at a time and stops the run when an
// invariant breaks: the cursor on the screen, no written line wider than the widest
// the screen has been, the lines and the scrollback within their limits. The first
// two bytes choose the size; the third, when there is one, a size to switch to
// half-way through.
#include <stddef.h>
#include <stdint.h>

#include "api/terminal/terminal_screen.h"
#include "fuzz/quiet_log.h"

namespace {


void check(bool condition)
{
    if (!condition)
        __builtin_trap();
}

void checkLines(const TerminalLines& lines, int32_t rows, int32_t widest)
{
    check(lines.scrollback <= lines.lines.size());
    check(lines.scrollback <= lines.limit);
    uint32_t most = lines.limit > static_cast<uint32_t>(rows) ? lines.limit : static_cast<uint32_t>(rows);
    check(lines.lines.size() <= most);
    // Lines change only while on the screen, and every line of the scrollback was a
    // screen line when it was last written: checking the screen rows after every
    // byte covers them all.
    for (uint32_t i = lines.scrollback; i < lines.lines.size(); ++i)
        check(lines.lines[i].size() <= static_cast<uint32_t>(widest));
}

void checkScreen(const TerminalScreen& screen, int32_t widest)
{
    check(screen.getCursorX() >= 0 && screen.getCursorX() < screen.getColumns());
    check(screen.getCursorY() >= 0 && screen.getCursorY() < screen.getRows());
    check(screen.getScrollTop() >= 0 && screen.getScrollTop() <= screen.getScrollBottom());
    check(screen.getScrollBottom() < screen.getRows());
    checkLines(screen.getNormalLines(), screen.getRows(), widest);
    checkLines(screen.getAlternateLines(), screen.getRows(), widest);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();  // the screen logs every unknown sequence
    if (size < 2)
        return 0;
    Reference<TerminalScreen> screen(createTerminalScreen());
    screen->setBell(nullptr);
    screen->setRows(data[0] % 40);
    screen->setColumns(data[1] % 132);
    int32_t widest = screen->getColumns();
    size_t resizeAt = size >= 3 ? size / 2 : size;
    for (size_t i = 2; i < size; ++i) {
        if (i == resizeAt) {
            screen->setRows(data[2] % 40);
            screen->setColumns(data[2] % 132 + 1);
            if (screen->getColumns() > widest)
                widest = screen->getColumns();
        }
        Rect changed = screen->feed(reinterpret_cast<const char*>(data + i), 1);
        check(changed.left >= 0 && changed.top >= 0 && changed.left <= changed.right &&
              changed.top <= changed.bottom);
        checkScreen(*screen, widest);
    }
    return 0;
}
