#pragma once
// The dashboard's decisions that need no window: where shown applets go in a strip laid
// out from the right, where a drop would insert the dragged one, how the drop reorders
// the list, and the ids of the "dboard" settings list. Index 0 of the shown applets is
// the rightmost one.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/string.h"
#include "foundation/vector.h"

// Margins and the gap between applet windows, in pixels.
enum : int32_t {
    DASHBOARD_LEFT_MARGIN = 2,
    DASHBOARD_RIGHT_MARGIN = 4,
    DASHBOARD_GAP = 4,
};

struct DashboardPlace {
    bool shown;
    Rect bounds;  // when shown
};

// Places applets of the given sizes (shown order) in the client area c: from the right
// edge leftwards, each centred vertically; those that would start left of c hide.
RUVELO_EXPORT vector<DashboardPlace> dashboardLayout(const Rect& c, const vector<Point>& sizes);

// The insert position for a pointer at x over applets whose horizontal extents (left,
// right) are given in shown order, hidden ones with left > right: the walk goes from the
// leftmost shown applet rightwards. -1 when no applet is shown.
RUVELO_EXPORT int32_t dashboardInsertPosition(const vector<Point>& extents, int32_t x);

// Where the dragged entry lands when dropped at the insert position (positions refer to
// the list before the move); the index it ends at.
RUVELO_EXPORT int32_t dashboardMoveTarget(int32_t dragged, int32_t position, int32_t count);

// The list of record ids a save starts from: the previous list cut or extended (new
// places 0xFFFFFFFF) to n entries.
RUVELO_EXPORT vector<uint32_t> dashboardIds(const string* previous, uint32_t n);
// The 4-byte little-endian form of a list of ids, and back (a trailing partial id is
// ignored).
RUVELO_EXPORT string packDashboardIds(const vector<uint32_t>& ids);
RUVELO_EXPORT vector<uint32_t> unpackDashboardIds(const string& bytes);

// Moves element from to position to (both valid indexes) keeping the others' order.
template <class T>
void dashboardMove(vector<T>& list, int32_t from, int32_t to)
{
    if (from == to || from < 0 || to < 0 || from >= static_cast<int32_t>(list.size()) ||
        to >= static_cast<int32_t>(list.size()))
        return;
    T moving = list[static_cast<uint32_t>(from)];
    list.erase(list.begin() + from);
    list.insert(list.begin() + to, moving);
}
