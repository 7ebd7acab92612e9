/*
 * Makes counted brushes from stock objects, colours, hatches or bitmap resources; each factory
 * wraps a handle only after GDI has returned one, so the destructor needs no null test.
 */
#include "vuz/gdi/brush.h"

#include "foundation/stream.h"

IBrush::~IBrush()
{
    DeleteObject(handle);
}

void* IBrush::cast(unsigned)
{
    return nullptr;
}

IBrush* createStockBrush(int index)
{
    HGDIOBJ h = GetStockObject(index);
    if (!h) {
        cout << "GetStockObject failed error=" << GetLastError() << endl;
        return nullptr;
    }
    // The cast is unchecked: GetStockObject also returns pens and fonts, so the index must name a
    // brush.
    return new IBrush((HBRUSH)h);
}

IBrush* createSolidBrush(Color const& color)
{
    // The value reaches GDI unconverted, so it must be laid out as 0x00bbggrr: 0x000000FF is pure
    // red.
    HBRUSH h = CreateSolidBrush(color.value);
    if (!h) {
        cout << "CreateSolidBrush failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new IBrush(h);
}

IBrush* createHatchBrush(int style, Color const& color)
{
    HBRUSH h = CreateHatchBrush(style, color.value);
    if (!h) {
        cout << "CreateHatchBrush failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new IBrush(h);
}

IBrush* createPatternBrush(HINSTANCE instance, int id)
{
    HBITMAP bitmap = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
    if (!bitmap) {
        cout << "Bitmap not found id=" << id << endl;
        return nullptr;
    }
    HBRUSH h = CreatePatternBrush(bitmap);
    // The brush keeps its own copy of the pattern.
    DeleteObject(bitmap);
    // Tested after the bitmap is deleted, so a failed brush does not leak it.
    if (!h) {
        cout << "CreatePatternBrush failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new IBrush(h);
}
