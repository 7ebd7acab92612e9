// The sprite-sheet PNG decoder: checked-in images from libpng, ImageMagick and Pillow
// against Pillow's pixels, malformed files it must refuse, and files built here for the
// cases that need large data (reading in pieces, surplus data, crafted sizes).

#include <gtest/gtest.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "tests/gdi/log_capture.h"
#include "vuz/png/png.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The folder and the name are joined without a separator, so PNG_FIXTURES has to end with one.
std::string fixturePath(const std::string& name)
{
    return std::string(PNG_FIXTURES) + name;
}

// Returns false when the file cannot be opened and then leaves out untouched; otherwise out is
// emptied and filled with the file's bytes.
bool readFile(const std::string& path, Bytes& out)
{
    FILE* f = fopen(path.c_str(), "rb");
    if (!f)
        return false;
    unsigned char buf[4096];
    size_t n;
    out.clear();
    while ((n = fread(buf, 1, sizeof buf, f)) > 0)
        out.insert(out.end(), buf, buf + n);
    fclose(f);
    return true;
}

// The starting width, height and position are values no fixture has, which shows whether loadPNG
// wrote to them. The pixels are released with free, so this struct owns them and is passed by
// reference: a copy would free the same buffer twice.
struct Decoded {
    unsigned char* pixels = nullptr;
    unsigned width = 12345, height = 12345;
    long position = -1;
    std::string log;
    ~Decoded() { free(pixels); }
};

void decodeFile(const std::string& path, Decoded& d)
{
    // Binary mode matters on Windows, where text mode would alter the 13 10 pair and stop at the
    // 26 in the PNG signature. The failed ASSERT below leaves this function but not its caller,
    // which then finds d unchanged.
    FILE* f = fopen(path.c_str(), "rb");
    ASSERT_NE(f, nullptr) << path;
    LogCapture capture;
    d.pixels = loadPNG(f, &d.width, &d.height);
    d.log = capture.text();
    // Shows how far the decoder read, so it has to be taken before the file is closed.
    d.position = ftell(f);
    fclose(f);
}

// Writes bytes to a scratch file in the working directory (the build folder) and decodes it.
void decodeBytes(const Bytes& data, Decoded& d)
{
    const char* path = "png_test_scratch.png";
    FILE* f = fopen(path, "wb");
    ASSERT_NE(f, nullptr);
    ASSERT_EQ(fwrite(data.data(), 1, data.size(), f), data.size());
    // Closing writes out what is still buffered, so decodeFile sees the complete file when it
    // opens it again.
    fclose(f);
    decodeFile(path, d);
    remove(path);
}

// --- checked-in fixtures ---------------------------------------------------------------

struct Fixture {
    std::string name;
    bool ok = false;
    unsigned width = 0, height = 0;
    std::string expected;  // .rgba file with the expected pixels
    std::string logText;   // for refusals: a line the log must contain
};

std::vector<Fixture> readManifest()
{
    // A line is "name ok width height", with an optional "SAME=file", or "name kind text" for a
    // file that must be refused. A missing manifest gives an empty list, from which no fixture
    // tests would arise; ManifestIsPresent turns that into a failure.
    std::vector<Fixture> all;
    FILE* f = fopen(fixturePath("manifest.txt").c_str(), "r");
    if (!f)
        return all;
    char line[512];
    while (fgets(line, sizeof line, f)) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        Fixture x;
        size_t a = s.find(' ');
        size_t b = s.find(' ', a + 1);
        x.name = s.substr(0, a);
        std::string kind = s.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
        if (kind == "ok") {
            x.ok = true;
            char same[256] = "";
            // Several images may share one pixel file through SAME=. Without it, same stays empty
            // and the name follows from the image: "a.png" expects "a.rgba". The limit of 255
            // leaves room for the terminator.
            sscanf(s.c_str() + b + 1, "%u %u SAME=%255s", &x.width, &x.height, same);
            x.expected = same[0] ? same : x.name.substr(0, x.name.size() - 4) + ".rgba";
        } else {
            // Takes the whole rest of the line, spaces included. Without a third field it is
            // empty, and the test then checks the refusal alone.
            x.logText = b == std::string::npos ? "" : s.substr(b + 1);
        }
        all.push_back(x);
    }
    fclose(f);
    return all;
}

class PngFixture : public ::testing::TestWithParam<Fixture> {};

