// Icon sprites cut from PNG sheets written here: which tile, transparency, the greyed
// companion, the sheets' fallback paths, and sheets that must be refused or cut short.

#include <gtest/gtest.h>
#include <direct.h>
#include <windows.h>

#include <string>
#include <vector>

#include "foundation/base.h"
#include "tests/gdi/log_capture.h"
#include "tests/gdi/png_writer.h"
#include "tests/gdi/screen.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/sprite.h"

namespace {

const COLORREF kMagenta = RGB(255, 0, 255);

// The colour of every tile: different per index and per sheet.
COLORREF tileColour(int index, int size, int variant = 0)
{
    return RGB((index * 7 + variant * 50) & 255, size * 4, 255 - (index & 127));
}

// A sheet of 32 icons a row, `rows` rows and `extra` further pixel rows. Pixel (1, 1) of
// each tile is transparent and pixel (2, 1) half transparent.
std::vector<unsigned char> sheetPixels(int size, int rows, int extra, int variant, unsigned width = 0)
{
    if (!width)
        width = 32 * size;
    unsigned height = rows * size + extra;
    std::vector<unsigned char> p((size_t)width * height * 4);
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < width; ++x) {
            int index = (int)(y / size) * 32 + (int)(x / size);
            COLORREF c = tileColour(index, size, variant);
            unsigned char* q = &p[((size_t)y * width + x) * 4];
            q[0] = GetRValue(c);
            q[1] = GetGValue(c);
            q[2] = GetBValue(c);
            int tx = x % size, ty = y % size;
            q[3] = ty == 1 && tx == 1 ? 0 : ty == 1 && tx == 2 ? 128 : 255;
        }
    }
    return p;
}

bool writeSheet(const std::string& path, int size, int rows, int extra, int variant = 0, unsigned width = 0)
{
    if (!width)
        width = 32 * size;
    return writePng(path, width, rows * size + extra, sheetPixels(size, rows, extra, variant, width));
}

// Each test runs in a scratch folder of its own, with the three sheets in it.
class Sprites : public ::testing::Test {
protected:
    void SetUp() override
    {
        char buf[MAX_PATH];
        GetCurrentDirectoryA(sizeof buf, buf);
        home = buf;
        std::string name =
            std::string("sprites_") + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        CreateDirectoryA(name.c_str(), nullptr);
        SetCurrentDirectoryA(name.c_str());
        GetCurrentDirectoryA(sizeof buf, buf);
        scratch = buf;
        // 16: three rows and half of a fourth; 24 and 32: two rows each.
        ASSERT_TRUE(writeSheet("icons16.png", 16, 3, 8));
        ASSERT_TRUE(writeSheet("icons24.png", 24, 2, 0));
        ASSERT_TRUE(writeSheet("icons32.png", 32, 2, 0));
        spriteFallbackPath16 = string();
        spriteFallbackPath24 = string();
        spriteFallbackPath32 = string();
        releaseIconSprites();
    }
    void TearDown() override
    {
        releaseIconSprites();
        for (const char* f : {"icons16.png", "icons24.png", "icons32.png"})
            DeleteFileA(f);
        SetCurrentDirectoryA(home.c_str());
    }

    // Draws the icon's image of that size at (4, 4) on magenta; false when nothing is drawn.
    bool draw(IIcon* icon, int size, MemoryCanvas& canvas, bool disabled = false)
    {
        canvas.fill(kMagenta);
        Reference<IDC> dc = createDC(nullptr, canvas.dc());
        return disabled ? dc->drawDisabledIcon(4, 4, icon, size) : dc->drawIcon(4, 4, icon, size);
    }

    std::string home, scratch;
};

