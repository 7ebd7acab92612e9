#pragma once
// A table pane with one name column, filling a top-level window on the display, as
// the table window benchmarks show it. The column is the kind the program makes for a
// text field of a descriptor: the field read from the row's record through a text
// convertor, sorted in its natural order. The window holds the pane; the benchmark
// destroys the window when done.
#include "api/tablepane/table_pane.h"
#include "bench/host_window.h"
#include "bench/object/rows20.h"
#include "vuz/convertor/text.h"
#include "vuz/table/table_column.h"

namespace benchrows {

struct PaneOnDisplay {
    benchhost::FillingHost* host = new benchhost::FillingHost();
    Reference<IWindow> keepHost{host};
    ITablePane* pane = createTablePane(true, false);

    PaneOnDisplay()
    {
        IWindow* paneWindow = castTo<IWindow>(pane, CAST_WINDOW);
        ITableColumn* name =
            textColumn(member(offsetof(Row::Rec, name), mbr_type_string), textConvertor(0, ~0u, false), true);
        pane->addColumn(name, string("Name"), 160, string(), true, nullptr, false);
        host->add(paneWindow);
        host->setBounds(nullptr, Rect(Point(20, 20), Point(700, 520)), 0);
        host->create(nullptr);
        host->setVisible(true);
        host->layout();
    }

    // Whether the table still shows on the display: at its end a benchmark checks that
    // it measured a window with rows to paint.
    static bool showing(HWND table)
    {
        RECT r;
        return table && IsWindowVisible(table) && GetClientRect(table, &r) && r.right > 0 && r.bottom > 0;
    }
};

}  // namespace benchrows
