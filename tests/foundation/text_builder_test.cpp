// The text builder: pieces of every kind come out in order as one string of the exact
// size, across the buffer's growth, and the builder can be used again after take().
#include <gtest/gtest.h>
#include <string>
#include "foundation/text_builder.h"

namespace {

TEST(TextBuilder, PiecesInOrderAcrossGrowth)
{
    TextBuilder b;
    std::string want;
    for (uint32_t i = 0; i < 5000; ++i) {
        switch (i % 5) {
        case 0:
            b.append(static_cast<char>('a' + i % 26));
            want.push_back(static_cast<char>('a' + i % 26));
            break;
        case 1:
            b.append("xyz");
            want += "xyz";
            break;
        case 2:
            b.append(string("\0q", 2));  // a zero byte is text like any other
            want.append("\0q", 2);
            break;
        case 3:
            b.append(3, '-');
            want.append(3, '-');
            break;
        default:
            b.append("0123456789", i % 11);
            want.append("0123456789", i % 11);
        }
        ASSERT_EQ(b.size(), want.size());
    }
    string text = b.take();
    ASSERT_EQ(text.size(), want.size());
    EXPECT_EQ(std::string(text.data(), text.size()), want);
    EXPECT_EQ(text.c_str()[text.size()], 0);
    // The string carries no spare room of the builder's.
    EXPECT_LE(text.capacity(), text.size() + 7);
}

TEST(TextBuilder, EmptyAndReuse)
{
    TextBuilder b(100);
    EXPECT_TRUE(b.empty());
    b.append(static_cast<const char*>(nullptr));
    b.append("", 0u);
    string none = b.take();
    EXPECT_TRUE(none.empty());
    EXPECT_EQ(none.capacity(), 0u);  // the shared empty string: nothing allocated

    b.append("first");
    EXPECT_EQ(b.take(), "first");
    EXPECT_TRUE(b.empty());
    b.append("second");
    EXPECT_EQ(b.take(), "second");
}

}  // namespace
