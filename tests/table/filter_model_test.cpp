// Applied filter conditions in the table model: rows hidden on refresh and on live
// changes, conditions of secondary sources, the primary source's share of the
// conditions, the restricted flag and the comment filter.
#include <gtest/gtest.h>

#include "tests/table/recording_source.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/table/comment_filter.h"
#include "vuz/table/table_model.h"

namespace {

member aMember()
{
    return ITEM_MEMBER(a, mbr_type_generic(4));
}

class Host : public TableModelHost {
public:
    int changes = 0;
    std::vector<bool> restrictedCalls;
    void modelChanged() override { ++changes; }
    void selectionChanged() override {}
    void activate(int32_t, int32_t, bool) override {}
    void restrictedChanged(bool on) override { restrictedCalls.push_back(on); }
};

struct FilterModel : ::testing::Test {
    Reference<RecordingSource> source = new RecordingSource;
    TableModel model{false};
    Host host;
    Reference<IFilter> aFilter = integerFilter(aMember());

    FilterModel() { model.setHost(&host); }
    ~FilterModel() override { model.setHost(nullptr); }
    void start(uint32_t rows)
    {
        for (uint32_t id = 1; id <= rows; ++id)
            source->add(id, static_cast<int32_t>(id));
        model.setSource(source);
        model.attach();
    }
    std::vector<uint32_t> ids()
    {
        std::vector<uint32_t> out;
        for (uint32_t r = 0; r < model.rowCount(); ++r)
            out.push_back(model.rowId(r));
        return out;
    }
    AppliedCondition on(IFilter* filter, unsigned op, const char* text, uint32_t sourceIndex = 0)
    {
        AppliedCondition a;
        a.condition = filter->makeCondition(op, string(text));
        a.sourceIndex = sourceIndex;
        EXPECT_TRUE(a.condition) << text;
        return a;
    }
};

TEST_F(FilterModel, ConditionsHideRowsOnRefreshAndLiveChanges)
{
    start(10);
    model.applyConditions({on(aFilter, FILTER_GREATER, "6")});
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9, 10}), ids());
    // The primary source got the condition.
    ASSERT_EQ(1u, source->conditions.size());
    EXPECT_EQ(1, source->conditionCalls);

    // Live: a new matching object gets a row, a non-matching one none; a changed object
    // that stops matching loses its row, one that starts matching gets one.
    source->liveAdd(11, 20);
    source->liveAdd(12, 1);
    EXPECT_EQ((std::vector<uint32_t>{7, 8, 9, 10, 11}), ids());
    source->items[source->indexOf(8)]->a = 0;
    source->fire(TABLE_CHANGED, 8);
    source->items[source->indexOf(2)]->a = 50;
    source->fire(TABLE_CHANGED, 2);
    EXPECT_EQ((std::vector<uint32_t>{2, 7, 9, 10, 11}), ids());
    // A moved object that no longer matches goes too.
    source->items[source->indexOf(9)]->a = 0;
    source->liveMove(9, 1);
    EXPECT_EQ((std::vector<uint32_t>{2, 7, 10, 11}), ids());

    // Two conditions: both must match.
    model.applyConditions({on(aFilter, FILTER_GREATER, "6"), on(aFilter, FILTER_LESS, "11")});
    EXPECT_EQ((std::vector<uint32_t>{7, 10}), ids());
    EXPECT_EQ(2u, source->conditions.size());

    // An empty list shows every row and hands the source an empty list.
    model.applyConditions({});
    EXPECT_EQ(12u, model.rowCount());
    EXPECT_TRUE(source->conditions.empty());
    EXPECT_EQ(3, source->conditionCalls);
}

TEST_F(FilterModel, NoRefreshWhenNoConditionsBeforeOrAfter)
{
    start(3);
    int before = host.changes;
    model.applyConditions({});
    EXPECT_EQ(before, host.changes);
    EXPECT_EQ(1, source->conditionCalls);  // the source is still told
}

TEST_F(FilterModel, SecondarySourceConditionHidesRowsWithoutItsObject)
{
    start(6);
    Reference<RecordingSource> second = new RecordingSource;
    second->add(2, 100);
    second->add(4, 5);
    second->add(6, 200);
    model.addSource(second);
    // A condition on the second source's object with the row's id.
    model.applyConditions({on(aFilter, FILTER_GREATER, "50", 1)});
    EXPECT_EQ((std::vector<uint32_t>{2, 6}), ids());
    // Only conditions of source 0 go to the primary source.
    EXPECT_TRUE(source->conditions.empty());
    EXPECT_EQ(0, second->conditionCalls);

    // "is not" still needs the object: rows without one stay hidden.
    model.applyConditions({on(aFilter, FILTER_IS_NOT, "5", 1)});
    EXPECT_EQ((std::vector<uint32_t>{2, 6}), ids());

    // The secondary source gains an object for row 3: the row shows; losing the one of
    // row 6 hides it.
    second->liveAdd(3, 7);
    EXPECT_EQ((std::vector<uint32_t>{2, 3, 6}), ids());
    second->liveRemove(6);
    EXPECT_EQ((std::vector<uint32_t>{2, 3}), ids());
}

