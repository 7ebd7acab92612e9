#include "gen/windows/map_windows.h"

#include "api/tablepane/table_window.h"
#include "gen/slots/status_kinds.h"
#include "gen/type/cmap.h"
#include "vuz/gdi/flag.h"
#include "vuz/table/itable.h"
#include "vuz/window/window.h"

namespace {

ITablePane* makeTableWindow(const string& title, IWindow** window)
{
    TablePaneWindow* w = createTableWindow(title, false);
    if (!w)
        return nullptr;
    *window = castTo<IWindow>(w, CAST_WINDOW);
    return w;
}

// A log's newest rows come last: its table keeps the last row in view while the
// reader has not scrolled away from it.
void followTail(ITablePane* pane)
{
    if (ITable* table = pane->getTable())
        table->setFollowTail(true);
}

IFlag* makeStatusFlag(char letter, const string& name)
{
    IFlag* f = createFlag(letter, name, Color(0, 0, 0), 0);
    f->retain();  // kept for the run: objects hand these out to every table
    return f;
}

}  // namespace

void installMapWindows()
{
    setMapTableWindowMaker(makeTableWindow);
    setTableLogStyleSwitch(followTail);
    setStatusFlagMaker(makeStatusFlag);
    installObjectWindows();
    installContainerWindows();
    installTableSlotViews();
    installStatusAreas();
    installToggleButtons();
    installActionWindows();
}
