// The table window: construction, layout, the scroll bar, the model host and tooltips.
#include "vuz/table/table.h"

#include "vuz/table/filter_bar.h"

#include "vuz/widget/text_edit.h"

#include "vuz/ole/data_object.h"

#include "vuz/convertor/host.h"
#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/table/itable.h"
#include "vuz/table/table_corner.h"
#include "vuz/table/table_draw.h"
#include "vuz/table/table_geometry.h"
#include "vuz/window/tooltip.h"

#include <algorithm>

using namespace table_draw;

ITable::~ITable()
{}

namespace {
// The table's own copy hooks: the data object carries only its source, which the
// toolkit adds itself.
class TableCopyHooks : public ICopyHooks {
public:
    bool fill(IBase*, IDataObject*) override { return true; }
    bool copied(IDataObject*) override { return true; }
    void released() override {}
};

// The drop target's hooks: the table's own accept, drop and leave.
class TablePasteHooks : public IPasteHooks {
public:
    explicit TablePasteHooks(TableWindow* table) : table(table) {}
    int accept(IBase*, IDataObject* data, Point const& where) override { return table->accept(data, where); }
    bool drop(IBase*, IDataObject* data, Point const& where) override { return table->drop(data, where); }
    void leave(IBase*, IDataObject* data) override { table->leave(data); }

private:
    TableWindow* table;  // the owner; it unregisters its drop target before it goes
};
}  // namespace

TableWindow::TableWindow(bool strictOrder)
    : tableModel(strictOrder), activateOnSelect(false), headerPixels(0), linkShown(false), vbar(nullptr),
      corner(nullptr), barShown(false), layoutRows(nullptr), preferredRows(15), preferredRowsForced(false),
      hbar(nullptr), hbarShown(false), hpos(0), updatingBars(false), wholeRepaintPending(false), barsStale(false), frozen(false), dropRegistered(false),
      pressPoint(INT_MIN, INT_MIN), pressedOnRow(false), pressedHeader(-1), resizeColumn(-1),
      resizeStartX(-1), resizeStartWidth(0), gripColumn(-1), dragColumn(-1), columnInsert(-1), dragRow(-1),
      rowInsert(-1), dropRow(-1), dropInsert(-1), lastDragPoint(INT_MIN, INT_MIN), tick(nullptr),
      topPane(nullptr), strip(0), filterBarOn(false)
{
    tableModel.setHost(this);
    // Hidden at start; it lives as long as the table.
    filterBar = new FilterBar(this, &tableModel);
    add(filterBar.get());
    filterBar->setVisible(false);
    timerListener = createListener(this, &TableWindow::onDragTimer);
    ownCopy = new TableCopyHooks();
    ownPaste = new TablePasteHooks(this);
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
    corner = createTableCorner(this);
    add(corner);
    dpiChanged();
    // The comment display follows the application's switch unless chosen here.
    tableModel.setCommentColumn(isShowingInlineComments());
    commentsSource = getInlineCommentsListeners();
    if (commentsSource) {
        commentsListener = createListener(this, &TableWindow::onInlineCommentsChanged);
        commentsSource->addListener(commentsListener);
    }
}

TableWindow::~TableWindow()
{
    if (commentsSource && commentsListener)
        commentsSource->removeListener(commentsListener);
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
    data.top = strip + headerPixels + 1;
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
    barsStale = false;
    updatingBars = true;
    Rect client = getClientAreaBounds();
    int32_t cx = GetSystemMetrics(SM_CXVSCROLL), cy = GetSystemMetrics(SM_CYHSCROLL);
    int32_t fullWidth = client.width() - 2, fullHeight = client.height() - strip - headerPixels - 2;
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
        r.top = strip + headerPixels + 1, r.bottom = client.height() - 1 - (h ? cy : 0);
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
    // After the last column: the right edge of the columns.
    if (column >= tableModel.columnCount())
        return 1 - hpos + table_geometry::leftEdge(widths, widths.size());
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
        return static_cast<ITable*>(this);
    return IWindow::cast(id);
}

