// Icons from 4- and 8-bit bitmap resources (res/bitmaps.rc): the palette follows the
// system colours, the key colour is transparent, rows come out top first, and the sizes
// and the greyed companion follow the id scheme.

#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "foundation/base.h"
#include "tests/gdi/log_capture.h"
#include "tests/gdi/screen.h"
#include "vuz/gdi/bitmap.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/icon.h"

namespace {

const COLORREF kMagenta = RGB(255, 0, 255);

// What the loader makes of each palette entry of the test bitmaps (see
// make_png_fixtures.py): 1 black, 2 dark grey, 3 grey, 4 light grey, 5 white, 6 (96, 48, 200).
COLORREF mapped(int index)
{
    COLORREF light = GetSysColor(COLOR_3DLIGHT);
    auto scale = [](int c, int l) { return c * l / 192 > 255 ? 255 : c * l / 192; };
    switch (index) {
    case 1:
        return GetSysColor(COLOR_WINDOWTEXT);
    case 2:
        return GetSysColor(COLOR_3DDKSHADOW);
    case 3:
        return GetSysColor(COLOR_3DSHADOW);
    case 4:
        return light;
    case 5:
        return GetSysColor(COLOR_WINDOW);
    default:
        return RGB(scale(96, GetRValue(light)), scale(48, GetGValue(light)), scale(200, GetBValue(light)));
    }
}

// The palette index the test pattern has at (x, y) of a w x h image.
int patternIndex(int x, int y, int h)
{
    if (x < 2 && y < 2)
        return 0;
    if (y == h - 1)
        return 6;
    return 1 + (x / 2) % 6;
}

void drawAndCheck(IIcon* icon, int size, bool disabled = false)
{
    MemoryCanvas canvas(40, 40, kMagenta);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    ASSERT_TRUE(disabled ? dc->drawDisabledIcon(2, 2, icon, size) : dc->drawIcon(2, 2, icon, size));
    for (int y = 0; y < size; ++y) {
        for (int x = 0; x < size; ++x) {
            int index = disabled ? (x < 2 && y < 2 ? 0 : 3) : patternIndex(x, y, size);
            COLORREF want = index == 0 ? kMagenta : mapped(index);
            ASSERT_EQ(canvas.at(2 + x, 2 + y), want) << size << ": " << x << "," << y << " index " << index;
        }
    }
}

TEST(BitmapIcons, PaletteFollowsTheSystemColoursAndTheKeyIsTransparent)
{
    Reference<IIcon> icon = loadIconFromBitmap(GetModuleHandleA(nullptr), 100, 200);
    ASSERT_NE(icon.get(), nullptr);
    drawAndCheck(icon.get(), 16);  // 8 bits a pixel
    drawAndCheck(icon.get(), 20);  // 4 bits a pixel: high nibble first
    drawAndCheck(icon.get(), 32);
    drawAndCheck(icon.get(), 16, true);
    // No 24-pixel bitmap: 24 falls to 32.
    EXPECT_EQ(icon->getHandle(24), icon->getHandle(32));
    EXPECT_NE(icon->getHandle(20), icon->getHandle(16));
}

// Pictures are drawn by blending their pixels rather than through an icon handle: in
// every size, stretched ones and the picture's own (0) included, and greyed, the
// picture is the one its handle gives.
TEST(BitmapIcons, ABlendedPictureLooksAsItsIconHandleDrawn)
{
    Reference<IIcon> icon = loadIconFromBitmap(GetModuleHandleA(nullptr), 100, 200);
    ASSERT_NE(icon.get(), nullptr);
    MemoryCanvas blended(44, 44, kMagenta), handled(44, 44, kMagenta);
    for (bool grey : {false, true}) {
        IIcon* shown = grey ? icon->getGreyed() : icon.get();
        for (int size : {0, 12, 16, 18, 20, 24, 28, 32, 40}) {
            blended.fill(kMagenta);
            handled.fill(kMagenta);
            Reference<IDC> dc = createDC(nullptr, blended.dc());
            ASSERT_TRUE(dc->drawIcon(2, 2, shown, size)) << size;
            ASSERT_TRUE(
                DrawIconEx(handled.dc(), 2, 2, shown->getHandle(size), size, size, 0, nullptr, DI_NORMAL));
            int mismatches = 0;
            for (int y = 0; y < 44; ++y)
                for (int x = 0; x < 44; ++x)
                    if (blended.at(x, y) != handled.at(x, y) && mismatches++ < 3)
                        ADD_FAILURE()
                            << "size " << size << (grey ? " greyed" : "") << " at " << x << "," << y;
            EXPECT_EQ(mismatches, 0) << "size " << size << (grey ? " greyed" : "");
        }
    }
}

TEST(BitmapIcons, NoGreyIdMeansNoCompanion)
{
    Reference<IIcon> icon = loadIconFromBitmap(GetModuleHandleA(nullptr), 100, 0);
    ASSERT_NE(icon.get(), nullptr);
    EXPECT_EQ(icon->getGreyed(), icon.get());
}

TEST(BitmapIcons, UnsupportedOptionalBitmapIsReportedAndLeftOut)
{
    LogCapture log;
    Reference<IIcon> icon = loadIconFromBitmap(GetModuleHandleA(nullptr), 300, 0);
    ASSERT_NE(icon.get(), nullptr);
    EXPECT_NE(log.text().find("ERROR: bad bmp format id=2300\nbiPlanes=1, biBitCount=24, biCompression=0\n"),
              std::string::npos)
        << log.text();
    EXPECT_EQ(icon->getHandle(24), icon->getHandle(16));
}

TEST(BitmapIcons, BitmapsAndPatternBrushesFromResources)
{
    HINSTANCE self = GetModuleHandleA(nullptr);
    Reference<IBitmap> bitmap = loadBitmap(self, 3100);
    ASSERT_NE(bitmap.get(), nullptr);
    Reference<IDC> screen = createScreenDC();
    EXPECT_EQ(screen->getBitmapInfo(bitmap.get()).x, 32);
    Reference<IBrush> pattern = createPatternBrush(self, 100);
    ASSERT_NE(pattern.get(), nullptr);
    MemoryCanvas canvas(16, 16, kMagenta);
    Reference<IDC> dc = createDC(nullptr, canvas.dc());
    dc->fillRect(Rect(Point(0, 0), Point(16, 16)), pattern.get());
    EXPECT_NE(canvas.at(8, 8), kMagenta);
    LogCapture log;
    EXPECT_EQ(loadBitmap(self, 4711), nullptr);
    EXPECT_EQ(createPatternBrush(self, 4712), nullptr);
    EXPECT_NE(log.text().find("Bitmap not found id=4711\n"), std::string::npos);
    EXPECT_NE(log.text().find("Bitmap not found id=4712\n"), std::string::npos);
}

TEST(BitmapIconsDeathTest, MissingRequiredBitmapStopsTheProgram)
{
    EXPECT_DEATH(loadIconFromBitmap(GetModuleHandleA(nullptr), 999, 0), "");
}

}  // namespace