TEST_P(PngFixture, MatchesPillowOrIsRefused)
{
    const Fixture& x = GetParam();
    Decoded d;
    decodeFile(fixturePath(x.name), d);
    if (x.ok) {
        ASSERT_NE(d.pixels, nullptr) << d.log;
        EXPECT_EQ(d.width, x.width);
        EXPECT_EQ(d.height, x.height);
        Bytes expected;
        ASSERT_TRUE(readFile(fixturePath(x.expected), expected));
        // Four bytes per pixel. This must hold before memcmp, which would otherwise read past the
        // shorter buffer.
        ASSERT_EQ(expected.size(), (size_t)x.width * x.height * 4);
        EXPECT_EQ(0, memcmp(d.pixels, expected.data(), expected.size()));
        // A file that decodes must do so without a word in the log.
        EXPECT_EQ(d.log, "");
    } else {
        EXPECT_EQ(d.pixels, nullptr);
        if (!x.logText.empty()) {
            EXPECT_NE(d.log.find(x.logText), std::string::npos) << d.log;
        }
    }
}

// Test names may hold letters, digits and underscores only. The generator drops the extension and
// replaces the rest, so fixture names must still differ afterwards: "a-b.png" and "a_b.png" would
// collide.
INSTANTIATE_TEST_SUITE_P(Files, PngFixture, ::testing::ValuesIn(readManifest()),
                         [](const ::testing::TestParamInfo<Fixture>& info) {
                             std::string n = info.param.name.substr(0, info.param.name.size() - 4);
                             for (char& c : n)
                                 if (!isalnum((unsigned char)c))
                                     c = '_';
                             return n;
                         });

TEST(Png, ManifestIsPresent)
{
    EXPECT_GT(readManifest().size(), 40u);
}

TEST(Png, UnsupportedFormatLogsTheDetailLineAndKeepsTheSize)
{
    Decoded d;
    decodeFile(fixturePath("magick_rgb.png"), d);
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.log,
              "ERROR: unsupported png format\n"
              "depth=8, color-type=2, compression=0, filter=0, interlace=0\n");
    // The header was read before the refusal, so the caller gets the size together with a null
    // result.
    EXPECT_EQ(d.width, 37u);
    EXPECT_EQ(d.height, 23u);
}

TEST(Png, BadSignatureLeavesTheSizeAlone)
{
    Decoded d;
    decodeFile(fixturePath("raw_bad_signature.png"), d);
    EXPECT_EQ(d.pixels, nullptr);
    EXPECT_EQ(d.log, "");
    // Still the starting value: after a bad signature the outputs are not even cleared.
    EXPECT_EQ(d.width, 12345u);
}

TEST(Png, SizeIsZeroUntilTheHeaderIsRead)
{
    Decoded d;
    decodeFile(fixturePath("raw_idat_first.png"), d);
    EXPECT_EQ(d.pixels, nullptr);
    // Zero rather than 12345, so the size is cleared once the signature is accepted and filled in
    // later from the header.
    EXPECT_EQ(d.width, 0u);
    EXPECT_EQ(d.height, 0u);
}

TEST(Png, StopsRightAfterTheEndChunksType)
{
    Decoded d;
    decodeFile(fixturePath("pillow.png"), d);
    ASSERT_NE(d.pixels, nullptr);
    Bytes all;
    ASSERT_TRUE(readFile(fixturePath("pillow.png"), all));
    EXPECT_EQ(d.position, (long)all.size() - 4);  // only the CRC of IEND is left
}

TEST(Png, OneByOneWithEachFilterReconstructsAgainstZero)
{
    // Every file holds the filtered bytes 200, 100, 50, 25. Average adds half of the
    // (zero) neighbours; all other filters add zero.
    for (int f = 0; f < 5; ++f) {
        Decoded d;
        decodeFile(fixturePath("raw_1x1_filter" + std::to_string(f) + ".png"), d);
        ASSERT_NE(d.pixels, nullptr) << f;
        EXPECT_EQ(Bytes(d.pixels, d.pixels + 4), (Bytes{200, 100, 50, 25})) << f;
    }
}

// --- files built here ------------------------------------------------------------------

void put32(Bytes& out, uint32_t v)
{
    // Highest byte first, as PNG stores its numbers: 300 becomes 0, 0, 1, 44. The counter must be
    // signed, since the loop ends when it drops below zero.
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((unsigned char)(v >> s));
}

