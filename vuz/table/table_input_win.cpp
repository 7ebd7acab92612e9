// The table window's input: clicks, keys and the wheel turned into model steps; drags
// start here and go on in table_drag_win.cpp.
#include "vuz/table/table.h"
#include "vuz/ole/drag_drop.h"

#include "foundation/stream.h"

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/table/itable.h"
#include "vuz/table/table_draw.h"
#include "vuz/table/table_geometry.h"
#include "vuz/window/tooltip.h"

#include <algorithm>

using namespace table_draw;

// --- input

int32_t TableWindow::rowAtPoint(Point p)
{
    // A point above the data rows gives -2 without asking the model. Callers here take only zero
    // and up as a row.
    if (p.y < dataTop())
        return -2;
    int32_t top;
    // Turns window y into an offset in the scrolled content: with dataTop() 40, scroll position
    // 100 and p.y 55 the model is asked for offset 115. The row's top is not needed here.
    return tableModel.rowAtOffset(p.y - dataTop() + tableModel.scrollPosition(), &top);
}

// Walks the right edges of the shown columns from columnsOrigin(). Each edge is caught from 3
// pixels left of it to 2 right, so an edge at 100 answers for 97 to 102. Where two zones overlap
// beside a very narrow column, the left column wins because it is tried first.
int32_t TableWindow::gripAt(int32_t x)
{
    int32_t left = columnsOrigin();
    for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        // A hidden or zero-width column adds nothing to the running edge and cannot be gripped.
        if (!c->visible || c->deviceWidth <= 0)
            continue;
        int32_t right = left + c->deviceWidth;
        if (x >= right - 3 && x <= right + 2)
            return static_cast<int32_t>(i);
        left = right;
    }
    return -1;
}

// Fills two parallel lists, model column indexes and their widths. Outside detail mode the widths
// also go through fillDataWidth with the data area's width, so columnAtX tests against the
// adjusted widths.
void TableWindow::shownColumns(std::vector<uint32_t>& indexes, std::vector<int32_t>& widths)
{
    tableModel.horizontalColumns(indexes, widths);
    if (!tableModel.isDetailMode())
        table_geometry::fillDataWidth(widths, dataArea().width());
}

int32_t TableWindow::columnAtX(int32_t x)
{
    std::vector<uint32_t> indexes;
    std::vector<int32_t> widths;
    shownColumns(indexes, widths);
    // Takes off the one-pixel left margin and adds the horizontal scroll: x 21 with hpos 30 gives
    // offset 50. The result is a position among the shown columns, so it must go through indexes
    // to become a model column index.
    int32_t i = table_geometry::columnAtOffset(widths, x - 1 + hpos, nullptr);
    return i < 0 ? -1 : static_cast<int32_t>(indexes[i]);
}

// Finds the field under a point in detail mode by rebuilding the row's layout from the top down,
// then turning the point into a line and a pair slot. The result is a model column index, or -1
// when no field lies there.
int32_t TableWindow::detailColumnAt(Point p)
{
    int32_t row = rowAtPoint(p);
    ITableSource* source = tableModel.getSource();
    if (row < 0 || !source)
        return -1;
    IBase* object = tableModel.rowObject(static_cast<uint32_t>(row));
    int32_t R = tableModel.rowHeight();
    // The row height is a divisor further down, so zero must not get past here.
    if (!object || R <= 0)
        return -1;
    // As the row is painted: its band, its comment and problem lines, then the pairs.
    int32_t y = dataTop() + tableModel.rowTop(static_cast<uint32_t>(row)) - tableModel.scrollPosition() +
                tableModel.bandHeightAt(static_cast<uint32_t>(row));
    if (!tableModel.isCommentColumn() && !source->commentOf(object).empty())
        y += R;
    std::vector<string> problems;
    source->problemsOf(object, problems);
    y += R * static_cast<int32_t>(problems.size());
    std::vector<uint32_t> fields;
    std::vector<table_geometry::DetailSlot> slots;
    int32_t lines = 1;
    tableModel.detailLayout(object, fields, slots, &lines);
    // The pairs start to the right of the first two columns, as far as those are visible, and move
    // with the horizontal scroll.
    int32_t x = 1 - hpos;
    for (uint32_t i = 0; i < 2 && i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        if (c->visible && c->deviceWidth > 0)
            x += c->deviceWidth;
    }
    if (tableModel.columnCount() < SYS_COLUMNS_CNT || p.y < y)
        return -1;
    int32_t pair = tableModel.column(2)->deviceWidth + tableModel.column(3)->deviceWidth;
    if (pair <= 0 || p.x < x)
        return -1;
    // With R 18, y 100 and p.y 140 the line is 2; with pair 200, x 50 and p.x 300 the slot is 1.
    int32_t line = (p.y - y) / R, slot = (p.x - x) / pair;
    for (size_t f = 0; f < fields.size() && f < slots.size(); ++f)
        if (slots[f].line == line && slots[f].slot == slot)
            return static_cast<int32_t>(fields[f]);
    return -1;
}

