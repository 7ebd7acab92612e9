// The table window: construction, layout, the scroll bar, the model host and tooltips.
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

ITable::~ITable()
{}

TableWindow::TableWindow(bool strictOrder)
    : tableModel(strictOrder), activateOnSelect(false), headerPixels(0), linkShown(false), vbar(nullptr),
      barShown(false), topPane(nullptr), strip(0), filterBarOn(false)
{
    tableModel.setHost(this);
    // Hidden at start; it lives as long as the table.
    filterBar = new FilterBar(this, &tableModel);
    add(filterBar.get());
    filterBar->setVisible(false);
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
    data.top = strip + headerPixels + 1;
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
    tableModel.setPageHeight(client.height() - strip - headerPixels - 2);
    if (vbar) {
        int32_t width = GetSystemMetrics(SM_CXVSCROLL);
        Rect r;
        r.left = client.width() - 1 - width, r.right = client.width() - 1;
        r.top = strip + headerPixels + 1, r.bottom = client.height() - 1;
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
    int32_t top = 0;
    if (filterBarOn) {
        Point bar = filterBar->computeSize(-1, -1);
        width = std::max(width, bar.x);
        top += bar.y;
    }
    if (topPane && topPane->isVisible()) {
        Point pane = topPane->computeSize(-1, -1);
        width = std::max(width, pane.x);
        top += pane.y;
    }
    int32_t R = tableModel.rowHeight();
    int32_t height = top + headerPixels + 3 * R + 2 + (h == -1 ? 14 * R : 0);
    return Point(width, height > h ? height : h);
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