TEST_F(Sprites, IndexPicksRowAndColumnInEverySheet)
{
    Reference<IIcon> icon = getIconSprite(33);  // row 1, column 1
    MemoryCanvas canvas(48, 48, kMagenta);
    for (int size : {16, 24, 32}) {
        ASSERT_TRUE(draw(icon.get(), size, canvas)) << size;
        EXPECT_TRUE(closeTo(canvas.at(4 + size / 2, 4 + size / 2), tileColour(33, size))) << size;
        EXPECT_TRUE(closeTo(canvas.at(4, 4), tileColour(33, size))) << size;
        EXPECT_TRUE(closeTo(canvas.at(4 + size - 1, 4 + size - 1), tileColour(33, size))) << size;
        EXPECT_EQ(canvas.at(4 + size, 4 + size / 2), kMagenta) << size;  // exactly size wide
    }
    // Requests between the sizes: no 20-pixel image, so 18 gives the 16-pixel one.
    EXPECT_EQ(icon->getHandle(18), icon->getSmallHandle());
    EXPECT_EQ(icon->getHandle(20), icon->getSmallHandle());
    EXPECT_EQ(icon->getHandle(28), icon->getHandle(32));
    EXPECT_NE(icon->getHandle(32), icon->getHandle(24));
}

TEST_F(Sprites, TransparencyIsKeptAndHalvedInTheGreyedIcon)
{
    Reference<IIcon> icon = getIconSprite(5);
    MemoryCanvas canvas(48, 48, kMagenta);
    COLORREF c = tileColour(5, 16);
    ASSERT_TRUE(draw(icon.get(), 16, canvas));
    EXPECT_EQ(canvas.at(5, 5), kMagenta);  // alpha 0: the background shows
    COLORREF half = canvas.at(6, 5);       // alpha 128: a mix of both
    EXPECT_TRUE(closeTo(half, RGB((GetRValue(c) + 255) / 2, GetGValue(c) / 2, (GetBValue(c) + 255) / 2), 3))
        << std::hex << half;

    ASSERT_NE(icon->getGreyed(), icon.get());
    ASSERT_TRUE(draw(icon.get(), 16, canvas, true));
    int grey = (GetRValue(c) + GetGValue(c) + GetBValue(c)) / 3;
    // Opaque pixels become grey at alpha 127: half grey, half background.
    COLORREF g = canvas.at(12, 12);
    EXPECT_TRUE(closeTo(
        g, RGB((grey * 127 + 255 * 128) / 255, (grey * 127) / 255, (grey * 127 + 255 * 128) / 255), 3))
        << std::hex << g << " grey " << std::dec << grey;
    EXPECT_EQ(canvas.at(5, 5), kMagenta);
}

// Sprites are drawn by blending their pixels rather than through an icon handle: the
// picture must be the one the handle gives, pixel for pixel, at every opacity, in
// every size (stretched ones and the icon's own size, 0, included), greyed as well.
TEST_F(Sprites, ABlendedSpriteLooksAsItsIconHandleDrawn)
{
    for (int size : {16, 24, 32}) {
        unsigned width = 32 * size;
        std::vector<unsigned char> p((size_t)width * size * 4);
        for (int y = 0; y < size; ++y) {
            for (unsigned x = 0; x < width; ++x) {
                unsigned i = (unsigned)y * size + x % size;
                unsigned char* q = &p[((size_t)y * width + x) * 4];
                q[0] = (unsigned char)(i * 37 + 11);
                q[1] = (unsigned char)(255 - i * 13);
                q[2] = (unsigned char)(i * 101 + x / size);
                q[3] = (unsigned char)(i * 7 % 256 == 0 ? 0 : i % 256);
            }
        }
        std::string name = "icons" + std::to_string(size) + ".png";
        ASSERT_TRUE(writePng(name, width, size, p));
    }
    releaseIconSprites();
    Reference<IIcon> icon = getIconSprite(3);
    MemoryCanvas blended(40, 40, kMagenta), handled(40, 40, kMagenta);
    for (COLORREF background : {kMagenta, RGB(10, 200, 90)}) {
        for (bool grey : {false, true}) {
            IIcon* shown = grey ? icon->getGreyed() : icon.get();
            ASSERT_NE(shown, nullptr);
            for (int size : {0, 16, 18, 20, 24, 28, 32}) {
                blended.fill(background);
                handled.fill(background);
                Reference<IDC> dc = createDC(nullptr, blended.dc());
                ASSERT_TRUE(dc->drawIcon(2, 3, shown, size)) << size;
                ASSERT_TRUE(DrawIconEx(handled.dc(), 2, 3, shown->getHandle(size), size, size, 0, nullptr,
                                       DI_NORMAL));
                int mismatches = 0;
                for (int y = 0; y < 40; ++y)
                    for (int x = 0; x < 40; ++x)
                        if (blended.at(x, y) != handled.at(x, y) && mismatches++ < 3)
                            ADD_FAILURE() << "size " << size << (grey ? " greyed" : "") << " at " << x << ","
                                          << y << ": " << std::hex << blended.at(x, y) << " against "
                                          << handled.at(x, y) << std::dec;
                EXPECT_EQ(mismatches, 0) << "size " << size << (grey ? " greyed" : "");
            }
        }
    }
}

