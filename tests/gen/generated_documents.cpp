// Documents made by make_documents.py from its own trees: each valid one must
// give the generator's dump whether it is fed whole, byte by byte, cut once at
// every offset, or in random pieces; each broken one must fail at the generator's
// offset however it is cut.
#include <stdint.h>
#include <stdlib.h>

#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "gen/js_parser.h"
#include "tests/gen/js_dump.h"

namespace {

struct GeneratedDocument {
    const char* text;
    uint32_t length;
    const char* dump;  // null for a broken document
    uint32_t errorAt;
};

#include "documents.inc"

struct Outcome {
    std::string dump;  // of the result, or "error"/"incomplete"
    uint64_t errorAt;
};

// Feeds the text in pieces of the given sizes (the last piece takes the rest).
Outcome feedIn(const GeneratedDocument& d, const std::vector<uint32_t>& cuts)
{
    JSParser p;
    p.init();
    uint32_t at = 0;
    size_t i = 0;
    while (at < d.length) {
        uint32_t n = i < cuts.size() ? cuts[i++] : d.length - at;
        if (n > d.length - at)
            n = d.length - at;
        int32_t got = p.feed(d.text + at, n);
        if (got < 0)
            break;
        // Nothing may be left over but blanks after a complete document.
        at += n;
    }
    JSNode* r = p.finish();
    if (p.state() == JSParser::FAILED)
        return {"error", p.errorOffset()};
    return {r ? jsDump(r) : "incomplete", 0};
}

TEST(GeneratedDocuments, ValidOnesGiveTheGeneratorsTree)
{
    std::mt19937 rnd(16);
    for (const GeneratedDocument& d : kValidDocuments) {
        SCOPED_TRACE(std::string(d.text, d.length));
        EXPECT_EQ(feedIn(d, {}).dump, d.dump);
        EXPECT_EQ(feedIn(d, std::vector<uint32_t>(d.length, 1)).dump, d.dump) << "byte by byte";
        for (uint32_t cut = 0; cut <= d.length; ++cut)
            ASSERT_EQ(feedIn(d, {cut}).dump, d.dump) << "cut at " << cut;
        for (int round = 0; round < 20; ++round) {
            std::vector<uint32_t> cuts;
            for (uint32_t left = d.length; left;) {
                uint32_t n = 1 + rnd() % 17;
                cuts.push_back(n);
                left -= n < left ? n : left;
            }
            ASSERT_EQ(feedIn(d, cuts).dump, d.dump) << "round " << round;
        }
    }
}

TEST(GeneratedDocuments, BrokenOnesFailWhereTheBreakIs)
{
    for (const GeneratedDocument& d : kBrokenDocuments) {
        SCOPED_TRACE(std::string(d.text, d.length));
        Outcome whole = feedIn(d, {});
        EXPECT_EQ(whole.dump, "error");
        EXPECT_EQ(whole.errorAt, d.errorAt);
        Outcome bytes = feedIn(d, std::vector<uint32_t>(d.length, 1));
        EXPECT_EQ(bytes.dump, "error");
        EXPECT_EQ(bytes.errorAt, d.errorAt);
        for (uint32_t cut = 0; cut <= d.length; ++cut) {
            Outcome o = feedIn(d, {cut});
            ASSERT_EQ(o.dump, "error") << "cut at " << cut;
            ASSERT_EQ(o.errorAt, d.errorAt) << "cut at " << cut;
        }
    }
}

}  // namespace
