// ASSERT stops the process after logging its source path and line; a true
// condition does nothing.
#include <gtest/gtest.h>
#include "foundation/assert.h"
#include "foundation/stream.h"

namespace {

int evaluations = 0;
bool countedTrue()
{
    ++evaluations;
    return true;
}

TEST(Assert, TrueConditionPassesOnce)
{
    ASSERT(countedTrue());
    EXPECT_EQ(evaluations, 1);
}

TEST(AssertDeathTest, FalseConditionLogsAndStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    int line = __LINE__ + 1;
    auto fail = [] { ASSERT(1 + 1 == 3); };
    std::string expected = std::string("ASSERT in .*assert_test\\.cpp:") + std::to_string(line);
    // The line goes to the log (cout); the child points the log at standard
    // error, where the death test reads it.
    EXPECT_DEATH(
        {
            cout.init(cerr.rdbuf());
            fail();
        },
        expected);
}

}  // namespace
