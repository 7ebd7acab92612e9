// The table's view modes as the window switches them: show categories and detail mode,
// each keeping the row that was first in view at the top.
#include "vuz/table/table.h"

#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"

namespace {

struct Measure {
    IDC* dc;
    int dpi;
};

int32_t measureAt96(const string& text, void* context)
{
    Measure* m = static_cast<Measure*>(context);
    return MulDiv(m->dc->getTextExtent(text).x, 96, m->dpi > 0 ? m->dpi : 96);
}

}  // namespace

// After a mode switch changed row heights: the row that was first in view is first again
// (the pairs per line of detail mode follow the data width, which the bars decide).
void TableWindow::showFirstRowAgain(int32_t first)
{
    updateBar();
    if (first >= 0)
        tableModel.setScrollPosition(tableModel.rowTop(static_cast<uint32_t>(first)));
    updateBar();
    invalidate(false);
}

void TableWindow::setShowCategories(bool on)
{
    if (tableModel.isShowingCategories() == on)
        return;
    int32_t first = tableModel.firstRowInView();
    tableModel.setShowCategories(on);
    showFirstRowAgain(first);
}

bool TableWindow::isShowingCategories()
{
    return tableModel.isShowingCategories();
}

void TableWindow::setDetailMode(bool on)
{
    if (!tableModel.isDetailModeAllowed() || tableModel.isDetailMode() == on)
        return;
    int32_t first = tableModel.firstRowInView();
    TableColumnRecord* name = tableModel.column(2);
    if (on && name && name->width == 0) {
        Reference<IDC> dc(createScreenDC());
        if (dc) {
            dc->selectFont(getDefaultGUIFont());
            Measure m{dc, getDpi()};
            name->width = name->defaultWidth = tableModel.detailNameWidth(measureAt96, &m);
            name->deviceWidth = MulDiv(name->width, getDpi(), 96);
        }
    }
    tableModel.setDetailMode(on);
    showFirstRowAgain(first);
}

bool TableWindow::isDetailMode()
{
    return tableModel.isDetailMode();
}

void TableWindow::allowDetailMode(bool allow)
{
    tableModel.allowDetailMode(allow);
}
