// A saved layout loaded into a table window on the test display: the header is painted
// with the loaded widths, hidden columns and "#" of strict order at once, and saving the
// window's layout gives back what was loaded.
#include <gtest/gtest.h>

#include <string>

#include "tests/table/memory_source.h"
#include "tests/table/table_on_screen.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "foundation/member.h"
#include "vuz/convertor/number.h"
#include "vuz/gdi/dpi.h"
#include "vuz/persist/message.h"
#include "vuz/table/filter_rows.h"
#include "vuz/table/table.h"

namespace {

using widgettest::FormWindow;

// A form that keeps its size when a child asks its top window to lay out again (the
// plain test form answers no size, so it would shrink to nothing).
class SizedForm : public FormWindow {
public:
    Point computeSize(int w, int h) override
    {
        return w == SIZE_MAXIMUM ? Point(SIZE_MAXIMUM, SIZE_MAXIMUM) : Point(0, 0);
    }
};

ITableColumn* numberColumn()
{
    return textColumn(ITEM_MEMBER(a, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

void addColumns(TableModel& m)
{
    for (const char* name : {"A", "B", "C"})
        m.addColumn(numberColumn(), name, 80, "", true, nullptr, false);
}

uint32_t rgb(int index)
{
    COLORREF c = GetSysColor(index);
    return static_cast<uint32_t>(GetRValue(c)) << 16 | GetGValue(c) << 8 | GetBValue(c);
}

std::string bytes(const string* s)
{
    return s ? std::string(s->data(), s->size()) : std::string("<absent>");
}

struct Rows : IFilterRows {
    int shown = 0;
    uint32_t filterRowCount() override { return 1; }
    void getFilterRow(uint32_t, string& column, int32_t& op, string& value) override
    {
        column = "B", op = 2, value = "7";
    }
    void ensureFilterRows(uint32_t) override {}
    void loadFilterRow(uint32_t, const string&, int32_t, const string&) override {}
    void showAndApply() override { ++shown; }
};

struct LayoutScreen : tabletest::TableOnScreen<> {

    void SetUp() override
    {
        for (uint32_t id = 1; id <= 30; ++id)
            source->add(id, static_cast<int32_t>(id * 3));
        table = createTable(false);
        addColumns(table->model());
        table->setSource(source);
        form = widgettest::makeForm<SizedForm>(Rect(Point(100, 100), Point(600, 260)), table);
        show();
    }
    // The left edge of a column in the header: where its highlight line is drawn.
    int32_t columnLeft(const char* name)
    {
        TableModel& m = table->model();
        int32_t x = 1;
        for (uint32_t i = 0; i < m.columnCount() && m.column(i)->name != name; ++i)
            if (m.column(i)->visible && m.column(i)->deviceWidth > 0)
                x += m.column(i)->deviceWidth;
        return x;
    }
};

TEST_F(LayoutScreen, LoadedLayoutIsPaintedAndSavedBack)
{
    // The layout, made on a table of the same columns without a window.
    TableModel plain(false);
    addColumns(plain);
    plain.column(4)->width = 150;  // A
    plain.column(5)->visible = 0;  // B
    plain.setStrictOrder(true);
    Reference<IMessage> layout(createMessage());
    saveTableLayout(plain, layout, nullptr, 0);

    int32_t header = table->dataTop() / 2;
    int32_t oldC = columnLeft("C");
    table->loadLayout(layout);
    EXPECT_TRUE(table->model().isStrictOrder());
    EXPECT_EQ(MulDiv(150, getDpi(), 96), table->model().column(4)->deviceWidth);
    int32_t newC = columnLeft("C");
    ASSERT_NE(oldC, newC);
    // No call but loadLayout: the window repaints by itself.
    screen::settle();
    screen::Capture shot = screen::captureClient(form);
    ASSERT_GT(shot.width, newC);
    ASSERT_GT(shot.height, header);
    uint32_t edge = rgb(COLOR_BTNHIGHLIGHT);
    EXPECT_EQ(edge, shot.at(newC, header));
    EXPECT_EQ(edge, shot.at(columnLeft("A"), header));
    // "#" shows in strict order: A starts after it and the flag column.
    EXPECT_EQ(1 + table->model().column(0)->deviceWidth + table->model().column(1)->deviceWidth,
              columnLeft("A"));

    Reference<IMessage> again(createMessage());
    table->saveLayout(again, 0);
    for (const char* key : {"cols", "order", "mode"})
        EXPECT_EQ(bytes(layout->get(key)), bytes(again->get(key))) << key;
    // The table's own filter bar has no rows: an empty list of row records.
    ASSERT_NE(nullptr, again->get("filters"));
    EXPECT_TRUE(unpackArray32(*again->get("filters")).empty());
}

TEST_F(LayoutScreen, LoadedViewModesKeepTheFirstRowInView)
{
    TableModel& m = table->model();
    m.setScrollPosition(m.rowTop(10));
    ASSERT_EQ(10, m.firstRowInView());
    TableModel plain(false);
    addColumns(plain);
    plain.setDetailMode(true);
    plain.setShowCategories(true);
    Reference<IMessage> layout(createMessage());
    saveTableLayout(plain, layout, nullptr, 0);
    table->loadLayout(layout);
    EXPECT_TRUE(m.isDetailMode());
    EXPECT_TRUE(m.isShowingCategories());
    EXPECT_EQ(10, m.firstRowInView());
    EXPECT_EQ(m.rowTop(10), m.scrollPosition());
}

TEST_F(LayoutScreen, FilterRowsGoThroughTheBarsRows)
{
    Rows rows;
    table->setFilterRows(&rows);
    Reference<IMessage> layout(createMessage());
    table->saveLayout(layout, 0x1000);
    ASSERT_NE(nullptr, layout->get("filters"));
    EXPECT_EQ(4u, layout->get("filters")->size());
    table->loadLayout(layout);
    EXPECT_EQ(1, rows.shown);
    table->setFilterRows(nullptr);
}

}  // namespace
