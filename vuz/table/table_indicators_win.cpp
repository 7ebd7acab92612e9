// The table's row and column insertion indicators, drawn over the rows with an XOR pen
// so they come and go without repainting what lies under them. (The drop-on row is
// highlighted by its background colour where the rows are painted.)
#include "vuz/table/table.h"
#include "vuz/table/table_draw.h"

using namespace table_draw;

namespace {

void xorLine(HDC dc, int x1, int y1, int x2, int y2)
{
    MoveToEx(dc, x1, y1, nullptr);
    LineTo(dc, x2, y2);
}

}  // namespace

void TableWindow::paintIndicators(IDC* dc, const Rect& data)
{
    int32_t row = dragRow >= 0 ? rowInsert : dropInsert;
    int32_t column = dragColumn >= 0 ? columnInsert : -1;
    if (row < 0 && column < 0)
        return;
    HDC h = dc->getHandle();
    COLORREF shadow = GetSysColor(COLOR_BTNSHADOW);
    HPEN pen = CreatePen(PS_SOLID, 1, shadow);
    HGDIOBJ oldPen = SelectObject(h, pen);
    int oldRop = SetROP2(h, R2_XORPEN);
    int32_t scroll = tableModel.scrollPosition();
    if (row >= 0) {
        // Three lines at the top of the row (the bottom of the last row past the end),
        // with short ticks at both ends.
        uint32_t r = static_cast<uint32_t>(row);
        int32_t y = data.top + tableModel.rowTop(r) - scroll +
                    (r < tableModel.rowCount() ? tableModel.bandHeightAt(r) : 0);
        if (r >= tableModel.rowCount())
            --y;
        int32_t x1 = data.left + 1, x2 = data.right;
        for (int k = -1; k <= 1; ++k)
            xorLine(h, x1 + 1, y + k, x2 - 1, y + k);
        xorLine(h, x1, y - 3, x1, y + 4);
        xorLine(h, x2 - 1, y - 3, x2 - 1, y + 4);
    }
    if (column >= 0) {
        int32_t x = columnLeft(static_cast<uint32_t>(column));
        int32_t top = headerTop(), bottom = headerTop() + headerPixels + 2;
        xorLine(h, x - 1, top, x - 1, bottom);
        xorLine(h, x, top + 1, x, bottom - 1);
        xorLine(h, x + 1, top, x + 1, bottom);
    }
    SetROP2(h, oldRop);
    SelectObject(h, oldPen);
    DeleteObject(pen);
}