// A negative length means the real size of the data. The parameter is 64 bits wide so that
// 0xFFFFFFFF can be given as a length without being taken for that marker.
void addChunk(Bytes& out, const char* type, const Bytes& data, int64_t length = -1)
{
    put32(out, length < 0 ? (uint32_t)data.size() : (uint32_t)length);
    // The checksum covers the type and the data but not the length, so the start is noted after
    // the length is written.
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    put32(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

Bytes header(uint32_t w, uint32_t h, unsigned char colorType = 6)
{
    Bytes d;
    put32(d, w);
    put32(d, h);
    // Eight bits per channel, then the colour type, where 6 is RGBA, then compression, filter and
    // interlace methods of zero.
    d.insert(d.end(), {8, colorType, 0, 0, 0});
    return d;
}

Bytes deflate(const Bytes& raw, int level)
{
    // On entry n is the room available and on return the size really used, to which the buffer is
    // then cut. Level 0 stores the data uncompressed, which several tests use to keep chunks
    // large.
    uLongf n = compressBound((uLong)raw.size());
    Bytes out(n);
    EXPECT_EQ(compress2(out.data(), &n, raw.data(), (uLong)raw.size(), level), Z_OK);
    out.resize(n);
    return out;
}

Bytes noise(size_t n, uint32_t seed)
{
    Bytes out(n);
    for (auto& b : out) {
        // Unsigned arithmetic wraps by definition, so a seed gives the same bytes on every run.
        // The byte comes from the upper half because the low bits of such a generator repeat
        // quickly.
        seed = seed * 1103515245 + 12345;
        b = (unsigned char)(seed >> 16);
    }
    return out;
}

// Filters rows with the given type per row (cycled), bytes per pixel 4.
Bytes filterRows(const Bytes& pixels, uint32_t w, uint32_t h, const std::vector<int>& types)
{
    size_t stride = (size_t)w * 4;
    Bytes out;
    for (uint32_t y = 0; y < h; ++y) {
        const unsigned char* row = &pixels[y * stride];
        const unsigned char* up = y ? row - stride : nullptr;
        // The list repeats over the rows: with seven types, row 7 uses the first again.
        int t = types[y % types.size()];
        out.push_back((unsigned char)t);
        for (size_t i = 0; i < stride; ++i) {
            // The neighbours to the left, above and above left. Left means four bytes back, the
            // same channel of the previous pixel. Outside the image they count as zero.
            int a = i >= 4 ? row[i - 4] : 0, b = up ? up[i] : 0, c = up && i >= 4 ? up[i - 4] : 0;
            int p = 0;
            if (t == 1)
                p = a;
            if (t == 2)
                p = b;
            if (t == 3)
                p = (a + b) / 2;
            if (t == 4) {
                // Paeth takes the neighbour closest to a + b - c, with ties going to a, then b.
                // For a = 10, b = 20, c = 15 the estimate is 15, the distances are 5, 5 and 0, and
                // c is used.
                int q = a + b - c, pa = abs(q - a), pb = abs(q - b), pc = abs(q - c);
                p = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
            }
            // The difference is kept modulo 256: 5 minus 250 is stored as 11, and the decoder's
            // addition wraps back to 5.
            out.push_back((unsigned char)(row[i] - p));
        }
    }
    return out;
}

Bytes pngOf(uint32_t w, uint32_t h, const std::vector<Bytes>& idats)
{
    // The size in the header is written as given and not compared with the data, which lets the
    // size tests declare whatever they like.
    Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
    addChunk(png, "IHDR", header(w, h));
    for (const Bytes& d : idats)
        addChunk(png, "IDAT", d);
    addChunk(png, "IEND", {});
    return png;
}

TEST(Png, LargeImageDataChunkIsReadInPieces)
{
    // 300 x 200 noise stored uncompressed: one chunk of about 240 KB, much more than the
    // decoder's read buffer, with all five filters over many rows.
    const uint32_t w = 300, h = 200;
    Bytes pixels = noise((size_t)w * h * 4, 7);
    Decoded d;
    decodeBytes(pngOf(w, h, {deflate(filterRows(pixels, w, h, {0, 1, 2, 3, 4, 4, 3}), 0)}), d);
    ASSERT_NE(d.pixels, nullptr) << d.log;
    EXPECT_EQ(0, memcmp(d.pixels, pixels.data(), pixels.size()));
}

TEST(Png, ImageDataSplitAcrossChunksDecodesTheSame)
{
    const uint32_t w = 64, h = 64;
    Bytes pixels = noise((size_t)w * h * 4, 3);
    Bytes z = deflate(filterRows(pixels, w, h, {4}), 9);
    std::vector<Bytes> parts;
    // About 16 KB of data in pieces of 777 bytes, so cuts fall inside rows and the decoder has to
    // carry its state from chunk to chunk. The last piece is shorter.
    for (size_t i = 0; i < z.size(); i += 777)
        parts.emplace_back(z.begin() + i, z.begin() + std::min(z.size(), i + 777));
    for (const auto& idats : {std::vector<Bytes>{z}, parts}) {
        Decoded d;
        decodeBytes(pngOf(w, h, idats), d);
        ASSERT_NE(d.pixels, nullptr) << d.log;
        EXPECT_EQ(0, memcmp(d.pixels, pixels.data(), pixels.size()));
    }
}

TEST(Png, SurplusDataInTheLastChunkIsDroppedButAFurtherChunkFails)
{
    const uint32_t w = 64, h = 64;
    Bytes pixels = noise((size_t)w * h * 4, 5);
    Bytes raw = filterRows(pixels, w, h, {0});
    raw.resize(raw.size() + 200000, 0);  // far more than fits, beyond several read pieces
    // Stored, not compressed: the added zeros would otherwise shrink to almost nothing and fit a
    // single read.
    Bytes z = deflate(raw, 0);
    {
        Decoded d;
        decodeBytes(pngOf(w, h, {z}), d);
        ASSERT_NE(d.pixels, nullptr) << d.log;
        EXPECT_EQ(0, memcmp(d.pixels, pixels.data(), pixels.size()));
    }
    {
        // The image is complete after the first chunk; the next one still wants output.
        size_t cut = z.size() / 2;
        Decoded d;
        decodeBytes(pngOf(w, h, {Bytes(z.begin(), z.begin() + cut), Bytes(z.begin() + cut, z.end())}), d);
        EXPECT_EQ(d.pixels, nullptr);
        EXPECT_EQ(d.log, "png gunzip failed\n");
    }
}

TEST(Png, CraftedSizesAreRefusedBeforeAnyAllocation)
{
    // Each of these wraps an unsigned 32-bit product: the row size, the buffer size or
    // the result size. None may decode, whatever the data.
    struct Case {
        uint32_t w, h;
    } cases[] = {{0x40000000, 1},
                 {0x40000000, 4},
                 {0x40000001, 0x10000},
                 {0x3FFFFFFF, 0x10},
                 {0x80000000, 0x80000000},
                 {1, 0xFFFFFFFF},
                 {0, 1},
                 {1, 0},
                 {4097, 4097}};
    // A valid zlib stream, so the refusal has to come from the size and not from broken data.
    Bytes data = deflate(Bytes(4096, 0), 9);
    for (const Case& c : cases) {
        Decoded d;
        decodeBytes(pngOf(c.w, c.h, {data}), d);
        EXPECT_EQ(d.pixels, nullptr) << c.w << "x" << c.h;
        EXPECT_NE(d.log.find("ERROR: png size not supported"), std::string::npos) << d.log;
    }
    // The largest accepted sheet still decodes.
    Decoded d;
    decodeBytes(pngOf(4096, 1, {deflate(filterRows(Bytes(4096 * 4, 9), 4096, 1, {1}), 9)}), d);
    EXPECT_NE(d.pixels, nullptr) << d.log;
}

TEST(Png, ChunkLengthDecidesNoAllocation)
{
    // IDAT and ancillary chunks that claim up to 4 GiB in a small file.
    const uint32_t lengths[] = {0xFFFFFFFF, 0x80000000, 0x7FFFFFFF, 0x10000000};
    for (const char* type : {"IDAT", "tEXt"}) {
        for (uint32_t n : lengths) {
            // Put together by hand because the claimed length and the 1000 bytes present must
            // disagree, and the file simply ends after them, with neither checksum nor end chunk.
            Bytes png = {137, 80, 78, 71, 13, 10, 26, 10};
            addChunk(png, "IHDR", header(4, 4));
            put32(png, n);
            png.insert(png.end(), type, type + 4);
            Bytes filler(1000, 0);
            png.insert(png.end(), filler.begin(), filler.end());
            Decoded d;
            decodeBytes(png, d);
            // The data runs out long before the claimed length, and that has to end in a null
            // result.
            EXPECT_EQ(d.pixels, nullptr) << type << " " << n;
        }
    }
}

}  // namespace
