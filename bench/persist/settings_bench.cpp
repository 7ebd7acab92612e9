// Settings file save and load of 10,000 records, beside a plain fwrite and fread
// of the same bytes in the same run (the save's own figure includes the flush to
// disk that keeps the old file safe; the reference is shown with and without it).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>
#ifdef _WIN32
#include <io.h>
// Works on the descriptor beneath the FILE, so bytes still in the stdio buffer are missed unless
// fflush runs first.
#define syncFile(f) _commit(_fileno(f))
#else
#include <unistd.h>
#define syncFile(f) fsync(fileno(f))
#endif

#include "foundation/stream.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/settings.h"

namespace {

const unsigned kRecords = 10000;

double ms(std::chrono::steady_clock::duration d)
{
    return std::chrono::duration<double, std::milli>(d).count();
}

// Returns the whole file, or an empty vector when it cannot be opened or is read short; a caller
// cannot tell these from an empty file.
std::vector<char> readAll(const char* path)
{
    std::vector<char> b;
    FILE* f = fopen(path, "rb");
    if (!f)
        return b;
    fseek(f, 0, SEEK_END);
    b.resize((size_t)ftell(f));
    rewind(f);
    if (fread(b.data(), 1, b.size(), f) != b.size())
        b.clear();
    fclose(f);
    return b;
}

}  // namespace

int main(int argc, char** argv)
{
    // The folder of the files: the argument, else the system's temporary folder.
    const char* tmp = getenv("TMPDIR");
    if (!tmp)
        tmp = getenv("TEMP");
    std::string dir = argc > 1 ? argv[1] : (tmp ? tmp : ".");
    // Both names are fixed: files already there under them are overwritten and, at the end of a
    // full run, deleted, so two runs must not share a folder.
    std::string path = dir + "/bench_settings.vor";
    std::string plain = dir + "/bench_plain.bin";
    // Keep the store's progress lines out of the figures.
    stringbuf quiet(stringbuf::out);
    streambuf* saved = cout.rdbuf();
    cout.init(&quiet);

    for (unsigned i = 1; i <= kRecords; ++i) {
        unsigned id = 0;
        IMessage* m = getSettings(SETTINGS_NEW, &id, 0);
        vector<unsigned> cols;
        // Twelve values that shift with the record: i = 1 gives 61 to 72, i = 7 gives 60 to 71, so
        // seven different arrays repeat through the records.
        for (unsigned c = 0; c < 12; ++c)
            cols.push_back(60 + c + i % 7);
        m->set("cols", packArray16(cols));
        m->set("path", "/interface/ethernet");
        Rect r(Point(10 + i % 300, 20), Point(640, 480));
        m->set("pos", packRect(r));
        m->set("tab", packData(i % 5));
    }
    const int rounds = 5;
    auto t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        writeSettingsFile(string(path.c_str()));
    double save = ms(std::chrono::steady_clock::now() - t0) / rounds;
    t0 = std::chrono::steady_clock::now();
    for (int r = 0; r < rounds; ++r)
        readSettingsFile(string(path.c_str()));
    double load = ms(std::chrono::steady_clock::now() - t0) / rounds;
    unsigned loaded = settingsIds().size();

    // The references move exactly the bytes the store wrote, so this must come before the file is
    // removed.
    std::vector<char> bytes = readAll(path.c_str());
    // Each round adds its time already divided by rounds, so these sums end up as means,
    // comparable with save and load.
    double write = 0, writeSync = 0, read = 0;
    for (int r = 0; r < rounds; ++r) {
        // Pass 0 times open, write and close alone; pass 1 adds the flush to disk. Each truncates
        // the file, so the read below finds one copy.
        for (int sync = 0; sync < 2; ++sync) {
            auto w0 = std::chrono::steady_clock::now();
            FILE* f = fopen(plain.c_str(), "wb");
            fwrite(bytes.data(), 1, bytes.size(), f);
            fflush(f);
            if (sync)
                syncFile(f);
            fclose(f);
            (sync ? writeSync : write) += ms(std::chrono::steady_clock::now() - w0) / rounds;
        }
        auto r0 = std::chrono::steady_clock::now();
        std::vector<char> back = readAll(plain.c_str());
        read += ms(std::chrono::steady_clock::now() - r0) / rounds;
        // A failed read comes back empty, so it shows up here as a size mismatch; the contents are
        // not compared.
        if (back.size() != bytes.size())
            return 1;
    }
    // quiet is a local of main, so cout gets its own buffer back before quiet is destroyed.
    cout.init(saved);
    remove(plain.c_str());
    remove(path.c_str());
    printf("settings file of %u records, %zu bytes (%u records loaded back)\n", kRecords + 1, bytes.size(),
           loaded);
    printf("  save: %.2f ms   reference fwrite: %.2f ms, with flush to disk: %.2f ms\n", save, write,
           writeSync);
    printf("  load: %.2f ms   reference fread:  %.2f ms\n", load, read);
    return 0;
}
