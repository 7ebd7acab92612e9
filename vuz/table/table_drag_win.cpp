// The table window's drags: column and row moves with their auto-scroll timers, the
// drop target's hooks (outside data and local row moves), the table's own copy hooks
// and the context menu.
#include "foundation/stream.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/menu/menu.h"
#include "vuz/ole/data_object.h"
#include "vuz/ole/drag_drop.h"
#include "vuz/table/table.h"

#include "vuz/table/table_geometry.h"
#include "vuz/window/timer.h"

#include <stdlib.h>

#include <algorithm>

namespace {
// Runs two kinds of drag. For moves inside the table, dragRowTo and dragColumnTo store the point,
// compute the insertion index, scroll if needed and start a timer, and onDragTimer feeds the
// stored point back to them. For drag and drop, accept scrolls, chooses the effect and sets the
// indicators, which drop and leave clear again. The two cookies tell the timers apart, since both
// use one listener.
void* const columnTimer = reinterpret_cast<void*>(1);
void* const rowTimer = reinterpret_cast<void*>(2);

uint64_t systemTicks()
{
    return GetTickCount64();
}
}  // namespace

void TableWindow::forgetPress()
{
    pressPoint = Point(INT_MIN, INT_MIN);
    pressedOnRow = false;
    pressedHeader = -1;
    resizeColumn = resizeStartX = -1;
    // Read before the reset, because afterwards nothing would tell whether an insertion mark has
    // to be erased.
    bool shown = dragColumn >= 0 || dragRow >= 0;
    dragColumn = columnInsert = -1;
    dragRow = rowInsert = -1;
    if (shown)
        invalidate(false);
}

void TableWindow::stopTimers()
{
    removeTimer(timerListener, columnTimer);
    removeTimer(timerListener, rowTimer);
}

bool TableWindow::pastDragDistance(Point p)
{
    // INT_MIN means that no press is recorded; testing it first also keeps the subtractions below
    // from overflowing.
    if (pressPoint.x == INT_MIN)
        return false;
    return abs(p.x - pressPoint.x) >= GetSystemMetrics(SM_CXDRAG) ||
           abs(p.y - pressPoint.y) >= GetSystemMetrics(SM_CYDRAG);
}

// The anchor row being moved: the insertion row under the point moved 8 pixels down;
// when it is out of view the view scrolls to it, again every 200 ms.
void TableWindow::dragRowTo(Point p)
{
    lastDragPoint = p;
    // Window y becomes content y: with the data starting at 20 and a scroll position of 100, y =
    // 50 is content offset 130.
    uint32_t at = table_drag::rowInsertionIndex(tableModel, p.y - dataTop() + tableModel.scrollPosition());
    rowInsert = static_cast<int32_t>(at);
    uint32_t n = tableModel.rowCount();
    // An insertion point after the last row has no row of its own, so the last row is scrolled
    // into view. In an empty table n - 1 wraps around, and the test of n below keeps that value
    // from being used.
    uint32_t shown = at < n ? at : n - 1;
    if (n && !tableModel.isRowFullyVisible(shown)) {
        tableModel.scrollRowIntoView(shown);
        updateBar();
        // Both mouse moves and the timer can lead here, so the check avoids adding a second timer
        // while one exists.
        if (!hasTimer(timerListener, rowTimer))
            addTimer(200, timerListener, rowTimer, false);
    }
    invalidate(false);
}

// The dragged column's insertion point; when it lies outside the data area the view
// moves one column toward it, again every 400 ms while the mouse stays near.
void TableWindow::dragColumnTo(Point p)
{
    lastDragPoint = p;
    columnInsert = static_cast<int32_t>(table_drag::columnInsertionIndex(tableModel, columnsOrigin(), p.x));
    Rect data = dataArea();
    int32_t x = columnLeft(static_cast<uint32_t>(columnInsert));
    // INT32_MIN is treated as no position and starts no scrolling.
    int32_t toward = x == INT32_MIN ? 0 : x < data.left ? -1 : x > data.right ? 1 : 0;
    // The order matters: the view is scrolled first, and the timer starts only if it really moved,
    // so a view already at its end starts none.
    if (toward && scrollOneColumn(toward) && !hasTimer(timerListener, columnTimer))
        addTimer(400, timerListener, columnTimer, false);
    invalidate(false);
}

