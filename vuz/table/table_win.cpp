// The table window: painting and input on top of the table model.
#include "vuz/table/table.h"

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/table/itable.h"
#include "vuz/window/tooltip.h"

#include <algorithm>

ITable::~ITable()
{}

namespace {

const Color selectedColor(157, 192, 234);

Color sysColor(int index)
{
    COLORREF c = GetSysColor(index);
    return Color(GetRValue(c), GetGValue(c), GetBValue(c));
}

void fill(IDC* dc, const Rect& r, Color c)
{
    Reference<IBrush> b(createSolidBrush(c));
    dc->fillRect(r, b);
}

void hline(IDC* dc, int x1, int x2, int y, Color c)
{
    Rect r;
    r.left = x1, r.right = x2, r.top = y, r.bottom = y + 1;
    fill(dc, r, c);
}

void vline(IDC* dc, int x, int y1, int y2, Color c)
{
    Rect r;
    r.left = x, r.right = x + 1, r.top = y1, r.bottom = y2;
    fill(dc, r, c);
}

string join(const char* prefix, const string& text)
{
    string out(prefix);
    out += text;
    return out;
}

bool keyDown(int vk)
{
    return GetKeyState(vk) < 0;
}

// A plain event for selection listeners.
class SelectionEvent : public IEvent {};

}  // namespace

TableWindow::TableWindow(bool strictOrder)
    : tableModel(strictOrder), activateOnSelect(false), headerPixels(0), linkShown(false), vbar(nullptr),
      barShown(false)
{
    tableModel.setHost(this);
    vbar = dynamic_cast<IScrollBar*>(createScrollBar(true));
    if (vbar) {
        add(vbar);
        vbar->setVisible(false);
        scrollListener = createListener(this, &TableWindow::onScroll);
        vbar->addListener(scrollListener);
    }
    dpiChanged();
}

TableWindow::~TableWindow()
{
    tableModel.setHost(nullptr);
    if (vbar && scrollListener)
        vbar->removeListener(scrollListener);
}

Rect TableWindow::dataArea()
{
    Rect data = getClientAreaBounds().toOrigin();
    data.left += 1, data.right -= 1, data.bottom -= 1;
    data.top = headerPixels + 1;
    if (barShown)
        data.right -= GetSystemMetrics(SM_CXVSCROLL);
    return data;
}

// The bar shows while the content is higher than a page: range content - 1, page size.
void TableWindow::updateBar()
{
    if (!vbar || !isRealized())
        return;
    int32_t page = tableModel.pageHeight();
    bool show = tableModel.contentHeight() > page;
    if (show != barShown) {
        barShown = show;
        vbar->setVisible(show);
    }
    if (show) {
        vbar->setRange(0, tableModel.contentHeight() - 1, page, false);
        vbar->setPosition(tableModel.scrollPosition());
    }
}

void TableWindow::onScroll(IEvent* event)
{
    IScrollEvent* e = dynamic_cast<IScrollEvent*>(event);
    if (!e)
        return;
    int32_t R = tableModel.rowHeight();
    int32_t page = std::max<int32_t>(1, tableModel.pageHeight() / R) * R;
    int32_t position = tableModel.scrollPosition();
    switch (e->getKind()) {
    case SCROLL_LINE_BACK:
        tableModel.scrollBy(-R);
        break;
    case SCROLL_LINE_FORWARD:
        tableModel.scrollBy(R);
        break;
    case SCROLL_PAGE_BACK:
        tableModel.scrollBy(-page);
        break;
    case SCROLL_PAGE_FORWARD:
        tableModel.scrollBy(page);
        break;
    case SCROLL_THUMB_DRAGGED:
    case SCROLL_THUMB_RELEASED:
        // Snapped to whole rows.
        tableModel.setScrollPosition(position + R * ((e->getValue() - position) / R));
        break;
    case SCROLL_TO_START:
        tableModel.setScrollPosition(0);
        break;
    case SCROLL_TO_END:
        tableModel.setScrollPosition(tableModel.contentHeight());
        break;
    }
    updateBar();
    invalidate(false);
}

TableWindow* createTable(bool strictOrder)
{
    return new TableWindow(strictOrder);
}

void* TableWindow::cast(unsigned id)
{
    if (id == CAST_TABLE)
        return this;
    return IWindow::cast(id);
}

void TableWindow::realize(IWindow* parent)
{
    // Self-painted: WM_PAINT paints through a buffer, no background erase.
    createLightCanvas(parent, static_cast<int>(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), 0);
    setTabStop(true);
}

void TableWindow::showingWindow(bool shown)
{
    if (shown) {
        tableModel.attach();
        tableModel.refresh();
    } else {
        tableModel.detach();
    }
}

