// The table's horizontal arithmetic and detail layout: the extent, the column at an
// offset, the scroll steps, pairs per line and the pair slots; and the model's detail
// mode (row heights, the switch keeping the first row in view, the name width) and the
// columns of horizontal scrolling.
#include <gtest/gtest.h>

#include "tests/table/memory_source.h"
#include "vuz/convertor/number.h"
#include "vuz/table/table_geometry.h"
#include "vuz/table/table_model.h"

namespace {

using namespace table_geometry;
typedef std::vector<int32_t> Widths;

TEST(Geometry, HorizontalExtent)
{
    struct {
        Widths widths;
        int32_t data, extent;
    } cases[] = {
        {{}, 100, 0},
        {{50, 50}, 120, 100},                      // fits: no scrolling
        {{50, 50, 20}, 120, 120},                  // exactly fits
        {{50, 50, 50, 50}, 120, 220},              // largest position 100 = column 2's left edge
        {{30, 200, 40, 40}, 120, 30 + 120 + 200},  // 40 + 40 + 200 exceeds at column 1
        {{100, 100, 100}, 150, 100 + 150 + 100},   // each column alone fits
        {{50, 300}, 120, 350},                     // the last column alone is wider: its end
        {{300}, 120, 300},
    };
    for (auto& c : cases) {
        int32_t e = horizontalExtent(c.widths, c.data);
        EXPECT_EQ(c.extent, e) << c.widths.size() << " columns in " << c.data;
        // The largest position shows the last column's right edge inside the data area.
        int32_t most = clampHorizontal(c.widths, 1 << 30, c.data);
        EXPECT_GE(most + c.data, leftEdge(c.widths, c.widths.size()));
        if (e > c.data)
            EXPECT_EQ(e - c.data, most);
        else
            EXPECT_EQ(0, most);
    }
}

TEST(Geometry, ColumnAtOffset)
{
    Widths w = {24, 0, 80, 40};
    int32_t offset = -1;
    struct {
        int32_t x, column, offset;
    } cases[] = {{-1, -1, 0},  {0, 0, 0},   {23, 0, 23},  {24, 2, 0},
                 {103, 2, 79}, {104, 3, 0}, {143, 3, 39}, {144, -1, 0}};
    for (auto& c : cases) {
        EXPECT_EQ(c.column, columnAtOffset(w, c.x, &offset)) << c.x;
        EXPECT_EQ(c.offset, offset) << c.x;
    }
    EXPECT_EQ(104, leftEdge(w, 3));
    EXPECT_EQ(144, leftEdge(w, 9));
}

// The last column grows to the data width when the row ends before it, never shrinks.
TEST(Geometry, FillDataWidth)
{
    struct {
        Widths in;
        int32_t dataWidth;
        Widths out;
    } cases[] = {
        {{24, 80, 40}, 300, {24, 80, 196}},
        {{24, 80, 40}, 144, {24, 80, 40}},
        {{24, 80, 40}, 100, {24, 80, 40}},
        {{24, 0, 0}, 50, {24, 0, 26}},
        {{}, 300, {}},
    };
    for (auto& c : cases) {
        Widths w = c.in;
        fillDataWidth(w, c.dataWidth);
        EXPECT_EQ(c.out, w) << c.dataWidth;
    }
}

TEST(Geometry, HorizontalSteps)
{
    // Six columns of 100 in a data area of 250: extent 100*3 + 250 + 100 = 650, largest 400.
    Widths w(6, 100);
    ASSERT_EQ(650, horizontalExtent(w, 250));
    struct {
        int32_t from;
        int step;
        int32_t to;
    } cases[] = {
        {0, STEP_LEFT, 0},           {120, STEP_LEFT, 100},  // 20 into column 1: to its start
        {110, STEP_LEFT, 0},                                 // at most 15 in: to the column before
        {0, STEP_RIGHT, 100},        {80, STEP_RIGHT, 100},  // 20 of column 0 still show: to column 1
        {90, STEP_RIGHT, 200},                               // at most 15 show: past the next one too
        {350, STEP_RIGHT, 400},                              // clamped to the largest position
        {300, STEP_PAGE_LEFT, 100},                          // two whole columns fit in 250
        {320, STEP_PAGE_LEFT, 100},                          // from the current column's start
        {50, STEP_PAGE_LEFT, 0},     {0, STEP_PAGE_RIGHT, 200}, {150, STEP_PAGE_RIGHT, 300},
        {300, STEP_PAGE_RIGHT, 400}, {170, STEP_LEFTMOST, 0},   {170, STEP_RIGHTMOST, 400},
    };
    for (auto& c : cases)
        EXPECT_EQ(c.to, horizontalStep(w, c.from, 250, c.step, 0)) << c.from << " step " << c.step;
    EXPECT_EQ(123, horizontalStep(w, 0, 250, STEP_THUMB, 123));
    EXPECT_EQ(400, horizontalStep(w, 0, 250, STEP_THUMB, 9999));
    EXPECT_EQ(0, horizontalStep(w, 200, 250, STEP_THUMB, -5));
    // Columns that fit never scroll.
    EXPECT_EQ(0, horizontalStep(Widths{50, 50}, 0, 250, STEP_RIGHT, 0));
}

TEST(Geometry, PairsPerLineAndSlots)
{
    EXPECT_EQ(1, pairsPerLine(300, 300, 80, 120));
    EXPECT_EQ(1, pairsPerLine(300, 400, 80, 120));
    EXPECT_EQ(1, pairsPerLine(300, 248, 80, 120));  // 52 more: no further pair
    EXPECT_EQ(3, pairsPerLine(700, 248, 80, 120));  // 452 more: two further pairs
    EXPECT_EQ(1, pairsPerLine(700, 0, 0, 0));
    EXPECT_EQ(0, detailExtraLines(0, 3));
    EXPECT_EQ(0, detailExtraLines(3, 3));
    EXPECT_EQ(2, detailExtraLines(7, 3));
    EXPECT_EQ(6, detailExtraLines(7, 1));

    int32_t lines = 0;
    // Seven set fields, three to a line: three lines, the last holding one pair.
    std::vector<DetailField> seven(7, DetailField{true, false});
    std::vector<DetailSlot> s = detailSlots(seven, 3, &lines);
    EXPECT_EQ(3, lines);
    EXPECT_EQ(2, s[6].line);
    EXPECT_EQ(0, s[6].slot);
    EXPECT_EQ(1, s[4].slot);

    // Unset fields take no slot.
    std::vector<DetailField> gaps = {{true, false}, {false, false}, {true, false}};
    s = detailSlots(gaps, 3, &lines);
    EXPECT_EQ(1, lines);
    EXPECT_EQ(-1, s[1].slot);
    EXPECT_EQ(1, s[2].slot);

    // A trailing run of two always-shown fields ends in a line's last slot: one set field,
    // then the run jumps to slot 1.
    std::vector<DetailField> run = {{true, false}, {true, true}, {true, true}};
    s = detailSlots(run, 3, &lines);
    EXPECT_EQ(1, lines);
    EXPECT_EQ(1, s[1].slot);
    EXPECT_EQ(2, s[2].slot);
    // Its slot is behind the current one: a new line for it.
    std::vector<DetailField> late = {{true, false}, {true, false}, {true, false},
                                     {true, false}, {true, true},  {true, true}};
    s = detailSlots(late, 3, &lines);
    EXPECT_EQ(2, lines);
    EXPECT_EQ(1, s[4].line);
    EXPECT_EQ(1, s[4].slot);
    EXPECT_EQ(2, s[5].slot);
    // A run of three (remainder 0) starts a line.
    std::vector<DetailField> three = {{true, false}, {true, true}, {true, true}, {true, true}};
    s = detailSlots(three, 3, &lines);
    EXPECT_EQ(2, lines);
    EXPECT_EQ(1, s[1].line);
    EXPECT_EQ(0, s[1].slot);
}

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

struct Detail : ::testing::Test {
    Reference<MemorySource> source = new MemorySource;
    TableModel model{true};

