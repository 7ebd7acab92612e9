// Running out of memory stops the process at once, with the allocator's text
// stored as abortMessage; nothing is returned to the caller. The child reports
// abortMessage from its signal handler, so the death test can read it.
#include <gtest/gtest.h>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include "foundation/heap.h"
#include "foundation/string.h"
#include "foundation/vector.h"

#if defined(__SANITIZE_ADDRESS__)
// Let an impossible allocation return null, as the C runtime's does, instead of
// the sanitizer stopping the process first.
extern "C" const char* __asan_default_options()
{
    return "allocator_may_return_null=1:handle_segv=0";
}
#endif

namespace {

extern "C" void reportAbortMessage(int)
{
    const char* m = abortMessage ? abortMessage : "(none)";
    std::fputs("abortMessage=", stderr);
    std::fputs(m, stderr);
    std::fputs("\n", stderr);
    std::fflush(stderr);
    std::_Exit(3);
}

void catchStops()
{
    std::signal(SIGABRT, reportAbortMessage);
    std::signal(SIGSEGV, reportAbortMessage);
}

TEST(OutOfMemoryDeathTest, VectorStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            catchStops();
            vector<uint64_t> v;
            v.push_back(1);
            v.insert(v.begin(), static_cast<const uint64_t*>(nullptr),
                     static_cast<const uint64_t*>(nullptr) + (SIZE_MAX / 16));
        },
        "abortMessage=vector_base::reserve_raw out of memory");
}

TEST(OutOfMemoryDeathTest, StringLengthCannotWrap)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Appending to a text whose length would pass the u32 range must not wrap
    // to a small block and write past it.
    EXPECT_DEATH(
        {
            catchStops();
            string s("abc");
            s.append(s.data(), 0xFFFFFFFEu);
        },
        "abortMessage=string::reserve out of memory");
}

TEST(OutOfMemoryDeathTest, ByteBufferCannotPassU32)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            catchStops();
            vector<unsigned char> v(4u);
            v.insert(v.begin(), 0xFFFFFFFEu);
        },
        "abortMessage=vector<unsigned char>::reserve_int out of memory");
}

}  // namespace

// The runtime's entry for a call of an unimplemented virtual operation (what an
// abstract class's table holds for it). Called directly: a compiler that sees
// such a call in a destructor may drop it as undefined.
extern "C" void __cxa_pure_virtual();

namespace {

TEST(OutOfMemoryDeathTest, PureVirtualCallStops)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            catchStops();
            __cxa_pure_virtual();
        },
        "abortMessage=pure virtual function called");
}

}  // namespace
