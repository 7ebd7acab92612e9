// The table window's ITable operations: sources, hooks, columns, order and listeners,
// most of them forwarded to the model with the window's share (DPI, repaint, drop target).
#include "vuz/convertor/filter.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/ole/clipboard.h"
#include "vuz/ole/drag_drop.h"
#include "foundation/stream.h"
#include "vuz/table/table.h"

void TableWindow::setSource(IBase* source)
{
    // The model attaches here only while the window is shown and not frozen. A source set during a
    // freeze is attached when freeze(false) finds the window shown.
    tableModel.setSource(source);
    if (isShown() && !frozen)
        tableModel.attach();
}

void TableWindow::addSource(IBase* source)
{
    tableModel.addSource(source);
}

void TableWindow::setMenuHooks(ITableMenuHooks* hooks)
{
    menuHooks = hooks;
}

void TableWindow::setCopyHooks(ICopyHooks* hooks)
{
    copyHooks = hooks;
}

void TableWindow::setPasteHooks(IPasteHooks* hooks)
{
    pasteHooks = hooks;
    // New hooks register the window at once unless the table is in strict order. Otherwise the
    // registration is given up only if nothing else still wants it.
    if (hooks && !tableModel.isStrictOrder())
        registerAsDropTarget();
    else if (!wantsDropTarget())
        dropDropTarget();
}

IBase* TableWindow::getSource()
{
    return tableModel.getSource();
}

bool TableWindow::copy()
{
    // Held locally so that the hooks outlive the copy even if it replaces them on the table.
    Reference<ICopyHooks> hooks(copyHooks);
    return hooks && copyToClipboard(static_cast<ITable*>(this), hooks);
}

bool TableWindow::paste()
{
    Reference<IPasteHooks> hooks(pasteHooks);
    return hooks && pasteFromClipboard(static_cast<ITable*>(this), hooks);
}

void TableWindow::setHierarchy(bool on)
{
    tableModel.setHierarchy(on);
}

void TableWindow::setStrictOrder(bool on)
{
    tableModel.setStrictOrder(on);
    // Strict order alone does not make the window a drop target; it also needs a listener to tell
    // about moved rows.
    if (on && moveListener)
        registerAsDropTarget();
    modelChanged();
}

void TableWindow::setSortColumns(const std::vector<uint32_t>& codes)
{
    tableModel.setSortColumns(codes);
    tableModel.refresh();
}

void TableWindow::setRowFilter(TableRowFilter function, void* userData, void* extra)
{
    tableModel.setRowFilter(function, userData, extra);
}

void TableWindow::refresh()
{
    tableModel.refresh();
}

// While frozen the model is detached from its source. Thawing a hidden window only clears the
// flag, with no attach or refresh.
void TableWindow::freeze(bool on)
{
    if (on == frozen)
        return;
    frozen = on;
    if (on) {
        tableModel.detach();
    } else if (isShown()) {
        // Attached before the refresh, so that no change can fall between reading the rows and
        // listening again.
        tableModel.attach();
        tableModel.refresh();
        tableModel.scrollToLast();
        modelChanged();
    }
}

int32_t TableWindow::addColumn(ITableColumn* renderer, const string& name, int32_t width, const string& title,
                               bool visible, IBase* filter, bool pinned)
{
    int32_t at = tableModel.addColumn(renderer, name, width, title, visible, filter, pinned);
    if (at >= 0) {
        TableColumnRecord* c = tableModel.column(static_cast<uint32_t>(at));
        // Widths come in 96 DPI units: 100 becomes 150 device pixels at 144 DPI.
        c->deviceWidth = MulDiv(c->width, getDpi(), 96);
        modelChanged();
    }
    return at;
}

int32_t TableWindow::addColumn(const string& name, IBase* filter)
{
    return tableModel.addFilterColumn(name, filter);
}

void TableWindow::setColumnVisible(uint32_t userIndex, bool visible)
{
    tableModel.setColumnVisible(userIndex, visible);
}

void TableWindow::setColumnVisible(const string& name, bool visible)
{
    tableModel.setColumnVisible(name, visible);
}

void TableWindow::scrollToObject(uint32_t id)
{
    int32_t row = tableModel.rowOfId(id);
    // An id without a row in the table is ignored and the scroll position stays.
    if (row < 0)
        return;
    tableModel.scrollRowIntoView(static_cast<uint32_t>(row));
    modelChanged();
}

bool TableWindow::hasColumnFilter()
{
    return tableModel.hasColumnFilter();
}

void TableWindow::selectAll()
{
    tableModel.selectAll();
}

uint32_t TableWindow::getSelectionInRowOrder(std::vector<uint32_t>& ids)
{
    return tableModel.getSelectionInRowOrder(ids);
}

void TableWindow::setActivateListener(EventListener* listener, bool onSelect)
{
    activateListener = listener;
    activateOnSelect = onSelect;
    // The model learns only whether there is a listener; the window keeps the listener itself.
    tableModel.setActivateOnSelect(listener != nullptr, onSelect);
}

void TableWindow::removeActivateListener(EventListener* listener)
{
    if (activateListener.get() == listener)
        setActivateListener(nullptr, false);
}

// A move listener is what strict order is for: rows dragged in the table tell it.
void TableWindow::setMoveListener(EventListener* listener)
{
    moveListener = listener;
    if (!listener)
        return;
    tableModel.setStrictOrder(true);
    registerAsDropTarget();
    modelChanged();
}

void TableWindow::removeMoveListener(EventListener* listener)
{
    // The null test matters: with no listener set, a null argument would match and switch strict
    // order off.
    if (moveListener.get() != listener || !listener)
        return;
    moveListener = nullptr;
    tableModel.setStrictOrder(false);
    // Moves and pastes share one registration, so it stays while paste hooks remain.
    if (!pasteHooks)
        dropDropTarget();
    modelChanged();
}

void TableWindow::addSelectionListener(EventListener* listener)
{
    // A listener added twice is in the list twice, and each removal takes out one entry.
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

void TableWindow::addShortcut(uint32_t key, EventListener* listener, int32_t value)
{
    // A key that is already bound gets the new listener and value. A null listener leaves an entry
    // that runShortcut skips.
    Shortcut& s = shortcuts[key];
    s.listener = listener;
    s.value = value;
}

void TableWindow::registerAsDropTarget()
{
    // Does nothing when already registered or before the native window exists. After a failure the
    // flag stays false, so a later call tries again.
    if (dropRegistered || !isRealized())
        return;
    dropRegistered = registerDropTarget(static_cast<ITable*>(this), ownPaste);
    if (!dropRegistered)
        cout << "table: no drop target" << endl;
}

void TableWindow::dropDropTarget()
{
    if (!dropRegistered)
        return;
    // Cleared first, so a call that comes back here during the unregistering returns at once.
    dropRegistered = false;
    unregisterDropTarget(static_cast<ITable*>(this));
}
