// The descriptor files of one login through the JSON parser alone, as the reference
// for the time the whole client spends loading them (bench/road/road_bench.py runs
// this under Wine on the files its cold run downloaded). Prints the best pass over
// all files beside reading the same bytes from disk. Without arguments it parses the
// demo package's service files.
#include <stdio.h>

#include <string>
#include <vector>

#include "bench/timing.h"
#include "gen/js_parser.h"

namespace {

volatile uint32_t sink;

bool readFile(const char* path, std::string* out)
{
    FILE* f = fopen(path, "rb");
    if (!f)
        return false;
    char block[4096];
    size_t n;
    out->clear();
    while ((n = fread(block, 1, sizeof block, f)) > 0)
        out->append(block, n);
    fclose(f);
    return true;
}

}  // namespace

int main(int argc, char** argv)
{
    std::vector<const char*> paths(argv + 1, argv + argc);
    if (paths.empty()) {
        paths.push_back(RUVELO_SOURCE_DIR "/tests/peer/demo/package/halvnix.jg");
        paths.push_back(RUVELO_SOURCE_DIR "/tests/peer/demo/package/ip.jg");
    }
    std::vector<std::string> docs(paths.size());
    size_t bytes = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        if (!readFile(paths[i], &docs[i])) {
            fprintf(stderr, "road_parse_bench: cannot read %s\n", paths[i]);
            return 1;
        }
        bytes += docs[i].size();
    }
    bool ok = true;
    double parse = benchtime::best(50, [&] {
        for (const std::string& d : docs) {
            JSParser p;
            p.init();
            // The loader's block size: the parser sees the file as the loader feeds it.
            for (size_t at = 0; at < d.size(); at += 2048) {
                size_t n = d.size() - at < 2048 ? d.size() - at : 2048;
                p.feed(d.data() + at, (uint32_t)n);
            }
            JSNode* r = p.finish();
            if (!r)
                ok = false;
            sink = r ? r->childCount() : 0;
        }
    });
    std::string scratch;
    double read = benchtime::best(50, [&] {
        for (const char* path : paths)
            readFile(path, &scratch);
        sink = (uint32_t)scratch.size();
    });
    if (!ok) {
        fprintf(stderr, "road_parse_bench: a file did not parse\n");
        return 1;
    }
    printf("service files through the parser: %zu files, %zu bytes\n", docs.size(), bytes);
    printf("  parsed:                     %8.3f ms\n", parse * 1000);
    printf("  read from disk (reference): %8.3f ms\n", read * 1000);
    return 0;
}