void TableWindow::setSource(IBase* source)
{
    tableModel.setSource(source);
    if (isShown())
        tableModel.attach();
}

void TableWindow::setActivateListener(EventListener* listener, bool onSelect)
{
    activateListener = listener;
    activateOnSelect = onSelect;
    tableModel.setActivateOnSelect(listener != nullptr, onSelect);
}

void TableWindow::addSelectionListener(EventListener* listener)
{
    selectionListeners.push_back(listener);
}

void TableWindow::removeSelectionListener(EventListener* listener)
{
    for (size_t i = 0; i < selectionListeners.size(); ++i)
        if (selectionListeners[i].get() == listener) {
            selectionListeners.erase(selectionListeners.begin() + i);
            return;
        }
}

void TableWindow::dpiChanged()
{
    headerPixels = emToPixels(1.3f);
    tableModel.setRowHeight(emToPixels(1.15f));
    int dpi = getDpi();
    for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        c->deviceWidth = MulDiv(c->width, dpi, 96);
    }
    layout();
}

void TableWindow::layout()
{
    if (!isRealized())
        return;
    Rect client = getClientAreaBounds();
    tableModel.setPageHeight(client.height() - headerPixels - 2);
    if (vbar) {
        int32_t width = GetSystemMetrics(SM_CXVSCROLL);
        Rect r;
        r.left = client.width() - 1 - width, r.right = client.width() - 1;
        r.top = headerPixels + 1, r.bottom = client.height() - 1;
        vbar->setBounds(nullptr, r, 0);
    }
    updateBar();
    invalidate(false);
}

Point TableWindow::computeSize(int w, int h)
{
    int32_t width = 20;
    for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        if (c->visible && (i < SYS_COLUMNS_CNT || w == -1))
            width += c->deviceWidth;
    }
    if (w > width)
        width = w;
    int32_t R = tableModel.rowHeight();
    int32_t height = headerPixels + 3 * R + 2 + (h == -1 ? 14 * R : 0);
    return Point(width, height > h ? height : h);
}

// --- model host

void TableWindow::modelChanged()
{
    if (isRealized()) {
        updateBar();
        invalidate(false);
    }
}

void TableWindow::selectionChanged()
{
    std::vector<Reference<EventListener>> listeners(selectionListeners);
    for (auto& l : listeners) {
        Reference<IEvent> e(new SelectionEvent());
        l->onEvent(e);
    }
    modelChanged();
}

void TableWindow::activate(int32_t, int32_t, bool)
{
    Reference<EventListener> l(activateListener);
    if (l) {
        Reference<IEvent> e(new SelectionEvent());
        l->onEvent(e);
    }
}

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
    if (p.y < headerPixels)
        return true;
    if (p.y < dataTop())
        return true;
    tableModel.pressRow(rowAtPoint(p), (keys & MK_SHIFT) != 0, (keys & MK_CONTROL) != 0);
    captureCursor();
    return true;
}

bool TableWindow::onLButtonUp(int, Point const& p)
{
    releaseCursor();
    if (p.y >= 0 && p.y < headerPixels) {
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
    if (p.y < headerPixels) {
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

string TableWindow::tooltipTextAt(Point p)
{
    int32_t c = columnAtX(p.x);
    if (c < 0)
        return string();
    TableColumnRecord* column = tableModel.column(static_cast<uint32_t>(c));
    Reference<IDC> dc(createScreenDC());
    if (!dc)
        return string();
    dc->selectFont(getDefaultGUIFont());
    if (p.y >= 0 && p.y < headerPixels) {
        if (c == 0)
            return string(tableModel.isStrictOrder() ? "press to active sorting mode"
                                                     : "press to active strict ordering mode");
        bool ascending;
        int32_t room =
            column->deviceWidth - (tableModel.sortRank(static_cast<uint32_t>(c), &ascending) ? 16 : 4);
        if (!column->name.empty() && dc->getTextExtent(column->name).x > room)
            return column->name;
        return string();
    }
    int32_t row = rowAtPoint(p);
    if (row < 0 || !column->renderer)
        return string();
    IBase* o = tableModel.objectForColumn(tableModel.rowObject(static_cast<uint32_t>(row)), column);
    if (!o)
        return string();
    // Through the renderer, so a masked column gives its masked text here too.
    string text = column->renderer->getText(o);
    bool fits = dc->getTextExtent(text).x <= column->deviceWidth - 5;
    return column->renderer->tooltipText(o, fits);
}

IWindow* TableWindow::getTooltipWindow(Point const& p)
{
    string text = tooltipTextAt(p);
    return text.empty() ? nullptr : createTooltip(text);
}
