#pragma once
// Drawing of the bar kinds' cells in the table window.
#include "vuz/gdi/dc.h"
#include "vuz/table/table_column.h"

// Draws the renderer's history bars into the cell; false (nothing drawn) for a column
// that shows text instead.
bool paintHistoryBars(IDC* dc, ITableColumn* renderer, IBase* object, const Rect& cell);
