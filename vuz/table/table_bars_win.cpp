// The bars of history-bar cells, drawn by the row painter through one call.
#include "vuz/table/table_bars_win.h"

#include "vuz/table/table_draw.h"

bool paintHistoryBars(IDC* dc, ITableColumn* renderer, IBase* object, const Rect& cell)
{
    std::vector<CellBar> bars;
    if (!renderer || !object || !renderer->historyBars(object, cell, bars))
        return false;
    for (auto& bar : bars)
        table_draw::fill(dc, bar.rect, bar.colour);
    return true;
}
