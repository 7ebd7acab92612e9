/*
 * Gives Windows bitmaps a counted owner, whether the handle is passed in or loaded from a
 * resource.
 */
#include "vuz/gdi/bitmap.h"

#include "foundation/stream.h"

IBitmap::~IBitmap()
{
    if (handle)
        DeleteObject(handle);
}

IBitmap* createBitmap(HBITMAP handle)
{
    // A null handle still yields an object, one that deletes nothing.
    return new IBitmap(handle);
}

IBitmap* loadBitmap(HINSTANCE instance, int id)
{
    HBITMAP h = LoadBitmapA(instance, MAKEINTRESOURCEA(id));
    if (!h) {
        cout << "Bitmap not found id=" << id << endl;
        return nullptr;
    }
    return new IBitmap(h);
}