// One horizontal step toward the insertion point; false when the view cannot move.
bool TableWindow::scrollOneColumn(int direction)
{
    int32_t before = hpos;
    scrollHorizontally(direction < 0 ? table_geometry::STEP_LEFT : table_geometry::STEP_RIGHT, 0);
    return hpos != before;
}

void TableWindow::onDragTimer(IEvent* event)
{
    TimerEvent* t = dynamic_cast<TimerEvent*>(event);
    if (!t)
        return;
    // The drag may have ended since the timer was set; forgetPress puts -1 in dragRow and
    // dragColumn, and the tick is then ignored.
    if (t->getCookie() == rowTimer && dragRow >= 0) {
        dragRowTo(lastDragPoint);
    } else if (t->getCookie() == columnTimer && dragColumn >= 0) {
        POINT at;
        GetCursorPos(&at);
        Point mouse = fromScreen(Point(at.x, at.y));
        // The mouse may have wandered up to 15 pixels on either axis. The stored point is used
        // again rather than the current one, so small movements do not change the insertion point.
        if (abs(mouse.x - lastDragPoint.x) <= 15 && abs(mouse.y - lastDragPoint.y) <= 15)
            dragColumnTo(lastDragPoint);
    }
}

// --- drop target

void TableWindow::clearDropIndicators()
{
    if (dropRow < 0 && dropInsert < 0)
        return;
    dropRow = dropInsert = -1;
    invalidate(false);
}

namespace {
// Data dragged out of this very window.
bool fromWindow(IDataObject* data, HWND window)
{
    uint64_t source = 0;
    // The source number is compared with this window's handle widened to 64 bits, so it has one
    // size whatever the pointer size.
    return window && isLocalCopy(data) && getData(data, dataSourceFormat(), &source, sizeof source) &&
           source == static_cast<uint64_t>(reinterpret_cast<uintptr_t>(window));
}
}  // namespace

int TableWindow::accept(IDataObject* data, Point const& where)
{
    // The hooks are foreign code that may drop the table's last other reference; this one keeps
    // the object alive until the call returns.
    Reference<IBase> keep(static_cast<ITable*>(this));
    Rect area = dataArea();
    bool up = where.y >= headerTop() && where.y < headerTop() + 30;
    bool down = where.y > area.bottom - 30 && where.y <= area.bottom;
    // Called outside the zones too, since that is what resets the hover state.
    int32_t step = hover.step(up || down, (tick ? tick : systemTicks)());
    if (step) {
        // In a very low window both zones can hold the point; up wins then.
        tableModel.scrollBy(up ? -step : step);
        updateBar();
        invalidate(false);
    }
    // Tested after the scrolling, so hovering over the header scrolls up although nothing can be
    // dropped there.
    if (where.y < dataTop()) {
        clearDropIndicators();
        return DROPEFFECT_NONE;
    }
    int effect = DROPEFFECT_NONE;
    if (pasteHooks) {
        Reference<IPasteHooks> hooks(pasteHooks);
        effect = hooks->accept(static_cast<ITable*>(this), data, where);
    } else if (tableModel.isStrictOrder() && fromWindow(data, getHandle())) {
        int32_t r = rowAtPoint(where);
        // A row cannot be dropped on a selected row; an unselected row or the space without rows
        // accepts it.
        if (r < 0 || !tableModel.isSelected(static_cast<uint32_t>(r)))
            effect = 0x80 | DROPEFFECT_MOVE;
    }
    int32_t row = -1, insert = -1;
    // The bits above the low three only steer the indicators: 0x40 marks the row under the mouse,
    // 0x80 an insertion point. For a local row move the effect is 0x82, and the final mask returns
    // 2, DROPEFFECT_MOVE.
    if (effect & 0x40)
        row = rowAtPoint(where);
    if (effect & 0x80)
        insert = static_cast<int32_t>(
            table_drag::rowInsertionIndex(tableModel, where.y - dataTop() + tableModel.scrollPosition()));
    // Hovering calls this repeatedly, so only a changed indicator causes a repaint.
    if (row != dropRow || insert != dropInsert) {
        dropRow = row, dropInsert = insert;
        invalidate(false);
    }
    return effect & 7;
}

