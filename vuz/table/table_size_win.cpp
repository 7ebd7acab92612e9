// The table window's preferred size and the flag column's width and visibility.
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/table/table.h"

namespace {
const uint32_t flagColumn = 1;  // the system column with the empty name
}

Point TableWindow::filterStripSize()
{
    // The filter bar and the top pane are laid out above the header once they exist;
    // until then the strip takes no room.
    return Point(0, 0);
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
