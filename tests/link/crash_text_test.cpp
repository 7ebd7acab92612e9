// The crash report's padded hexadecimal: leading zeros as "_", the last of them
// a space, the final digit always a digit.
#include <gtest/gtest.h>

#include <string>

#include "api/connection/crash_report.h"

namespace {

TEST(CrashText, PaddedHexadecimal)
{
    struct Case {
        uint64_t value;
        uint32_t digits;
        const char* text;
    } cases[] = {
        {0x1a2b3c, 16, "_________ 1a2b3c"},
        {0, 16, "_______________0"},
        {0, 8, "_______0"},
        {0xF, 8, "______ f"},
        {0x10, 8, "_____ 10"},
        {0xC0000005, 8, "c0000005"},
        {0x140001000ull, 16, "______ 140001000"},
        {0xFFFFFFFFFFFFFFFFull, 16, "ffffffffffffffff"},
        {0x8000000000000000ull, 16, "8000000000000000"},
        {0x246, 8, "____ 246"},
    };
    for (const Case& c : cases) {
        char out[16];
        crashHex(c.value, c.digits, out);
        EXPECT_EQ(std::string(c.text), std::string(out, c.digits)) << std::hex << c.value;
    }
}

TEST(CrashText, SocketIsForgottenOnlyWhenItIsTheRecordedOne)
{
    setCrashSocket(0x1F4);
    resetCrashSocket(0x1F8);  // another connection's socket
    EXPECT_EQ(0x1F4u, getCrashSocket());
    resetCrashSocket(0x1F4);
    EXPECT_EQ(~(uint64_t)0, getCrashSocket());
}

}  // namespace
