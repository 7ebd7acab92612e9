// Table operations whose own code comes with the filter bar; until then each keeps the
// table usable.
#include "vuz/table/table.h"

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

// Filled in by the filter bar code (the comment filter).
void TableWindow::enableComments(bool)
{}
