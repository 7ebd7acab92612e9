// The table window's painting: header, rows, bands, comment and problem lines, the empty table.
#include "vuz/table/table.h"

#include "vuz/widget/text_edit.h"

#include "foundation/stream.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/flag.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/icon.h"
#include "vuz/gdi/pen.h"
#include "vuz/table/itable.h"
#include "vuz/table/table_bars_win.h"
#include "vuz/table/table_draw.h"
#include "vuz/table/table_geometry.h"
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
    // Saved here and restored at the end, so the header's clip does not carry over to the rows.
    int level = dc->saveDC();
    Rect clip = h;
    clip.left += 1, clip.right -= 1;
    dc->intersectClipRect(clip);
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    dc->setTextColor(sysColor(COLOR_BTNTEXT));
    int32_t textHeight = dc->getTextExtent(string("W")).y;
    // In detail mode only the first four columns take part.
    std::vector<uint32_t> indexes;
    std::vector<int32_t> widths;
    shownColumns(indexes, widths);
    // Scrolling right makes hpos larger and so moves the columns left.
    int32_t x = 1 - hpos;
    // Strict order with "#" hidden: a highlight separator at the header's left edge.
    if (tableModel.isStrictOrder() && (indexes.empty() || indexes[0] != 0))
        vline(dc, 1, h.top, h.bottom - 1, highlight);
    for (size_t k = 0; k < indexes.size(); ++k) {
        uint32_t i = indexes[k];
        TableColumnRecord* c = tableModel.column(i);
        int32_t w = widths[k];
        if (x >= clip.right)
            break;
        // A column wholly left of the clip still advances x, or the following ones would be drawn
        // too far left.
        if (x + w <= clip.left) {
            x += w;
            continue;
        }
        // Raised cells; in strict order "#" looks pressed (its highlight near the bottom).
        bool pressedHash = i == 0 && tableModel.isStrictOrder();
        hline(dc, x, x + w, pressedHash ? h.bottom - 2 : h.top, highlight);
        vline(dc, x, h.top, h.bottom - 1, highlight);
        bool ascending = true;
        int rank = tableModel.sortRank(i, &ascending);
        // A sorted column gives up 16 pixels to make room for its triangle: a width of 100 leaves
        // 84 for text, against 96 when unsorted.
        int32_t textWidth = w - (rank ? 16 : 4);
        // A column whose name is empty or begins with an underscore gets its raised cell but no
        // caption.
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
            // Each step draws a line n pixels to either side of cx. Ascending starts with the tip
            // at cy + 2 and widens upwards, so the triangle points down; descending starts at cy -
            // 2 and points up.
            for (int n = 0; n < 4; ++n) {
                int32_t y = ascending ? cy + 2 - n : cy - 2 + n;
                hline(dc, cx - n, cx + n + 1, y, mark);
            }
        }
        x += w;
        // x already stands at the next column here, so the shadow falls on this column's last
        // pixel.
        vline(dc, x - 1, h.top + 1, h.bottom - 1, shadow);
    }
    dc->restoreDC(level);
}

void TableWindow::drawFound(IDC* dc, const string& text, const Rect& box, int32_t y, bool leftAligned,
                            Color background)
{
    int32_t width = box.width();
    if (width <= 0 || text.empty())
        return;
    int32_t used = 0;
    // The text is shortened first, because both the right alignment and the mark depend on the
    // width that really shows.
    string shown = dc->fitText(text, width, &used);
    int32_t left = leftAligned ? box.left : box.right - used;
    const string& wanted = tableModel.findText();
    if (!wanted.empty()) {
        int32_t from = -1, to = -1;
        // Only the drawn text is lowered, so the wanted text has to be in lower case already for
        // letters to match.
        size_t at = lowerAscii(shown).find(wanted);
        if (at != string::npos) {
            // Both edges are widths of prefixes: for "bc" in "abcd" the mark runs from the width
            // of "a" to the width of "abc".
            from = at ? dc->getTextExtent(shown.substr(0, static_cast<uint32_t>(at))).x : 0;
            to = dc->getTextExtent(shown.substr(0, static_cast<uint32_t>(at + wanted.size()))).x;
        } else if ((at = lowerAscii(text).find(wanted)) != string::npos && at < shown.size()) {
            // The match runs into the ellipsis: marked up to the end of what shows.
            from = at ? dc->getTextExtent(shown.substr(0, static_cast<uint32_t>(at))).x : 0;
            to = used;
        }
        if (from >= 0 && to > from) {
            Rect mark = box;
            // The mark takes the full height of the box but never passes its right edge.
            mark.left = left + from, mark.right = std::min<int32_t>(left + to, box.right);
            fill(dc, mark, background.brightness(75));
        }
    }
    // Drawn after the mark, which would otherwise cover it.
    dc->textOut(left, y, shown);
}

