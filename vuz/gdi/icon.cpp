#include "vuz/gdi/icon.h"

#include <stdlib.h>
#include <string.h>

#include "foundation/assert.h"
#include "foundation/stream.h"
#include "vuz/gdi/dc.h"

namespace {

enum { I16, I20, I24, I32 };

// A cursor keeps its handle in the 16-pixel place and must be destroyed as a cursor.
class CursorIcon : public IIcon {
public:
    explicit CursorIcon(HCURSOR cursor) : IIcon((HICON)cursor, nullptr, nullptr, nullptr, nullptr) {}
    ~CursorIcon() override
    {
        if (images && images->icon[I16])
            DestroyCursor((HCURSOR)images->icon[I16]);
        dropImages();
    }
};

// ---- icons from 4- and 8-bit bitmap resources ----

// Where a bitmap resource's palette says these colours, the current system colours are
// drawn instead, so the icons follow the user's colour scheme.
RGBQUAD quad(COLORREF c)
{
    RGBQUAD q;
    q.rgbRed = GetRValue(c);
    q.rgbGreen = GetGValue(c);
    q.rgbBlue = GetBValue(c);
    q.rgbReserved = 0;
    return q;
}

bool isColour(RGBQUAD const& q, int r, int g, int b)
{
    return q.rgbRed == r && q.rgbGreen == g && q.rgbBlue == b;
}

RGBQUAD mapColour(RGBQUAD q)
{
    if (isColour(q, 0, 0, 0))
        return quad(GetSysColor(COLOR_WINDOWTEXT));
    if (isColour(q, 64, 64, 64))
        return quad(GetSysColor(COLOR_3DDKSHADOW));
    if (isColour(q, 128, 128, 128))
        return quad(GetSysColor(COLOR_3DSHADOW));
    if (isColour(q, 255, 192, 192))
        return quad(RGB(0, 0, 0));
    if (isColour(q, 255, 255, 255))
        return quad(GetSysColor(COLOR_WINDOW));
    // Any other colour is taken relative to the 3-D light grey (192, 192, 192).
    RGBQUAD light = quad(GetSysColor(COLOR_3DLIGHT));
    auto scale = [](int c, int l) {
        int v = c * l / 192;
        return (BYTE)(v > 255 ? 255 : v);
    };
    RGBQUAD r;
    r.rgbRed = scale(q.rgbRed, light.rgbRed);
    r.rgbGreen = scale(q.rgbGreen, light.rgbGreen);
    r.rgbBlue = scale(q.rgbBlue, light.rgbBlue);
    r.rgbReserved = 0;
    return r;
}

struct PaletteInfo {
    BITMAPINFOHEADER header;
    RGBQUAD colors[256];
};

// One image of loadIconFromBitmap; null when it cannot be made.
HICON iconFromBitmapResource(HINSTANCE instance, int id, bool required)
{
    HRSRC found = FindResourceA(instance, MAKEINTRESOURCEA(id), (LPCSTR)RT_BITMAP);
    HGLOBAL loaded = nullptr;
    const unsigned char* data = nullptr;
    if (found) {
        loaded = LoadResource(instance, found);
        if (!loaded)
            cout << "ERROR: LoadResource failed error=" << GetLastError() << endl;
        else if (!(data = (const unsigned char*)LockResource(loaded)))
            cout << "ERROR: could not lock bitmap error=" << GetLastError() << endl;
    }
    if (!data) {
        if (required) {
            // The ids are the program's own constants: a missing one is a build fault.
            cout << "ERROR: Bitmap not found id=" << id << ", error=" << GetLastError() << endl;
            ASSERT(false);
        }
        return nullptr;
    }
    DWORD resourceSize = SizeofResource(instance, found);

    BITMAPINFOHEADER h;
    if (resourceSize < sizeof h)
        return nullptr;
    memcpy(&h, data, sizeof h);
    unsigned maxColors = h.biBitCount == 8 ? 256 : 16;
    unsigned colors = h.biClrUsed ? h.biClrUsed : maxColors;
    if (h.biPlanes != 1 || (h.biBitCount != 4 && h.biBitCount != 8) || h.biCompression != BI_RGB ||
        h.biWidth <= 0 || h.biHeight <= 0 || colors > maxColors || h.biSize < sizeof h) {
        cout << "ERROR: bad bmp format id=" << id << endl;
        cout << "biPlanes=" << (int)h.biPlanes << ", biBitCount=" << (int)h.biBitCount
             << ", biCompression=" << (unsigned)h.biCompression << endl;
        return nullptr;
    }
    const int width = h.biWidth, height = h.biHeight;
    const size_t stride =
        h.biBitCount == 8 ? ((size_t)width + 3) & ~(size_t)3 : (((size_t)width + 1) / 2 + 3) & ~(size_t)3;
    const size_t bitsOffset = h.biSize + (size_t)colors * 4;
    if ((size_t)resourceSize < bitsOffset + stride * height)
        return nullptr;

    PaletteInfo info;
    memset(&info, 0, sizeof info);
    info.header = h;
    info.header.biSize = sizeof(BITMAPINFOHEADER);
    memcpy(info.colors, data + h.biSize, (size_t)colors * 4);
    const unsigned char* bits = data + bitsOffset;

    unsigned key = 0;
    for (unsigned i = 0; i < colors; ++i) {
        if (isColour(info.colors[i], 255, 192, 192)) {
            key = i;
            break;
        }
    }
    for (unsigned i = 0; i < colors; ++i)
        info.colors[i] = mapColour(info.colors[i]);

    Reference<IDC> screen(createScreenDC());
    if (!screen) {
        cout << "ERROR: loadIconFromBitmap could not get ScreenDC" << endl;
        return nullptr;
    }
    HBITMAP colour =
        CreateDIBitmap(screen->getHandle(), &info.header, CBM_INIT, bits, (BITMAPINFO*)&info, DIB_RGB_COLORS);
    if (!colour) {
        cout << "ERROR: CreateDIBitmap failed" << endl;
        return nullptr;
    }

    // The mask: one bit a pixel, top row first, rows padded to 16 bits; set where the
    // pixel has the key colour. The resource's rows are stored bottom-up.
    const size_t maskStride = (((size_t)width + 7) / 8 + 1) & ~(size_t)1;
    unsigned char* mask = (unsigned char*)calloc(maskStride * height, 1);
    if (!mask) {
        DeleteObject(colour);
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        const unsigned char* row = bits + stride * (height - 1 - y);
        unsigned char* out = mask + maskStride * y;
        for (int x = 0; x < width; ++x) {
            unsigned index = h.biBitCount == 8 ? row[x] : (x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
            if (index == key)
                out[x / 8] |= (unsigned char)(0x80 >> (x & 7));
        }
    }
    HBITMAP maskBitmap = CreateBitmap(width, height, 1, 1, mask);
    free(mask);
    if (!maskBitmap) {
        cout << "ERROR: CreateMaskBitmap failed" << endl;
        DeleteObject(colour);
        return nullptr;
    }

    ICONINFO ii;
    ii.fIcon = TRUE;
    ii.xHotspot = 0;
    ii.yHotspot = 0;
    ii.hbmMask = maskBitmap;
    ii.hbmColor = colour;
    HICON icon = CreateIconIndirect(&ii);
    if (!icon)
        cout << "ERROR: CreateIconIndirect failed error=" << GetLastError() << endl;
    DeleteObject(maskBitmap);
    DeleteObject(colour);
    return icon;
}

HICON loadIconImage(HINSTANCE instance, int id, int size)
{
    return (HICON)LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_ICON, size, size, LR_DEFAULTCOLOR);
}

}  // namespace

