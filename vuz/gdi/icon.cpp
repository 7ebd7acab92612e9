#include "vuz/gdi/icon.h"

#include <stdint.h>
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

// A 4- or 8-bit bitmap resource read for an icon: its header, its palette mapped to the
// system colours, its pixel rows (bottom row first, as stored) and the palette index
// drawn transparent.
struct PictureResource {
    PaletteInfo info;
    const unsigned char* bits = nullptr;
    size_t stride = 0;
    unsigned key = 0;

    int width() const { return info.header.biWidth; }
    int height() const { return info.header.biHeight; }
    unsigned indexAt(int x, int y) const
    {
        const unsigned char* row = bits + stride * (height() - 1 - y);
        return info.header.biBitCount == 8 ? row[x] : (x & 1 ? row[x / 2] & 0x0F : row[x / 2] >> 4);
    }
};

// False when the resource is missing (a programming error when required) or not a
// bitmap of that kind.
bool readPictureResource(HINSTANCE instance, int id, bool required, PictureResource* out)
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
        return false;
    }
    DWORD resourceSize = SizeofResource(instance, found);

    BITMAPINFOHEADER h;
    if (resourceSize < sizeof h)
        return false;
    memcpy(&h, data, sizeof h);
    unsigned maxColors = h.biBitCount == 8 ? 256 : 16;
    unsigned colors = h.biClrUsed ? h.biClrUsed : maxColors;
    if (h.biPlanes != 1 || (h.biBitCount != 4 && h.biBitCount != 8) || h.biCompression != BI_RGB ||
        h.biWidth <= 0 || h.biHeight <= 0 || colors > maxColors || h.biSize < sizeof h) {
        cout << "ERROR: bad bmp format id=" << id << endl;
        cout << "biPlanes=" << (int)h.biPlanes << ", biBitCount=" << (int)h.biBitCount
             << ", biCompression=" << (unsigned)h.biCompression << endl;
        return false;
    }
    const int width = h.biWidth, height = h.biHeight;
    out->stride =
        h.biBitCount == 8 ? ((size_t)width + 3) & ~(size_t)3 : (((size_t)width + 1) / 2 + 3) & ~(size_t)3;
    const size_t bitsOffset = h.biSize + (size_t)colors * 4;
    if ((size_t)resourceSize < bitsOffset + out->stride * height)
        return false;

    memset(&out->info, 0, sizeof out->info);
    out->info.header = h;
    out->info.header.biSize = sizeof(BITMAPINFOHEADER);
    memcpy(out->info.colors, data + h.biSize, (size_t)colors * 4);
    out->bits = data + bitsOffset;

    out->key = 0;
    for (unsigned i = 0; i < colors; ++i) {
        if (isColour(out->info.colors[i], 255, 192, 192)) {
            out->key = i;
            break;
        }
    }
    for (unsigned i = 0; i < colors; ++i)
        out->info.colors[i] = mapColour(out->info.colors[i]);
    return true;
}