void TableWindow::paintValue(IDC* dc, ITableColumn* r, IBase* o, const Rect& box, Color background,
                             Color textColor)
{
    Rect cell = box;
    // A negative fraction means the column has no bar for this object; zero keeps the bar's space
    // but draws nothing in it.
    double bar = r->barFraction(o);
    // Through the renderer, so a masked column draws its masked text.
    string text = r->getText(o);
    // Once history bars are drawn, the text is emptied so that it is not written over them.
    if (paintHistoryBars(dc, r, o, cell))
        text = string();
    int32_t R = tableModel.rowHeight();
    if (bar >= 0 && cell.width() >= 6) {
        // The text keeps the left third. In a cell 90 wide the bar may use 60 pixels from left +
        // 30, a fraction of 0.5 fills 30 of them, and the text ends at left + 28.
        int32_t textPart = cell.width() / 3;
        Rect b = cell;
        b.left += textPart, b.top += 1, b.bottom -= 1;
        int32_t length = static_cast<int32_t>(b.width() * bar);
        // A tiny value above zero still shows as two pixels, which tells it apart from zero.
        if (bar > 0 && length < 2)
            length = 2;
        b.right = b.left + length;
        if (length > 0)
            fill(dc, b, Color(63, 187, 239));
        // Narrowed even when the bar is empty, so the numbers of a column line up from row to row.
        cell.right = cell.left + textPart - 2;
    }
    if (cell.width() > 0 && !text.empty()) {
        int style = r->textStyle(o);
        dc->selectFont(style == 1   ? getDefaultBoldFont()
                       : style == 2 ? getDefaultItalicFont()
                                    : getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        // Greyed wins over the row's own text colour.
        dc->setTextColor(r->greyed(o) ? sysColor(COLOR_BTNSHADOW) : textColor);
        // Centres on one row height from the cell's top, not on the cell's own height: with R at
        // 20 and text 14 high, it starts 3 pixels down.
        int32_t ty = cell.top + (R - dc->getTextExtent(string("W")).y) / 2;
        drawFound(dc, text, cell, ty, r->leftAligned(), background);
    }
}

void TableWindow::paintFlags(IDC* dc, const RowStyle& style, const Rect& cell)
{
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    int32_t x = cell.left;
    int32_t ty = cell.top + (tableModel.rowHeight() - dc->getTextExtent(string("W")).y) / 2;
    for (auto& f : style.flags) {
        // The row style carries flags as plain IBase, so an entry that is not an IFlag is passed
        // over.
        IFlag* flag = dynamic_cast<IFlag*>(f.get());
        if (!flag || x >= cell.right)
            continue;
        dc->setTextColor(flag->getColor());
        // draw returns the width it used, which places the next flag directly after it.
        x += flag->draw(dc, Point(x, ty));
    }
}

// The row style's icon at the left of a box when 16 pixels (scaled) fit; returns the
// width it took.
static int32_t paintIcon(IDC* dc, const RowStyle& style, const Rect& box, int32_t R)
{
    IIcon* icon = dynamic_cast<IIcon*>(style.icon.get());
    // 16 pixels at 96 DPI become 24 at 144 DPI.
    int32_t size = MulDiv(16, getDpi(), 96);
    // Returning 0 leaves the caller's text where it was, since callers add the result to their
    // left edge.
    if (!icon || box.width() < size)
        return 0;
    int32_t y = box.top + (R - size) / 2;
    if (style.enabled)
        dc->drawIcon(box.left, y, icon, size);
    else
        dc->drawDisabledIcon(box.left, y, icon, size);
    return size;
}

int32_t TableWindow::paintLines(IDC* dc, IBase* object, int32_t y, const Rect& data, Color background)
{
    ITableSource* source = tableModel.getSource();
    int32_t R = tableModel.rowHeight();
    std::vector<string> lines;
    // With a comment column the comment is already shown in its cell, so no line is added for it.
    if (!tableModel.isCommentColumn()) {
        string comment = source->commentOf(object);
        if (!comment.empty())
            lines.push_back(join(";;; ", comment));
    }
    // Remembers where the comments end: lines before this index are black, problems from it
    // onwards are red.
    size_t comments = lines.size();
    std::vector<string> problems;
    source->problemsOf(object, problems);
    for (auto& p : problems)
        lines.push_back(join("--- ", p));
    dc->selectFont(getDefaultGUIFont());
    dc->setBkMode(TRANSPARENT);
    int32_t textHeight = dc->getTextExtent(string("W")).y;
    for (size_t i = 0; i < lines.size(); ++i) {
        Rect l = data;
        l.top = y, l.bottom = y + R;
        fill(dc, l, background);
        dc->setTextColor(i < comments ? Color(0, 0, 0) : Color(255, 0, 0));
        Rect box = l;
        // The left edge moves with horizontal scrolling while the right edge stays at the data
        // area, so scrolling right moves the start of the text out to the left.
        box.left = data.left + emToPixels(1.2f) - hpos;
        box.right = data.right - emToPixels(0.1f) - 1;
        box.bottom = l.bottom - 1;
        drawFound(dc, lines[i], box, y + (R - textHeight) / 2, true, background);
        hline(dc, data.left, data.right, l.bottom - 1, sysColor(COLOR_3DLIGHT));
        y += R;
    }
    // The y just below the last line, where the caller goes on with the cells or pairs; unchanged
    // when there was nothing to write.
    return y;
}

void TableWindow::paintCellLine(IDC* dc, uint32_t row, IBase* object, int32_t y, const Rect& data,
                                Color background, const RowStyle& style)
{
    int32_t R = tableModel.rowHeight();
    Color grid = sysColor(COLOR_3DLIGHT);
    Rect line = data;
    line.top = y, line.bottom = y + R;
    fill(dc, line, background);
    std::vector<uint32_t> indexes;
    std::vector<int32_t> widths;
    shownColumns(indexes, widths);
    int32_t x = data.left - hpos;
    for (size_t k = 0; k < indexes.size() && x < data.right; ++k) {
        uint32_t i = indexes[k];
        int32_t w = widths[k];
        // Columns scrolled out on the left are skipped but counted, which keeps x in step with the
        // header.
        if (x + w <= data.left) {
            x += w;
            continue;
        }
        TableColumnRecord* c = tableModel.column(i);
        Rect cell;
        // Leaves room for the grid: a column 100 wide at x = 10 has its cell from 12 to 107 and
        // its grid line at 109.
        cell.left = x + 2, cell.right = x + w - 3, cell.top = y, cell.bottom = y + R - 1;
        if (i == 1)
            paintFlags(dc, style, cell);
        // The first user column carries the tree indent and the icon. Strict order drops the
        // indent, and the icon's width is added after it, so the text follows both.
        if (i == SYS_COLUMNS_CNT) {
            if (!tableModel.isStrictOrder())
                cell.left += emToPixels(1.2f) * tableModel.depthOf(row);
            cell.left += paintIcon(dc, style, cell, R);
        }
        IBase* o = tableModel.objectForColumn(object, c);
        // Column 1 is left out because its flags are already painted; a column without a renderer
        // or an object stays blank but keeps its grid line.
        if (c->renderer && o && i != 1)
            paintValue(dc, c->renderer, o, cell, background, style.textColor);
        x += w;
        vline(dc, x - 1, y, y + R, grid);
    }
    hline(dc, data.left, data.right, y + R - 1, grid);
}

int32_t TableWindow::paintDetailRow(IDC* dc, IBase* object, int32_t y, const Rect& data, Color background,
                                    const RowStyle& style)
{
    int32_t R = tableModel.rowHeight();
    Color grid = sysColor(COLOR_3DLIGHT);
    // Comment and problem lines come first; from here on y is the top of the pairs.
    y = paintLines(dc, object, y, data, background);
    std::vector<uint32_t> fields;
    std::vector<table_geometry::DetailSlot> slots;
    int32_t lines = 1;
    // slots runs parallel to fields: slots[f] places the column fields[f], and lines gives the
    // height of the whole block.
    tableModel.detailLayout(object, fields, slots, &lines);
    Rect all = data;
    all.top = y, all.bottom = y + lines * R;
    fill(dc, all, background);
    // "#" and "" as normal cells at the left of the first line.
    int32_t x = data.left - hpos;
    for (uint32_t i = 0; i < 2; ++i) {
        TableColumnRecord* c = tableModel.column(i);
        if (!c->visible || c->deviceWidth <= 0)
            continue;
        Rect cell;
        cell.left = x + 2, cell.right = x + c->deviceWidth - 3, cell.top = y, cell.bottom = y + R - 1;
        IBase* o = tableModel.objectForColumn(object, c);
        if (i == 1)
            paintFlags(dc, style, cell);
        else if (c->renderer && o)
            paintValue(dc, c->renderer, o, cell, background, style.textColor);
        x += c->deviceWidth;
        // Runs down to the end of the block, so the system columns stay separated beside every
        // line of pairs.
        vline(dc, x - 1, y, all.bottom, grid);
    }
    // All pairs share the widths of columns 2 and 3.
    int32_t nameWidth = tableModel.column(2)->deviceWidth, valueWidth = tableModel.column(3)->deviceWidth;
    bool iconDone = false;
    for (size_t f = 0; f < fields.size(); ++f) {
        // A negative line marks a field that has no place in this row.
        if (slots[f].line < 0)
            continue;
        TableColumnRecord* c = tableModel.column(fields[f]);
        int32_t top = y + slots[f].line * R;
        // With a name width of 80 and a value width of 120, slot 2 begins 400 pixels right of x.
        int32_t left = x + slots[f].slot * (nameWidth + valueWidth);
        // Goes on instead of stopping, because a later field may start a new line further left.
        if (left >= data.right)
            continue;
        Rect name;
        name.left = left + 2, name.right = left + nameWidth, name.top = top, name.bottom = top + R - 1;
        if (!iconDone) {
            // The icon goes with the first pair, whose name becomes narrower.
            iconDone = true;
            name.left += paintIcon(dc, style, name, R);
        }
        // Selected again for each pair, since paintValue may have left the bold or italic font in
        // place.
        dc->selectFont(getDefaultGUIFont());
        dc->setBkMode(TRANSPARENT);
        dc->setTextColor(style.textColor.brightness(130));
        string label(c->name);
        label += ":";
        int32_t ty = top + (R - dc->getTextExtent(string("W")).y) / 2;
        // Keeps 10 pixels free before the value, yet never asks for a width below 1.
        int32_t room = std::max<int32_t>(1, name.width() - 10);
        dc->drawText(name.left, ty, label, room, true, true);
        IBase* o = tableModel.objectForColumn(object, c);
        if (valueWidth > 8 && o) {
            Rect value;
            value.left = left + nameWidth, value.right = value.left + valueWidth - 8;
            value.top = top, value.bottom = top + R - 1;
            paintValue(dc, c->renderer, o, value, background, style.textColor);
        }
    }
    hline(dc, data.left, data.right, all.bottom - 1, grid);
    return all.bottom;
}

int32_t TableWindow::paintRow(IDC* dc, uint32_t row, int32_t top, const Rect& data)
{
    IBase* object = tableModel.rowObject(row);
    ITableSource* source = tableModel.getSource();
    int32_t R = tableModel.rowHeight();
    Color background = tableModel.isSelected(row) ? selectedColor : sysColor(COLOR_WINDOW);
    // The drop target's colour replaces the selection's, so it shows on a selected row too.
    if (static_cast<int32_t>(row) == dropRow)
        background = selectedColor.brightness(80);
    Color grid = sysColor(COLOR_3DLIGHT);
    int32_t y = top;
    int32_t band = tableModel.bandHeightAt(row);
    if (band) {
        // As wide as the columns' extent, scrolling with them.
        std::vector<uint32_t> indexes;
        std::vector<int32_t> widths;
        shownColumns(indexes, widths);
        Rect b = data;
        b.top = y, b.bottom = y + band;
        b.left = data.left - hpos;
        b.right =
            b.left + std::max<int32_t>(table_geometry::horizontalExtent(widths, data.width()), data.width());
        fill(dc, b, sysColor(COLOR_WINDOW));
        // The name stands in the lowest R pixels of the band and the rest is space above it. With
        // a band of 30 and R at 20, t is 10 and the double line lies at 17 and 18.
        int32_t t = band - R;
        hline(dc, b.left + 2, b.right - 4, y + t + 7, sysColor(COLOR_BTNSHADOW).brightness(70));
        hline(dc, b.left + 2, b.right - 4, y + t + 8, sysColor(COLOR_BTNSHADOW));
        string name(" ");
        name += tableModel.categoryNameOf(row);
        name += " ";
        dc->selectFont(getDefaultBoldFont());
        // The opaque background interrupts the double line behind the name.
        dc->setBkMode(OPAQUE);
        dc->setBkColor(sysColor(COLOR_WINDOW));
        dc->setTextColor(Color(0, 0, 0));
        dc->drawText(b.left + 16, y + t, name, b.width() - 32, true, true);
        hline(dc, b.left, b.right, b.bottom - 1, grid);
        y += band;
    }
    RowStyle style;
    source->rowStyle(object, &style);
    if (tableModel.isDetailMode()) {
        y = paintDetailRow(dc, object, y, data, background, style);
    } else {
        y = paintLines(dc, object, y, data, background);
        paintCellLine(dc, row, object, y, data, background, style);
        y += R;
    }
    // The band is left out because the caller compares this with rowHeightAt and adds the band
    // itself. A top of 100, a band of 30 and an end at 150 give 20.
    return y - top - band;
}

void TableWindow::paintEmpty(IDC* dc, const Rect& data)
{
    // Cleared before any return, so a link from an earlier painting does not stay active.
    linkShown = false;
    ITableSource* source = tableModel.getSource();
    if (!source || tableModel.rowCount() != 0)
        return;
    bool showAll = false;
    string text = source->emptyText(&showAll);
    Color colour(255, 0, 0);
    // Without a text for the empty table, the plain no-data text is used, in black and without the
    // link.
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
    // DT_CALCRECT only measures and changes the rectangle it gets, so it works on a copy; the
    // height it returns places the link under the wrapped text.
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
        // Set only once link holds the rectangle just drawn.
        linkShown = true;
    }
}

