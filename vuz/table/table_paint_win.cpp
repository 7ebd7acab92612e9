// The table window's painting: header, rows, bands, comment and problem lines, the empty table.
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

// --- painting

void TableWindow::paintHeader(IDC* dc, const Rect& client)
{
    Color face = sysColor(COLOR_BTNFACE), shadow = sysColor(COLOR_BTNSHADOW);
    Color highlight = sysColor(COLOR_BTNHIGHLIGHT);
    Rect h = client;
    h.bottom = h.top + headerPixels;
    fill(dc, h, face);
    hline(dc, h.left, h.right, h.bottom - 1, shadow);
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(sysColor(COLOR_BTNTEXT));
    int32_t x = 1;
    int32_t textHeight = dc->getTextExtent(string("W")).y;
    for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        if (!c->visible || c->deviceWidth <= 0)
            continue;
        int32_t w = c->deviceWidth;
        hline(dc, x, x + w, h.top, highlight);
        vline(dc, x, h.top, h.bottom - 1, highlight);
        bool ascending = true;
        int rank = tableModel.sortRank(i, &ascending);
        int32_t textWidth = w - (rank ? 16 : 4);
        if (!c->name.empty() && c->name[0] != '_' && textWidth > 0) {
            string text = c->name;
            if (!c->title.empty()) {
                text += " (";
                text += c->title;
                text += ")";
            }
            int32_t y = h.top + (headerPixels - textHeight) / 2;
            if (i == 0)
                dc->drawText(x + 2, y, text, textWidth, true, false);
            else
                dc->drawText(x + 2, y, text, textWidth, true, true);
        }
        if (rank && w >= emToPixels(1)) {
            // A small triangle for the key's direction; the first key darker.
            Color mark = rank == 1 ? shadow.brightness(60) : shadow;
            int32_t cx = x + w - 9, cy = h.top + headerPixels / 2;
            for (int k = 0; k < 4; ++k) {
                int32_t y = ascending ? cy + 2 - k : cy - 2 + k;
                hline(dc, cx - k, cx + k + 1, y, mark);
            }
        }
        x += w;
        vline(dc, x - 1, h.top + 1, h.bottom - 1, shadow);
    }
}

int32_t TableWindow::paintRow(IDC* dc, uint32_t row, int32_t top, const Rect& data)
{
    IBase* object = tableModel.rowObject(row);
    ITableSource* source = tableModel.getSource();
    int32_t R = tableModel.rowHeight();
    Color background = tableModel.isSelected(row) ? selectedColor : sysColor(COLOR_WINDOW);
    Color grid = sysColor(COLOR_3DLIGHT);
    int32_t y = top;
    int32_t band = tableModel.bandHeightAt(row);
    if (band) {
        Rect b = data;
        b.top = y, b.bottom = y + band;
        fill(dc, b, sysColor(COLOR_WINDOW));
        int32_t t = band - R;
        hline(dc, b.left + 2, b.right - 4, y + t + 7, sysColor(COLOR_BTNSHADOW).brightness(70));
        hline(dc, b.left + 2, b.right - 4, y + t + 8, sysColor(COLOR_BTNSHADOW));
        string name(" ");
        name += tableModel.categoryNameOf(row);
        name += " ";
        dc->selectFont(getDefaultBoldFont());
        dc->setBkMode(OPAQUE);
        dc->setBkColor(sysColor(COLOR_WINDOW));
        dc->setTextColor(Color(0, 0, 0));
        dc->drawText(b.left + 16, y + t, name, b.width() - 32, true, true);
        hline(dc, b.left, b.right, b.bottom - 1, grid);
        y += band;
    }
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    std::vector<string> lines;
    if (!tableModel.isCommentColumn()) {
        string comment = source->commentOf(object);
        if (!comment.empty())
            lines.push_back(join(";;; ", comment));
    }
    size_t comments = lines.size();
    std::vector<string> problems;
    source->problemsOf(object, problems);
    for (auto& p : problems)
        lines.push_back(join("--- ", p));
    for (size_t i = 0; i < lines.size(); ++i) {
        Rect l = data;
        l.top = y, l.bottom = y + R;
        fill(dc, l, background);
        dc->setTextColor(i < comments ? Color(0, 0, 0) : Color(255, 0, 0));
        int32_t left = data.left + emToPixels(1.2f);
        dc->drawText(left, y + 1, lines[i], data.right - left - emToPixels(0.1f) - 1, true, true);
        hline(dc, data.left, data.right, l.bottom - 1, grid);
        y += R;
    }
    Rect line = data;
    line.top = y, line.bottom = y + R;
    fill(dc, line, background);
    RowStyle style;
    source->rowStyle(object, &style);
    int32_t x = data.left;
    for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        if (!c->visible || c->deviceWidth <= 0)
            continue;
        int32_t w = c->deviceWidth;
        int32_t indent = 0;
        if (i == SYS_COLUMNS_CNT)
            indent = emToPixels(1.2f) * tableModel.depthOf(row);
        IBase* o = tableModel.objectForColumn(object, c);
        if (c->renderer && o) {
            ITableColumn* r = c->renderer;
            Rect cell;
            cell.left = x + 2 + indent, cell.right = x + w - 3, cell.top = y, cell.bottom = y + R - 1;
            double bar = r->barFraction(o);
            string text = r->getText(o);
            if (bar >= 0 && cell.width() >= 6) {
                int32_t textPart = cell.width() / 3;
                Rect b = cell;
                b.left += textPart, b.top += 1, b.bottom -= 1;
                int32_t length = static_cast<int32_t>(b.width() * bar);
                if (bar > 0 && length < 2)
                    length = 2;
                b.right = b.left + length;
                if (length > 0)
                    fill(dc, b, Color(63, 187, 239));
                cell.right = cell.left + textPart - 2;
            }
            if (cell.width() > 0 && !text.empty()) {
                dc->selectFont(r->textStyle(o) == 1   ? getDefaultBoldFont()
                               : r->textStyle(o) == 2 ? getDefaultItalicFont()
                                                      : getDefaultGUIFont());
                dc->setTextColor(r->greyed(o) ? sysColor(COLOR_BTNSHADOW) : style.textColor);
                int32_t ty = y + (R - dc->getTextExtent(string("W")).y) / 2;
                dc->drawText(cell.left, ty, text, cell.width(), true, r->leftAligned());
            }
        }
        x += w;
        vline(dc, x - 1, y, y + R, grid);
    }
    hline(dc, data.left, data.right, y + R - 1, grid);
    return y + R - top - band;
}

