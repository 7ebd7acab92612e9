// The table window's input: clicks, keys and the wheel turned into model steps.
#include "vuz/table/table.h"

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/table/itable.h"
#include "vuz/table/table_draw.h"
#include "vuz/window/tooltip.h"

#include <algorithm>

using namespace table_draw;

// --- input

int32_t TableWindow::rowAtPoint(Point p)
{
    if (p.y < dataTop())
        return -2;
    int32_t top;
    return tableModel.rowAtOffset(p.y - dataTop() + tableModel.scrollPosition(), &top);
}

int32_t TableWindow::columnAtX(int32_t x)
{
    int32_t left = 1;
    for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        if (!c->visible)
            continue;
        if (x >= left && x < left + c->deviceWidth)
            return static_cast<int32_t>(i);
        left += c->deviceWidth;
    }
    return -1;
}

int32_t TableWindow::objectAt(Point p, bool lower8)
{
    if (lower8)
        p.y += 8;
    int32_t r = rowAtPoint(p);
    return r >= 0 ? static_cast<int32_t>(tableModel.rowId(static_cast<uint32_t>(r))) : -1;
}

bool TableWindow::onLButtonDown(int keys, Point const& p)
{
    requestFocus();
    tableModel.clearFind();
    if (linkShown && link.includes(p)) {
        if (ITableSource* s = tableModel.getSource()) {
            Reference<ITableSource> keep(s);
            Reference<IEvent> e(new SelectionEvent());
            s->showAll(e);
        }
        return true;
    }
    if (p.y < dataTop())
        return true;
    tableModel.pressRow(rowAtPoint(p), (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
    captureCursor();
    return true;
}

bool TableWindow::onLButtonUp(int, Point const& p)
{
    releaseCursor();
    if (inHeader(p)) {
        int32_t c = columnAtX(p.x);
        if (c == 0)
            tableModel.toggleStrictOrder();
        else if (c >= static_cast<int32_t>(SYS_COLUMNS_CNT))
            tableModel.toggleSortKey(static_cast<uint32_t>(c));
        invalidate(false);
        return true;
    }
    int32_t c = columnAtX(p.x);
    tableModel.releaseRow(c >= static_cast<int32_t>(SYS_COLUMNS_CNT) ? c - SYS_COLUMNS_CNT : -1);
    return true;
}

bool TableWindow::onLButtonDblClick(int, Point const& p)
{
    if (p.y < strip)
        return true;
    if (inHeader(p)) {
        int32_t c = columnAtX(p.x);
        bool ascending;
        if (c >= 0 && tableModel.sortRank(static_cast<uint32_t>(c), &ascending) == 1)
            tableModel.flipHeadDirection();
        invalidate(false);
        return true;
    }
    int32_t r = rowAtPoint(p);
    if (r >= 0)
        activate(r, -1, true);
    return true;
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
    if (tableModel.focusedRow() < 0 && tableModel.rowCount())
        tableModel.setFocusedRow(0);
    invalidate(false);
}

void TableWindow::onFocusLost()
{
    invalidate(false);
}

bool TableWindow::onKeyDown(int key, int)
{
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
            return true;
        }
        return false;
    default:
        return false;
    }
    bool handled = tableModel.navigate(nav, shift, ctrl);
    updateBar();
    invalidate(false);
    return handled;
}

int TableWindow::getDialogCode(MSG*)
{
    return DLGC_WANTARROWS;
}