bool TableWindow::drop(IDataObject* data, Point const& where)
{
    Reference<IBase> keep(static_cast<ITable*>(this));
    clearDropIndicators();
    hover.reset();
    int32_t r = rowAtPoint(where);
    // A drop that hits no row leaves the focus as it is.
    if (r >= 0) {
        tableModel.setFocusedRow(r);
        invalidate(false);
    }
    if (pasteHooks) {
        Reference<IPasteHooks> hooks(pasteHooks);
        return hooks->drop(static_cast<ITable*>(this), data, where);
    }
    if (!tableModel.isStrictOrder() || !fromWindow(data, getHandle()) || tableModel.anchorRow() < 0)
        return false;
    int32_t anchor = tableModel.anchorRow();
    uint32_t at =
        table_drag::rowInsertionIndex(tableModel, where.y - dataTop() + tableModel.scrollPosition());
    int32_t target = at < tableModel.rowCount() ? static_cast<int32_t>(tableModel.rowId(at)) : -1;
    // The rows are not reordered here: the move listener receives the anchor row and the id of the
    // row to go before, -1 for the end.
    sendTableEvent(moveListener, anchor, -1, target, false);
    return true;
}

void TableWindow::leave(IDataObject* data)
{
    Reference<IBase> keep(static_cast<ITable*>(this));
    clearDropIndicators();
    hover.reset();
    if (pasteHooks) {
        Reference<IPasteHooks> hooks(pasteHooks);
        hooks->leave(static_cast<ITable*>(this), data);
    }
}

// --- drag image

// The selected rows in view, from the first to the last of them, on the window colour,
// as wide as the drag point's x + 200 (at most the data width) and as high as the rows + 7.
bool TableWindow::createDragImage(IDragContext* context, Point const& p)
{
    Rect data = dataArea();
    int32_t scroll = tableModel.scrollPosition();
    int32_t first = -1, last = -1;
    for (int32_t r = tableModel.firstRowInView(); r >= 0 && r < static_cast<int32_t>(tableModel.rowCount());
         ++r) {
        // Row tops grow downwards, so the first row starting below the data area ends the search.
        if (tableModel.rowTop(static_cast<uint32_t>(r)) - scroll >= data.height())
            break;
        if (tableModel.isSelected(static_cast<uint32_t>(r))) {
            if (first < 0)
                first = r;
            last = r;
        }
    }
    if (first < 0)
        return false;
    Rect area = data;
    area.top = data.top + tableModel.rowTop(static_cast<uint32_t>(first)) - scroll;
    // The top of the row after the last one serves as its bottom edge, so rowTop is also asked for
    // the row count when the last row of the table is selected.
    area.bottom = data.top + tableModel.rowTop(static_cast<uint32_t>(last) + 1) - scroll + 7;
    area.right = area.left + std::min<int32_t>(p.x + 200, data.width());
    Reference<IDC> dc(
        context->createImageDC(area, Point(p.x - area.left, p.y - area.top), Color(255, 0, 255)));
    if (!dc)
        return false;
    Reference<IBrush> window(
        createSolidBrush(Color(GetRValue(GetSysColor(COLOR_WINDOW)), GetGValue(GetSysColor(COLOR_WINDOW)),
                               GetBValue(GetSysColor(COLOR_WINDOW)))));
    dc->fillRect(area, window);
    Rect rows = area;
    rows.bottom -= 7;
    // Unselected rows in between stay as gaps in the window colour, so the selected ones keep
    // their distances.
    for (int32_t r = first; r <= last; ++r)
        if (tableModel.isSelected(static_cast<uint32_t>(r)))
            paintRow(dc, static_cast<uint32_t>(r),
                     data.top + tableModel.rowTop(static_cast<uint32_t>(r)) - scroll, rows);
    return true;
}
