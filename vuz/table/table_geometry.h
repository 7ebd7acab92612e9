#pragma once
// The table's horizontal arithmetic, free of the window: the columns that take part in
// horizontal scrolling as a row of widths, the extent that row scrolls over, the column at
// a horizontal offset, the steps of the horizontal scroll bar, and the pair slots of
// detail rows. The window paints and hit-tests with these, the tests check them alone.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "foundation/export.h"

namespace table_geometry {

// Steps of the horizontal position (the scroll bar's kinds in the same order).
enum HorizontalStep : int {
    STEP_LEFT = 0,
    STEP_RIGHT = 1,
    STEP_PAGE_LEFT = 2,
    STEP_PAGE_RIGHT = 3,
    STEP_THUMB = 4,
    STEP_LEFTMOST = 6,
    STEP_RIGHTMOST = 7,
};

// What the largest position may be: walking the widths from the last towards the first,
// the first column at which the sum exceeds the data width counts as the data width plus
// its own width, the columns before it with their widths. So the largest position puts
// the left edge of the column after that one at the data area's left edge. Without such
// a column, or when it is the last column (wider than the data area alone), the extent is
// the plain sum.
RUVELO_EXPORT int32_t horizontalExtent(const std::vector<int32_t>& widths, int32_t dataWidth);

// Widens the last column so that the row reaches the data width when it ends before it:
// a wide window shows the last column's whole text instead of cutting it beside empty
// space. The stored widths stay as they are (resizing and the saved layout use them).
RUVELO_EXPORT void fillDataWidth(std::vector<int32_t>& widths, int32_t dataWidth);

// The left edge of column i in the row (the sum of the widths before it); the row's width
// for i = widths.size().
RUVELO_EXPORT int32_t leftEdge(const std::vector<int32_t>& widths, size_t i);

// The column that covers offset x of the row and the offset into it; -1 (offset 0) past
// the last column or before the first.
RUVELO_EXPORT int32_t columnAtOffset(const std::vector<int32_t>& widths, int32_t x, int32_t* offset);

// The new position after a step from position, clamped to 0 .. extent - dataWidth.
// thumb is the thumb's position for STEP_THUMB.
RUVELO_EXPORT int32_t horizontalStep(const std::vector<int32_t>& widths, int32_t position, int32_t dataWidth,
                                     int step, int32_t thumb);

// Clamps a position to 0 .. extent - dataWidth.
RUVELO_EXPORT int32_t clampHorizontal(const std::vector<int32_t>& widths, int32_t position,
                                      int32_t dataWidth);

// Name/value pairs per detail line: 1 when the visible system columns (systemWidth, the
// name and value columns among them) fill the data width, else one more for every
// further name + value width that fits.
RUVELO_EXPORT int32_t pairsPerLine(int32_t dataWidth, int32_t systemWidth, int32_t nameWidth,
                                   int32_t valueWidth);

// Extra lines a detail row needs beyond its first for n set fields: (n - 1) / P.
RUVELO_EXPORT int32_t detailExtraLines(uint32_t setFields, int32_t pairsPerLine);

// The slot a detail pair goes to. Each entry of fields is one field in order: whether it is
// set, and whether it belongs to the trailing run of always-shown fields (the run reaches
// the last column). Set fields take the next slot; the first set field of the trailing run
// jumps to the slot from which the run (counted from it to the last field) ends in a
// line's last slot, on a new line when that slot is not ahead. Returns, for each field,
// its line and slot (-1, -1 for fields not set); *lines receives the number of lines
// (at least 1).
struct DetailField {
    bool set;
    bool trailing;
};
struct DetailSlot {
    int32_t line, slot;
};
RUVELO_EXPORT std::vector<DetailSlot> detailSlots(const std::vector<DetailField>& fields,
                                                  int32_t pairsPerLine, int32_t* lines);

}  // namespace table_geometry
