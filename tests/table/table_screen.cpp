// The table window on the test display with real keys, clicks and wheel turns.
#include <gtest/gtest.h>

#include "tests/table/memory_source.h"
#include "tests/table/table_on_screen.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/table/table.h"

namespace {

using widgettest::FormWindow;
using widgettest::makeForm;

using screen::clickAt;

struct TableScreen : tabletest::TableOnScreen<> {

    void open(uint32_t rows)
    {
        for (uint32_t id = 1; id <= rows; ++id)
            source->add(id, static_cast<int32_t>(id * 3));
        table = createTable(false);
        table->model().addColumn(textColumn(ITEM_MEMBER(a, mbr_type_generic(4)),
                                            integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false),
                                 "A", 80, "", true, nullptr, false);
        table->setSource(source);
        form = makeForm(Rect(Point(100, 100), Point(300, 260)), table);
        show();
    }
    // Screen point in the middle of a row that is in view.
    Point rowPoint(uint32_t row)
    {
        TableModel& m = table->model();
        int32_t y = table->dataTop() + m.rowTop(row) - m.scrollPosition() + m.rowHeightAt(row) / 2;
        return table->toScreen(Point(40, y));
    }
    int32_t rowClientY(uint32_t row)
    {
        TableModel& m = table->model();
        return table->dataTop() + m.rowTop(row) - m.scrollPosition() + m.rowHeightAt(row) / 2;
    }
};

const uint32_t selected = 0x9DC0EA;  // (157, 192, 234)

TEST_F(TableScreen, ClickAndShiftDownSelectAndPaintTheSelectionColour)
{
    open(40);
    Point p = rowPoint(2);
    clickAt(p);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().isSelected(2) && table->hasFocus(); }));
    screen::pressKey(VK_DOWN, false, true);
    screen::pressKey(VK_DOWN, false, true);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().selectionCount() == 3; }));
    EXPECT_TRUE(table->model().isSelected(4));
    EXPECT_FALSE(table->model().isSelected(5));
    screen::settle();
    screen::Capture shot = screen::captureClient(form);
    EXPECT_EQ(selected, shot.at(120, rowClientY(3)));
    EXPECT_EQ(selected, shot.at(120, rowClientY(4)));
    EXPECT_NE(selected, shot.at(120, rowClientY(6)));
    // Shift+Up gives row 4 back.
    screen::pressKey(VK_UP, false, true);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().selectionCount() == 2; }));
    screen::settle();
    shot = screen::captureClient(form);
    EXPECT_NE(selected, shot.at(120, rowClientY(4)));
}

TEST_F(TableScreen, WheelScrollsAndFollowTailKeepsTheLastRow)
{
    open(60);
    Point p = rowPoint(1);
    screen::moveMouse(p.x, p.y);
    screen::wheel(p.x, p.y, -120);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().scrollPosition() > 0; }));
    int32_t after = table->model().scrollPosition();
    screen::wheel(p.x, p.y, 120);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().scrollPosition() < after; }));

    table->setFollowTail(true);
    clickAt(p);
    screen::pressKey(VK_END);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().isRowFullyVisible(59); }));
    for (uint32_t id = 61; id <= 65; ++id)
        source->liveAdd(id, 1000 + id);
    EXPECT_TRUE(table->model().isRowFullyVisible(64));
    screen::settle();
    // The new last row is painted at the bottom of the view.
    int32_t y = rowClientY(64);
    screen::Capture shot = screen::captureClient(form);
    EXPECT_GT(shot.height, y);
}

TEST_F(TableScreen, ScrollBarShowsAndItsArrowScrollsARow)
{
    open(60);
    IScrollBar* bar = table->verticalBar();
    ASSERT_NE(nullptr, bar);
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->isVisible(); }));
    Rect down = bar->partRect(2);
    ASSERT_FALSE(down.isNull());
    clickAt(table->toScreen(Point((down.left + down.right) / 2, (down.top + down.bottom) / 2)));
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().scrollPosition() > 0; }));
    EXPECT_EQ(table->model().rowHeight(), table->model().scrollPosition());
    EXPECT_EQ(table->model().scrollPosition(), bar->getPosition());
    // Rows are not painted under the bar.
    screen::settle();
    screen::Capture shot = screen::captureClient(form);
    EXPECT_NE(0xFFFFFFu, shot.at((down.left + down.right) / 2, (down.top + down.bottom) / 2));
}

TEST_F(TableScreen, TooltipsOfCellsAndHeaders)
{
    open(5);
    // Narrow column: the number does not fit and shows in the tooltip; the header tells
    // what pressing "#" does.
    table->model().column(SYS_COLUMNS_CNT)->deviceWidth = 8;
    table->model().column(0)->visible = true;
    table->model().column(0)->deviceWidth = 24;
    screen::settle();
    int32_t y = rowClientY(1);
    EXPECT_EQ("6", table->tooltipTextAt(Point(24 + 24 + 3, y)));
    EXPECT_EQ("press to active strict ordering mode", table->tooltipTextAt(Point(5, 4)));
    table->model().column(SYS_COLUMNS_CNT)->deviceWidth = 120;
    EXPECT_EQ("", table->tooltipTextAt(Point(24 + 24 + 3, y)));
}

TEST_F(TableScreen, EmptyTableLinkShowsAll)
{
    source->empty = "Nothing matches the filter.";
    source->link = true;
    open(0);
    ASSERT_TRUE(screen::pumpUntil([&] { return !table->linkRect().isNull(); }));
    Rect l = table->linkRect();
    screen::Capture shot = screen::captureClient(form);
    EXPECT_GT(shot.count(0xFF0000), 10u) << "the empty text in red";
    EXPECT_GT(shot.count(0x0000FF), 10u) << "the link in blue";
    Point c = table->toScreen(Point((l.left + l.right) / 2, (l.top + l.bottom) / 2));
    clickAt(c);
    ASSERT_TRUE(screen::pumpUntil([&] { return source->showAllCalls == 1; }));
}

// A user may keep the table after its window is gone (a pane that drops its form
// first): the table's scroll bars went with the window, and letting the table go later
// must not touch them.
TEST_F(TableScreen, TableHeldPastItsWindowGoesQuietly)
{
    open(40);
    Reference<IWindow> held(table);
    form->destroy();
    form = nullptr;
    screen::settle();
    // Churn the heap so that freed bars are reused before the table goes.
    for (int i = 0; i < 200; ++i) {
        Reference<IWindow> other(createTable(false));
    }
    held = nullptr;
    SUCCEED();
}

}  // namespace
