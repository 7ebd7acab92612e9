// Copying a full scrollback (1,000 lines of 76 characters) as the terminal window's
// "Copy All" does, beside the same text gathered with std::string in this run: the
// copy's text is built a character at a time, and a string that grows exactly would
// copy the whole text every few bytes. Goal: under 20 ms in the Windows build.
#include <stdio.h>

#include <string>

#include "api/terminal/terminal_copy.h"
#include "api/terminal/terminal_screen.h"
#include "bench/timing.h"

namespace {

volatile size_t sink;

}  // namespace

int main()
{
    Reference<TerminalScreen> screen(createTerminalScreen());
    screen->setBell(nullptr);
    std::string fill;
    for (unsigned n = 0; n < 1200; ++n) {
        char line[96];
        snprintf(line, sizeof line, "%06u the quick brown fox jumps over the lazy dog; 0123456789 abcdefghi\r\n",
                 n);
        fill += line;
    }
    screen->feed(fill.data(), static_cast<uint32_t>(fill.size()));
    int32_t lines = screen->getRows() + static_cast<int32_t>(screen->getScrollbackCount());

    uint32_t bytes = 0;
    double ours = benchtime::best(5, [&] {
        string text = terminalCopyText(*screen, 0, 0, 0, lines);
        bytes = text.size();
        sink = bytes;
    });
    // The same walk over the cells into the standard library's string.
    double reference = benchtime::best(5, [&] {
        std::string text;
        for (int32_t line = 0; line < lines; ++line) {
            const TerminalLine& cells = screen->getLine(line);
            for (uint32_t c = 0; c < cells.size(); ++c)
                text.push_back(static_cast<char>(cells[c].character));
            text.append("\r\n", 2);
        }
        sink = text.size();
    });
    printf("copy all of a full scrollback (%d lines, %u bytes): %.3f ms   std::string %.3f ms   ratio %.2f"
           "   (goal < 20 ms)\n",
           lines, bytes, ours * 1e3, reference * 1e3, ours / reference);
    return 0;
}
