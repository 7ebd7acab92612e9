// Icon sprites: three PNG sheets of 32 icons a row (16, 24 and 32 pixels), decoded once
// into raw RGBA and cut into icons on demand.
#include "vuz/gdi/sprite.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "foundation/stream.h"
#include "vuz/png/png.h"

string spriteFallbackPath16;
string spriteFallbackPath24;
string spriteFallbackPath32;

namespace {

struct SpriteSheet {
    BITMAPINFOHEADER header;
    unsigned width = 0;
    unsigned height = 0;
    unsigned iconSize = 0;
    unsigned char* pixels = nullptr;
};

const int kLargestIcon = 32;

SpriteSheet sheets[3];
bool sheetsLoaded = false;

void loadSheet(SpriteSheet& sheet, char const* name, unsigned size, string const& fallback)
{
    FILE* f = fopen(name, "rb");
    if (!f) {
        if (fallback.length() == 0)
            return;
        f = fopen(fallback.c_str(), "rb");
        if (!f) {
            cout << "ERROR: could not open icons file" << endl;
            return;
        }
    }
    unsigned width = 0, height = 0;
    unsigned char* pixels = loadPNG(f, &width, &height);
    fclose(f);
    if (!pixels) {
        cout << "ERROR: loadPNG failed" << endl;
        return;
    }
    if (width / 32 != size) {
        cout << "ERROR: sprite png should have 32 icons in a row" << endl;
        free(pixels);
        return;
    }
    memset(&sheet.header, 0, sizeof sheet.header);
    sheet.header.biSize = sizeof(BITMAPINFOHEADER);
    sheet.header.biWidth = (LONG)size;
    sheet.header.biHeight = -(LONG)size;  // top-down rows, as the PNG stores them
    sheet.header.biPlanes = 1;
    sheet.header.biBitCount = 32;
    sheet.header.biCompression = BI_RGB;
    sheet.header.biXPelsPerMeter = 2834;
    sheet.header.biYPelsPerMeter = 2834;
    sheet.width = width;
    sheet.height = height;
    sheet.iconSize = size;
    sheet.pixels = pixels;
}

void loadSheets()
{
    loadSheet(sheets[0], "icons16.png", 16, spriteFallbackPath16);
    loadSheet(sheets[1], "icons24.png", 24, spriteFallbackPath24);
    loadSheet(sheets[2], "icons32.png", 32, spriteFallbackPath32);
    sheetsLoaded = true;
}

// Cuts the icon of that index from the sheet; false when there is none. The greyed icon
// may be missing even when the icon is made.
bool loadSpriteIcon(SpriteSheet const& sheet, int index, HICON* icon, HICON* greyedIcon)
{
    *icon = nullptr;
    *greyedIcon = nullptr;
    if (!sheet.pixels)
        return false;
    int row = index >> 5;
    int column = index & 31;
    const unsigned size = sheet.iconSize;
    // The whole tile must lie inside the sheet: a sheet whose height is not a whole number
    // of rows has a partly present last row, and a negative index has a negative row.
    if (row < 0 || (uint64_t)(row + 1) * size > sheet.height)
        return false;

    uint32_t colour[kLargestIcon * kLargestIcon];
    uint32_t mask[kLargestIcon * kLargestIcon];
    uint32_t grey[kLargestIcon * kLargestIcon];
    for (unsigned y = 0; y < size; ++y) {
        const unsigned char* p =
            sheet.pixels + (((size_t)row * size + y) * sheet.width + (size_t)column * size) * 4;
        for (unsigned x = 0; x < size; ++x, p += 4) {
            unsigned r = p[0], g = p[1], b = p[2], a = p[3];
            unsigned i = y * size + x;
            colour[i] = b | g << 8 | r << 16 | a << 24;
            mask[i] = a == 0 ? 0x00FFFFFF : 0;
            unsigned v = (r + g + b) / 3;
            grey[i] = v | v << 8 | v << 16 | (a / 2) << 24;
        }
    }

    HDC screen = GetDC(nullptr);
    if (!screen) {
        cout << "ERROR: loadSpriteIcon could not get ScreenDC" << endl;
        return false;
    }
    const BITMAPINFO* info = (const BITMAPINFO*)&sheet.header;
    HBITMAP colourBitmap = CreateDIBitmap(screen, &sheet.header, CBM_INIT, colour, info, DIB_RGB_COLORS);
    HBITMAP maskBitmap = CreateDIBitmap(screen, &sheet.header, CBM_INIT, mask, info, DIB_RGB_COLORS);
    HBITMAP greyBitmap = CreateDIBitmap(screen, &sheet.header, CBM_INIT, grey, info, DIB_RGB_COLORS);
    ReleaseDC(nullptr, screen);

    if (!colourBitmap || !maskBitmap) {
        cout << "ERROR: CreateDIBitmap failed" << endl;
    } else {
        ICONINFO ii;
        ii.fIcon = TRUE;
        ii.xHotspot = 0;
        ii.yHotspot = 0;
        ii.hbmMask = maskBitmap;
        ii.hbmColor = colourBitmap;
        *icon = CreateIconIndirect(&ii);
        if (!*icon) {
            cout << "ERROR: CreateIconIndirect failed error=" << GetLastError() << endl;
        } else if (greyBitmap) {
            ii.hbmColor = greyBitmap;
            *greyedIcon = CreateIconIndirect(&ii);
        }
    }
    if (colourBitmap)
        DeleteObject(colourBitmap);
    if (maskBitmap)
        DeleteObject(maskBitmap);
    if (greyBitmap)
        DeleteObject(greyBitmap);
    return *icon != nullptr;
}

}  // namespace

IIcon* getIconSprite(int index)
{
    if (!sheetsLoaded)
        loadSheets();
    HICON icons[3], greyed[3];
    for (int i = 0; i < 3; ++i)
        loadSpriteIcon(sheets[i], index, &icons[i], &greyed[i]);
    IIcon* grey = nullptr;
    if (greyed[0]) {
        grey = new IIcon(greyed[0], nullptr, greyed[1], greyed[2], nullptr);
    } else {
        for (HICON h : greyed)
            if (h)
                DestroyIcon(h);
    }
    return new IIcon(icons[0], nullptr, icons[1], icons[2], grey);
}

void releaseIconSprites()
{
    for (SpriteSheet& s : sheets) {
        free(s.pixels);
        s = SpriteSheet();
    }
    sheetsLoaded = false;
}
