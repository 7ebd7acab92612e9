// The file-transfer tool's decisions: which router names may become local files, the
// chunks of an upload, the progress text in the connect progress's unit, and the
// file-drop block a drag out hands to the desktop.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "app/connect/connect_logic.h"
#include "app/file_names.h"
#include "app/files/transfer_logic.h"
#include "app/package_cache.h"

namespace {
std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}
}  // namespace

TEST(TransferNames, OnlyOnePlainComponentLandsInsideTheFolder)
{
    struct Case {
        const char* name;
        bool ok;
    } cases[] = {
        {"report.txt", true},     {"a b.c", true},        {" lead", true},          {"..\\..\\x.bat", false},
        {"../x", false},          {"C:\\evil.txt", false}, {"C:evil", false},        {"a:stream", false},
        {"", false},              {".", false},            {"..", false},            {"trail.", false},
        {"trail ", false},        {"tab\there", false},    {"line\nfeed", false},    {"del\x7f", false},
        {"CON", false},           {"con.txt", false},      {"NUL .log", false},      {"COM1", false},
        {"lpt9.doc", false},      {"CONOUT$", false},      {"COM10", true},          {"CONSOLE", true},
        {"a/b", false},           {"a\\b", false},         {"what?", false},         {"star*", false},
        {"\\\\server\\share", false},
    };
    for (const Case& c : cases) {
        string out("untouched");
        bool ok = downloadPathInside(string("C:\\down"), string(c.name), &out);
        EXPECT_EQ(c.ok, ok) << c.name;
        if (ok) {
            EXPECT_EQ("C:\\down\\" + std::string(c.name), str(out));
            EXPECT_TRUE(pathStaysInside(string("C:\\down"), out)) << c.name;
        } else {
            EXPECT_EQ("untouched", str(out)) << c.name;
        }
    }
    // A folder given with its separator gets no second one; no folder, nothing.
    string out;
    ASSERT_TRUE(downloadPathInside(string("C:\\down\\"), string("x"), &out));
    EXPECT_EQ("C:\\down\\x", str(out));
    EXPECT_FALSE(downloadPathInside(string(), string("x"), &out));
    // The whole path stays under the classic limit.
    std::string longName(252, 'n');
    EXPECT_FALSE(downloadPathInside(string("C:\\down"), string(longName.c_str()), &out));
}

TEST(TransferNames, TheResolvedPathIsCheckedAgainstTheFolder)
{
    EXPECT_TRUE(pathStaysInside(string("C:\\Down"), string("c:\\down\\file.bin")));
    EXPECT_TRUE(pathStaysInside(string("C:\\Down\\"), string("C:\\Down\\file.bin")));
    EXPECT_FALSE(pathStaysInside(string("C:\\Down"), string("C:\\Downloads\\file.bin")));
    EXPECT_FALSE(pathStaysInside(string("C:\\Down"), string("C:\\x.bat")));
    EXPECT_FALSE(pathStaysInside(string("C:\\Down"), string("C:\\Down\\sub\\x.bat")));
    EXPECT_FALSE(pathStaysInside(string("C:\\Down"), string("C:\\Down\\")));
    EXPECT_FALSE(pathStaysInside(string("C:\\Down"), string("C:\\Down\\NUL")));
    EXPECT_FALSE(pathStaysInside(string(), string("\\x")));
}

TEST(TransferNames, PackageNamesKeepTheirOwnRulesOverTheCommonCheck)
{
    // The package cache shares the device and character checks, and keeps its own.
    EXPECT_FALSE(isSafePackageName(string("COM3.txt")));
    EXPECT_FALSE(isSafePackageName(string("x.crc")));
    EXPECT_FALSE(isSafePackageName(string(" lead")));
    EXPECT_TRUE(isSafeFileName(string(" lead")));
    EXPECT_TRUE(isSafePackageName(string("routing.npk")));
    EXPECT_TRUE(isDeviceFileName(string("aux .c")));
    EXPECT_FALSE(isDeviceFileName(string("auxiliary")));
}

TEST(TransferChunks, ExactlyOneChunkThenOneMoreByteTakesTwo)
{
    struct Case {
        uint32_t size;
        std::vector<uint32_t> chunks;
    } cases[] = {
        {0, {}},
        {1, {1}},
        {32168, {32168}},
        {32169, {32168, 1}},
        {3 * 32168 + 5, {32168, 32168, 32168, 5}},
        {0xFFFFFFFFu, {}},  // only the first few are checked below
    };
    for (const Case& c : cases) {
        if (c.size == 0xFFFFFFFFu) {
            EXPECT_EQ(32168u, nextChunkLength(c.size, 0));
            EXPECT_EQ(0xFFFFFFFFu % 32168u, nextChunkLength(c.size, c.size - 0xFFFFFFFFu % 32168u));
            continue;
        }
        std::vector<uint32_t> got;
        uint32_t sent = 0;
        for (uint32_t n; (n = nextChunkLength(c.size, sent)) != 0 && got.size() < 10; sent += n)
            got.push_back(n);
        EXPECT_EQ(c.chunks, got) << c.size;
    }
    // More sent than announced (the file grew): nothing more.
    EXPECT_EQ(0u, nextChunkLength(10, 12));
}

TEST(TransferProgress, TextNamesTheFileCutAndTheRateInBitsLikeTheConnectProgress)
{
    EXPECT_EQ("Uploading short.txt (1024 B of 2048 B)",
              str(transferProgressText(true, string("short.txt"), 1024, 2048, string())));
    // Sixteen characters stay whole; seventeen are cut with "...".
    EXPECT_EQ(0u, str(transferProgressText(false, string("0123456789abcdef"), 0, 0, string()))
                      .find("Downloading 0123456789abcdef ("));
    std::string cut = str(transferProgressText(false, string("0123456789abcdefX"), 0, 0, string()));
    EXPECT_EQ(0u, cut.find("Downloading 0123456789abcdef... (")) << cut;
    // The rate is the connect window's: a second of 125,000 bytes shows as bits.
    RateMeter meter;
    meter.start(1000);
    string rate;
    ASSERT_TRUE(meter.sample(2000, 125000, &rate));
    std::string text = str(transferProgressText(true, string("f"), 125000, 250000, rate));
    EXPECT_NE(std::string::npos, text.find(" at ")) << text;
    EXPECT_NE(std::string::npos, text.find("bps")) << text;
    EXPECT_EQ(str(rate), text.substr(text.find(" at "), rate.length()));
    // Never longer than the box's buffer.
    std::string huge(400, 'p');
    EXPECT_GE(255u, transferProgressText(true, string(huge.c_str()), 0, 0, string(huge.c_str())).length());
}

TEST(TransferDrop, FileDropBlockHoldsTheHeaderAndDoublyEndedNames)
{
    EXPECT_EQ(0u, fileDropBlock(vector<string>()).size());
    vector<string> paths;
    paths.push_back(string("C:\\t\\a"));
    paths.push_back(string("C:\\t\\bc"));
    nv::bytes b = fileDropBlock(paths);
    ASSERT_EQ(20u + 7 + 8 + 1, b.size());
    EXPECT_EQ(20, b[0]);
    for (int i = 1; i < 20; ++i)
        EXPECT_EQ(0, b[i]) << i;
    EXPECT_EQ(0, memcmp(b.data() + 20, "C:\\t\\a\0C:\\t\\bc\0\0", 16));
}