TEST_F(FilterModel, RowFilterAndConditionsTogether)
{
    start(10);
    model.setRowFilter([](IBase* o, void*, void*) { return static_cast<Item*>(o)->id % 2 == 0; }, nullptr,
                       nullptr);
    model.applyConditions({on(aFilter, FILTER_LESS_OR_EQUAL, "6")});
    EXPECT_EQ((std::vector<uint32_t>{2, 4, 6}), ids());
}

TEST_F(FilterModel, RestrictedFlagFollowsTheEmptyTableText)
{
    start(2);
    EXPECT_FALSE(model.isRestricted());
    source->empty = "Too many items";
    source->fire(TABLE_RELOAD, 0);
    EXPECT_TRUE(model.isRestricted());
    source->fire(TABLE_CHANGED, 1);  // no change of the flag: no second call
    source->empty = "";
    source->fire(TABLE_CHANGED, 1);
    EXPECT_FALSE(model.isRestricted());
    EXPECT_EQ((std::vector<bool>{true, false}), host.restrictedCalls);
}

struct CommentCase {
    unsigned op;
    const char* text;
    std::vector<uint32_t> rows;
};

TEST_F(FilterModel, CommentFilterMatchesExactlyAndContainsNotKeepsUncommentedRows)
{
    start(4);
    source->items[0]->comment = "Uplink to core";
    source->items[1]->comment = "uplink spare";
    source->items[2]->comment = "";
    source->items[3]->comment = "Core switch";
    model.enableComments(true);
    int32_t c = model.commentColumnIndex();
    ASSERT_LT(c, static_cast<int32_t>(model.columnCount()));
    IFilter* filter = dynamic_cast<IFilter*>(model.column(static_cast<uint32_t>(c))->filter.get());
    ASSERT_NE(nullptr, filter);
    EXPECT_FALSE(filter->isHardFilter());
    EXPECT_EQ(nullptr, filter->getValueEnum());
    vector<unsigned int> ops;
    filter->getOperators(ops);
    ASSERT_EQ(2u, ops.size());
    EXPECT_EQ(FILTER_CONTAINS, ops[0]);
    EXPECT_EQ(FILTER_CONTAINS_NOT, ops[1]);
    EXPECT_EQ(nullptr, Reference<IFilterCondition>(filter->makeCondition(FILTER_IS, string("x"))).get());

    const CommentCase cases[] = {
        {FILTER_CONTAINS, "link", {1, 2}},
        {FILTER_CONTAINS, "Uplink", {1}},  // case-sensitive
        {FILTER_CONTAINS, "ore", {1, 4}},
        {FILTER_CONTAINS_NOT, "link", {3, 4}},     // the row without a comment stays
        {FILTER_CONTAINS_NOT, "Core", {1, 2, 3}},  // "core" of row 1 is not "Core"
    };
    for (const CommentCase& k : cases) {
        model.applyConditions({on(filter, k.op, k.text)});
        EXPECT_EQ(k.rows, ids()) << k.op << " " << k.text;
    }
    // Disabled: no filter any more.
    model.enableComments(false);
    EXPECT_FALSE(model.column(static_cast<uint32_t>(c))->filter);
    EXPECT_FALSE(model.column(static_cast<uint32_t>(c))->visible);
}

TEST_F(FilterModel, ADestroyedTableTakesItsConditionsBackFromTheSource)
{
    Reference<RecordingSource> shared = new RecordingSource;
    shared->add(1, 1);
    {
        TableModel other(false);
        other.setSource(shared);
        other.applyConditions({on(aFilter, FILTER_IS, "1")});
        EXPECT_EQ(1u, shared->conditions.size());
    }
    EXPECT_TRUE(shared->conditions.empty());
}

TEST_F(FilterModel, HasColumnFilterAsksForHardFilters)
{
    start(1);
    model.addColumn(nullptr, "A", 40, "", true, aFilter, false);
    EXPECT_FALSE(model.hasColumnFilter());
    model.enableComments(true);
    EXPECT_FALSE(model.hasColumnFilter());
}

}  // namespace