TEST_F(Sprites, IndexesOutsideTheSheetGiveNoImages)
{
    // -1; the first index past the last whole row of every sheet; the half row of the
    // 16-pixel sheet, which must not be read past the end of its pixels.
    for (int index : {-1, -32, 96, 100, 1 << 30}) {
        Reference<IIcon> icon = getIconSprite(index);
        ASSERT_NE(icon.get(), nullptr);
        for (int size : {16, 20, 24, 32})
            EXPECT_EQ(icon->getHandle(size), nullptr) << index << " " << size;
        MemoryCanvas canvas(48, 48, kMagenta);
        EXPECT_FALSE(draw(icon.get(), 16, canvas)) << index;
    }
    // Row 2 is whole in the 16-pixel sheet only.
    Reference<IIcon> icon = getIconSprite(70);
    EXPECT_NE(icon->getHandle(16), nullptr);
    EXPECT_EQ(icon->getHandle(24), icon->getHandle(16));  // 24 and 32 missing: falls back
}

TEST_F(Sprites, SheetOfTheWrongWidthIsRefused)
{
    ASSERT_TRUE(writeSheet("icons16.png", 16, 2, 0, 0, 500));
    LogCapture log;
    Reference<IIcon> icon = getIconSprite(1);
    EXPECT_NE(log.text().find("ERROR: sprite png should have 32 icons in a row\n"), std::string::npos);
    EXPECT_EQ(icon->getSmallHandle(), nullptr);
    EXPECT_NE(icon->getHandle(24), nullptr);
    // Without a 16-pixel greyed icon there is no greyed companion.
    EXPECT_EQ(icon->getGreyed(), icon.get());
}

TEST_F(Sprites, SheetsAreFoundThroughTheFallbackPaths)
{
    CreateDirectoryA("router", nullptr);
    ASSERT_TRUE(writeSheet("router\\icons.png", 16, 1, 0, 1));
    DeleteFileA("icons16.png");
    spriteFallbackPath16 = string((scratch + "\\router\\icons.png").c_str());
    LogCapture log;
    Reference<IIcon> icon = getIconSprite(3);
    MemoryCanvas canvas(48, 48, kMagenta);
    ASSERT_TRUE(draw(icon.get(), 16, canvas));
    EXPECT_TRUE(closeTo(canvas.at(10, 10), tileColour(3, 16, 1)));
    EXPECT_EQ(log.text(), "");

    // A fallback that cannot be opened is reported; an empty one is not.
    releaseIconSprites();
    spriteFallbackPath16 = string("router\\missing.png");
    DeleteFileA("icons24.png");
    icon = getIconSprite(3);
    EXPECT_EQ(icon->getSmallHandle(), nullptr);
    EXPECT_EQ(icon->getHandle(24), icon->getHandle(32));
    EXPECT_NE(log.text().find("ERROR: could not open icons file\n"), std::string::npos);
    EXPECT_EQ(log.text().find("could not open icons file\n"),
              log.text().rfind("could not open icons file\n"));
    DeleteFileA("router\\icons.png");
    RemoveDirectoryA("router");
}

