// Object types from descriptor fixtures, compared with golden dumps that hold the
// log lines of the loading followed by the dump of every resolved type:
//   layout.json   - placement (the 4-byte rule for plain values, 8 for strings
//                   and vectors), construct and destroy lists, packer lists, tags;
//   inherit.json  - parent slots and conditions first, override sharing the
//                   offset, own and inherited highlight, colours, "def";
//   failures.json - every orderly failure line of types, conditions and the
//                   factory, with what is left of each type;
//   kinds.json    - the address, time, toggle and rate kinds: sizes, starts,
//                   field ids (a wrong letter binds nothing);
//   maps.json     - map containers: every key of the map reader, generic types and
//                   their subtypes (a missing generic, a type inheriting itself, a
//                   missing or textual selector), other container kinds refused, and
//                   the columns and named filters each slot kind adds to a table.
// TYPEDUMP_UPDATE=1 rewrites the golden files from the current output.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "gen/type/type_dump.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/recording_pane.h"
#include "tests/gen/type_loader.h"

namespace {

std::string render(const std::string& fixture)
{
    std::string text;
    EXPECT_TRUE(readFile((std::string(TYPE_FIXTURES) + "/" + fixture + ".json").c_str(), text));
    LoadedTypes types;
    std::string out;
    {
        LogCapture log;
        loadTypes(types, text.data(), text.size());
        out = log.text();
    }
    EXPECT_TRUE(types.parsed);
    out += "----\n";
    for (size_t i = 0; i < types.types.size(); ++i) {
        string d = dumpType(types.types[i].get());
        out.append(d.c_str(), d.length());
        if (CMap* m = types.maps[i]) {
            d = dumpMap(m);
            out.append(d.c_str(), d.length());
            RecordingPane pane;
            m->addColumns(m->skin, &pane);
            out += pane.text();
        }
    }
    return out;
}

class GoldenDump : public ::testing::TestWithParam<const char*> {};

TEST_P(GoldenDump, MatchesTheGoldenFile)
{
    std::string got = render(GetParam());
    std::string golden = std::string(TYPE_FIXTURES) + "/" + GetParam() + ".dump";
    if (getenv("TYPEDUMP_UPDATE")) {
        FILE* f = fopen(golden.c_str(), "wb");
        ASSERT_TRUE(f);
        fwrite(got.data(), 1, got.size(), f);
        fclose(f);
    }
    std::string want;
    ASSERT_TRUE(readFile(golden.c_str(), want)) << golden;
    EXPECT_EQ(want, got);
}

INSTANTIATE_TEST_SUITE_P(Fixtures, GoldenDump, ::testing::Values("layout", "inherit", "failures", "kinds", "maps"));

}  // namespace
