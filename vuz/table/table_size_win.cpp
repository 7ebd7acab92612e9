// The table window's preferred size and the flag column's width and visibility.
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/table/filter_bar.h"
#include "vuz/table/table.h"

#include <algorithm>

namespace {
const uint32_t flagColumn = 1;  // the system column with the empty name
}

Point TableWindow::filterStripSize()
{
    // The filter bar and the top pane above the header: the wider of their widths and the
    // sum of their heights.
    Point size(0, 0);
    if (filterBarOn) {
        Point bar = filterBar->computeSize(-1, -1);
        size.x = std::max(size.x, bar.x);
        size.y += bar.y;
    }
    if (topPane && topPane->isVisible()) {
        Point pane = topPane->computeSize(-1, -1);
        size.x = std::max(size.x, pane.x);
        size.y += pane.y;
    }
    return size;
}

void TableWindow::setPreferredRows(int32_t rows, bool force)
{
    preferredRows = rows;
    preferredRowsForced = force;
}

void TableWindow::setFlagColumnWidth(int32_t chars)
{
    TableColumnRecord* c = tableModel.column(flagColumn);
    if (!c)
        return;
    if (chars <= 0) {
        c->visible = 0;
    } else {
        // "X" in the default GUI font, brought back to 96 DPI where widths are kept.
        int32_t x = 8;
        Reference<IDC> dc(createScreenDC());
        if (dc) {
            dc->selectFont(getDefaultGUIFont());
            x = scaleFromDpi(dc->getTextExtent(string("X")).x);
        }
        c->width = c->defaultWidth = chars * x + 6;
        c->deviceWidth = scaleToDpi(c->width);
        c->visible = 1;
    }
    modelChanged();
}

void TableWindow::showFlagColumn(bool show)
{
    TableColumnRecord* c = tableModel.column(flagColumn);
    if (!c)
        return;
    c->visible = show;
    modelChanged();
}
