// The program's containers against the standard library's, measured in one run:
// string append, vector growth, map insert and find, shellSort against std::sort.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>
#include "foundation/map.h"
#include "foundation/sort.h"
#include "foundation/string.h"
#include "foundation/text_builder.h"
#include "foundation/vector.h"

namespace {

// Each timed body ends by storing a result here. A volatile write must be carried out, so the
// value stored has to be produced and the optimizer can't treat the body as having no effect.
volatile uint64_t sink;

// Three 8-byte fields make 24 bytes, so the total size is a multiple of 8 after every push.
struct Record24 {
    uint64_t a, b, c;
};
// Three 4-byte fields make 12 bytes: the totals run 12, 24, 36, 48, and only every second push
// ends on a multiple of 8.
struct Record12 {
    uint32_t a, b, c;
};

// Keeps the fastest round, since interruptions by other work can only add time. The whole call is
// timed, including construction and destruction of the containers local to `f`. As `f` runs
// several times, it must build or reset its own state on each call.
template <class F>
double bestMs(F f, int rounds = 5)
{
    double best = 1e300;
    for (int i = 0; i < rounds; ++i) {
        auto t0 = std::chrono::steady_clock::now();
        f();
        double ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
        best = std::min(best, ms);
    }
    return best;
}

// A ratio above 1 means the program's own code was slower: 6 ms against 3 ms prints 2.00.
void report(const char* what, double ours, double reference)
{
    std::printf("%-44s %10.3f ms   std %10.3f ms   ratio %.2f\n", what, ours, reference, ours / reference);
}

// Unqualified `vector` is the program's own and `std::vector` is the reference; both bodies must
// stay alike for the ratio to mean anything. The compiler may evaluate the two arguments in either
// order, so neither body may rely on the other having run.
template <class Record>
void reportRecordPushes(const char* what, uint32_t pushes)
{
    report(what, bestMs([&] {
               vector<Record> v;
               for (uint32_t i = 0; i < pushes; ++i)
                   v.push_back(Record{i, i, i});
               sink = v.size();
           }),
           bestMs([&] {
               std::vector<Record> v;
               for (uint32_t i = 0; i < pushes; ++i)
                   v.push_back(Record{i, i, i});
               sink = v.size();
           }));
}

}  // namespace