// Gives the id of the row at a point, or -1 without one. With lower8 the row is looked up 8 pixels
// further down, so a point 5 pixels above the first row still finds it.
int32_t TableWindow::objectAt(Point p, bool lower8)
{
    if (lower8)
        p.y += 8;
    int32_t r = rowAtPoint(p);
    return r >= 0 ? static_cast<int32_t>(tableModel.rowId(static_cast<uint32_t>(r))) : -1;
}

// Only records what was pressed: a column edge, a header or a row. onMouseMove may turn that into
// a resize or a drag, and onLButtonUp completes it. The link is tested before the header and the
// rows.
bool TableWindow::onLButtonDown(int keys, Point const& p)
{
    // Listeners run from here may drop the last other hold on the table.
    Reference<IBase> keep(static_cast<ITable*>(this));
    requestFocus();
    Rect client = getClientAreaBounds().toOrigin();
    if (!client.includes(p))
        return true;
    tableModel.clearFind();
    forgetPress();
    pressPoint = p;
    if ((keys & MK_CONTROL) && (keys & MK_SHIFT)) {
        // Diagnostic: the widths a layout would record.
        for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
            TableColumnRecord* c = tableModel.column(i);
            cout << c->name << "=" << c->width << endl;
        }
    }
    if (linkShown && link.includes(p)) {
        forgetPress();
        // The source is held for the length of the call, in case showAll leads to the table
        // getting another one.
        if (ITableSource* s = tableModel.getSource()) {
            Reference<ITableSource> keep(s);
            Reference<IEvent> e(new SelectionEvent());
            s->showAll(e);
        }
        return true;
    }
    if (p.y < headerTop())
        return true;
    if (p.y < dataTop()) {
        // The edge is tried before the header itself, so a press near an edge resizes and does not
        // sort.
        int32_t grip = gripAt(p.x);
        if (grip >= 0) {
            resizeColumn = grip;
            resizeStartX = p.x;
            // Every later move is measured from this starting width and x, not from the move
            // before, so limits hit on the way do not add up.
            resizeStartWidth = tableModel.column(static_cast<uint32_t>(grip))->deviceWidth;
        } else {
            int32_t c = columnAtX(p.x);
            // Columns 1 to 3 do not react to a press. Column 0 does, since its release switches
            // strict order.
            pressedHeader = c == 1 || c == 2 || c == 3 ? -1 : c;
        }
        captureCursor();
        invalidate(false);
        return true;
    }
    tableModel.pressRow(rowAtPoint(p), (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
    // Set even when the press hit no row, so that the release still reaches releaseRow.
    pressedOnRow = true;
    captureCursor();
    return true;
}

bool TableWindow::onLButtonUp(int, Point const& p)
{
    Reference<IBase> keep(static_cast<ITable*>(this));
    releaseCursor();
    stopTimers();
    // The press is copied out before forgetPress clears it. Model calls and listeners below then
    // run with no press pending, even if they come back into this window.
    int32_t header = pressedHeader, resized = resizeColumn, column = dragColumn, columnAt = columnInsert;
    int32_t row = dragRow, rowAt = rowInsert;
    bool onRow = pressedOnRow;
    forgetPress();
    if (column >= 0) {
        if (columnAt >= 0)
            tableModel.moveColumn(static_cast<uint32_t>(column), static_cast<uint32_t>(columnAt));
        updateBar();
        invalidate(false);
        return true;
    }
    if (header >= 0) {
        // A header acts only when the button comes up over the one it went down on; sliding off to
        // another cancels the click.
        if (p.y >= headerTop() && p.y < dataTop() && columnAtX(p.x) == header) {
            if (header == 0)
                tableModel.toggleStrictOrder();
            else
                tableModel.toggleSortKey(static_cast<uint32_t>(header));
        }
        invalidate(false);
        return true;
    }
    // onMouseMove has already stored the new width, so the release only repaints.
    if (resized >= 0) {
        invalidate(false);
        return true;
    }
    if (row >= 0) {
        // Without an insertion place the row's own index is passed as the target.
        table_drag::RowMove m = table_drag::rowMove(tableModel, static_cast<uint32_t>(row),
                                                    static_cast<uint32_t>(rowAt < 0 ? row : rowAt));
        tableModel.setFocusedRow(m.focus);
        invalidate(false);
        // The table does not reorder the row: the listener changes the source's order
        // and the source's change events move it.
        sendTableEvent(moveListener, row, -1, m.target, false);
        return true;
    }
    if (!onRow)
        return true;
    int32_t c = tableModel.isDetailMode() ? detailColumnAt(p) : columnAtX(p.x);
    // Listeners count columns without the system ones: were SYS_COLUMNS_CNT 4, column 6 would be
    // reported as 2. A system column or no column gives -1.
    tableModel.releaseRow(c >= static_cast<int32_t>(SYS_COLUMNS_CNT) ? c - SYS_COLUMNS_CNT : -1);
    return true;
}

bool TableWindow::onLButtonDblClick(int, Point const& p)
{
    // Listeners run from here may drop the last other hold on the table.
    Reference<IBase> keep(static_cast<ITable*>(this));
    if (p.y < dataTop()) {
        int32_t c = columnAtX(p.x);
        bool ascending;
        // Only the column that ranks first in the sort order has its direction flipped; on other
        // headers a double click just repaints.
        if (c >= static_cast<int32_t>(SYS_COLUMNS_CNT) &&
            tableModel.sortRank(static_cast<uint32_t>(c), &ascending) == 1)
            tableModel.flipHeadDirection();
        invalidate(false);
        return true;
    }
    int32_t r = rowAtPoint(p);
    if (r >= 0) {
        int32_t c = columnAtX(p.x);
        activate(r, c >= static_cast<int32_t>(SYS_COLUMNS_CNT) ? c - SYS_COLUMNS_CNT : -1, true);
    }
    return true;
}

bool TableWindow::onRButtonUp(int, Point const& p)
{
    // Listeners run from here may drop the last other hold on the table.
    Reference<IBase> keep(static_cast<ITable*>(this));
    if (p.y < dataTop())
        return true;
    int32_t r = rowAtPoint(p);
    if (r >= 0) {
        // A row that is already selected keeps the whole selection for the menu; another row is
        // first pressed as by a plain click.
        if (!tableModel.isSelected(static_cast<uint32_t>(r)))
            tableModel.pressRow(r, false, false);
        tableModel.setFocusedRow(r);
        invalidate(false);
    }
    int32_t c = columnAtX(p.x);
    openMenu(r >= 0 ? r : -1, toScreen(p), c >= static_cast<int32_t>(SYS_COLUMNS_CNT) ? c - SYS_COLUMNS_CNT : -1);
    return true;
}

bool TableWindow::onMouseMove(int keys, Point const& p)
{
    bool left = (keys & MK_LBUTTON) != 0;
    if (resizeColumn >= 0 && left) {
        Rect data = dataArea();
        TableColumnRecord* c = tableModel.column(static_cast<uint32_t>(resizeColumn));
        c->deviceWidth = table_drag::resizedWidth(resizeStartWidth, p.x - resizeStartX,
                                                  columnLeft(static_cast<uint32_t>(resizeColumn)) - data.left,
                                                  data.width());
        // The stored width is in 96 DPI units: 150 device pixels at 144 DPI are kept as 100.
        // addColumn does the reverse.
        c->width = MulDiv(c->deviceWidth, 96, getDpi());
        updateBar();
        invalidate(false);
        return true;
    }
    if (pressedHeader > 0 && left) {
        // System columns cannot be dragged. Until the pointer has gone far enough the press
        // remains a click that may sort.
        if (dragColumn < 0 && pressedHeader >= static_cast<int32_t>(SYS_COLUMNS_CNT) && pastDragDistance(p))
            dragColumn = pressedHeader;
        if (dragColumn >= 0)
            dragColumnTo(p);
        return true;
    }
    // Rows can be dragged out with copy hooks or reordered in strict order; when both apply, the
    // copy hooks win.
    if (pressedOnRow && left && tableModel.anchorRow() >= 0 && (tableModel.isStrictOrder() || copyHooks)) {
        if (dragRow < 0 && !pastDragDistance(p))
            return true;
        if (copyHooks) {
            Reference<IBase> keep(static_cast<ITable*>(this));
            Reference<ICopyHooks> hooks(copyHooks);
            // Capture and press are given up before the drag starts, so a button release that
            // arrives afterwards finds nothing to complete. The table and the hooks are held
            // because the drag may run code that drops them.
            releaseCursor();
            forgetPress();
            doDragging(static_cast<ITable*>(this), hooks, p);
            return true;
        }
        dragRow = tableModel.anchorRow();
        dragRowTo(p);
        return true;
    }
    int32_t grip = p.y >= headerTop() && p.y < dataTop() ? gripAt(p.x) : -1;
    gripColumn = grip;
    return false;
}

HCURSOR TableWindow::getCursor(Point const& p)
{
    // Shared system cursors, loaded once and never destroyed.
    static HCURSOR sizing = LoadCursorA(nullptr, (LPCSTR)IDC_SIZEWE);
    static HCURSOR dragging = LoadCursorA(nullptr, (LPCSTR)IDC_SIZEALL);
    if (dragColumn >= 0 || dragRow >= 0)
        return dragging;
    if (resizeColumn >= 0)
        return sizing;
    if (p.y >= headerTop() && p.y < dataTop() && gripAt(p.x) >= 0)
        return sizing;
    return IWindow::getCursor(p);
}

bool TableWindow::onMouseWheel(int, Point const&, int delta)
{
    tableModel.wheel(delta);
    updateBar();
    invalidate(false);
    return true;
}

void TableWindow::onFocus()
{
    // Gives the arrow keys a row to start from when none has the focus.
    if (tableModel.focusedRow() < 0 && tableModel.rowCount())
        tableModel.setFocusedRow(0);
    invalidate(false);
}

void TableWindow::onFocusLost()
{
    invalidate(false);
}

// Any other key, with focus and without Shift: the shortcut of (key | Ctrl bit).
bool TableWindow::runShortcut(int key, bool ctrl, bool shift)
{
    if (!hasFocus() || shift)
        return false;
    // The top bit stands for Ctrl, so Ctrl+C is 0x80000043. Codes given to addShortcut must have
    // the same form.
    uint32_t code = static_cast<uint32_t>(key) | (ctrl ? 0x80000000u : 0u);
    auto found = shortcuts.find(code);
    if (found == shortcuts.end() || !found->second.listener)
        return false;
    // The listener is held because it may replace its own shortcut while it runs.
    Reference<EventListener> l(found->second.listener);
    Reference<IEvent> e(new ShortcutEvent(found->second.value, code));
    l->onEvent(e);
    return true;
}

bool TableWindow::onKeyDown(int key, int)
{
    // Listeners run from here may drop the last other hold on the table.
    Reference<IBase> keep(static_cast<ITable*>(this));
    // The find feature sees each key first; a key it uses neither navigates nor runs a shortcut.
    if (findKey(key, false))
        return true;
    bool shift = keyDown(VK_SHIFT), ctrl = keyDown(VK_CONTROL);
    TableModel::NavKey nav;
    switch (key) {
    case VK_UP:
        nav = TableModel::KEY_UP;
        break;
    case VK_DOWN:
        nav = TableModel::KEY_DOWN;
        break;
    case VK_PRIOR:
        nav = TableModel::KEY_PAGE_UP;
        break;
    case VK_NEXT:
        nav = TableModel::KEY_PAGE_DOWN;
        break;
    case VK_HOME:
        nav = TableModel::KEY_HOME;
        break;
    case VK_END:
        nav = TableModel::KEY_END;
        break;
    case VK_SPACE:
        nav = TableModel::KEY_SPACE;
        break;
    case VK_RETURN:
        nav = TableModel::KEY_ENTER;
        break;
    case 'A':
        if (ctrl) {
            tableModel.selectAll();
            invalidate(false);
            // However many rows were selected, the activation is reported once, for the focused
            // row.
            if (activateListener && activateOnSelect && tableModel.focusedRow() >= 0)
                activate(tableModel.focusedRow(), -1, false);
            return true;
        }
        return runShortcut(key, ctrl, shift);
    default:
        return runShortcut(key, ctrl, shift);
    }
    bool handled = tableModel.navigate(nav, shift, ctrl);
    updateBar();
    invalidate(false);
    return handled;
}

int TableWindow::getDialogCode(MSG* msg)
{
    // Adds what the find feature wants to the arrow keys. Windows may ask without a particular key
    // in mind, and msg is then null.
    return DLGC_WANTARROWS | findDialogCode(msg);
}

// The table is a native window: it answers WM_GETDLGCODE itself, so the message loop
// leaves the arrow keys to it instead of moving the focus.
bool TableWindow::onMsg(unsigned msg, WPARAM w, LPARAM l, LRESULT* result)
{
    if (msg == WM_GETDLGCODE) {
        *result = getDialogCode(reinterpret_cast<MSG*>(l));
        return true;
    }
    // Before the paint begins, so that what the bars invalidate is painted with it.
    if (msg == WM_PAINT && barsStale)
        updateBar();
    return ITable::onMsg(msg, w, l, result);
}
