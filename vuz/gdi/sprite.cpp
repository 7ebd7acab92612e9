// Icon sprites: three PNG sheets of 32 icons a row (16, 24 and 32 pixels), decoded once
// into raw RGBA and cut into icons on demand.
#include "vuz/gdi/sprite.h"

#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <windows.h>

#include "foundation/stream.h"
#include "vuz/gdi/dc.h"
#include "vuz/png/png.h"

string spriteFallbackPath16;
string spriteFallbackPath24;
string spriteFallbackPath32;

namespace {

// A decoded sheet, shared by the sheet table and the icons not yet made from it: an
// icon is cut from the sheets as they were when it was asked for, even when they are
// released or replaced before it is first drawn.
struct SpriteSheet : public virtual IBase {
    ~SpriteSheet() override { free(pixels); }
    BITMAPINFOHEADER header;
    unsigned width = 0;
    unsigned height = 0;
    unsigned iconSize = 0;
    unsigned char* pixels = nullptr;
};

const int kLargestIcon = 32;

Reference<SpriteSheet> sheets[3];
bool sheetsLoaded = false;

void loadSheet(Reference<SpriteSheet>& slot, char const* name, unsigned size, string const& fallback)
{
    slot = nullptr;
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
    Reference<SpriteSheet> made(new SpriteSheet);
    SpriteSheet& sheet = *made;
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
    slot = made;
}

void loadSheets()
{
    loadSheet(sheets[0], "icons16.png", 16, spriteFallbackPath16);
    loadSheet(sheets[1], "icons24.png", 24, spriteFallbackPath24);
    loadSheet(sheets[2], "icons32.png", 32, spriteFallbackPath32);
    sheetsLoaded = true;
}

// Whether the sheet holds the whole tile of that index: a sheet whose height is not a
// whole number of rows has a partly present last row, and a negative index has a
// negative row.
bool hasTile(SpriteSheet const* sheet, int index)
{
    if (!sheet || !sheet->pixels)
        return false;
    int row = index >> 5;
    return row >= 0 && (uint64_t)(row + 1) * sheet->iconSize <= sheet->height;
}

// The tile of that index (which the sheet must hold) as blue, green, red and opacity
// words, top row first, in its colours or greyed (grey at half the opacity); answers
// the number of pixels.
unsigned tilePixels(SpriteSheet const* sheet, int index, bool greyed, uint32_t* out)
{
    int row = index >> 5;
    int column = index & 31;
    const unsigned size = sheet->iconSize;
    for (unsigned y = 0; y < size; ++y) {
        const unsigned char* p =
            sheet->pixels + (((size_t)row * size + y) * sheet->width + (size_t)column * size) * 4;
        for (unsigned x = 0; x < size; ++x, p += 4) {
            unsigned r = p[0], g = p[1], b = p[2], a = p[3];
            unsigned v = (r + g + b) / 3;
            out[y * size + x] =
                greyed ? v | v << 8 | v << 16 | (a / 2) << 24 : b | g << 8 | r << 16 | a << 24;
        }
    }
    return size * size;
}

// The tile (which the sheet must hold) for AlphaBlend: its colours multiplied by their
// opacity, as the window system keeps an icon's.
void blendableTile(SpriteSheet const* sheet, int index, bool greyed, uint32_t* out)
{
    const unsigned pixels = tilePixels(sheet, index, greyed, out);
    for (unsigned i = 0; i < pixels; ++i) {
        uint32_t c = out[i];
        uint32_t a = c >> 24;
        uint32_t b = ((c & 0xFF) * a + 127) / 255, g = ((c >> 8 & 0xFF) * a + 127) / 255,
                 r = ((c >> 16 & 0xFF) * a + 127) / 255;
        out[i] = b | g << 8 | r << 16 | a << 24;
    }
}

// Cuts the icon of that index from the sheet, in its colours or greyed (grey at half
// the opacity); null when there is none.
HICON cutSpriteIcon(SpriteSheet const* sheet, int index, bool greyed)
{
    if (!hasTile(sheet, index))
        return nullptr;
    uint32_t colour[kLargestIcon * kLargestIcon];
    uint32_t mask[kLargestIcon * kLargestIcon];
    const unsigned pixels = tilePixels(sheet, index, greyed, colour);
    for (unsigned i = 0; i < pixels; ++i)
        mask[i] = colour[i] >> 24 == 0 ? 0x00FFFFFF : 0;

    Reference<IDC> screen(createScreenDC());
    if (!screen) {
        cout << "ERROR: loadSpriteIcon could not get ScreenDC" << endl;
        return nullptr;
    }
    const BITMAPINFO* info = (const BITMAPINFO*)&sheet->header;
    HDC hdc = screen->getHandle();
    HBITMAP colourBitmap = CreateDIBitmap(hdc, &sheet->header, CBM_INIT, colour, info, DIB_RGB_COLORS);
    HBITMAP maskBitmap = CreateDIBitmap(hdc, &sheet->header, CBM_INIT, mask, info, DIB_RGB_COLORS);

    HICON icon = nullptr;
    if (!colourBitmap || !maskBitmap) {
        cout << "ERROR: CreateDIBitmap failed" << endl;
    } else {
        ICONINFO ii;
        ii.fIcon = TRUE;
        ii.xHotspot = 0;
        ii.yHotspot = 0;
        ii.hbmMask = maskBitmap;
        ii.hbmColor = colourBitmap;
        icon = CreateIconIndirect(&ii);
        if (!icon && !greyed)
            cout << "ERROR: CreateIconIndirect failed error=" << GetLastError() << endl;
    }
    if (colourBitmap)
        DeleteObject(colourBitmap);
    if (maskBitmap)
        DeleteObject(maskBitmap);
    return icon;
}

// The image slots of IIcon that the three sheets fill: 16, 24 and 32 pixels.
const int kSheetSlot[3] = {0, 2, 3};

// The sprite of one index, or its greyed companion. Each image is cut when first asked
// for, from the sheets of the time the sprite was asked for: an icon keeps its looks
// when the sheets are released or replaced (another router's package) before it is
// drawn.
class SpriteIcon : public IIcon {
public:
    SpriteIcon(int index, bool greyed, Reference<SpriteSheet> const* sheets)
        : IIcon(slotsOf(index, sheets), !greyed && hasTile(sheets[0].get(), index)), index(index),
          greyed(greyed)
    {
        for (int i = 0; i < 3; ++i)
            from[i] = sheets[i];
    }

protected:
    HICON makeImage(int slot) override
    {
        int i = sheetOf(slot);
        return i < 0 ? nullptr : cutSpriteIcon(from[i].get(), index, greyed);
    }
    // Blended from the tile's pixels: making an icon handle costs the window system
    // about a millisecond, and a window's first paint may draw dozens of sprites.
    HBITMAP makeBlendable(int slot, Point* size) override
    {
        int i = sheetOf(slot);
        if (i < 0 || !hasTile(from[i].get(), index))
            return nullptr;
        int own = (int)from[i]->iconSize;
        uint32_t* pixels = nullptr;
        HBITMAP bitmap = newBlendable(own, own, &pixels);
        if (bitmap)
            blendableTile(from[i].get(), index, greyed, pixels);
        *size = Point(own, own);
        return bitmap;
    }
    IIcon* makeGreyed() override
    {
        // A companion only where the 16-pixel greyed image can be made.
        IIcon* grey = new SpriteIcon(index, true, from);
        if (grey->getSmallHandle())
            return grey;
        Reference<IIcon> drop(grey);
        return nullptr;
    }

private:
    static unsigned slotsOf(int index, Reference<SpriteSheet> const* sheets)
    {
        unsigned slots = 0;
        for (int i = 0; i < 3; ++i)
            if (hasTile(sheets[i].get(), index))
                slots |= 1u << kSheetSlot[i];
        return slots;
    }

    static int sheetOf(int slot)
    {
        for (int i = 0; i < 3; ++i)
            if (kSheetSlot[i] == slot)
                return i;
        return -1;
    }

    int index;
    bool greyed;
    Reference<SpriteSheet> from[3];
};

}  // namespace

IIcon* getIconSprite(int index)
{
    if (!sheetsLoaded)
        loadSheets();
    return new SpriteIcon(index, false, sheets);
}

void releaseIconSprites()
{
    for (Reference<SpriteSheet>& s : sheets)
        s = nullptr;
    sheetsLoaded = false;
}
