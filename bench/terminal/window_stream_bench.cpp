// The terminal window fed a 10 MB stream as fast as it comes: one 64 KB read per turn
// of the message loop, the loop then running until its queue is empty (paints
// included). Prints the time per MB and the number of paints beside the turns, and the
// same stream fed to a bare screen (no window) in the same run as the reference. Run
// it inside the test namespace (it shows a window):
//     tools/ns.sh tools/winerun build/win/bench/terminal/bench_terminal_window.exe
#include <windows.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "api/terminal/terminal_window.h"
#include "bench/host_window.h"

namespace {

using Host = benchhost::FillingHost;

std::string stream(size_t bytes)
{
    std::string out;
    unsigned n = 0;
    while (out.size() < bytes) {
        char line[128];
        // Plain text with a coloured word every line, as a busy console prints.
        snprintf(line, sizeof line,
                 "%06u the quick brown fox \x1b[1;32mjumps\x1b[0m over the lazy dog; 0123456789\r\n", n++);
        out += line;
    }
    return out;
}

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

}  // namespace

int main()
{
    const size_t total = 10u << 20, chunk = 64u << 10;
    std::string data = stream(total);
    double mb = data.size() / 1e6;

    // Reference: the bare screen on the same stream.
    Reference<TerminalScreen> bare(createTerminalScreen());
    bare->setBell(nullptr);
    double t0 = seconds();
    for (size_t i = 0; i < data.size(); i += chunk) {
        size_t n = data.size() - i < chunk ? data.size() - i : chunk;
        bare->feed(data.data() + i, static_cast<uint32_t>(n));
    }
    double screenOnly = seconds() - t0;

    Host* host = new Host();
    TerminalWindow* term = createTerminalWindow();
    term->getScreen()->setBell(nullptr);
    host->add(term);
    host->setBounds(nullptr, Rect(Point(20, 20), Point(700, 460)), 0);
    host->create(nullptr);
    host->layout();
    ShowWindow(host->getHandle(), SW_SHOW);
    MSG msg;
    auto drain = [&msg] {
        while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessageW(&msg);
        }
    };
    drain();
    uint32_t paintsBefore = term->getPaintCount();
    unsigned turns = 0;
    t0 = seconds();
    for (size_t i = 0; i < data.size(); i += chunk) {
        size_t n = data.size() - i < chunk ? data.size() - i : chunk;
        term->feed(data.data() + i, static_cast<uint32_t>(n));
        ++turns;
        drain();
    }
    double windowed = seconds() - t0;
    uint32_t paints = term->getPaintCount() - paintsBefore;

    printf("stream %.1f MB in %u reads of %u KB\n", mb, turns, static_cast<unsigned>(chunk >> 10));
    printf("terminal window: %8.2f ms per MB  (%6.1f MB/s, goal at least 10)\n", windowed * 1000 / mb,
           mb / windowed);
    printf("screen alone:    %8.2f ms per MB  (%6.1f MB/s)\n", screenOnly * 1000 / mb, mb / screenOnly);
    printf("paints: %u over %u loop turns (%.2f per turn, goal at most 1)\n", paints, turns,
           turns ? static_cast<double>(paints) / turns : 0.0);
    fflush(stdout);
    host->destroy();
    ExitProcess(0);
}
