// The table window: construction, layout, the scroll bar, the model host and tooltips.
#include "vuz/table/table.h"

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

ITable::~ITable()
{}

TableWindow::TableWindow(bool strictOrder)
    : tableModel(strictOrder), activateOnSelect(false), headerPixels(0), linkShown(false), vbar(nullptr),
      barShown(false), filterRows(nullptr), preferredRows(15), preferredRowsForced(false), hbar(nullptr),
      hbarShown(false), hpos(0), updatingBars(false)
{
    tableModel.setHost(this);
    vbar = dynamic_cast<IScrollBar*>(createScrollBar(true));
    if (vbar) {
        add(vbar);
        vbar->setVisible(false);
        scrollListener = createListener(this, &TableWindow::onScroll);
        vbar->addListener(scrollListener);
    }
    hbar = dynamic_cast<IScrollBar*>(createScrollBar(false));
    if (hbar) {
        add(hbar);
        hbar->setVisible(false);
        hscrollListener = createListener(this, &TableWindow::onHScroll);
        hbar->addListener(hscrollListener);
    }
    dpiChanged();
}

TableWindow::~TableWindow()
{
    tableModel.setHost(nullptr);
    if (vbar && scrollListener)
        vbar->removeListener(scrollListener);
    if (hbar && hscrollListener)
        hbar->removeListener(hscrollListener);
    setFindBox(nullptr);
}

Rect TableWindow::dataArea()
{
    Rect data = getClientAreaBounds().toOrigin();
    data.left += 1, data.right -= 1, data.bottom -= 1;
    data.top = headerPixels + 1;
    if (barShown)
        data.right -= GetSystemMetrics(SM_CXVSCROLL);
    if (hbarShown)
        data.bottom -= GetSystemMetrics(SM_CYHSCROLL);
    return data;
}

// The vertical bar shows while the content is higher than a page (range content - 1, page
// size); the horizontal one while the columns' extent is wider than the data area (range
// extent - 1, page = data width). Each bar narrows the room of the other, and in detail
// mode the data width decides the pairs per line and so the content height: settled in
// a few passes.
void TableWindow::updateBar()
{
    if (!vbar || !hbar || !isRealized() || updatingBars)
        return;
    updatingBars = true;
    Rect client = getClientAreaBounds();
    int32_t cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    int32_t fullWidth = client.width() - 2, fullHeight = client.height() - headerPixels - 2;
    std::vector<uint32_t> indexes;
    std::vector<int32_t> widths;
    tableModel.horizontalColumns(indexes, widths);
    bool v = barShown, h = hbarShown;
    int32_t W = 0, H = 0;
    for (int pass = 0; pass < 4; ++pass) {
        W = fullWidth - (v ? cx : 0), H = fullHeight - (h ? cy : 0);
        if (tableModel.isDetailMode()) {
            int32_t system = 0;
            for (size_t i = 0; i < indexes.size(); ++i)
                system += widths[i];
            TableColumnRecord* name = tableModel.column(2);
            TableColumnRecord* value = tableModel.column(3);
            tableModel.setPairsPerLine(
                table_geometry::pairsPerLine(W, system, name->deviceWidth, value->deviceWidth));
        }
        tableModel.setPageHeight(H < 0 ? 0 : H);
        bool nv = tableModel.contentHeight() > H;
        int32_t nw = fullWidth - (nv ? cx : 0);
        bool nh = table_geometry::horizontalExtent(widths, nw) > nw;
        if (nv == v && nh == h)
            break;
        v = nv, h = nh;
    }
    W = fullWidth - (v ? cx : 0), H = fullHeight - (h ? cy : 0);
    tableModel.setPageHeight(H < 0 ? 0 : H);
    barShown = v, hbarShown = h;
    if (vbar->isVisible() != v)
        vbar->setVisible(v);
    if (hbar->isVisible() != h)
        hbar->setVisible(h);
    if (v) {
        Rect r;
        r.left = client.width() - 1 - cx, r.right = client.width() - 1;
        r.top = headerPixels + 1, r.bottom = client.height() - 1 - (h ? cy : 0);
        vbar->setBounds(nullptr, r, 0);
        vbar->setRange(0, tableModel.contentHeight() - 1, H, false);
        vbar->setPosition(tableModel.scrollPosition());
    }
    hpos = table_geometry::clampHorizontal(widths, hpos, W);
    if (h) {
        Rect r;
        r.left = 1, r.right = client.width() - 1 - (v ? cx : 0);
        r.top = client.height() - 1 - cy, r.bottom = client.height() - 1;
        hbar->setBounds(nullptr, r, 0);
        hbar->setRange(0, table_geometry::horizontalExtent(widths, W) - 1, W, false);
        hbar->setPosition(hpos);
    }
    updatingBars = false;
}