void TableWindow::paint(IDC* dc)
{
    wholeRepaintPending = false;
    // Sorting has to come before any row is looked up, as it may change which row lies at an
    // offset.
    tableModel.sortIfNeeded();
    Rect client = getClientAreaBounds().toOrigin();
    if (strip > 0) {
        // The strip of the filter bar and top pane: button face with two lines at its top.
        Rect s = client;
        s.bottom = strip;
        fill(dc, s, sysColor(COLOR_BTNFACE));
        hline(dc, 1, client.right - 1, 0, sysColor(COLOR_BTNSHADOW));
        hline(dc, 1, client.right - 1, 1, sysColor(COLOR_3DLIGHT));
        // From here client begins under the strip, so the header and the frame do too.
        client.top = strip;
    }
    paintHeader(dc, client);
    Rect data = dataArea();
    // Only the rows in what is being repainted are drawn: a live change repaints its row,
    // a growing table often its scroll bar alone.
    Rect clip = dc->getClipBox();
    // An empty clip box is taken as no limit, and all rows in view are drawn.
    bool clipped = clip.right > clip.left && clip.bottom > clip.top;
    // What is repainted may lie beside the rows altogether (a scroll bar alone).
    bool besideRows = clipped && (clip.right <= data.left || clip.left >= data.right);
    int level = dc->saveDC();
    dc->intersectClipRect(data);
    int32_t rowTop;
    int32_t row = tableModel.rowAtOffset(tableModel.scrollPosition(), &rowTop);
    // The first row may begin above the data area: scrolled to 130 with a row top of 120, it
    // starts 10 pixels above data.top.
    int32_t y = data.top - (tableModel.scrollPosition() - rowTop);
    bool grew = false;
    while (!besideRows && row >= 0 && row < static_cast<int32_t>(tableModel.rowCount()) && y < data.bottom) {
        int32_t total = tableModel.rowHeightAt(row) + tableModel.bandHeightAt(row);
        // Rows above the repainted part only advance y; the first one below it ends the loop.
        if (clipped && (y >= clip.bottom || y + total <= clip.top)) {
            if (y >= clip.bottom)
                break;
            y += total;
            ++row;
            continue;
        }
        int32_t used = paintRow(dc, static_cast<uint32_t>(row), y, data);
        // Painting tells the true height. A differing one is stored, and total is worked out again
        // so that the next row starts in the right place.
        if (used != tableModel.rowHeightAt(row)) {
            tableModel.storeRowHeight(static_cast<uint32_t>(row), used);
            grew = true;
            total = used + tableModel.bandHeightAt(row);
        }
        y += total;
        ++row;
        if (firstRowsLog) {
            firstRowsLog = false;
            cout << "TableWindow::firstRows " << tableModel.rowCount() << endl;
        }
    }
    // Clears what lies below the last row; y still equals data.top or less when no row was drawn
    // there.
    if (!besideRows && y < data.bottom) {
        Rect rest = data;
        rest.top = y > data.top ? y : data.top;
        fill(dc, rest, sysColor(COLOR_WINDOW));
    }
    paintEmpty(dc, data);
    // Lifts the clip to the data area, since the frame and the square between the bars lie outside
    // it.
    dc->restoreDC(level);
    int32_t focused = tableModel.focusedRow();
    if (focused >= 0 && (hasFocus() || (findBox && findBox->hasFocus()))) {
        // The band above the row is added, so the focus rectangle surrounds the row without its
        // category heading.
        int32_t top = data.top + tableModel.rowTop(static_cast<uint32_t>(focused)) -
                      tableModel.scrollPosition() + tableModel.bandHeightAt(focused);
        Rect f = data;
        f.top = top, f.bottom = top + tableModel.rowHeightAt(focused);
        if (f.bottom > data.top && f.top < data.bottom)
            dc->drawFocusRect(f);
    }
    paintIndicators(dc, data);
    Reference<IBrush> frame(createSolidBrush(sysColor(COLOR_BTNSHADOW)));
    dc->frameRect(client, frame);
    if (barShown && hbarShown) {
        // The square between both bars.
        Rect square;
        square.left = data.right, square.top = data.bottom;
        square.right = client.right - 1, square.bottom = client.bottom - 1;
        fill(dc, square, sysColor(COLOR_BTNFACE));
        dc->frameRect(square, frame);
    }
    if (grew) {
        // Rows below moved down and the scroll range grew.
        updateBar();
        // The rows already drawn used the old heights. The next painting finds the stored ones, so
        // it asks for another only if a height differs again.
        invalidate(false);
    }
}
