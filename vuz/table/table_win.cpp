// The table window: construction, layout, the scroll bar, the model host and tooltips.
#include "vuz/table/table.h"

#include "vuz/ole/data_object.h"

#include "vuz/gdi/brush.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/gdi/pen.h"
#include "vuz/table/itable.h"
#include "vuz/table/table_corner.h"
#include "vuz/table/table_draw.h"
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
      corner(nullptr), barShown(false), frozen(false), dropRegistered(false), pressPoint(INT_MIN, INT_MIN),
      pressedOnRow(false), pressedHeader(-1), resizeColumn(-1), resizeStartX(-1), resizeStartWidth(0),
      gripColumn(-1), dragColumn(-1), columnInsert(-1), dragRow(-1), rowInsert(-1), dropRow(-1),
      dropInsert(-1), lastDragPoint(INT_MIN, INT_MIN), tick(nullptr)
{
    tableModel.setHost(this);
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
    corner = createTableCorner(this);
    add(corner);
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
        if (corner) {
            r.top = 0, r.bottom = headerPixels;
            corner->setBounds(nullptr, r, 0);
        }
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