void TableWindow::scrollHorizontally(int step, int32_t thumb)
{
    std::vector<uint32_t> indexes;
    std::vector<int32_t> widths;
    tableModel.horizontalColumns(indexes, widths);
    int32_t moved = table_geometry::horizontalStep(widths, hpos, dataArea().width(), step, thumb);
    if (moved == hpos)
        return;
    hpos = moved;
    updateBar();
    invalidate(false);
}

int32_t TableWindow::columnLeft(uint32_t column)
{
    std::vector<uint32_t> indexes;
    std::vector<int32_t> widths;
    tableModel.horizontalColumns(indexes, widths);
    for (size_t i = 0; i < indexes.size(); ++i)
        if (indexes[i] == column)
            return 1 - hpos + table_geometry::leftEdge(widths, i);
    return INT32_MIN;
}

static_assert(SCROLL_LINE_BACK == int(table_geometry::STEP_LEFT) &&
                  SCROLL_LINE_FORWARD == int(table_geometry::STEP_RIGHT) &&
                  SCROLL_PAGE_BACK == int(table_geometry::STEP_PAGE_LEFT) &&
                  SCROLL_PAGE_FORWARD == int(table_geometry::STEP_PAGE_RIGHT) &&
                  SCROLL_TO_START == int(table_geometry::STEP_LEFTMOST) &&
                  SCROLL_TO_END == int(table_geometry::STEP_RIGHTMOST),
              "the horizontal steps follow the scroll bar's kinds");

void TableWindow::onHScroll(IEvent* event)
{
    IScrollEvent* e = dynamic_cast<IScrollEvent*>(event);
    if (!e)
        return;
    // The bar's kinds and the steps share their numbers; both thumb kinds go to the thumb.
    int kind = e->getKind();
    if (kind == SCROLL_THUMB_DRAGGED || kind == SCROLL_THUMB_RELEASED)
        kind = table_geometry::STEP_THUMB;
    scrollHorizontally(kind, e->getValue());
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
    // Widths are kept at 96 DPI; the device widths follow the DPI as every toolkit size does.
    for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        c->deviceWidth = scaleToDpi(c->width);
    }
    layout();
}

void TableWindow::layout()
{
    if (!isRealized())
        return;
    updateBar();
    invalidate(false);
}

// Width: 20 + the visible system columns, then the hint when larger or, without a hint,
// the visible user columns too. Height: the strip above the header, the header, 3 rows
// + 2 and, without a height hint or when forced, the other preferred rows.
Point TableWindow::computeSize(int w, int h)
{
    int32_t width = 20;
    for (uint32_t i = 0; i < tableModel.columnCount(); ++i) {
        TableColumnRecord* c = tableModel.column(i);
        if (c->visible && i < SYS_COLUMNS_CNT)
            width += c->deviceWidth;
    }
    if (w > width)
        width = w;
    else if (w == -1)
        for (uint32_t i = SYS_COLUMNS_CNT; i < tableModel.columnCount(); ++i) {
            TableColumnRecord* c = tableModel.column(i);
            if (c->visible)
                width += c->deviceWidth;
        }
    Point strip = filterStripSize();
    if (width < strip.x)
        width = strip.x;
    int32_t R = tableModel.rowHeight();
    int32_t height = strip.y + headerPixels + 3 * R + 2;
    if (h == -1 || preferredRowsForced)
        height += (preferredRows - 1) * R;
    return Point(width > w ? width : w, height > h ? height : h);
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

// --- layout persistence

void TableWindow::loadLayout(IMessage* layout)
{
    // Applying the filter rows refreshes the table and tells its listeners.
    Reference<IWindow> keep(this);
    loadTableLayout(tableModel, layout, filterRows, getDpi(), this);
    // Widths and visible columns changed: the parents may size the table differently.
    if (isRealized()) {
        relayout();
        this->layout();
        invalidate(false);
    }
}

void TableWindow::saveLayout(IMessage* layout, uint32_t flags)
{
    saveTableLayout(tableModel, layout, filterRows, flags);
}

void TableWindow::applyViewModes(bool detailMode, bool showCategories)
{
    // The window's own switches: they show the name and value columns and keep the first
    // row in view.
    setDetailMode(detailMode);
    setShowCategories(showCategories);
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
