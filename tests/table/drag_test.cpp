// The arithmetic of the table's drags: resize limits, column and row insertion points,
// where a row move lands, the drop auto-scroll steps, and the listener events.
#include <gtest/gtest.h>

#include "tests/table/memory_source.h"
#include "vuz/convertor/number.h"
#include "vuz/table/table_drag.h"
#include "vuz/table/table_event.h"
#include "vuz/table/table_model.h"

namespace {

using namespace table_drag;

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

TEST(TableDrag, ResizedWidthStaysWithinSixAndTheDataWidth)
{
    struct {
        int32_t old, dx, left, data, expected;
    } cases[] = {
        {80, 20, 50, 400, 100},   // plain growth
        {80, -100, 50, 400, 6},   // never below 6
        {80, 500, 50, 400, 346},  // data width - left - 4
        {80, 0, 398, 400, 6},     // no room at all: still 6
        {10, -4, 0, 400, 6},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.expected, resizedWidth(c.old, c.dx, c.left, c.data)) << c.old << " " << c.dx;
}

struct Columns : ::testing::Test {
    TableModel model{false};
    // Visible: "" (24) at x 1..25, A (80) at 25..105, B (60) at 105..165, Comment (100)
    // at 165..265 when shown.
    void SetUp() override
    {
        model.addColumn(intColumn(&Item::a), "A", 80, "", true, nullptr, false);
        model.addColumn(intColumn(&Item::b), "B", 60, "", true, nullptr, false);
    }
};

TEST_F(Columns, InsertionIndexFollowsTheMiddleOfTheColumnUnderX)
{
    EXPECT_EQ(25, columnLeft(model, 1, SYS_COLUMNS_CNT));
    EXPECT_EQ(105, columnLeft(model, 1, SYS_COLUMNS_CNT + 1));
    struct {
        int32_t x;
        uint32_t at;
    } cases[] = {
        {-5, SYS_COLUMNS_CNT},       // left of the table
        {10, SYS_COLUMNS_CNT},       // over the flag column: never before the user columns
        {30, SYS_COLUMNS_CNT},       // first half of A
        {70, SYS_COLUMNS_CNT + 1},   // second half of A
        {110, SYS_COLUMNS_CNT + 1},  // first half of B
        {150, SYS_COLUMNS_CNT + 2},  // second half of B
        {500, model.columnCount()},  // right of the last visible column
    };
    for (auto& c : cases)
        EXPECT_EQ(c.at, columnInsertionIndex(model, 1, c.x)) << c.x;
    // A horizontal offset moves every edge.
    EXPECT_EQ(SYS_COLUMNS_CNT + 1, columnInsertionIndex(model, -40, 30));
}

TEST_F(Columns, AColumnDroppedPastCommentLandsBehindIt)
{
    uint32_t comment = static_cast<uint32_t>(model.commentColumnIndex());
    model.column(comment)->visible = 1;
    uint32_t at = columnInsertionIndex(model, 1, 250);  // second half of "Comment"
    EXPECT_EQ(model.columnCount(), at);
    model.moveColumn(SYS_COLUMNS_CNT, at);
    EXPECT_EQ("A", model.column(model.columnCount() - 1)->name);
    EXPECT_EQ("Comment", model.column(model.columnCount() - 2)->name);
}

struct Rows : ::testing::Test {
    Reference<MemorySource> source = new MemorySource;
    TableModel model{true};
    void SetUp() override
    {
        for (uint32_t id = 1; id <= 5; ++id)
            source->add(id * 10, static_cast<int32_t>(id));
        model.setRowHeight(20);
        model.setPageHeight(60);
        model.setSource(source);
    }
};

TEST_F(Rows, RowInsertionIsTheRowUnderThePointMovedEightPixelsDown)
{
    struct {
        int32_t y;
        uint32_t at;
    } cases[] = {
        {-30, 0}, {-9, 0}, {0, 0}, {11, 0}, {12, 1}, {31, 1}, {32, 2}, {91, 4}, {92, 5}, {500, 5},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.at, rowInsertionIndex(model, c.y)) << c.y;
}

TEST_F(Rows, RowMoveTargetsAndFocus)
{
    // Released over all but the last 8 pixels of itself: the target is the row's own id.
    uint32_t at = rowInsertionIndex(model, 2 * 20 + 5);
    RowMove m = rowMove(model, 2, at);
    EXPECT_EQ(30, m.target);
    EXPECT_EQ(2, m.focus);
    // Down past the next row: focus one less than the insertion point.
    m = rowMove(model, 1, 4);
    EXPECT_EQ(50, m.target);
    EXPECT_EQ(3, m.focus);
    // Up.
    m = rowMove(model, 3, 0);
    EXPECT_EQ(10, m.target);
    EXPECT_EQ(0, m.focus);
    // At the end: no target, the last row focused.
    m = rowMove(model, 0, 5);
    EXPECT_EQ(-1, m.target);
    EXPECT_EQ(4, m.focus);
}

TEST(TableDrag, HoverScrollStepsGrowAfterTwoFourAndEightSteps)
{
    HoverScroll h;
    uint64_t t = 1000;
    EXPECT_EQ(0, h.step(true, t));  // the first hover only starts the clock
    EXPECT_EQ(0, h.step(true, t + 299));
    std::vector<int32_t> steps;
    for (int i = 1; i <= 10; ++i)
        steps.push_back(h.step(true, t + 300 * static_cast<uint64_t>(i)));
    EXPECT_EQ((std::vector<int32_t>{1, 1, 2, 2, 4, 4, 4, 4, 8, 8}), steps);
    // Leaving the zone starts over.
    EXPECT_EQ(0, h.step(false, t + 4000));
    EXPECT_EQ(0, h.step(true, t + 4300));
    EXPECT_EQ(1, h.step(true, t + 4600));
}

TEST(TableDrag, EventsCarryWhatTheyWereGivenAndHoldTheirParts)
{
    Reference<Item> row = new Item;
    Reference<Item> table = new Item;  // stands in for the table's counted part
    {
        Reference<TableEvent> e(new TableEvent(nullptr, table, row, 2, 70, true));
        EXPECT_EQ(row.get(), e->getObject());
        EXPECT_EQ(2, e->getColumn());
        EXPECT_EQ(0, e->reserved());
        EXPECT_EQ(70, e->getTarget());
        EXPECT_TRUE(e->isDoubleClick());
        EXPECT_EQ(2, table->refCount()) << "the event holds the table";
    }
    EXPECT_EQ(1, table->refCount());
    Reference<ShortcutEvent> s(new ShortcutEvent(7, 0x80000000u | 'K'));
    EXPECT_EQ(7, s->getValue());
    EXPECT_EQ(0x80000000u | 'K', s->getKey());
}

}  // namespace
