// The host build has no windows: a map opens none and finds no pane in one.
#ifndef _WIN32
#include "gen/type/cmap.h"

ITablePane* newMapTableWindow(const string&, IWindow**)
{
    return nullptr;
}

ITablePane* tablePaneOf(IWindow*)
{
    return nullptr;
}
#endif
