#pragma once
// The platform-free arithmetic of the table's mouse drags: resizing limits, the
// insertion points of dragged columns and rows, where a row move lands, and the
// growing steps of a drop's auto-scroll. The window feeds it pixels in its own
// coordinates and draws what it answers.
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/table/table_model.h"

namespace table_drag {

// A resized column's device width: the old width plus the x movement, at most the data
// width minus the column's left minus 4, and never below 6.
RUVELO_EXPORT int32_t resizedWidth(int32_t oldWidth, int32_t dx, int32_t left, int32_t dataWidth);

// Where a dragged column goes for a header x. `origin` is the x of the first column's
// left edge (less any horizontal scrolling). The column under x, plus one past its
// middle, at least SYS_COLUMNS_CNT; left of the columns SYS_COLUMNS_CNT, right of the
// last visible column the column count.
RUVELO_EXPORT uint32_t columnInsertionIndex(const TableModel& model, int32_t origin, int32_t x);

// The left edge of column c for the same origin (hidden columns count as width 0).
RUVELO_EXPORT int32_t columnLeft(const TableModel& model, int32_t origin, uint32_t c);

// The row a dragged row goes before for a content offset (the point's y in content
// pixels): the row under the offset moved 8 pixels down, 0 above the first row, the row
// count below the last.
RUVELO_EXPORT uint32_t rowInsertionIndex(TableModel& model, int32_t contentY);

// A finished row move: the row to focus (one less when the insertion point is after the
// dragged row) and the move's target id (-1 at the end).
struct RowMove {
    int32_t focus;
    int32_t target;
};
RUVELO_EXPORT RowMove rowMove(const TableModel& model, uint32_t draggedRow, uint32_t insertAt);

// Auto-scroll of a drag hovering near the top or the bottom of the data: after a first
// hover the view moves every 300 ms by 1, 2, 4 and then 8 pixels a step (the step grows
// after 2, 4 and 8 steps). Leaving the zone starts over.
class RUVELO_EXPORT HoverScroll {
public:
    HoverScroll() : hoverTick(0), hovering(false), steps(0) {}
    // The pixels to move now (0 = not yet or not in the zone).
    int32_t step(bool inZone, uint64_t now);
    void reset() { hovering = false, steps = 0; }

private:
    uint64_t hoverTick;
    bool hovering;
    uint32_t steps;
};

}  // namespace table_drag
