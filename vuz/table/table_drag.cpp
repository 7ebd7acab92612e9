// The table's drag arithmetic (see table_drag.h).
#include "vuz/table/table_drag.h"

#include <algorithm>

namespace table_drag {

// Turns mouse pixels into widths, indices and scroll steps without touching a window. The column
// functions walk the visible columns from the origin and add up device widths, the row functions
// ask the model, and rowMove translates an insertion index into a row id and a focus row.
// HoverScroll alone keeps state between calls.
int32_t resizedWidth(int32_t oldWidth, int32_t dx, int32_t left, int32_t dataWidth)
{
    int32_t w = std::min(oldWidth + dx, dataWidth - left - 4);
    // The lower limit is applied last and so wins: left 395 in a data width of 400 leaves 1, and
    // the result is 6.
    return std::max<int32_t>(6, w);
}

int32_t columnLeft(const TableModel& model, int32_t origin, uint32_t c)
{
    int32_t left = origin;
    for (uint32_t i = 0; i < c && i < model.columnCount(); ++i) {
        TableColumnRecord* column = model.column(i);
        if (column->visible && column->deviceWidth > 0)
            left += column->deviceWidth;
    }
    return left;
}

uint32_t columnInsertionIndex(const TableModel& model, int32_t origin, int32_t x)
{
    if (x < origin)
        return SYS_COLUMNS_CNT;
    int32_t left = origin;
    for (uint32_t i = 0; i < model.columnCount(); ++i) {
        TableColumnRecord* c = model.column(i);
        if (!c->visible || c->deviceWidth <= 0)
            continue;
        if (x < left + c->deviceWidth) {
            // For a column at 100 with width 50, x = 125 still gives i and x = 126 gives i + 1.
            uint32_t at = x > left + c->deviceWidth / 2 ? i + 1 : i;
            return std::max<uint32_t>(SYS_COLUMNS_CNT, at);
        }
        left += c->deviceWidth;
    }
    return model.columnCount();
}

uint32_t rowInsertionIndex(TableModel& model, int32_t contentY)
{
    int32_t y = contentY + 8;
    if (y < 0)
        return 0;
    int32_t top;
    int32_t r = model.rowAtOffset(y, &top);
    return r < 0 ? model.rowCount() : static_cast<uint32_t>(r);
}

RowMove rowMove(const TableModel& model, uint32_t draggedRow, uint32_t insertAt)
{
    RowMove m;
    uint32_t n = model.rowCount();
    if (insertAt > n)
        insertAt = n;
    m.target = insertAt < n ? static_cast<int32_t>(model.rowId(insertAt)) : -1;
    // Taking the dragged row out moves the later ones up: row 2 inserted before row 5 ends at 4.
    int32_t focus = static_cast<int32_t>(insertAt > draggedRow ? insertAt - 1 : insertAt);
    m.focus = std::min<int32_t>(focus, static_cast<int32_t>(n) - 1);
    return m;
}

int32_t HoverScroll::step(bool inZone, uint64_t now)
{
    if (!inZone) {
        reset();
        return 0;
    }
    // The first call in the zone only starts the clock.
    if (!hovering) {
        hovering = true;
        hoverTick = now;
        return 0;
    }
    if (now - hoverTick < 300)
        return 0;
    hoverTick = now;
    uint32_t done = steps++;
    return done < 2 ? 1 : done < 4 ? 2 : done < 8 ? 4 : 8;
}

}  // namespace table_drag
