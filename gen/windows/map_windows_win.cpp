#include "gen/windows/map_windows.h"

#include "api/tablepane/table_window.h"
#include "gen/type/cmap.h"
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

}  // namespace

void installMapWindows()
{
    setMapTableWindowMaker(makeTableWindow);
}
