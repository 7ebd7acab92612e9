#pragma once
// What every layout pane shares: the reading of size-query arguments, the cap
// of pane results and the gathering of children for one pass.
#include "foundation/vector.h"
#include "vuz/window/window.h"

namespace panes {

// A size-query argument that offers an extent (1 to 16383) rather than asking
// for the minimum (0), the maximum (16384) or the natural size (-1).
inline bool isDefinite(int v)
{
    return (unsigned)(v - 1) <= 16382u;
}

inline int capExtent(int v)
{
    return v > SIZE_MAXIMUM ? SIZE_MAXIMUM : v;
}

inline int atLeastZero(int v)
{
    return v < 0 ? 0 : v;
}

// The children of w in child order; with visibleOnly only those whose own
// visible flag is set (a pane measures what it would show).
void childrenOf(IWindow* w, vector<IWindow*>& out, bool visibleOnly);

// The i-th child of w counting every child, or null.
IWindow* childAt(IWindow* w, unsigned i);

}  // namespace panes