IIcon::IIcon(unsigned unmadeSlots, bool greyedLater)
    : images((Images*)calloc(1, sizeof(Images))), unmade(unmadeSlots & 15), greyedToMake(greyedLater)
{}

HICON IIcon::image(int slot)
{
    if (!images)
        return nullptr;
    if (unmade & (1u << slot)) {
        // Cleared first: makeImage may ask this icon about its other images.
        unmade &= ~(1u << slot);
        images->icon[slot] = makeImage(slot);
    }
    return images->icon[slot];
}

IIcon::IIcon(HICON icon16, HICON icon20, HICON icon24, HICON icon32, IIcon* greyedIcon)
    : images((Images*)malloc(sizeof(Images))), greyed(greyedIcon), unmade(0), greyedToMake(false)
{
    images->icon[I16] = icon16;
    images->icon[I20] = icon20;
    images->icon[I24] = icon24;
    images->icon[I32] = icon32;
}

IIcon::~IIcon()
{
    if (images) {
        for (HICON h : images->icon)
            if (h)
                DestroyIcon(h);
    }
    dropImages();
}

void IIcon::dropImages()
{
    free(images);
    images = nullptr;
}

const int* IIcon::slotsFor(int size)
{
    static const int orders[4][5] = {
        {I16, I20, I24, I32, -1},
        {I20, I16, I24, I32, -1},
        {I24, I32, I16, -1, -1},
        {I32, I16, -1, -1, -1},
    };
    return orders[size <= 16 ? 0 : size <= 20 ? 1 : size <= 24 ? 2 : 3];
}

HICON IIcon::getHandle(int size)
{
    if (!images)
        return nullptr;
    for (const int* slot = slotsFor(size); *slot >= 0; ++slot) {
        if (HICON h = image(*slot))
            return h;
    }
    return nullptr;
}

IIcon* IIcon::getGreyed()
{
    if (greyedToMake) {
        greyedToMake = false;
        greyed = makeGreyed();
    }
    return greyed.get() ? greyed.get() : this;
}

HICON IIcon::getSmallHandle()
{
    return image(I16);
}

IIcon* loadIcon(HINSTANCE instance, int id)
{
    HICON small = loadIconImage(instance, id, 16);
    if (!small) {
        cout << "Icon not found instance=" << (const void*)instance << ", id=" << id << endl;
        return nullptr;
    }
    return new IIcon(small, loadIconImage(instance, id + 1000, 20), loadIconImage(instance, id + 2000, 24),
                     loadIconImage(instance, id + 3000, 32), nullptr);
}

IIcon* loadIconFromBitmap(HINSTANCE instance, int id, int greyId)
{
    HICON small = iconFromBitmapResource(instance, id, true);
    if (!small)
        return nullptr;
    HICON i20 = iconFromBitmapResource(instance, id + 1000, false);
    HICON i24 = iconFromBitmapResource(instance, id + 2000, false);
    HICON i32 = iconFromBitmapResource(instance, id + 3000, false);
    IIcon* grey = greyId ? loadIconFromBitmap(instance, greyId, 0) : nullptr;
    return new IIcon(small, i20, i24, i32, grey);
}

IIcon* loadCursor(HINSTANCE instance, int id)
{
    HCURSOR c = (HCURSOR)LoadImageA(instance, MAKEINTRESOURCEA(id), IMAGE_CURSOR, 32, 32, LR_VGACOLOR);
    if (!c) {
        cout << "Cursor not found instance=" << (const void*)instance << ", id=" << id << endl;
        return nullptr;
    }
    return new CursorIcon(c);
}

IIcon* loadCursor(char const* name)
{
    HCURSOR c = LoadCursorA(nullptr, name);
    if (!c)
        return nullptr;
    return new CursorIcon(c);
}
