// The history-bars column: which elements become bars, where they stand, how high and in
// which colour they are, its text and its order.
#include <gtest/gtest.h>

#include "foundation/member.h"
#include "vuz/table/table_column.h"

namespace {

struct Record : public IBase {
    int32_t other = 0;
    vector<unsigned int> history;
};

member historyMember()
{
    Record probe;
    char* base = reinterpret_cast<char*>(static_cast<IBase*>(&probe));
    return member(static_cast<uint32_t>(reinterpret_cast<char*>(&probe.history) - base), mbr_type_Array);
}

Reference<Record> record(std::initializer_list<unsigned int> values)
{
    Reference<Record> r(new Record);
    for (unsigned int v : values)
        r->history.push_back(v);
    return r;
}

const Color green(0, 200, 0), yellow(220, 220, 0), red(230, 0, 0), defaultBlue(63, 187, 239);

// A cell 40 x 22 at (100, 10): bars stand on y = 31 and are at most 20 high.
Rect cell(int32_t width = 40)
{
    return Rect(Point(100, 10), Point(width, 22));
}

std::vector<CellBar> barsOf(ITableColumn* c, IBase* o, const Rect& r)
{
    std::vector<CellBar> bars;
    EXPECT_TRUE(c->historyBars(o, r, bars));
    return bars;
}

TEST(HistoryBars, EverySecondElementFromTheLastRightToLeft)
{
    // Maximum 100, no offset, thresholds 30 and 70: green below 30, yellow below 70,
    // else the last colour.
    const int32_t thresholds[] = {30, 70, 1000};
    const Color colours[] = {green, yellow, red};
    Reference<ITableColumn> c(historyBarsColumn(historyMember(), 0, 100, thresholds, colours, 3));
    Reference<Record> five = record({10, 20, 50, 40, 100});
    std::vector<CellBar> bars = barsOf(c, five, cell());
    ASSERT_EQ(3u, bars.size());
    struct {
        int32_t left, height;
        Color colour;
    } want[] = {
        {137, 20, red},     // the fifth element (100): the full height, below 1000
        {133, 10, yellow},  // the third (50)
        {129, 2, green},    // the first (10): 10 x 20 / 100
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].left, bars[i].rect.left);
        EXPECT_EQ(3, bars[i].rect.width());
        EXPECT_EQ(31, bars[i].rect.bottom);
        EXPECT_EQ(want[i].height, bars[i].rect.height());
        EXPECT_EQ(want[i].colour, bars[i].colour);
    }
    // One element, one bar; an empty array, none.
    Reference<Record> one = record({60});
    bars = barsOf(c, one, cell());
    ASSERT_EQ(1u, bars.size());
    EXPECT_EQ(137, bars[0].rect.left);
    EXPECT_EQ(yellow, bars[0].colour);
    Reference<Record> none = record({});
    EXPECT_TRUE(barsOf(c, none, cell()).empty());
}

TEST(HistoryBars, OnlyBarsThatFitTheCell)
{
    Reference<ITableColumn> c(historyBarsColumn(historyMember(), 0, 100, nullptr, nullptr, 0));
    Reference<Record> many = record({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20});
    // Width 12: lefts 109, 105, 101 fit; 97 does not.
    EXPECT_EQ(3u, barsOf(c, many, cell(12)).size());
    EXPECT_EQ(1u, barsOf(c, many, cell(3)).size());
    EXPECT_EQ(0u, barsOf(c, many, cell(2)).size());
    EXPECT_EQ(10u, barsOf(c, many, cell(200)).size());  // every second of twenty
    for (auto& b : barsOf(c, many, cell(200)))
        EXPECT_EQ(defaultBlue, b.colour) << "no colours given";
}

TEST(HistoryBars, HeightsAreClampedAndTheOffsetCounts)
{
    // Signal levels: elements are negative numbers, the offset lifts them into 0..100.
    struct {
        int32_t offset;
        uint32_t maximum;
        int32_t element;
        int32_t height;
    } cases[] = {
        {100, 100, -70, 6},                                   // c = 30: 30 x 20 / 100
        {100, 100, -100, 1},                                  // c = 0: at least one pixel
        {0, 100, -5, 1},                                      // c < 0 counts as 0
        {0, 100, 500, 20},                                    // above the maximum: the full height
        {0, 0, 7, 1},                                         // maximum 0: no division, the smallest bar
        {0, 0, 0, 1},        {INT32_MAX, 10, INT32_MAX, 20},  // no overflow on the way
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.element);
        Reference<ITableColumn> c(
            historyBarsColumn(historyMember(), k.offset, k.maximum, nullptr, nullptr, 0));
        Reference<Record> r = record({static_cast<unsigned int>(k.element)});
        std::vector<CellBar> bars = barsOf(c, r, cell());
        ASSERT_EQ(1u, bars.size());
        EXPECT_EQ(k.height, bars[0].rect.height());
    }
}

TEST(HistoryBars, TextOrderAndSetState)
{
    Reference<ITableColumn> c(historyBarsColumn(historyMember(), 0, 100, nullptr, nullptr, 0));
    Reference<Record> empty = record({}), a = record({1, 2}), b = record({1, 2, 0}),
                      big = record({0xFFFFFFFFu}), small = record({1});
    EXPECT_EQ("", c->getText(empty));
    EXPECT_EQ("0", c->getText(b));
    EXPECT_EQ("-1", c->getText(big));  // the last element as a signed number
    EXPECT_FALSE(c->isSet(empty));
    EXPECT_TRUE(c->isSet(small));
    EXPECT_FALSE(c->isAlwaysShown());
    EXPECT_EQ(-1, c->category(a));
    EXPECT_EQ("", c->tooltipText(a, false));
    // Element by element, unsigned; a proper prefix first.
    EXPECT_TRUE(c->less(a, b));
    EXPECT_FALSE(c->less(b, a));
    EXPECT_TRUE(c->less(small, big));
    EXPECT_TRUE(c->less(empty, small));
    EXPECT_FALSE(c->less(a, a));
}

TEST(HistoryBars, AFieldOfAnotherTypeShowsNothing)
{
    Record probe;
    member wrong(static_cast<uint32_t>(reinterpret_cast<char*>(&probe.other) -
                                       reinterpret_cast<char*>(static_cast<IBase*>(&probe))),
                 mbr_type_generic(4));
    Reference<ITableColumn> c(historyBarsColumn(wrong, 0, 100, nullptr, nullptr, 0));
    Reference<Record> r = record({5});
    EXPECT_TRUE(barsOf(c, r, cell()).empty());
    EXPECT_EQ("", c->getText(r));
    EXPECT_FALSE(c->isSet(r));
}

}  // namespace