// One image of loadIconFromBitmap; null when it cannot be made.
HICON iconFromBitmapResource(HINSTANCE instance, int id)
{
    PictureResource picture;
    if (!readPictureResource(instance, id, false, &picture))
        return nullptr;
    const int width = picture.width(), height = picture.height();

    Reference<IDC> screen(createScreenDC());
    if (!screen) {
        cout << "ERROR: loadIconFromBitmap could not get ScreenDC" << endl;
        return nullptr;
    }
    HBITMAP colour = CreateDIBitmap(screen->getHandle(), &picture.info.header, CBM_INIT, picture.bits,
                                    (BITMAPINFO*)&picture.info, DIB_RGB_COLORS);
    if (!colour) {
        cout << "ERROR: CreateDIBitmap failed" << endl;
        return nullptr;
    }

    // The mask: one bit a pixel, top row first, rows padded to 16 bits; set where the
    // pixel has the key colour.
    const size_t maskStride = (((size_t)width + 7) / 8 + 1) & ~(size_t)1;
    unsigned char* mask = (unsigned char*)calloc(maskStride * height, 1);
    if (!mask) {
        DeleteObject(colour);
        return nullptr;
    }
    for (int y = 0; y < height; ++y) {
        unsigned char* out = mask + maskStride * y;
        for (int x = 0; x < width; ++x) {
            if (picture.indexAt(x, y) == picture.key)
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

// A picture of loadIconFromBitmap: its images and its greyed companion are made when
// first asked for, and drawing blends its pixels without an icon handle; making a
// handle costs the window system about a millisecond, and the program holds dozens of
// pictures, most of them drawn late or never.
class ResourcePicture : public IIcon {
public:
    // `present` has a bit for each image slot whose resource (id + 1000 * slot) exists.
    ResourcePicture(HINSTANCE instance, int id, int greyId, unsigned present)
        : IIcon(present, greyId != 0), instance(instance), id(id), greyId(greyId)
    {}

protected:
    HICON makeImage(int slot) override { return iconFromBitmapResource(instance, id + 1000 * slot); }
    // Opaque in its mapped colours, clear where it has the key colour.
    HBITMAP makeBlendable(int slot, Point* size) override
    {
        PictureResource picture;
        if (!readPictureResource(instance, id + 1000 * slot, false, &picture))
            return nullptr;
        uint32_t* out = nullptr;
        HBITMAP bitmap = newBlendable(picture.width(), picture.height(), &out);
        if (!bitmap)
            return nullptr;
        for (int y = 0; y < picture.height(); ++y) {
            for (int x = 0; x < picture.width(); ++x, ++out) {
                unsigned index = picture.indexAt(x, y);
                RGBQUAD c = picture.info.colors[index];
                *out = index == picture.key ? 0
                                            : (uint32_t)c.rgbBlue | (uint32_t)c.rgbGreen << 8 |
                                                  (uint32_t)c.rgbRed << 16 | 0xFF000000u;
            }
        }
        *size = Point(picture.width(), picture.height());
        return bitmap;
    }
    IIcon* makeGreyed() override { return loadIconFromBitmap(instance, greyId, 0); }

private:
    HINSTANCE instance;
    int id, greyId;
};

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
    : images((Images*)calloc(1, sizeof(Images))), greyed(greyedIcon), unmade(0), greyedToMake(false)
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
        for (HBITMAP b : images->blendable)
            if (b)
                DeleteObject(b);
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

HBITMAP IIcon::newBlendable(int width, int height, uint32_t** pixels)
{
    BITMAPINFOHEADER header;
    memset(&header, 0, sizeof header);
    header.biSize = sizeof header;
    header.biWidth = width;
    header.biHeight = -height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    header.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, (const BITMAPINFO*)&header, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (bitmap && !bits) {
        DeleteObject(bitmap);
        bitmap = nullptr;
    }
    *pixels = (uint32_t*)bits;
    return bitmap;
}

bool IIcon::hasImage(int slot) const
{
    return (unmade & (1u << slot)) || images->icon[slot];
}

bool IIcon::drawDirect(HDC hdc, int x, int y, int size)
{
    if (!images)
        return false;
    for (const int* slot = slotsFor(size); *slot >= 0; ++slot) {
        if (!hasImage(*slot))
            continue;
        int s = *slot;
        if (!images->blendable[s]) {
            Point own;
            images->blendable[s] = makeBlendable(s, &own);
            images->blendableWidth[s] = own.x;
            images->blendableHeight[s] = own.y;
        }
        HDC source = images->blendable[s] ? CreateCompatibleDC(hdc) : nullptr;
        if (!source)
            return false;
        int w = images->blendableWidth[s], h = images->blendableHeight[s];
        HGDIOBJ old = SelectObject(source, images->blendable[s]);
        BLENDFUNCTION blend = {AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
        BOOL drawn =
            AlphaBlend(hdc, x, y, size > 0 ? size : w, size > 0 ? size : h, source, 0, 0, w, h, blend);
        SelectObject(source, old);
        DeleteDC(source);
        return drawn != 0;
    }
    return false;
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
    // Each picture is read here (no call into the window system): a missing or
    // unreadable 16-pixel one gives no icon, as callers expect, the missing one reported
    // as the build fault it is, and an unreadable other size is reported and left out.
    unsigned present = 0;
    for (int slot = 0; slot < 4; ++slot) {
        PictureResource picture;
        if (readPictureResource(instance, id + 1000 * slot, slot == 0, &picture))
            present |= 1u << slot;
        else if (slot == 0)
            return nullptr;
    }
    return new ResourcePicture(instance, id, greyId, present);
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
