// Feed rate of the terminal screen on two streams, each beside memcpy of the same
// bytes and pyte (an independent terminal model in Python) on the same stream, all
// measured in this run:
//   plain   - lines of text scrolling at the bottom of a full scrollback
//   colour  - every character with a graphic rendition of its own
// and the plain stream at the bottom of a full scrollback beside the same stream on
// screens whose scrollback never fills.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <chrono>
#include <string>
#include <vector>

#include "api/terminal/terminal_screen.h"
#include "foundation/stream.h"

namespace {

double seconds()
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

std::string plainStream(size_t bytes)
{
    std::string out;
    unsigned n = 0;
    while (out.size() < bytes) {
        char line[96];
        snprintf(line, sizeof line,
                 "%06u the quick brown fox jumps over the lazy dog; 0123456789 abcdefghijk\r\n", n++);
        out += line;
    }
    return out;
}

std::string colourStream(size_t bytes)
{
    std::string out;
    unsigned n = 0;
    while (out.size() < bytes) {
        char cell[24];
        snprintf(cell, sizeof cell, "\x1b[%u;%um%c", 30 + n % 8, 40 + (n / 8) % 8, 'a' + n % 26);
        out += cell;
        if (++n % 78 == 0)
            out += "\x1b[0m\r\n";
    }
    return out;
}

// MB/s of feeding the stream (in chunks, as the window gets them) to a screen whose
// scrollback is already full.
double feedRate(const std::string& stream, int rounds)
{
    Reference<TerminalScreen> screen(createTerminalScreen());
    screen->setBell(nullptr);
    std::string fill = plainStream(200000);
    screen->feed(fill.data(), static_cast<uint32_t>(fill.size()));
    double start = seconds();
    for (int r = 0; r < rounds; ++r)
        for (size_t i = 0; i < stream.size(); i += 4096) {
            size_t n = stream.size() - i < 4096 ? stream.size() - i : 4096;
            screen->feed(stream.data() + i, static_cast<uint32_t>(n));
        }
    double t = seconds() - start;
    return stream.size() * static_cast<double>(rounds) / t / 1e6;
}

// MB/s of the same stream fed to screens that never fill their scrollback: a new
// screen for every 48 KB (about 650 lines, under the 1000 kept), the reference the
// full-scrollback rate should match.
double emptyRate(const std::string& stream, int rounds)
{
    const size_t block = 48 << 10;
    double total = 0;
    for (int r = 0; r < rounds; ++r)
        for (size_t b = 0; b < stream.size(); b += block) {
            Reference<TerminalScreen> screen(createTerminalScreen());
            screen->setBell(nullptr);
            size_t end = stream.size() - b < block ? stream.size() : b + block;
            double start = seconds();
            for (size_t i = b; i < end; i += 4096) {
                size_t n = end - i < 4096 ? end - i : 4096;
                screen->feed(stream.data() + i, static_cast<uint32_t>(n));
            }
            total += seconds() - start;
        }
    return stream.size() * static_cast<double>(rounds) / total / 1e6;
}

double memcpyRate(const std::string& stream, int rounds)
{
    std::vector<char> target(4096);
    volatile char sink = 0;
    double start = seconds();
    for (int r = 0; r < rounds * 50; ++r)
        for (size_t i = 0; i < stream.size(); i += 4096) {
            size_t n = stream.size() - i < 4096 ? stream.size() - i : 4096;
            memcpy(target.data(), stream.data() + i, n);
            sink = sink + target[n - 1];
        }
    double t = seconds() - start;
    return stream.size() * static_cast<double>(rounds) * 50 / t / 1e6;
}

// pyte's MB/s on the same stream, or a negative number when it cannot run here.
double pyteRate(const std::string& stream)
{
#ifdef _WIN32
    return -1;
#else
    char path[] = "/tmp/bench_terminal_XXXXXX";
    int fd = mkstemp(path);
    if (fd < 0)
        return -1;
    FILE* f = fdopen(fd, "wb");
    fwrite(stream.data(), 1, stream.size(), f);
    fclose(f);
    std::string command =
        "/usr/bin/python3 -c 'import sys, time, pyte\n"
        "data = open(sys.argv[1], \"rb\").read()\n"
        "screen = pyte.Screen(80, 24)\n"
        "stream = pyte.ByteStream(screen)\n"
        "start = time.perf_counter()\n"
        "for i in range(0, len(data), 4096): stream.feed(data[i:i + 4096])\n"
        "print(len(data) / (time.perf_counter() - start) / 1e6)' ";
    command += path;
    command += " 2>/dev/null";
    FILE* p = popen(command.c_str(), "r");
    double rate = -1;
    if (p) {
        if (fscanf(p, "%lf", &rate) != 1)
            rate = -1;
        pclose(p);
    }
    remove(path);
    return rate;
#endif
}

void report(const char* name, const std::string& stream, int rounds, const std::string& pyteSample)
{
    double ours = feedRate(stream, rounds);
    double copy = memcpyRate(stream, rounds);
    double py = pyteRate(pyteSample);
    printf("%-7s terminal %8.1f MB/s   memcpy %9.1f MB/s   ", name, ours, copy);
    if (py > 0)
        printf("pyte %6.2f MB/s   (%.0fx pyte)\n", py, ours / py);
    else
        printf("pyte not available\n");
}

}

int main()
{
    report("plain", plainStream(8 << 20), 2, plainStream(1 << 20));
    {
        std::string plain = plainStream(8 << 20);
        double full = feedRate(plain, 2);
        double empty = emptyRate(plain, 2);
        printf(
            "plain at the bottom of a full scrollback %8.1f MB/s   on an empty screen %8.1f MB/s   (%.2fx)\n",
            full, empty, full / empty);
    }
    report("colour", colourStream(8 << 20), 2, colourStream(1 << 19));
    return 0;
}