    // Seven set fields per row (text columns are always set).
    void start(uint32_t rows)
    {
        const char* names[] = {"Alpha", "B", "C", "D", "E", "F", "G"};
        for (const char* n : names)
            model.addColumn(intColumn(&Item::a), n, 60, "", true, nullptr, false);
        for (uint32_t id = 1; id <= rows; ++id)
            source->add(id, static_cast<int32_t>(id));
        model.setRowHeight(10);
        model.setSource(source);
        model.attach();
        model.setPageHeight(100);
    }
};

TEST_F(Detail, RowHeightsFollowPairsPerLine)
{
    start(20);
    model.setPairsPerLine(3);
    EXPECT_EQ(10, model.rowHeightAt(0));
    model.setDetailMode(true);
    EXPECT_TRUE(model.column(2)->visible);
    EXPECT_TRUE(model.column(3)->visible);
    EXPECT_EQ(30, model.rowHeightAt(0));  // 7 pairs, 3 to a line
    EXPECT_EQ(600, model.contentHeight());
    model.setPairsPerLine(7);
    EXPECT_EQ(10, model.rowHeightAt(5));
    model.setPairsPerLine(2);
    EXPECT_EQ(40, model.rowHeightAt(5));
    // A problem line comes on top.
    source->items[2]->problems.push_back("broken");
    source->fire(TABLE_CHANGED, 3);
    EXPECT_EQ(50, model.rowHeightAt(2));
    model.setDetailMode(false);
    EXPECT_FALSE(model.column(2)->visible);
    EXPECT_EQ(10, model.rowHeightAt(0));
    EXPECT_EQ(20, model.rowHeightAt(2));
}

TEST_F(Detail, SwitchKeepsTheFirstRowInViewAndCanBeForbidden)
{
    start(40);
    model.setPairsPerLine(3);
    model.setScrollPosition(12 * 10);
    ASSERT_EQ(12, model.firstRowInView());
    model.setDetailMode(true);
    EXPECT_EQ(12, model.firstRowInView());
    EXPECT_EQ(12 * 30, model.scrollPosition());
    model.setDetailMode(false);
    EXPECT_EQ(12, model.firstRowInView());
    EXPECT_EQ(120, model.scrollPosition());

    model.allowDetailMode(false);
    model.setDetailMode(true);
    EXPECT_FALSE(model.isDetailMode());
}

int32_t fiveEach(const string& text, void*)
{
    return 5 * static_cast<int32_t>(text.size());
}

TEST_F(Detail, NameWidthAndHorizontalColumns)
{
    start(1);
    // "Alpha:" is 30, plus 16 for the icon; "Comment" counts only as a column.
    EXPECT_EQ(10 + 46, model.detailNameWidth(fiveEach, nullptr));
    model.setCommentColumn(true);
    EXPECT_EQ(10 + 46, model.detailNameWidth(fiveEach, nullptr));  // "Comment:" is 40
    model.column(5)->name = "Much longer";
    EXPECT_EQ(10 + 60, model.detailNameWidth(fiveEach, nullptr));
    model.setCommentColumn(false);

    std::vector<uint32_t> indexes;
    std::vector<int32_t> widths;
    model.horizontalColumns(indexes, widths);
    // "#" (strict order), "", then the seven user columns.
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 4, 5, 6, 7, 8, 9, 10}), indexes);
    EXPECT_EQ(24, widths[0]);
    model.column(2)->deviceWidth = 56;
    model.setDetailMode(true);
    model.horizontalColumns(indexes, widths);
    EXPECT_EQ(std::vector<uint32_t>({0, 1, 2, 3}), indexes);
    EXPECT_EQ(Widths({24, 24, 56, 120}), widths);
}

TEST_F(Detail, FindSearchesHiddenColumnsInDetailMode)
{
    start(5);
    model.addColumn(textColumn(ITEM_MEMBER(b, mbr_type_generic(4)),
                               integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false),
                    "Hidden", 60, "", false, nullptr, false);
    source->items[3]->b = 4242;
    model.refresh();
    EXPECT_EQ(-1, model.find("4242", false));
    model.setDetailMode(true);
    EXPECT_EQ(3, model.find("4242", false));
}

}  // namespace
