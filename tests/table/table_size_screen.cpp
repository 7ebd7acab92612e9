// The table window's preferred size, the flag column's width, sizes at 96, 120 and 144
// DPI, and history bars painted in a real window on the test display.
#include <gtest/gtest.h>

#include <algorithm>

#include "tests/table/memory_source.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/table/table.h"

namespace {

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

struct Sized : ::testing::Test {
    Reference<TableWindow> table;
    void SetUp() override
    {
        setDpi(96, 96);
        table = createTable(false);
        table->model().addColumn(intColumn(&Item::a), "A", 80, "", true, nullptr, false);
        table->model().addColumn(intColumn(&Item::b), "B", 50, "", false, nullptr, false);
        table->dpiChanged();
    }
    void TearDown() override
    {
        table = nullptr;
        setDpi(96, 96);
    }
    int32_t R() { return table->model().rowHeight(); }
    int32_t H() { return table->dataTop() - 1; }
};

TEST_F(Sized, PreferredSizeFollowsTheHintsAndThePreferredRows)
{
    // Visible at first: the flag column (24) and user column A (80); "#" shows only in
    // strict order, B and "Comment" are hidden.
    const int32_t base = H() + 3 * R() + 2;
    struct {
        int32_t rows;
        bool force;
        int w, h;
        int32_t width, height;
    } cases[] = {
        {15, false, -1, -1, 20 + 24 + 80, base + 14 * R()},
        {15, false, 500, -1, 500, base + 14 * R()},     // a larger hint wins
        {15, false, 10, -1, 20 + 24, base + 14 * R()},  // a hint: system columns only
        {15, false, -1, 30, 20 + 24 + 80, base},        // a height hint: three rows
        {15, false, -1, 2000, 20 + 24 + 80, 2000},      // at least the hint
        {5, false, -1, -1, 20 + 24 + 80, base + 4 * R()},
        {5, false, -1, 30, 20 + 24 + 80, base},
        {5, true, -1, 30, 20 + 24 + 80, base + 4 * R()},  // forced: the rows in spite of the hint
        {1, true, -1, -1, 20 + 24 + 80, base},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(testing::Message() << k.rows << (k.force ? " forced, " : ", ") << k.w << " x " << k.h);
        table->setPreferredRows(k.rows, k.force);
        Point size = table->computeSize(k.w, k.h);
        EXPECT_EQ(k.width, size.x);
        EXPECT_EQ(k.height, size.y);
    }
    // Strict order shows "#" (24 more); a visible user column counts only without a hint.
    table->setPreferredRows(15, false);
    table->model().setStrictOrder(true);
    EXPECT_EQ(20 + 24 + 24 + 80, table->computeSize(-1, -1).x);
    table->model().setColumnVisible(1u, true);
    EXPECT_EQ(20 + 24 + 24 + 80 + 50, table->computeSize(-1, -1).x);
    EXPECT_EQ(20 + 24 + 24, table->computeSize(0, -1).x);
}

TEST_F(Sized, FlagColumnWidthInCharactersAndHiding)
{
    Reference<IDC> dc(createScreenDC());
    ASSERT_TRUE(dc);
    dc->selectFont(getDefaultGUIFont());
    int32_t x = dc->getTextExtent(string("X")).x;
    ASSERT_GT(x, 3);
    TableColumnRecord* flags = table->model().column(1);
    table->setFlagColumnWidth(3);
    EXPECT_EQ(3 * x + 6, flags->width);
    EXPECT_EQ(3 * x + 6, flags->deviceWidth);
    EXPECT_TRUE(flags->visible);
    EXPECT_EQ(20 + 3 * x + 6 + 80, table->computeSize(-1, -1).x);
    table->setFlagColumnWidth(0);
    EXPECT_FALSE(flags->visible);
    EXPECT_EQ(20 + 80, table->computeSize(-1, -1).x);
    table->showFlagColumn(true);
    EXPECT_TRUE(flags->visible);
    EXPECT_EQ(20 + 3 * x + 6 + 80, table->computeSize(-1, -1).x);
    table->showFlagColumn(false);
    EXPECT_FALSE(flags->visible);
}

TEST_F(Sized, ColumnsHeaderAndRowsFollowTheDpi)
{
    int32_t rowAt96 = R();
    for (int dpi : {96, 120, 144}) {
        SCOPED_TRACE(dpi);
        setDpi(dpi, 96);
        table->dpiChanged();
        EXPECT_EQ(80 * dpi / 96, table->model().column(SYS_COLUMNS_CNT)->deviceWidth);
        EXPECT_EQ(50 * dpi / 96, table->model().column(SYS_COLUMNS_CNT + 1)->deviceWidth);
        EXPECT_EQ(24 * dpi / 96, table->model().column(1)->deviceWidth);
        EXPECT_EQ(80, table->model().column(SYS_COLUMNS_CNT)->width) << "kept at 96 DPI";
        // A row holds a 16-pixel icon above its grid line.
        EXPECT_EQ(std::max<int32_t>(emToPixels(1.15f), scaleToDpi(16) + 1), R());
        EXPECT_EQ(emToPixels(1.3f), H());
        if (dpi == 144) {
            EXPECT_GT(R(), rowAt96);
        }
        EXPECT_EQ(20 + (24 + 80) * dpi / 96, table->computeSize(-1, -1).x);
        // The flag column's width in characters is kept at 96 DPI too.
        table->setFlagColumnWidth(2);
        TableColumnRecord* flags = table->model().column(1);
        EXPECT_EQ(flags->width * dpi / 96, flags->deviceWidth);
        table->setFlagColumnWidth(0);
        table->showFlagColumn(true);
        flags->width = 24;
        table->dpiChanged();
    }
}

// A record with a history array beside the test items' fields.
struct HistoryItem : Item {
    vector<unsigned int> history;
};

TEST(TableBars, HistoryBarsArePaintedAtTheRightOfTheCell)
{
    setDpi(96, 96);
    Reference<MemorySource> source = new MemorySource;
    HistoryItem* row = new HistoryItem;
    row->id = 1;
    for (unsigned int v : {100u, 0u, 50u, 0u, 100u})
        row->history.push_back(v);
    source->items.push_back(row);
    HistoryItem probe;
    member field(static_cast<uint32_t>(reinterpret_cast<char*>(&probe.history) -
                                       reinterpret_cast<char*>(static_cast<IBase*>(&probe))),
                 mbr_type_Array);
    const int32_t thresholds[] = {60};
    const Color colours[] = {Color(0, 160, 0), Color(200, 0, 200)};
    TableWindow* table = createTable(false);
    table->model().addColumn(historyBarsColumn(field, 0, 100, thresholds, colours, 2), "History", 60, "",
                             true, nullptr, false);
    // A column after it, so that "History" keeps its width (the last column reaches the
    // table's right edge).
    table->model().addColumn(historyBarsColumn(field, 0, 100, thresholds, colours, 2), "After", 60, "", true,
                             nullptr, false);
    table->setSource(source);
    widgettest::FormWindow* form = widgettest::makeForm(Rect(Point(100, 100), Point(300, 200)), table);
    ASSERT_TRUE(screen::bringToFront(form->getHandle()));
    screen::settle();
    screen::Capture shot = screen::captureClient(form);
    // The cell of column "History" spans x = 1 + 24 .. 1 + 24 + 60; the cell is narrowed
    // to end 3 pixels before that, and the newest bar stands in its last 3 pixels.
    int32_t cellRight = 1 + 24 + 60 - 3;
    int32_t rowTop = table->dataTop();
    int32_t R = table->model().rowHeight();
    int32_t bottom = rowTop + R - 1 - 2;  // the lowest pixel of a bar
    EXPECT_EQ(0xC800C8u, shot.at(cellRight - 2, bottom)) << "the newest element (100) in the last colour";
    EXPECT_EQ(0xC800C8u, shot.at(cellRight - 2, bottom - (R - 4))) << "at full height";
    EXPECT_EQ(0x00A000u, shot.at(cellRight - 6, bottom)) << "50 is below the threshold 60";
    EXPECT_NE(0x00A000u, shot.at(cellRight - 6, bottom - (R - 4))) << "at half height";
    EXPECT_EQ(0xC800C8u, shot.at(cellRight - 10, bottom)) << "the oldest element";
    EXPECT_NE(0xC800C8u, shot.at(cellRight - 14, bottom)) << "three bars only";
    EXPECT_NE(0xC800C8u, shot.at(cellRight - 4, bottom)) << "a gap between bars";
    form->destroy();
    screen::settle();
}

}  // namespace
