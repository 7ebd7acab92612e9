// The table model against an in-memory row source: columns, order, live changes,
// selection, scrolling and the counts text.
#include <gtest/gtest.h>

#include "tests/table/memory_source.h"
#include "vuz/convertor/host.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/table/table_model.h"

namespace {

ITableColumn* intColumn(int32_t Item::*field)
{
    return textColumn(itemMember(field, mbr_type_generic(4)),
                      integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false);
}

class Status : public IStatusText {
public:
    string text;
    int calls = 0;
    void setText(const string& t) override { text = t, ++calls; }
};

class Host : public TableModelHost {
public:
    int changes = 0, selections = 0, activations = 0;
    std::vector<uint32_t> changedFrom;  // what rowsChangedFrom was told, in turn
    void modelChanged() override { ++changes; }
    void rowsChangedFrom(uint32_t row) override { changedFrom.push_back(row); }
    void selectionChanged() override { ++selections; }
    void activate(int32_t, int32_t, bool) override { ++activations; }
};

struct Fixture : ::testing::Test {
    Reference<MemorySource> source = new MemorySource;
    TableModel model{false};
    Host host;
    Reference<Status> status = new Status;

    Fixture() { model.setHost(&host); }
    ~Fixture() override { model.setHost(nullptr); }
    void addIntColumns()
    {
        model.addColumn(intColumn(&Item::a), "A", 50, "", true, nullptr, false);
        model.addColumn(intColumn(&Item::b), "B", 50, "", true, nullptr, false);
    }
    std::vector<uint32_t> ids()
    {
        std::vector<uint32_t> out;
        for (uint32_t r = 0; r < model.rowCount(); ++r)
            out.push_back(model.rowId(r));
        return out;
    }
    void start()
    {
        model.setSource(source);
        model.attach();
        model.setStatusText(status);
    }
};

typedef std::vector<uint32_t> Ids;

TEST_F(Fixture, SystemColumnsAndPlacement)
{
    const char* names[] = {"#", "", "_name", "_value", "Comment"};
    ASSERT_EQ(5u, model.columnCount());
    for (uint32_t i = 0; i < 5; ++i)
        EXPECT_EQ(string(names[i]), model.column(i)->name);
    EXPECT_FALSE(model.column(0)->visible);
    EXPECT_TRUE(model.column(1)->visible);
    EXPECT_FALSE(model.hasSortChain());

    // Only filter columns (no renderer): still no sort chain.
    model.addFilterColumn("F", nullptr);
    EXPECT_FALSE(model.hasSortChain());
    // Pinned columns stay at the end; a later plain column lands before them; Comment last.
    model.addColumn(intColumn(&Item::a), "A", 50, "", true, nullptr, false);
    model.addColumn(intColumn(&Item::b), "P", 50, "", true, nullptr, true);
    model.addColumn(intColumn(&Item::b), "B", 50, "", true, nullptr, false);
    const char* order[] = {"#", "", "_name", "_value", "A", "B", "F", "P", "Comment"};
    ASSERT_EQ(9u, model.columnCount());
    for (uint32_t i = 0; i < 9; ++i)
        EXPECT_EQ(string(order[i]), model.column(i)->name) << i;
    // The first column with a renderer became the one sort key.
    std::vector<uint32_t> codes;
    model.getSortColumns(codes);
    EXPECT_EQ(Ids({0}), codes);

    // "Comment" and columns without a renderer ignore setColumnVisible.
    model.setColumnVisible(string("Comment"), true);
    model.setColumnVisible(4, true);  // user index 4 = "Comment"
    EXPECT_FALSE(model.column(8)->visible);
    model.setColumnVisible(string("F"), true);
    EXPECT_FALSE(model.column(6)->visible);
    model.setColumnVisible(string("B"), false);
    EXPECT_FALSE(model.column(5)->visible);
    EXPECT_FALSE(model.column(5)->defaultVisible);
}

// Moving columns: only the moved column stands after a column it does not expect, so a
// saved layout records one move per column the user dragged.
TEST_F(Fixture, MoveColumnKeepsExpectedPredecessors)
{
    model.addColumn(intColumn(&Item::a), "A", 50, "", true, nullptr, false);
    model.addColumn(intColumn(&Item::b), "B", 50, "", true, nullptr, false);
    model.addColumn(intColumn(&Item::a), "C", 50, "", true, nullptr, false);
    auto names = [this] {
        std::string all;
        for (uint32_t i = SYS_COLUMNS_CNT; i < model.columnCount(); ++i)
            all += std::string(model.column(i)->name.c_str()) + (i + 1 < model.columnCount() ? "," : "");
        return all;
    };
    auto strays = [this] {
        std::string all;
        for (uint32_t i = SYS_COLUMNS_CNT; i < model.columnCount(); ++i)
            if (model.column(i)->defaultPredecessor != model.column(i - 1)->name)
                all += model.column(i)->name.c_str();
        return all;
    };
    EXPECT_EQ("A,B,C,Comment", names());
    EXPECT_EQ("", strays());
    model.moveColumn(4, 7);  // A before Comment
    EXPECT_EQ("B,C,A,Comment", names());
    EXPECT_EQ("A", strays());
    model.moveColumn(6, 4);  // and back: nothing stands astray
    EXPECT_EQ("A,B,C,Comment", names());
    EXPECT_EQ("", strays());
    model.moveColumn(5, 8);  // a column can go after Comment
    EXPECT_EQ("A,C,Comment,B", names());
    EXPECT_EQ("B", strays());
    // No-op moves and system columns stay put.
    model.moveColumn(4, 5);
    model.moveColumn(4, 4);
    model.moveColumn(1, 6);
    model.moveColumn(4, 2);
    model.moveColumn(4, 99);
    EXPECT_EQ("A,C,Comment,B", names());
    EXPECT_EQ(7, model.columnIndexOf("B"));
    EXPECT_EQ(-1, model.columnIndexOf("nope"));
}

TEST_F(Fixture, SortCodesRoundTrip)
{
    addIntColumns();
    model.addColumn(intColumn(&Item::a), "C", 50, "", true, nullptr, false);
    model.setSortColumns({1, 255 - 2});
    std::vector<uint32_t> codes;
    model.getSortColumns(codes);
    EXPECT_EQ(Ids({1, 253}), codes);
    // A code naming no column is dropped; nothing left gives the first user column.
    model.setSortColumns({77});
    codes.clear();
    model.getSortColumns(codes);
    EXPECT_EQ(Ids({0}), codes);
    // Strict order ignores codes.
    model.setStrictOrder(true);
    model.setSortColumns({1});
    codes.clear();
    model.getSortColumns(codes);
    EXPECT_EQ(Ids({0}), codes);
}

TEST_F(Fixture, SortWithIdTieBreakAndHeaderClicks)
{
    addIntColumns();
    source->add(5, 2, 1);
    source->add(3, 1, 7);
    source->add(9, 2, 1);
    source->add(1, 2, 0);
    start();
    EXPECT_EQ(Ids({3, 1, 5, 9}), ids());  // by A, then id (B is not a key yet)
    model.toggleSortKey(5);               // B first, then A
    EXPECT_EQ(Ids({1, 5, 9, 3}), ids());
    model.toggleSortKey(5);  // B descending
    EXPECT_EQ(Ids({3, 5, 9, 1}), ids());
    std::vector<uint32_t> codes;
    model.getSortColumns(codes);
    EXPECT_EQ(Ids({254, 0}), codes);
    model.toggleSortKey(4);  // A to the front, B stays behind without a duplicate
    codes.clear();
    model.getSortColumns(codes);
    EXPECT_EQ(Ids({0, 254}), codes);
    EXPECT_EQ(Ids({3, 5, 9, 1}), ids());
    model.toggleStrictOrder();
    EXPECT_EQ(Ids({5, 3, 9, 1}), ids());  // the source's own order
}

TEST_F(Fixture, LiveChangesOfEveryKind)
{
    addIntColumns();
    for (uint32_t id = 1; id <= 4; ++id)
        source->add(id, static_cast<int32_t>(id * 10));
    start();
    EXPECT_EQ("4 items", status->text);
    source->liveAdd(7, 25);
    EXPECT_EQ(Ids({1, 2, 7, 3, 4}), ids());
    source->items[0]->a = 35;  // id 1 changes its key
    source->fire(TABLE_CHANGED, 1);
    EXPECT_EQ(Ids({2, 7, 3, 1, 4}), ids());
    source->liveRemove(3);
    EXPECT_EQ(Ids({2, 7, 1, 4}), ids());
    EXPECT_EQ("4 items", status->text);
    source->fire(TABLE_CHANGED, 99);  // unknown id: ignored
    EXPECT_EQ(4u, model.rowCount());
    // A bulk change: kinds 4 and 5 reread everything.
    source->items.clear();
    source->add(8, 1);
    source->fire(TABLE_RELOAD_ALL, 0);
    EXPECT_EQ(Ids({8}), ids());
    EXPECT_EQ("1 item", status->text);

    // Strict order follows the source's order, moves included.
    model.setStrictOrder(true);
    source->add(2, 0);
    source->add(3, 0);
    source->fire(TABLE_RELOAD, 0);
    EXPECT_EQ(Ids({8, 2, 3}), ids());
    source->liveMove(3, 8);
    EXPECT_EQ(Ids({3, 8, 2}), ids());
    source->liveAdd(4);
    EXPECT_EQ(Ids({3, 8, 2, 4}), ids());
}

TEST_F(Fixture, RemovalClampsFocusAndSelection)
{
    addIntColumns();
    for (uint32_t id = 1; id <= 3; ++id)
        source->add(id, static_cast<int32_t>(id));
    start();
    model.pressRow(2, false, false);
    EXPECT_EQ(2, model.focusedRow());
    int before = host.selections;
    source->liveRemove(3);
    EXPECT_EQ(1, model.focusedRow());
    EXPECT_FALSE(model.hasSelection());
    EXPECT_GT(host.selections, before);
}

TEST_F(Fixture, CountsText)
{
    addIntColumns();
    for (uint32_t id = 1; id <= 5; ++id)
        source->add(id, static_cast<int32_t>(id));
    start();
    model.pressRow(0, false, false);
    model.pressRow(1, false, true);
    EXPECT_EQ("5 items (2 selected)", status->text);
    model.setRowFilter([](IBase* o, void*, void*) { return static_cast<Item*>(o)->id == 1; }, nullptr,
                       nullptr);
    model.refresh();
    EXPECT_EQ("1 item out of 5 (2 selected)", status->text);
    model.setRowFilter(nullptr, nullptr, nullptr);
    source->items.clear();
    model.clearSelection();
    model.refresh();
    EXPECT_EQ("0 items", status->text);
}

TEST_F(Fixture, KeyboardSelection)
{
    addIntColumns();
    for (uint32_t id = 1; id <= 10; ++id)
        source->add(id, static_cast<int32_t>(id));
    start();
    model.setPageHeight(5 * model.rowHeight());
    model.navigate(TableModel::KEY_DOWN, false, false);  // focuses the first row in view
    EXPECT_EQ(0, model.focusedRow());
    for (int i = 0; i < 3; ++i)
        model.navigate(TableModel::KEY_DOWN, true, false);
    std::vector<uint32_t> sel;
    model.getSelection(sel);
    EXPECT_EQ(Ids({1, 2, 3, 4}), sel);
    model.navigate(TableModel::KEY_UP, true, false);
    sel.clear();
    model.getSelection(sel);
    EXPECT_EQ(Ids({1, 2, 3}), sel);
    // Ctrl moves the focus only; Ctrl+Space toggles.
    model.navigate(TableModel::KEY_DOWN, false, true);
    model.navigate(TableModel::KEY_DOWN, false, true);
    model.navigate(TableModel::KEY_SPACE, false, true);
    sel.clear();
    model.getSelection(sel);
    EXPECT_EQ(Ids({1, 2, 3, 5}), sel);
    model.navigate(TableModel::KEY_END, false, false);
    EXPECT_EQ(9, model.focusedRow());
    EXPECT_TRUE(model.isRowFullyVisible(9));
    model.navigate(TableModel::KEY_PAGE_UP, false, false);
    EXPECT_EQ(5, model.focusedRow());
    model.navigate(TableModel::KEY_PAGE_UP, false, false);
    EXPECT_EQ(0, model.focusedRow());
    model.navigate(TableModel::KEY_PAGE_DOWN, false, false);
    EXPECT_EQ(model.lastFullyVisibleRow(), model.focusedRow());
    // Single selection: Shift selects one row only.
    model.setSingleSelection(true);
    model.navigate(TableModel::KEY_DOWN, true, false);
    EXPECT_EQ(1u, model.selectionCount());
}

TEST_F(Fixture, MouseSelection)
{
    addIntColumns();
    for (uint32_t id = 1; id <= 6; ++id)
        source->add(id, static_cast<int32_t>(id));
    start();
    model.pressRow(1, false, false);
    model.releaseRow(-1);
    model.pressRow(4, true, false);  // Shift: 1..4
    model.releaseRow(-1);
    EXPECT_EQ(4u, model.selectionCount());
    // A plain press on a selected row keeps the selection until release.
    model.pressRow(2, false, false);
    EXPECT_EQ(4u, model.selectionCount());
    model.releaseRow(-1);
    EXPECT_EQ(1u, model.selectionCount());
    EXPECT_TRUE(model.isSelected(2));
    // Below the rows: clears.
    model.pressRow(-1, false, false);
    EXPECT_FALSE(model.hasSelection());
    // Single selection: Ctrl and Shift clicks select only the clicked row.
    model.setSingleSelection(true);
    model.pressRow(0, false, false);
    model.pressRow(3, false, true);
    model.pressRow(5, true, false);
    EXPECT_EQ(1u, model.selectionCount());
    EXPECT_TRUE(model.isSelected(5));
}

TEST_F(Fixture, WheelAndFollowTail)
{
    addIntColumns();
    for (uint32_t id = 1; id <= 40; ++id)
        source->add(id, static_cast<int32_t>(id));
    start();
    int32_t R = model.rowHeight();
    model.setPageHeight(10 * R);
    int32_t notch = 120 / (120 / R);  // pixels per notch of 120
    model.wheel(-120);
    EXPECT_EQ(notch, model.scrollPosition());
    model.wheel(-60);
    model.wheel(-60);  // halves add up through the remainder
    EXPECT_EQ(2 * notch, model.scrollPosition());
    model.wheel(1200);
    EXPECT_EQ(0, model.scrollPosition());
    // Rows taller than a notch: no division by zero, one pixel per unit.
    model.setRowHeight(200);
    model.wheel(-30);
    EXPECT_EQ(30, model.scrollPosition());
    model.setRowHeight(R);

    model.setFollowTail(true);
    model.navigate(TableModel::KEY_END, false, false);
    ASSERT_TRUE(model.isRowFullyVisible(39));
    source->liveAdd(41, 1000);
    EXPECT_TRUE(model.isRowFullyVisible(40));
    // Scrolled away from the end: new rows do not pull the view.
    model.setScrollPosition(0);
    source->liveAdd(42, 2000);
    EXPECT_EQ(0, model.scrollPosition());
}

TEST_F(Fixture, HeightsCommentsProblemsAndBands)
{
    addIntColumns();
    source->add(1, 5)->comment = "note";
    source->add(2, 40)->problems = {string("bad"), string("worse")};
    source->add(3, 45);
    start();
    int32_t R = model.rowHeight();
    EXPECT_EQ(2 * R, model.rowHeightAt(0));
    EXPECT_EQ(3 * R, model.rowHeightAt(1));
    EXPECT_EQ(6 * R, model.contentHeight());
    model.setCommentColumn(true);
    EXPECT_EQ(R, model.rowHeightAt(0));
    EXPECT_EQ(5 * R, model.contentHeight());
}

TEST_F(Fixture, EmptyTableTextsAndShowAll)
{
    addIntColumns();
    source->empty = "No rows match";
    source->link = true;
    start();
    bool link = false;
    EXPECT_EQ("No rows match", model.getSource()->emptyText(&link));
    EXPECT_TRUE(link);
    EXPECT_EQ("0 items", status->text);
}

TEST_F(Fixture, FindContinuesFromLastMatch)
{
    model.addColumn(textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true),
                    "Name", 80, "", true, nullptr, false);
    const char* names[] = {"alpha", "Abacus", "cab", "xyz"};
    for (uint32_t i = 0; i < 4; ++i)
        source->add(i + 1)->name = names[i];
    start();
    model.setStrictOrder(true);             // rows in the source's order
    EXPECT_EQ(0, model.find("A", false));   // case-insensitive
    EXPECT_EQ(1, model.find("ab", false));  // "Abacus", at or after row 0
    EXPECT_EQ(2, model.find("ab", true));   // next: "cab", inside a word
    EXPECT_EQ(0, model.find("a", false));   // back to where "a" was found
    EXPECT_EQ(-1, model.find("qq", false));
}

}  // namespace

