#pragma once
// A table pane with one name column, filling a top-level window on the display, as
// the table window benchmarks show it. The window holds the pane; the benchmark
// destroys the window when done.
#include "api/tablepane/table_pane.h"
#include "bench/host_window.h"
#include "bench/object/rows20.h"
#include "tests/object/name_column.h"

namespace benchrows {

struct PaneOnDisplay {
    benchhost::Host* host = new benchhost::Host();
    Reference<IWindow> keepHost{host};
    ITablePane* pane = createTablePane(true, false);

    PaneOnDisplay()
    {
        IWindow* paneWindow = castTo<IWindow>(pane, CAST_WINDOW);
        pane->addColumn(new RecordNameColumn<Row>, string("Name"), 160, string(), true, nullptr, false);
        host->add(paneWindow);
        host->setBounds(nullptr, Rect(Point(20, 20), Point(700, 520)), 0);
        host->create(nullptr);
        paneWindow->setBounds(nullptr, Rect(Point(0, 0), host->getClientAreaBounds().size()), 0);
        host->setVisible(true);
        host->layout();
    }
};

}  // namespace benchrows
