// Graph models: the sliding history of live samples and the decoding of the history
// arrays that the router sends.
#include <gtest/gtest.h>

#include "tests/convertor/test_host.h"

#include <initializer_list>

#include "vuz/convertor/host.h"
#include "vuz/convertor/number.h"
#include "vuz/graph/array_graph_model.h"
#include "vuz/graph/sliding_graph_model.h"

namespace {

std::string text(string const& s)
{
    return std::string(s.c_str(), s.size());
}

// The router's clock as the shell reports it: booted at the given moment (seconds since
// 1970); installed for the fixture's lifetime.
struct RouterClock : TestConvertorHost {
    explicit RouterClock(int64_t bootMoment) { boot = (uint64_t)bootMoment * 100; }
};

IConvertor* plainNumbers()
{
    return bigNumberConvertor(0, UINT64_MAX, UINT64_MAX);
}

vector<int32_t> numbersOf(std::initializer_list<int32_t> list)
{
    vector<int32_t> numbers;
    for (int32_t v : list)
        numbers.push_back(v);
    return numbers;
}

// Feeds value = index + 1 on line 0 (line 1 stays without values) for every index of
// [from, to), then the extra indices in order.
struct SlidingCase {
    const char* name;
    unsigned history;
    unsigned from, to;
    std::initializer_list<unsigned> extra;
    unsigned first, end;
    uint64_t maximum;
};

const SlidingCase slidingCases[] = {
    {"short run keeps all", 300, 0, 10, {}, 0, 10, 10},
    {"once a second keeps 300", 300, 0, 1000, {}, 700, 1000, 1000},
    {"history below 300 keeps 300", 50, 0, 1000, {}, 700, 1000, 1000},
    {"history 500 keeps 500", 500, 0, 1000, {}, 500, 1000, 1000},
    {"history 500 advances by one", 500, 0, 1000, {1000}, 501, 1001, 1001},
    {"jump past the history starts over", 300, 10, 20, {1019}, 1019, 1020, 1020},
    {"jump inside the history drops the oldest", 300, 0, 300, {310}, 11, 311, 311},
    {"gap leaves room for the missing samples", 300, 0, 2, {5}, 0, 6, 6},
    {"index before first starts over", 300, 100, 110, {50}, 50, 51, 51},
    {"uptime near the 32-bit end", 300, 0xFFFFFF00u, 0xFFFFFF10u, {}, 0xFFFFFF00u, 0xFFFFFF10u, 0xFFFFFF10u},
};

TEST(SlidingGraphModel, HistoryTable)
{
    for (const SlidingCase& c : slidingCases) {
        SCOPED_TRACE(c.name);
        Reference<IGraphModel> model = createSlidingGraphModel(2, "");
        model->setHistory(c.history);
        for (unsigned i = c.from; i != c.to; i++)
            model->setValue(0, i, i + 1);
        for (unsigned i : c.extra)
            model->setValue(0, i, i + 1);
        Rect range = model->getRange();
        EXPECT_EQ((unsigned)range.left, c.first);
        EXPECT_EQ((unsigned)range.right, c.end);
        EXPECT_EQ(range.top, 0);
        EXPECT_EQ(range.bottom, 0);
        EXPECT_EQ(model->getMaximum(), c.maximum);
        // The newest sample is there; line 1 has no values; outside the range nothing.
        EXPECT_EQ(model->getValue(0, c.end - 1), (uint64_t)c.end);
        EXPECT_EQ(model->getValue(1, c.end - 1), GRAPH_NONE);
        EXPECT_EQ(model->getValue(0, c.end), GRAPH_NONE);
        EXPECT_EQ(model->getValue(0, c.first - 1), GRAPH_NONE);
        EXPECT_EQ(model->getValue(2, c.first), GRAPH_NONE);
    }
}

TEST(SlidingGraphModel, GapsAreNoneAndIgnoredByTheMaximum)
{
    Reference<IGraphModel> model = createSlidingGraphModel(1, "");
    model->setValue(0, 10, 7);
    model->setValue(0, 14, 3);
    EXPECT_EQ(model->getValue(0, 10), 7u);
    for (unsigned i = 11; i < 14; i++)
        EXPECT_EQ(model->getValue(0, i), GRAPH_NONE) << i;
    EXPECT_EQ(model->getMaximum(), 7u);
    // A later value fills a gap in place.
    model->setValue(0, 12, 9);
    EXPECT_EQ(model->getValue(0, 12), 9u);
    EXPECT_EQ(model->getMaximum(), 9u);
    // A line outside the model is ignored.
    model->setValue(5, 14, 100);
    EXPECT_EQ(model->getMaximum(), 9u);
}

TEST(SlidingGraphModel, ShorterHistoryDropsOnlyBeyond300)
{
    Reference<IGraphModel> model = createSlidingGraphModel(1, "");
    model->setHistory(800);
    for (unsigned i = 0; i < 800; i++)
        model->setValue(0, i, i);
    EXPECT_EQ(model->getRange().left, 0);
    model->setHistory(10);  // a narrow graph: 300 are kept all the same
    EXPECT_EQ(model->getRange().left, 500);
    EXPECT_EQ(model->getRange().right, 800);
    EXPECT_EQ(model->getValue(0, 500), 500u);
}

TEST(SlidingGraphModel, EmptyModel)
{
    Reference<IGraphModel> none = createSlidingGraphModel(0, "");
    none->setValue(0, 5, 1);
    EXPECT_EQ(none->getRange().width(), 0);
    EXPECT_EQ(none->getMaximum(), 0u);
    Reference<IGraphModel> fresh = createSlidingGraphModel(3, "");
    EXPECT_EQ(fresh->getLineCount(), 3u);
    EXPECT_EQ(fresh->getRange().width(), 0);
    EXPECT_EQ(fresh->getMaximum(), 0u);
}

TEST(GraphFormats, ValuesAndTimes)
{
    Reference<IGraphModel> numbers = createSlidingGraphModel(1, " pkt/s");
    EXPECT_EQ(text(numbers->formatValue(1234)), "1234 pkt/s");
    Reference<IGraphModel> rates = createDataRateGraphModel(2);
    struct {
        uint64_t value;
        const char* text;
    } rateCases[] = {{0, "0 bps"},
                     {1999, "1999 bps"},
                     {2000, "2.0 kbps"},
                     {1999999, "1999.9 kbps"},
                     {2000000, "2.0 Mbps"},
                     {1999999999, "1999.9 Mbps"},
                     {4294967295u, "4.2 Gbps"}};
    for (auto& c : rateCases)
        EXPECT_EQ(text(rates->formatValue(c.value)), c.text) << c.value;

    // Uptime 100 at 2023-11-14 22:13:20 UTC: a boot moment past what 32-bit hundredths hold.
    {
        RouterClock clock(1700000000 - 100);
        EXPECT_EQ(text(numbers->formatTime(100)), "22:13:20");
        EXPECT_EQ(text(numbers->formatTime(161)), "22:14:21");
    }
    // Without a router clock the moments count from 1970.
    EXPECT_EQ(text(numbers->formatTime(61)), "00:01:01");
}

TEST(ArrayGraphModel, PlainSamples)
{
    // Two lines: time, value, value per sample; the last sample is cut short.
    vector<int32_t> numbers = numbersOf({10, 1, 2, 11, 3, 4, 12, 5});
    Reference<IArrayGraphModel> model = createArrayGraphModel(numbers, 2, plainNumbers(), 100, 0, false);
    EXPECT_EQ(model->getSampleCount(), 2u);
    EXPECT_EQ(model->getRange().left, 0);
    EXPECT_EQ(model->getRange().right, 2);
    EXPECT_EQ(model->getValue(0, 0), 101u);
    EXPECT_EQ(model->getValue(1, 1), 104u);
    EXPECT_EQ(model->getValue(0, 2), GRAPH_NONE);
    EXPECT_EQ(model->getValue(2, 0), GRAPH_NONE);
    EXPECT_EQ(text(model->formatValue(model->getValue(1, 1))), "4");  // the base is taken off again
    // Without the extended form a negative number is a large unsigned one, never "none".
    Reference<IArrayGraphModel> negative =
        createArrayGraphModel(numbersOf({1, -1}), 1, plainNumbers(), 0, 0, false);
    EXPECT_EQ(negative->getValue(0, 0), 0xFFFFFFFFull);
}

TEST(ArrayGraphModel, ExtendedSamplesAndTruncation)
{
    const int32_t wide = (int32_t)(0x80000000u | 5u);  // high part 5
    struct Case {
        const char* name;
        std::initializer_list<int32_t> numbers;
        unsigned samples;
        uint64_t lastLine0;
    } cases[] = {
        {"plain samples only", {1, 7, 8, 2, 9, 10}, 2, 9},
        {"wide sample with its second block", {1, 7, 8, 2, wide, 10, 0, 123, 0}, 2, (5ull << 31) | 123},
        {"wide last sample without second block", {1, 7, 8, 2, wide, 10}, 1, 7},
        {"wide last sample with a short second block", {1, 7, 8, 2, wide, 10, 0, 123}, 1, 7},
        {"wide first sample then a plain one", {1, wide, 4, 0, 1, 2, 2, 3, 3}, 2, 3},
        {"one number only", {1}, 0, GRAPH_NONE},
        {"nothing", {}, 0, GRAPH_NONE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reference<IArrayGraphModel> model =
            createArrayGraphModel(numbersOf(c.numbers), 2, plainNumbers(), 0, 0, true);
        EXPECT_EQ(model->getSampleCount(), c.samples);
        EXPECT_EQ((unsigned)model->getRange().right, c.samples);
        EXPECT_EQ(model->getValue(0, c.samples ? c.samples - 1 : 0), c.lastLine0);
        EXPECT_EQ(model->getValue(0, c.samples), GRAPH_NONE);
    }
    // The second block's low part is read unsigned, also when its top bit is set.
    Reference<IArrayGraphModel> low =
        createArrayGraphModel(numbersOf({1, (int32_t)0x80000001u, 0, -1}), 1, nullptr, 0, 0, true);
    EXPECT_EQ(low->getValue(0, 0), (1ull << 31) | 0xFFFFFFFFull);
}

TEST(ArrayGraphModel, MaximumRounding)
{
    struct {
        int32_t value;
        uint64_t fixed;
        uint64_t maximum;
    } cases[] = {{0, 0, 32},
                 {1, 0, 32},
                 {32, 0, 32},
                 {33, 0, 64},
                 {1000, 0, 1024},
                 {1024, 0, 1024},
                 {0x7FFFFFFF, 0, 0x80000000ull},
                 {5, 77, 77}};
    for (auto& c : cases) {
        Reference<IArrayGraphModel> model =
            createArrayGraphModel(numbersOf({0, c.value}), 1, nullptr, 0, c.fixed, false);
        EXPECT_EQ(model->getMaximum(), c.maximum) << c.value;
    }
    // The largest 62-bit value needs every doubling: 32 x 2^57 = 2^62.
    Reference<IArrayGraphModel> huge =
        createArrayGraphModel(numbersOf({0, -1, 0, -1}), 1, nullptr, 0, 0, true);
    EXPECT_EQ(huge->getValue(0, 0), (0x7FFFFFFFull << 31) | 0xFFFFFFFFull);
    EXPECT_EQ(huge->getMaximum(), 1ull << 62);
    // No samples: the smallest maximum.
    Reference<IArrayGraphModel> empty = createArrayGraphModel(vector<int32_t>(), 1, nullptr, 0, 0, false);
    EXPECT_EQ(empty->getMaximum(), 32u);
}

TEST(ArrayGraphModel, KeepsItsOwnNumbersUntilReplaced)
{
    vector<int32_t> record = numbersOf({1, 10, 2, 20});
    Reference<IArrayGraphModel> model = createArrayGraphModel(record, 1, nullptr, 0, 0, false);
    // The record the numbers came from is replaced by an update and freed.
    record = numbersOf({5});
    record.clear();
    EXPECT_EQ(model->getSampleCount(), 2u);
    EXPECT_EQ(model->getValue(0, 1), 20u);
    model->setNumbers(numbersOf({1, 10, 2, 20, 3, 30}));
    EXPECT_EQ(model->getSampleCount(), 3u);
    EXPECT_EQ(model->getValue(0, 2), 30u);
    model->setNumbers(vector<int32_t>());
    EXPECT_EQ(model->getValue(0, 0), GRAPH_NONE);
}

TEST(ArrayGraphModel, Times)
{
    RouterClock clock(1700000000 - 100);
    Reference<IArrayGraphModel> model =
        createArrayGraphModel(numbersOf({100, 1, 160, 2}), 1, nullptr, 0, 0, false);
    EXPECT_EQ(text(model->formatTime(0)), "Nov/14/2023 22:13:20");
    EXPECT_EQ(text(model->formatTime(1)), "Nov/14/2023 22:14:20");
    // Past the end: time 0, i.e. boot time.
    EXPECT_EQ(text(model->formatTime(2)), "Nov/14/2023 22:11:40");
}

}  // namespace