void TableWindow::paintEmpty(IDC* dc, const Rect& data)
{
    linkShown = false;
    ITableSource* source = tableModel.getSource();
    if (!source || tableModel.rowCount() != 0)
        return;
    bool showAll = false;
    string text = source->emptyText(&showAll);
    Color colour(255, 0, 0);
    if (text.empty()) {
        text = source->noDataText();
        colour = Color(0, 0, 0);
        showAll = false;
    }
    if (text.empty())
        return;
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(colour);
    RECT r = {data.left + 4, data.top + data.height() / 3, data.right - 4, data.bottom};
    DrawTextA(dc->getHandle(), text.c_str(), static_cast<int>(text.size()), &r,
              DT_CENTER | DT_WORDBREAK | DT_NOPREFIX);
    RECT measure = r;
    int32_t height = DrawTextA(dc->getHandle(), text.c_str(), static_cast<int>(text.size()), &measure,
                               DT_CENTER | DT_WORDBREAK | DT_NOPREFIX | DT_CALCRECT);
    if (showAll) {
        string linkText("Or click here to see them all.");
        Point size = dc->getTextExtent(linkText);
        link.left = data.left + (data.width() - size.x) / 2;
        link.top = r.top + height + 4;
        link.right = link.left + size.x;
        link.bottom = link.top + size.y;
        dc->setTextColor(Color(0, 0, 255));
        dc->textOut(link.left, link.top, linkText);
        hline(dc, link.left, link.right, link.bottom - 1, Color(0, 0, 255));
        linkShown = true;
    }
}

void TableWindow::paint(IDC* dc)
{
    tableModel.sortIfNeeded();
    Rect client = getClientAreaBounds().toOrigin();
    if (strip > 0) {
        // The strip of the filter bar and top pane: button face with two lines at its top.
        Rect s = client;
        s.bottom = strip;
        fill(dc, s, sysColor(COLOR_BTNFACE));
        hline(dc, 1, client.right - 1, 0, sysColor(COLOR_BTNSHADOW));
        hline(dc, 1, client.right - 1, 1, sysColor(COLOR_3DLIGHT));
        client.top = strip;
    }
    paintHeader(dc, client);
    Rect data = dataArea();
    int32_t rowTop;
    int32_t row = tableModel.rowAtOffset(tableModel.scrollPosition(), &rowTop);
    int32_t y = data.top - (tableModel.scrollPosition() - rowTop);
    bool grew = false;
    while (row >= 0 && row < static_cast<int32_t>(tableModel.rowCount()) && y < data.bottom) {
        int32_t total = tableModel.rowHeightAt(row) + tableModel.bandHeightAt(row);
        int32_t used = paintRow(dc, static_cast<uint32_t>(row), y, data);
        if (used != tableModel.rowHeightAt(row)) {
            tableModel.storeRowHeight(static_cast<uint32_t>(row), used);
            grew = true;
            total = used + tableModel.bandHeightAt(row);
        }
        y += total;
        ++row;
    }
    if (y < data.bottom) {
        Rect rest = data;
        rest.top = y > data.top ? y : data.top;
        fill(dc, rest, sysColor(COLOR_WINDOW));
    }
    paintEmpty(dc, data);
    int32_t focused = tableModel.focusedRow();
    if (focused >= 0 && hasFocus()) {
        int32_t top = data.top + tableModel.rowTop(static_cast<uint32_t>(focused)) -
                      tableModel.scrollPosition() + tableModel.bandHeightAt(focused);
        Rect f = data;
        f.top = top, f.bottom = top + tableModel.rowHeightAt(focused);
        if (f.bottom > data.top && f.top < data.bottom)
            dc->drawFocusRect(f);
    }
    Reference<IBrush> frame(createSolidBrush(sysColor(COLOR_BTNSHADOW)));
    dc->frameRect(client, frame);
    if (grew)
        invalidate(false);
}