// A batch (a page of a load) tells the window the first row it moved, so that rows
// arriving below the view repaint nothing but the scroll bars; anything that moves
// the rows before it, or the view, repaints the whole table.
TEST(TableBatch, TellsTheHostTheFirstRowItMoved)
{
    struct Case {
        const char* name;
        bool sorted;
        std::vector<uint32_t> added;    // new ids, each with a = its id
        std::vector<uint32_t> removed;  // of the ids 1 to 10 (a = 10 x id)
        bool scrolledToEnd;             // a page of 3 rows, scrolled to the last
        int32_t from;                   // -1: the whole table repainted
    };
    const Case cases[] = {
        {"sorted, all after the last row", true, {200, 300}, {}, false, 10},
        {"sorted, one among the rows", true, {200, 25}, {}, false, 2},
        {"sorted, a row leaves before the arrivals", true, {200}, {5}, false, 4},
        {"source order, at the end", false, {200, 300}, {}, false, 10},
        {"source order, a row leaves", false, {}, {8}, false, 7},
        {"nothing changes", true, {}, {}, false, 10},
        {"the view moves when the last rows leave", true, {}, {9, 10}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Reference<MemorySource> source = new MemorySource;
        TableModel model{false};
        Host host;
        model.setHost(&host);
        model.addColumn(intColumn(&Item::a), "A", 50, "", true, nullptr, false);
        for (uint32_t id = 1; id <= 10; ++id)
            source->add(id, static_cast<int32_t>(10 * id));
        model.setSource(source);
        if (c.sorted)
            model.setSortColumns(std::vector<uint32_t>{0});
        model.refresh();
        model.attach();
        if (c.scrolledToEnd) {
            model.setPageHeight(3 * model.rowHeight());
            model.scrollToLast();
        }
        for (uint32_t id : c.added)
            source->add(id, static_cast<int32_t>(id));
        for (uint32_t id : c.removed)
            source->items.erase(source->items.begin() + source->indexOf(id));
        host.changes = 0;
        host.changedFrom.clear();
        Reference<ITableChange> e(new TableBatchChange(c.added, std::vector<uint32_t>(), c.removed));
        source->listeners->fire(e);
        if (c.from < 0) {
            EXPECT_EQ(1, host.changes);
            EXPECT_TRUE(host.changedFrom.empty());
        } else {
            EXPECT_EQ(0, host.changes);
            EXPECT_EQ(std::vector<uint32_t>{static_cast<uint32_t>(c.from)}, host.changedFrom);
        }
        model.setHost(nullptr);
    }
}
