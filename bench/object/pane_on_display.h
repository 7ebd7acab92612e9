#pragma once
// A table pane with one name column, filling a top-level window on the display, as
// the table window benchmarks show it, with the program's kind of name column
// (`nameColumn`). The window holds the pane; the benchmark destroys the window when
// done.
#include "api/tablepane/table_pane.h"
#include "bench/host_window.h"
#include "bench/object/rows20.h"

namespace benchrows {

struct PaneOnDisplay {
    benchhost::FillingHost* host = new benchhost::FillingHost();
    Reference<IWindow> keepHost{host};
    ITablePane* pane = createTablePane(true, false);

    PaneOnDisplay()
    {
        IWindow* paneWindow = castTo<IWindow>(pane, CAST_WINDOW);
        pane->addColumn(nameColumn(), string("Name"), 160, string(), true, nullptr, false);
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
