// Parse rate of a large descriptor document (about 8 MB of service-like objects:
// keys, short strings, typed field ids, numbers, nested arrays), fed in the
// package loader's 2,048-byte blocks, beside RapidJSON parsing the same bytes in
// the same run (its in-situ-free DOM parse of a NUL-terminated copy). The document
// is written in the strict JSON subset both read alike. Goal: at least 0.3x.
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>

#include <rapidjson/document.h>

#include "bench/timing.h"
#include "gen/js_parser.h"

namespace {

using benchtime::now;

template <class F>
void timeBest(F&& f, double* best)
{
    double t0 = now();
    f();
    double t = now() - t0;
    if (t < *best)
        *best = t;
}

std::string document()
{
    std::string d = "[";
    for (int i = 0; d.size() < 8u * 1024 * 1024; ++i) {
        if (i)
            d += ",\n";
        d += "{\"type\": \"map\", \"name\": \"Interface " + std::to_string(i) + "\", \"path\": [20, " +
             std::to_string(i % 64) + "], \"icons\": {\"0\": 12, \"1\": 13},\n \"slots\": [";
        for (int s = 0; s < 8; ++s) {
            if (s)
                d += ", ";
            d += "{\"type\": \"string\", \"name\": \"field" + std::to_string(s) + "\", \"id\": \"s" +
                 std::to_string(s + 1) + "\", \"ro\": true, \"width\": " + std::to_string(40 + s * 10) +
                 ", \"c\": \"comment with a \\\"quote\\\" inside\"}";
        }
        d += "]}";
    }
    return d + "]";
}

volatile uint64_t sink;

}  // namespace

int main()
{
    std::string doc = document();
    const double mb = doc.size() / 1e6;

    // Rounds interleave the three, so a busy machine slows all of them alike.
    double ours = 1e30, whole = 1e30, reference = 1e30;
    for (int round = 0; round < 9; ++round) {
        timeBest(
            [&] {
                JSParser p;
                p.init();
                for (size_t at = 0; at < doc.size(); at += 2048) {
                    size_t n = doc.size() - at < 2048 ? doc.size() - at : 2048;
                    p.feed(doc.data() + at, (uint32_t)n);
                }
                JSNode* r = p.finish();
                sink = r ? r->childCount() : 0;
            },
            &ours);
        timeBest(
            [&] {
                JSParser p;
                p.init();
                p.feed(doc.data(), (uint32_t)doc.size());
                JSNode* r = p.finish();
                sink = r ? r->childCount() : 0;
            },
            &whole);
        timeBest(
            [&] {
                rapidjson::Document d;
                d.Parse(doc.c_str(), doc.size());
                sink = d.IsArray() ? d.Size() : 0;
            },
            &reference);
    }

    printf("descriptor document: %.1f MB\n", mb);
    printf("  JSParser, 2048-byte chunks: %8.1f MB/s\n", mb / ours);
    printf("  JSParser, one chunk:        %8.1f MB/s\n", mb / whole);
    printf("  RapidJSON (reference):      %8.1f MB/s\n", mb / reference);
    double rate = reference / ours;
    printf("  ratio (chunks / RapidJSON): %8.2fx (goal >= 0.30x, %s)\n", rate, rate >= 0.3 ? "met" : "NOT MET");
    return 0;
}