void TableWindow::realize(IWindow* parent)
{
    // Self-painted: WM_PAINT paints through a buffer, no background erase.
    createLightCanvas(parent, static_cast<int>(WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN), 0);
    setTabStop(true);
    if (wantsDropTarget())
        registerAsDropTarget();
}

void TableWindow::destroyed()
{
    // The "Columns" window works on this table: it goes with it.
    if (chooser) {
        Reference<ColumnChooser> c(chooser);
        chooser = nullptr;
        if (c->pane() && !c->pane()->isDestroyed())
            c->pane()->destroy();
    }
    stopTimers();
    dropDropTarget();
    tableModel.detach();
    IWindow::destroyed();
}

void TableWindow::showingWindow(bool shown)
{
    if (shown && !frozen) {
        tableModel.attach();
        tableModel.refresh();
    } else {
        tableModel.detach();
    }
}

void TableWindow::dpiChanged()
{
    headerPixels = emToPixels(1.3f);
    // A row holds a 16-pixel icon above its grid line: with a small font it would be cut.
    tableModel.setRowHeight(std::max<int32_t>(emToPixels(1.15f), scaleToDpi(16) + 1));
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
    Rect client = getClientAreaBounds();
    // The strip above the header: the filter bar, then the top pane, across the table.
    strip = 0;
    if (filterBarOn) {
        int32_t h = filterBar->computeSize(client.width(), -1).y;
        filterBar->setBounds(nullptr, Rect(Point(0, 0), Point(client.width(), h)), 0);
        filterBar->layout();
        strip += h;
    }
    if (topPane && topPane->isVisible()) {
        int32_t h = topPane->computeSize(client.width(), -1).y;
        topPane->setBounds(nullptr, Rect(Point(0, strip), Point(client.width(), h)), 0);
        strip += h;
    }
    // The corner button sits at the right end of the header, above the vertical bar.
    if (corner) {
        Rect r;
        r.left = client.width() - 1 - GetSystemMetrics(SM_CXVSCROLL), r.right = client.width() - 1;
        r.top = strip, r.bottom = strip + headerPixels;
        corner->setBounds(nullptr, r, 0);
    }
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

// --- the filter bar and the top pane

void TableWindow::showFilterBar(bool show)
{
    if (show == filterBarOn)
        return;
    Reference<IWindow> hold(this);
    filterBarOn = show;
    if (show) {
        filterBar->setVisible(true);
        FilterRow* row = filterBar->rowCount() ? filterBar->row(0) : filterBar->addRow(nullptr, false);
        layout();
        if (isShown())
            row->focusValue();
        return;
    }
    filterBar->clearRows();
    filterBar->setVisible(false);
    if (!tableModel.appliedConditions().empty())
        tableModel.applyConditions(std::vector<AppliedCondition>());
    layout();
    if (isShown())
        requestFocus();
}

bool TableWindow::isFilterBarVisible()
{
    return filterBarOn;
}

bool TableWindow::applyPendingFilter()
{
    return filterBarOn && filterBar->applyPending();
}

void TableWindow::setTopPane(IWindow* pane)
{
    if (pane == topPane)
        return;
    Reference<IWindow> keep(pane);
    if (topPane)
        topPane->destroy();
    topPane = pane;
    if (pane)
        add(pane);
    layout();
}

void TableWindow::enableComments(bool on)
{
    tableModel.enableComments(on);
}

void TableWindow::restrictedChanged(bool restricted)
{
    filterBar->setRestricted(restricted);
}

void TableWindow::filterBarResized()
{
    layout();
}

void TableWindow::filterBarApply(const std::vector<AppliedCondition>& conditions)
{
    tableModel.applyConditions(conditions);
}

void TableWindow::filterBarShowAndApply()
{
    Reference<IWindow> hold(this);
    filterBarOn = true;
    filterBar->setVisible(true);
    if (!filterBar->rowCount())
        filterBar->addRow(nullptr, false);
    layout();
    invalidate(false);
    filterBar->apply();
}

// --- model host

void TableWindow::modelChanged()
{
    if (!isRealized())
        return;
    // A burst of changes between two paints (a page of a load, a storm of notifications)
    // sets the bars once, just before the paint that shows them all.
    if (wholeRepaintPending) {
        barsStale = true;
        return;
    }
    updateBar();
    repaintWhole();
}

void TableWindow::repaintWhole()
{
    if (wholeRepaintPending || !isRealized() || !isShown())
        return;
    wholeRepaintPending = true;
    invalidate(false);
}

// Where the row begins in the window: INT32_MIN when it lies above the view (or nothing
// is in view), the data area's bottom or more when it lies below.
int32_t TableWindow::rowTopInView(uint32_t row, const Rect& data)
{
    // The rows in view: from the one at the scroll position down to the data area's end.
    int32_t top;
    int32_t first = tableModel.rowAtOffset(tableModel.scrollPosition(), &top);
    if (first < 0 || static_cast<int32_t>(row) < first)
        return INT32_MIN;
    int32_t y = data.top - (tableModel.scrollPosition() - top);
    for (int32_t r = first; r < static_cast<int32_t>(row); ++r) {
        y += tableModel.rowHeightAt(r) + tableModel.bandHeightAt(r);
        if (y >= data.bottom)
            return y;
    }
    return y;
}

void TableWindow::rowsChangedFrom(uint32_t row)
{
    if (!isRealized())
        return;
    if (wholeRepaintPending) {
        barsStale = true;
        return;
    }
    // Rows that arrive below the view (the later pages of a load in the source's order)
    // change only the scroll bars, unless the bars come or go and narrow the rows.
    Rect data = dataArea();
    if (!isShown() || rowTopInView(row, data) < data.bottom) {
        modelChanged();
        return;
    }
    bool v = barShown, h = hbarShown;
    int32_t x = hpos;
    updateBar();
    if (barShown != v || hbarShown != h || hpos != x)
        repaintWhole();
}

void TableWindow::rowChanged(uint32_t row)
{
    if (wholeRepaintPending || !isRealized() || !isShown())
        return;
    Rect data = dataArea();
    int32_t y = rowTopInView(row, data);
    if (y == INT32_MIN || y >= data.bottom)
        return;
    Rect line = data;
    line.top = std::max(y, data.top);
    line.bottom = std::min(y + tableModel.rowHeightAt(row) + tableModel.bandHeightAt(row), data.bottom);
    if (line.top < line.bottom)
        invalidate(line, false);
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

void TableWindow::activate(int32_t row, int32_t column, bool doubleClick)
{
    sendTableEvent(activateListener, row, column, -1, doubleClick);
}

void TableWindow::sendTableEvent(EventListener* listener, int32_t row, int32_t column, int32_t target,
                                 bool doubleClick)
{
    Reference<EventListener> l(listener);
    if (!l)
        return;
    IBase* object = row >= 0 ? tableModel.rowObject(static_cast<uint32_t>(row)) : nullptr;
    Reference<IEvent> e(
        new TableEvent(this, static_cast<ITable*>(this), object, column, target, doubleClick));
    l->onEvent(e);
}

// --- layout persistence

IFilterRows* TableWindow::filterRows()
{
    return filterBar.get();
}

void TableWindow::loadLayout(IMessage* layout)
{
    // Applying the filter rows refreshes the table and tells its listeners.
    Reference<IWindow> keep(this);
    loadTableLayout(tableModel, layout, layoutRows ? layoutRows : filterRows(), getDpi(), this);
    // Widths and visible columns changed: the parents may size the table differently.
    if (isRealized()) {
        relayout();
        this->layout();
        invalidate(false);
    }
}

void TableWindow::saveLayout(IMessage* layout, uint32_t flags)
{
    saveTableLayout(tableModel, layout, layoutRows ? layoutRows : filterRows(), flags);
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
    if (inHeader(p)) {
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
