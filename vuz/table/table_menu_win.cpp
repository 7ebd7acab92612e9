// The table's context menu (its own items, then the menu hooks'), the column chooser it
// opens and the comment display it switches.
#include <windows.h>

#include "vuz/convertor/host.h"
#include "vuz/menu/menu.h"
#include "vuz/table/column_chooser.h"
#include "vuz/table/table.h"
#include "vuz/widget/text_edit.h"
#include "vuz/winmgr/window_manager.h"

namespace {

enum : int {
    MENU_CATEGORIES = 1,
    MENU_DETAIL = 2,
    MENU_COMMENTS = 3,
    MENU_COLUMNS = 4,
    MENU_FIND = 5,
    MENU_FIND_NEXT = 6,
    MENU_SEPARATOR_1 = 7,
    MENU_SEPARATOR_2 = 8,
    MENU_COLUMNS_SUBMENU = 9,
    // One toggle per listed column: this plus the column's model index.
    MENU_COLUMN_FIRST = 16,
};

}  // namespace

void TableWindow::openMenu(int32_t row, Point screen, int32_t column)
{
    Reference<IBase> keep(static_cast<ITable*>(this));
    Reference<ITableMenuHooks> hooks(menuHooks);
    Reference<IMenu> menu(createPopupMenu());
    if (!menu)
        return;
    menu->addItem(MENU_CATEGORIES, string("Show Categories"), tableModel.isShowingCategories());
    if (tableModel.isDetailModeAllowed())
        menu->addItem(MENU_DETAIL, string("Detail Mode"), tableModel.isDetailMode());
    if (tableModel.areCommentsEnabled()) {
        bool inlineSwitch = isShowingInlineComments();
        menu->addItem(MENU_COMMENTS, string(inlineSwitch ? "Don't Inline Comments" : "Inline Comments"),
                      tableModel.isCommentColumn() != inlineSwitch);
    }
    menu->addSeparator(MENU_SEPARATOR_1);
    if (isWindowManagerRunning()) {
        menu->addItem(MENU_COLUMNS, string("Show Columns..."), false);
    } else {
        Reference<IMenu> columns(createPopupMenu());
        for (uint32_t i = SYS_COLUMNS_CNT; i < tableModel.columnCount(); ++i) {
            TableColumnRecord* c = tableModel.column(i);
            if (!c->renderer || c->name == "Comment")
                continue;
            if (MENU_COLUMN_FIRST + static_cast<int>(i) >= TABLE_MENU_FIRST_HOOK_ID)
                break;  // the hooks' ids begin there
            columns->addItem(MENU_COLUMN_FIRST + static_cast<int>(i), c->name, c->visible != 0);
        }
        menu->addItem(MENU_COLUMNS_SUBMENU, string("Show Columns"), columns.get());
    }
    if (findBox) {
        menu->addSeparator(MENU_SEPARATOR_2);
        menu->addItem(MENU_FIND, string("Find\tCtrl+F"), false);
        menu->addItem(MENU_FIND_NEXT, string("Find Next\tCtrl+G"), false);
    }
    IBase* object = row >= 0 ? tableModel.rowObject(static_cast<uint32_t>(row)) : nullptr;
    Reference<TableEvent> e(new TableEvent(this, static_cast<ITable*>(this), object, column, -1, false));
    if (hooks)
        hooks->addItems(e, menu);
    int id = menu->show(this, screen);
    if (id > 0)
        menuChosen(id, e);
}

void TableWindow::menuChosen(int id, TableEvent* event)
{
    Reference<IBase> keep(static_cast<ITable*>(this));
    if (id >= TABLE_MENU_FIRST_HOOK_ID) {
        Reference<ITableMenuHooks> hooks(menuHooks);
        if (hooks)
            hooks->itemChosen(event, id);
        return;
    }
    switch (id) {
    case MENU_CATEGORIES:
        setShowCategories(!isShowingCategories());
        return;
    case MENU_DETAIL:
        setDetailMode(!isDetailMode());
        return;
    case MENU_COMMENTS: {
        bool flag = tableModel.isCommentColumn();
        tableModel.setCommentsSetLocally(flag == isShowingInlineComments());
        setCommentColumn(!flag);
        return;
    }
    case MENU_COLUMNS:
        openColumnChooser();
        return;
    case MENU_FIND:
        if (findBox)
            findBox->requestFocus();
        return;
    case MENU_FIND_NEXT:
        findNext();
        return;
    default:
        break;
    }
    if (id >= MENU_COLUMN_FIRST) {
        uint32_t c = static_cast<uint32_t>(id - MENU_COLUMN_FIRST);
        TableColumnRecord* record = tableModel.column(c);
        if (c >= SYS_COLUMNS_CNT && record)
            showColumn(c, record->visible == 0);
    }
}

void TableWindow::showColumn(uint32_t column, bool visible)
{
    TableColumnRecord* c = tableModel.column(column);
    if (column < SYS_COLUMNS_CNT || !c || !c->renderer || c->name == "Comment")
        return;
    if ((c->visible != 0) == visible)
        return;
    c->visible = visible ? 1 : 0;
    modelChanged();
}

void TableWindow::openColumnChooser()
{
    if (!isWindowManagerRunning())
        return;
    if (!chooser)
        chooser = new ColumnChooser(this);
    Reference<ColumnChooser> c(chooser);
    openWindow(static_cast<IWindowProducer*>(c.get()), nullptr);
}

void TableWindow::chooserClosed(ColumnChooser* c)
{
    if (chooser.get() == c)
        chooser = nullptr;
}

void TableWindow::setCommentColumn(bool on)
{
    if (!tableModel.areCommentsEnabled() || tableModel.isCommentColumn() == on)
        return;
    int32_t first = tableModel.firstRowInView();
    // The model shows or hides "Comment" and measures the rows again: inline comment
    // lines come and go.
    tableModel.setCommentColumn(on);
    showFirstRowAgain(first);
}

void TableWindow::onInlineCommentsChanged(IEvent*)
{
    if (tableModel.isCommentsSetLocally())
        return;
    Reference<IBase> keep(static_cast<ITable*>(this));
    bool on = isShowingInlineComments();
    if (tableModel.areCommentsEnabled())
        setCommentColumn(on);
    else
        tableModel.setCommentColumn(on);  // kept for when comments are enabled
    modelChanged();
}
