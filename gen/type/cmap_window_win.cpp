// The pane of a table window a service hands to its containers.
#include "api/tablepane/table_window.h"
#include "gen/type/cmap.h"
#include "vuz/persist/persistent.h"
#include "vuz/window/window.h"

ITablePane* tablePaneOf(IWindow* window)
{
    IBase* b = window;
    if (!b)
        return nullptr;
    if (void* w = b->cast(CAST_TABLE_WINDOW))
        return static_cast<TablePaneWindow*>(w);
    if (void* p = b->cast(CAST_TABLE_PANE))
        return static_cast<ITablePane*>(p);
    // The frame window of a table window: the table window keeps itself registered
    // with it for saving, which is how it is found from its frame.
    if (IPersistent* p = getPersistent(window))
        if (void* w = p->cast(CAST_TABLE_WINDOW))
            return static_cast<TablePaneWindow*>(w);
    return nullptr;
}
