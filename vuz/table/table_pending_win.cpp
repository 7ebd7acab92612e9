// Table operations whose own code comes with the find box, the top pane, the filter
// bar, detail mode, the preferred size and layout persistence; until then each keeps
// the table usable.
#include "vuz/table/table.h"

// Filled in by the find box code.
void TableWindow::setFindBox(IWindow*)
{}

// Filled in by the filter bar code (the top pane lies under it).
void TableWindow::setTopPane(IWindow*)
{}

// Filled in by the filter bar code.
void TableWindow::showFilterBar(bool)
{}

// Filled in by the filter bar code.
bool TableWindow::isFilterBarVisible()
{
    return false;
}

// Filled in by the filter bar code.
bool TableWindow::applyPendingFilter()
{
    return false;
}

// Filled in by the detail mode code.
void TableWindow::setDetailMode(bool on)
{
    tableModel.setDetailMode(on);
}

// Filled in by the detail mode code.
bool TableWindow::isDetailMode()
{
    return tableModel.isDetailMode();
}

// Filled in by the detail mode code.
void TableWindow::enableComments(bool)
{}

// Filled in by the detail mode code.
void TableWindow::allowDetailMode(bool)
{}

// Filled in by the layout code.
void TableWindow::setPreferredRows(int32_t, bool)
{}

// Filled in by the layout code.
void TableWindow::loadLayout(IMessage*)
{}

// Filled in by the layout code.
void TableWindow::saveLayout(IMessage*, uint32_t)
{}
