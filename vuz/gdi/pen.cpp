/*
 * Wraps GDI pens in counted objects; the colour-only form goes through the general one and so
 * shares its failure handling.
 */
#include "vuz/gdi/pen.h"

#include "foundation/stream.h"

IPen::~IPen()
{
    // Runs for stock pens too, where DeleteObject has no effect.
    DeleteObject(handle);
}

IPen* createStockPen(int index)
{
    return new IPen((HPEN)GetStockObject(index));
}

IPen* createPen(int style, int width, Color const& color)
{
    HPEN h = CreatePen(style, width, color.value);
    if (!h) {
        cout << "CreatePen failed error=" << GetLastError() << endl;
        return nullptr;
    }
    return new IPen(h);
}

IPen* createPen(Color const& color)
{
    return createPen(PS_SOLID, 1, color);
}