TEST_F(Sprites, UndecodableSheetIsReported)
{
    FILE* f = fopen("icons32.png", "wb");
    fputs("\x89PNG\r\n\x1a\n garbage", f);
    fclose(f);
    LogCapture log;
    Reference<IIcon> icon = getIconSprite(0);
    EXPECT_NE(log.text().find("ERROR: loadPNG failed\n"), std::string::npos);
    EXPECT_EQ(icon->getHandle(32), icon->getHandle(16));  // the 32 image is missing
}

TEST_F(Sprites, SheetsAreKeptUntilReleased)
{
    Reference<IIcon> first = getIconSprite(2);
    ASSERT_TRUE(writeSheet("icons16.png", 16, 3, 0, 2));
    Reference<IIcon> cached = getIconSprite(2);
    MemoryCanvas canvas(48, 48, kMagenta);
    draw(cached.get(), 16, canvas);
    EXPECT_TRUE(closeTo(canvas.at(10, 10), tileColour(2, 16, 0)));
    EXPECT_NE(cached.get(), first.get());  // a new icon on every call
    releaseIconSprites();
    Reference<IIcon> fresh = getIconSprite(2);
    draw(fresh.get(), 16, canvas);
    EXPECT_TRUE(closeTo(canvas.at(10, 10), tileColour(2, 16, 2)));
}

TEST_F(Sprites, AnIconKeepsTheSheetsItWasAskedFromUntilItIsFirstDrawn)
{
    // Icons are made when first drawn: one asked for before the sheets were released and
    // replaced (another router's package) still shows the sheets of its time, and
    // releasing the sheets under it frees nothing it needs.
    Reference<IIcon> early = getIconSprite(2);
    Reference<IIcon> greyEarly = getIconSprite(5);
    ASSERT_TRUE(writeSheet("icons16.png", 16, 3, 0, 2));
    releaseIconSprites();
    Reference<IIcon> late = getIconSprite(2);
    releaseIconSprites();
    MemoryCanvas canvas(48, 48, kMagenta);
    ASSERT_TRUE(draw(early.get(), 16, canvas));
    EXPECT_TRUE(closeTo(canvas.at(10, 10), tileColour(2, 16, 0)));
    ASSERT_TRUE(draw(late.get(), 16, canvas));
    EXPECT_TRUE(closeTo(canvas.at(10, 10), tileColour(2, 16, 2)));
    EXPECT_NE(greyEarly->getGreyed(), greyEarly.get());
    EXPECT_NE(greyEarly->getGreyed()->getHandle(16), nullptr);
    EXPECT_NE(early->getHandle(32), nullptr);
}

TEST_F(Sprites, IconDrawnOnAWindowReachesTheScreen)
{
    ScreenWindow window(300, 60, 100, 60, RGB(255, 255, 255));
    Reference<IIcon> icon = getIconSprite(40);
    HDC hdc = GetDC(window.handle());
    {
        Reference<IDC> dc = createDC(nullptr, hdc);
        ASSERT_TRUE(dc->drawIcon(Point(20, 10), icon.get(), 32));
    }
    ReleaseDC(window.handle(), hdc);
    settleWindows();
    Screenshot shot(300, 60, 100, 60);
    EXPECT_TRUE(closeTo(shot.at(36, 26), tileColour(40, 32))) << std::hex << shot.at(36, 26);
    EXPECT_EQ(shot.at(21, 11), RGB(255, 255, 255));  // the transparent pixel
    EXPECT_EQ(shot.at(53, 26), RGB(255, 255, 255));  // just right of the icon
}

}  // namespace
