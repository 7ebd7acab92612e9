// The host build has no windows: a map finds no pane in one.
#ifndef _WIN32
#include "gen/type/cmap.h"

ITablePane* tablePaneOf(IWindow*)
{
    return nullptr;
}
#endif
