// The table's horizontal arithmetic and the pair slots of detail rows.
#include "vuz/table/table_geometry.h"

namespace table_geometry {

// Treats the columns as a row of widths starting at offset 0. horizontalExtent gives the length to
// scroll over, clampHorizontal derives the largest position from it, and horizontalStep finds the
// current column with columnAtOffset, picks a target edge with leftEdge and clamps it. The
// remaining functions spread a detail row's name/value pairs over lines. No state is kept between
// calls, and only fillDataWidth changes the widths it is given.
int32_t horizontalExtent(const std::vector<int32_t>& widths, int32_t dataWidth)
{
    int64_t sum = 0;
    for (int32_t w : widths)
        sum += w;
    int64_t tail = 0;
    size_t i = widths.size();
    while (i-- > 0) {
        tail += widths[i];
        if (tail > dataWidth) {
            // A last column wider than the data area alone would scroll the row out of
            // sight: the plain sum then, so the largest position shows that column's end.
            if (i + 1 == widths.size())
                break;
            int64_t before = 0;
            for (size_t k = 0; k < i; ++k)
                before += widths[k];
            // Three columns of 100 in a data width of 150: the tail passes 150 at column 1, the
            // extent is 100 + 150 + 100 = 350, and the largest position, 200, is the left edge of
            // column 2.
            int64_t extent = before + dataWidth + widths[i];
            return extent > INT32_MAX ? INT32_MAX : static_cast<int32_t>(extent);
        }
    }
    return sum > INT32_MAX ? INT32_MAX : static_cast<int32_t>(sum);
}

void fillDataWidth(std::vector<int32_t>& widths, int32_t dataWidth)
{
    if (widths.empty())
        return;
    int64_t sum = 0;
    for (int32_t w : widths)
        sum += w;
    // Widths 50 and 60 in a data width of 200 become 50 and 150; a row that already reaches the
    // width is left alone.
    if (sum < dataWidth)
        widths.back() += static_cast<int32_t>(dataWidth - sum);
}

int32_t leftEdge(const std::vector<int32_t>& widths, size_t i)
{
    int32_t left = 0;
    for (size_t k = 0; k < i && k < widths.size(); ++k)
        left += widths[k];
    return left;
}

int32_t columnAtOffset(const std::vector<int32_t>& widths, int32_t x, int32_t* offset)
{
    if (offset)
        *offset = 0;
    if (x < 0)
        return -1;
    int32_t left = 0;
    for (size_t i = 0; i < widths.size(); ++i) {
        // A left edge belongs to its column and a right edge to the next one, so a column of width
        // 0 is never hit.
        if (x < left + widths[i]) {
            if (offset)
                *offset = x - left;
            return static_cast<int32_t>(i);
        }
        left += widths[i];
    }
    return -1;
}

int32_t clampHorizontal(const std::vector<int32_t>& widths, int32_t position, int32_t dataWidth)
{
    int32_t most = horizontalExtent(widths, dataWidth) - dataWidth;
    if (position > most)
        position = most;
    // A row shorter than the data area gives a negative maximum, which ends as 0 here.
    return position < 0 ? 0 : position;
}

int32_t horizontalStep(const std::vector<int32_t>& widths, int32_t position, int32_t dataWidth, int step,
                       int32_t thumb)
{
    int32_t n = static_cast<int32_t>(widths.size());
    int32_t offset = 0;
    int32_t c = columnAtOffset(widths, position, &offset);
    if (c < 0)
        c = n;  // past the row: the steps count from its end
    int32_t target = position;
    switch (step) {
    case STEP_LEFT:
        // More than 15 pixels into a column the step returns to that column's start, otherwise it
        // goes to the previous one: with widths of 100, position 120 goes to 100 and 110 goes to
        // 0. The test for c == 0 keeps c - 1 from becoming a huge unsigned index.
        if (offset > 15 || c == 0)
            target = leftEdge(widths, c);
        else
            target = leftEdge(widths, c - 1);
        break;
    case STEP_RIGHT:
        // A remainder of at most 15 pixels is skipped together with the next column: with widths
        // of 100, position 90 aims at 200. leftEdge stops at the row's end, so c + 2 may lie
        // beyond it.
        if (c < n && widths[c] - offset <= 15)
            target = leftEdge(widths, c + 2);
        else
            target = leftEdge(widths, c + 1);
        break;
    case STEP_PAGE_LEFT: {
        // Back over as many whole columns as fit in the data width, from the current
        // column's start; at least to that start, or one column when already there.
        int32_t start = leftEdge(widths, c);
        int32_t k = c;
        while (k > 0 && start - leftEdge(widths, k - 1) <= dataWidth)
            --k;
        if (offset == 0 && k == c && c > 0)
            k = c - 1;
        target = leftEdge(widths, k);
        break;
    }
    case STEP_PAGE_RIGHT: {
        int32_t start = leftEdge(widths, c);
        // Starting at c + 1 moves on by at least one column, even when the current one is wider
        // than the data area.
        int32_t k = c + 1;
        while (k < n && leftEdge(widths, k + 1) - start <= dataWidth)
            ++k;
        target = leftEdge(widths, k);
        break;
    }
    case STEP_THUMB:
        target = thumb;
        break;
    case STEP_LEFTMOST:
        target = 0;
        break;
    case STEP_RIGHTMOST:
        // The clamp below cuts this down to the largest position.
        target = INT32_MAX;
        break;
    default:
        break;
    }
    return clampHorizontal(widths, target, dataWidth);
}

int32_t pairsPerLine(int32_t dataWidth, int32_t systemWidth, int32_t nameWidth, int32_t valueWidth)
{
    if (systemWidth >= dataWidth || nameWidth + valueWidth <= 0)
        return 1;
    // With a data width of 1000, system columns of 400 and pairs of 200, this gives 600 / 200 + 1
    // = 4. The test above also rules out a division by zero.
    return (dataWidth - systemWidth) / (nameWidth + valueWidth) + 1;
}

int32_t detailExtraLines(uint32_t setFields, int32_t pairsPerLine)
{
    if (setFields == 0 || pairsPerLine < 1)
        return 0;
    // With 3 pairs per line, 6 fields need 5 / 3 = 1 extra line and 7 fields need 6 / 3 = 2.
    return static_cast<int32_t>((setFields - 1) / static_cast<uint32_t>(pairsPerLine));
}

std::vector<DetailSlot> detailSlots(const std::vector<DetailField>& fields, int32_t pairsPerLine,
                                    int32_t* lines)
{
    int32_t P = pairsPerLine < 1 ? 1 : pairsPerLine;
    std::vector<DetailSlot> out(fields.size(), DetailSlot{-1, -1});
    int32_t line = 0, slot = 0;
    bool runPlaced = false;
    for (size_t i = 0; i < fields.size(); ++i) {
        if (!fields[i].set)
            continue;
        if (fields[i].trailing && !runPlaced) {
            runPlaced = true;
            int32_t count = static_cast<int32_t>(fields.size() - i);
            // The count takes in each field from here to the end, set or not. With P = 4, a run of
            // 3 starts at slot 1 and fills 1 to 3; a run of 6 starts at slot 2 and ends with the
            // next line.
            int32_t target = count % P == 0 ? 0 : P - count % P;
            if (slot >= P)
                line += 1, slot = 0;
            if (target < slot)
                line += 1;
            slot = target;
        }
        // Wrapping waits until another field needs a slot, so an exactly full last line adds no
        // empty one to the count.
        if (slot >= P)
            line += 1, slot = 0;
        out[i] = DetailSlot{line, slot};
        ++slot;
    }
    if (lines)
        *lines = line + 1;
    return out;
}

}  // namespace table_geometry