int main()
{
    // Strings grow exactly (no doubling), so long appends cost a copy every 8 bytes:
    // kept short enough to finish quickly.
    const uint32_t appends = 200000;
    report("string: 2e5 single-byte appends", bestMs([&] {
               string s;
               for (uint32_t i = 0; i < appends; ++i)
                   s.pushBack(static_cast<char>('a' + i % 26));
               sink = s.size();
           }),
           bestMs([&] {
               std::string s;
               for (uint32_t i = 0; i < appends; ++i)
                   s.push_back(static_cast<char>('a' + i % 26));
               sink = s.size();
           }));
    // Long texts built piece by piece go through the builder, which grows geometrically.
    report("TextBuilder: 2e5 single-byte appends", bestMs([&] {
               TextBuilder b;
               for (uint32_t i = 0; i < appends; ++i)
                   b.append(static_cast<char>('a' + i % 26));
               // Handing the finished text over as a string is part of the timed work, so the
               // builder is charged for its whole path to a usable string.
               string s = b.take();
               sink = s.size();
           }),
           bestMs([&] {
               std::string s;
               for (uint32_t i = 0; i < appends; ++i)
                   s.push_back(static_cast<char>('a' + i % 26));
               sink = s.size();
           }));
    report("string: 2e4 appends of 16 bytes", bestMs([&] {
               string s;
               for (uint32_t i = 0; i < appends / 10; ++i)
                   s.append("0123456789abcdef", 16);
               sink = s.size();
           }),
           bestMs([&] {
               std::string s;
               for (uint32_t i = 0; i < appends / 10; ++i)
                   s.append("0123456789abcdef", 16);
               sink = s.size();
           }));

    const uint32_t pushes = 4000000;
    report("vector<uint32>: 4e6 push_back", bestMs([&] {
               vector<uint32_t> v;
               for (uint32_t i = 0; i < pushes; ++i)
                   v.push_back(i);
               sink = v.size();
           }),
           bestMs([&] {
               std::vector<uint32_t> v;
               for (uint32_t i = 0; i < pushes; ++i)
                   v.push_back(i);
               sink = v.size();
           }));
    // Records whose size is a multiple of 8 fill their block exactly at every push:
    // each push has to know the capacity, not only every other one.
    reportRecordPushes<Record24>("vector<24-byte record>: 1e6 push_back", pushes / 4);
    reportRecordPushes<Record12>("vector<12-byte record>: 1e6 push_back", pushes / 4);
    // The cast keeps the low 8 bits, so the values wrap: 255 is followed by 0.
    report("vector<unsigned char>: 4e6 push_back", bestMs([&] {
               vector<unsigned char> v;
               for (uint32_t i = 0; i < pushes; ++i)
                   v.push_back(static_cast<unsigned char>(i));
               sink = v.size();
           }),
           bestMs([&] {
               std::vector<unsigned char> v;
               for (uint32_t i = 0; i < pushes; ++i)
                   v.push_back(static_cast<unsigned char>(i));
               sink = v.size();
           }));
    report("vector<string>: 2e5 push_back", bestMs([&] {
               vector<string> v;
               for (uint32_t i = 0; i < 200000; ++i)
                   v.push_back(string("element"));
               sink = v.size();
           }),
           bestMs([&] {
               std::vector<std::string> v;
               for (uint32_t i = 0; i < 200000; ++i)
                   v.push_back(std::string("element"));
               sink = v.size();
           }));

    const uint32_t keys = 200000;
    std::vector<uint32_t> random(keys);
    // The fixed seed gives the same data on every run. Keys, names and sort input all draw from
    // this one generator in turn, so an extra draw here changes everything generated after it.
    std::mt19937 rng(1);
    for (auto& k : random)
        k = rng();
    report("map<u32,u32>: 2e5 random inserts", bestMs([&] {
               // The map starts empty in each round. A key drawn twice merely overwrites its
               // entry, so the final size may be slightly below the number of keys, equally on
               // both sides.
               map<uint32_t, uint32_t> m;
               for (uint32_t k : random)
                   m[k] = k;
               sink = m.size();
           }),
           bestMs([&] {
               std::map<uint32_t, uint32_t> m;
               for (uint32_t k : random)
                   m[k] = k;
               sink = m.size();
           }));
    {
        // Both maps are filled before the clock starts, so the rows below measure lookups alone.
        map<uint32_t, uint32_t> m;
        std::map<uint32_t, uint32_t> sm;
        for (uint32_t k : random) {
            m[k] = k;
            sm[k] = k;
        }
        report("map<u32,u32>: 2e5 finds", bestMs([&] {
                   // Every key looked up was inserted above, so this counts successful finds only,
                   // and hits ends at 200000.
                   uint64_t hits = 0;
                   for (uint32_t k : random)
                       hits += m.find(k) != m.end();
                   sink = hits;
               }),
               bestMs([&] {
                   uint64_t hits = 0;
                   for (uint32_t k : random)
                       hits += sm.find(k) != sm.end();
                   sink = hits;
               }));
    }
    {
        std::vector<string> names;
        std::vector<std::string> stdNames;
        for (uint32_t i = 0; i < 50000; ++i) {
            char buf[32];
            // The name is 16 characters, 8 of prefix and 8 zero-padded hex digits, which fits the
            // buffer with its terminator. With a common prefix, comparing two different names has
            // to get past 8 equal characters first.
            int n = std::snprintf(buf, sizeof buf, "setting.%08x", static_cast<unsigned>(rng()));
            names.push_back(string(buf, static_cast<uint32_t>(n)));
            stdNames.push_back(std::string(buf, static_cast<size_t>(n)));
        }
        report("map<string,string>: 5e4 inserts + finds", bestMs([&] {
                   map<string, string> m;
                   for (const string& k : names)
                       m[k] = k;
                   uint64_t hits = 0;
                   for (const string& k : names)
                       hits += m.find(k) != m.end();
                   sink = hits;
               }),
               bestMs([&] {
                   std::map<std::string, std::string> m;
                   for (const std::string& k : stdNames)
                       m[k] = k;
                   uint64_t hits = 0;
                   for (const std::string& k : stdNames)
                       hits += m.find(k) != m.end();
                   sink = hits;
               }));
    }

    for (uint32_t n : {1000u, 100000u, 1000000u}) {
        std::vector<uint32_t> data(n);
        for (auto& x : data)
            x = rng();
        // Declared outside the timed bodies so its storage is reused from round to round.
        std::vector<uint32_t> work;
        char what[64];
        std::snprintf(what, sizeof what, "shellSort vs std::sort: %u numbers", n);
        report(what, bestMs([&] {
                   // Restores the unsorted input. Without this copy, every round after the first
                   // would sort sorted data, and the best time would come from one of those. The
                   // copy is timed on both sides.
                   work = data;
                   shellSort(work.data(), work.data() + work.size());
                   sink = work[0];
               }),
               bestMs([&] {
                   work = data;
                   std::sort(work.begin(), work.end());
                   sink = work[0];
               }));
    }
    return 0;
}
