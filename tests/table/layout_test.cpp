// Saved table layouts: the name hash, layouts written by make_layout_fixture.py (apart
// from this code) decoding as meant, the width escape, name collisions, sort keys on
// columns that are gone, filter rows kept in records of their own, and random tables
// that save and load back the same.
#include <gtest/gtest.h>

#include <algorithm>

#include <random>
#include <set>
#include <string>
#include <vector>

#include "tests/gdi/log_capture.h"
#include "tests/table/memory_source.h"
#include "vuz/convertor/text.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/settings.h"
#include "vuz/table/filter_rows.h"
#include "vuz/table/table_layout.h"
#include "vuz/table/table_model.h"

namespace {

std::string bytes(const string* s)
{
    return s ? std::string(s->data(), s->size()) : std::string("<absent>");
}

std::string le16(std::initializer_list<uint32_t> values)
{
    std::string out;
    for (uint32_t v : values)
        out += static_cast<char>(v & 0xFF), out += static_cast<char>(v >> 8);
    return out;
}

ITableColumn* nameColumn()
{
    return textColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false), true);
}

// The table the fixture's layouts were written for (see make_layout_fixture.py).
struct FixtureTable {
    Reference<MemorySource> source = new MemorySource;
    TableModel model{false};
    FixtureTable()
    {
        for (uint32_t id = 1; id <= 5; ++id)
            source->add(id)->name = string(1, static_cast<char>('f' - id));
        model.addColumn(nameColumn(), "Name", 120, "", true, nullptr, false);
        model.addColumn(nameColumn(), "Address", 100, "", true, nullptr, false);
        model.addColumn(nameColumn(), "Interface", 80, "", true, nullptr, false);
        model.addColumn(nameColumn(), "bc", 50, "", true, nullptr, false);
        model.addColumn(nameColumn(), "ca", 50, "", true, nullptr, false);
        model.addFilterColumn("Flt", nullptr);
        model.setSource(source);
    }
    TableColumnRecord* col(const char* name) { return model.column(model.columnIndexOf(name)); }
    std::vector<std::string> order()
    {
        std::vector<std::string> names;
        for (uint32_t i = SYS_COLUMNS_CNT; i < model.columnCount(); ++i)
            names.push_back(model.column(i)->name.c_str());
        return names;
    }
    // The chain as "name+" (ascending) / "name-".
    std::vector<std::string> chain()
    {
        std::vector<std::string> keys;
        for (uint32_t k = 0; k < model.sortKeyCount(); ++k)
            keys.push_back(std::string(model.sortKeyColumn(k)->name.c_str()) +
                           (model.sortKeyAscending(k) ? "+" : "-"));
        return keys;
    }
};

// The filter bar's rows as the layout sees them; records every call.
struct FakeFilterRows : IFilterRows {
    struct Row {
        std::string column;
        int32_t op;
        std::string value;
    };
    std::vector<Row> rows;
    std::vector<std::string> calls;
    uint32_t filterRowCount() override { return static_cast<uint32_t>(rows.size()); }
    void getFilterRow(uint32_t row, string& column, int32_t& op, string& value) override
    {
        column = rows[row].column.c_str();
        op = rows[row].op;
        value = string(rows[row].value.data(), static_cast<uint32_t>(rows[row].value.size()));
    }
    void ensureFilterRows(uint32_t count) override
    {
        calls.push_back("ensure " + std::to_string(count));
        while (rows.size() < count)
            rows.push_back({"", -1, ""});
    }
    void loadFilterRow(uint32_t row, const string& column, int32_t op, const string& value) override
    {
        calls.push_back("load " + std::to_string(row) + " " + column.c_str() + " " + std::to_string(op) +
                        " " + value.c_str());
        rows[row] = {column.c_str(), op, value.c_str()};
    }
    void showAndApply() override { calls.push_back("show"); }
};

// Sets the modes as the window does, and counts the calls.
struct Host : TableLayoutHost {
    TableModel& model;
    int calls = 0;
    explicit Host(TableModel& model) : model(model) {}
    void applyViewModes(bool detailMode, bool showCategories) override
    {
        ++calls;
        model.setDetailMode(detailMode);
        model.setShowCategories(showCategories);
    }
};

class LayoutFixture : public ::testing::Test {
protected:
    void SetUp() override { readSettingsFile(LAYOUT_FIXTURE); }
    void TearDown() override { clearSettings(); }
    IMessage* record(unsigned id)
    {
        IMessage* m = getSettings(id, nullptr, 0x4000);
        EXPECT_NE(nullptr, m) << "record " << id;
        return m;
    }
};

}  // namespace

TEST(ColumnNameHash, Values)
{
    struct {
        const char* name;
        uint16_t hash;
    } cases[] = {
        {"", 1},  // h = 0: lo equals hi
        {"a", 97},
        {"Name", 843},
        {"Comment", 6564},
        {"_value", 3767},
        {"Interface", 27287},
        {"a-very-long-column-name-over-32-bytes", 11142},  // bits shifted out of 32
        {"\xe9t\xe9", 933},                                // bytes taken unsigned
        {"tscfnmedulqqpcbos", 1},                          // h = 0x005d005d: lo equals hi
    };
    for (auto& c : cases)
        EXPECT_EQ(c.hash, columnNameHash(c.name)) << c.name;
    EXPECT_EQ(columnNameHash("bc"), columnNameHash("ca"));
}

TEST_F(LayoutFixture, EveryKindOfRecord)
{
    FixtureTable t;
    FakeFilterRows rows;
    Host host(t.model);
    loadTableLayout(t.model, record(1), &rows, 144, &host);

    EXPECT_EQ(1, host.calls);
    EXPECT_FALSE(t.model.isStrictOrder());
    EXPECT_TRUE(t.model.isDetailMode());
    EXPECT_TRUE(t.model.isShowingCategories());
    EXPECT_TRUE(t.model.isCommentColumn());
    EXPECT_TRUE(t.model.isCommentsSetLocally());

    EXPECT_EQ(1022, t.col("Name")->width);  // exactly 1022: no escape needed
    EXPECT_EQ(1533, t.col("Name")->deviceWidth);
    EXPECT_TRUE(t.col("Name")->visible);
    EXPECT_EQ(150, t.col("Address")->width);
    EXPECT_EQ(225, t.col("Address")->deviceWidth);
    EXPECT_FALSE(t.col("Address")->visible);
    EXPECT_EQ(1500, t.col("Interface")->width);
    EXPECT_EQ(2250, t.col("Interface")->deviceWidth);
    EXPECT_TRUE(t.col("Interface")->visible);
    // The escape after the unknown column reached nothing.
    EXPECT_EQ(50, t.col("ca")->width);
    EXPECT_EQ(50, t.col("bc")->width);

    EXPECT_EQ((std::vector<std::string>{"Interface", "Name", "Address", "bc", "ca", "Flt", "Comment"}),
              t.order());
    EXPECT_EQ((std::vector<std::string>{"Interface+", "Address-"}), t.chain());
    // The rows follow the new chain (all names differ: the id breaks no tie).
    ASSERT_EQ(5u, t.model.rowCount());

    // Rows: 0 Address, 1 keeps its column (the saved one is gone), 2 (id 0) and 3
    // (no such record) stay empty.
    EXPECT_EQ(
        (std::vector<std::string>{"ensure 4", "load 0 Address 4 10.0.0.0/8", "load 1 Gone 2 x", "show"}),
        rows.calls);

    // Saving gives what the script wrote for this state.
    Reference<IMessage> again(createMessage());
    saveTableLayout(t.model, again, nullptr, 0);
    IMessage* expected = record(8);
    for (const char* key : {"cols", "order", "mode"})
        EXPECT_EQ(bytes(expected->get(key)), bytes(again->get(key))) << key;
    EXPECT_EQ(nullptr, again->get("filters"));
}

TEST_F(LayoutFixture, CollisionsAndColumnsWithoutRenderer)
{
    FixtureTable t;
    Host host(t.model);
    loadTableLayout(t.model, record(4), nullptr, 96, &host);
    // Both records of the shared hash apply to the first of the two columns.
    EXPECT_EQ(70, t.col("bc")->width);
    EXPECT_FALSE(t.col("bc")->visible);
    EXPECT_EQ(50, t.col("ca")->width);
    EXPECT_TRUE(t.col("ca")->visible);
    // The filter-only column takes nothing, nor does its escape record.
    EXPECT_EQ(0, t.col("Flt")->width);
    // No sort key in the layout: the last user column with a renderer.
    EXPECT_EQ((std::vector<std::string>{"ca+"}), t.chain());
    // Detail mode applies; the comment column does not without a local choice.
    EXPECT_TRUE(t.model.isDetailMode());
    EXPECT_FALSE(t.model.isCommentColumn());
    EXPECT_FALSE(t.model.isCommentsSetLocally());
    EXPECT_EQ(1, host.calls);
}

TEST_F(LayoutFixture, WithoutColsOnlyTheModeApplies)
{
    FixtureTable t;
    FakeFilterRows rows;
    Host host(t.model);
    t.col("Name")->width = 77;
    loadTableLayout(t.model, record(5), &rows, 96, &host);
    EXPECT_TRUE(t.model.isStrictOrder());
    EXPECT_TRUE(t.model.column(0)->visible);  // "#" shows in strict order
    EXPECT_EQ((std::vector<std::string>{"Name", "Address", "Interface", "bc", "ca", "Flt", "Comment"}),
              t.order());
    EXPECT_EQ((std::vector<std::string>{"Name+"}), t.chain());
    EXPECT_EQ(77, t.col("Name")->width);
    EXPECT_TRUE(rows.calls.empty());
    EXPECT_EQ(1, host.calls);
    EXPECT_FALSE(t.model.isDetailMode());
}

TEST_F(LayoutFixture, SortKeysOnColumnsThatAreGone)
{
    FixtureTable t;
    t.model.toggleSortKey(static_cast<uint32_t>(t.model.columnIndexOf("Address")));
    loadTableLayout(t.model, record(6), nullptr, 96, nullptr);
    EXPECT_EQ((std::vector<std::string>{"ca+"}), t.chain());
    // A "mode" of three bytes is not read.
    EXPECT_FALSE(t.model.isStrictOrder());
    EXPECT_FALSE(t.model.isDetailMode());
    EXPECT_FALSE(t.model.isCommentsSetLocally());
}

TEST(TableLayout, DefaultsWriteNothing)
{
    // Only system columns and a filter-only one: no sort chain can exist.
    TableModel plain(false);
    plain.addFilterColumn("Flt", nullptr);
    // A chain dropped by hand, on a table with user columns.
    TableModel t(false);
    t.addColumn(nameColumn(), "Name", 120, "", true, nullptr, false);
    t.addColumn(nameColumn(), "Address", 100, "", false, nullptr, false);
    t.addFilterColumn("Flt", nullptr);
    t.replaceSortChain({});
    // Neither the comment column's flag nor strict order's "#" make a column record.
    t.setCommentColumn(true);
    t.setStrictOrder(true);
    for (TableModel* m : {&plain, &t}) {
        Reference<IMessage> layout(createMessage());
        saveTableLayout(*m, layout, nullptr, 0);
        EXPECT_EQ("", bytes(layout->get("cols")));
        EXPECT_EQ("", bytes(layout->get("order")));
        ASSERT_NE(nullptr, layout->get("mode"));
        EXPECT_EQ(4u, layout->get("mode")->size());
    }
}

TEST(TableLayout, WideColumnsAndTheEscapeRecord)
{
    uint32_t name = columnNameHash("Name");
    uint32_t asc0 = 2 | 0 << 2 | 0x20;  // visibility unchanged, the head key, ascending
    struct {
        int32_t width;
        std::string cols;  // the Name record (the head sort key) and its escape
        int32_t loaded;
    } cases[] = {
        {1500, le16({name, asc0 | (1022 & 3) << 6 | (1022 >> 2) << 8, 0}) + le16({0, 1500, 0}), 1500},
        {1022, le16({name, asc0 | (1022 & 3) << 6 | (1022 >> 2) << 8, 0}), 1022},
        {1023, le16({name, asc0 | (1022 & 3) << 6 | (1022 >> 2) << 8, 0}) + le16({0, 1023, 0}), 1023},
        {0, le16({name, asc0, 0}), 0},
        {333, le16({name, asc0 | (333 & 3) << 6 | (333 >> 2) << 8, 0}), 333},
        {65535, le16({name, asc0 | (1022 & 3) << 6 | (1022 >> 2) << 8, 0}) + le16({0, 65535, 0}), 65535},
        // Wider than the escape holds: kept as the widest it can.
        {70000, le16({name, asc0 | (1022 & 3) << 6 | (1022 >> 2) << 8, 0}) + le16({0, 65535, 0}), 65535},
    };
    for (auto& c : cases) {
        TableModel m(false);
        m.addColumn(nameColumn(), "Name", 120, "", true, nullptr, false);
        m.column(4)->width = c.width;
        Reference<IMessage> layout(createMessage());
        saveTableLayout(m, layout, nullptr, 0);
        EXPECT_EQ(c.cols, bytes(layout->get("cols"))) << c.width;

        TableModel back(false);
        back.addColumn(nameColumn(), "Name", 120, "", true, nullptr, false);
        loadTableLayout(back, layout, nullptr, 120, nullptr);
        EXPECT_EQ(c.loaded, back.column(4)->width) << c.width;
        EXPECT_EQ((c.loaded * 120 + 48) / 96, back.column(4)->deviceWidth) << c.width;
    }
}

TEST(TableLayout, CollidingNamesAreBothWrittenAndWarned)
{
    FixtureTable t;
    t.col("bc")->width = 60;
    t.col("ca")->width = 90;
    Reference<IMessage> layout(createMessage());
    std::string log;
    {
        LogCapture capture;
        saveTableLayout(t.model, layout, nullptr, 0);
        log = capture.text();
    }
    EXPECT_NE(std::string::npos, log.find("WARNING: column ca collides with bc\n")) << log;
    uint32_t h = columnNameHash("bc");
    std::string cols = bytes(layout->get("cols"));
    // Name (the sort key), bc, ca.
    ASSERT_EQ(18u, cols.size());
    EXPECT_EQ(le16({h, 2 | 7 << 2 | (60 & 3) << 6 | (60 >> 2) << 8, 0}), cols.substr(6, 6));
    EXPECT_EQ(le16({h, 2 | 7 << 2 | (90 & 3) << 6 | (90 >> 2) << 8, 0}), cols.substr(12, 6));

    // Loading gives both to bc, the first: the later record wins.
    FixtureTable back;
    loadTableLayout(back.model, layout, nullptr, 96, nullptr);
    EXPECT_EQ(90, back.col("bc")->width);
    EXPECT_EQ(50, back.col("ca")->width);

    // Colliding names are written even when nothing else changed.
    FixtureTable plain;
    Reference<IMessage> second(createMessage());
    {
        LogCapture capture;
        saveTableLayout(plain.model, second, nullptr, 0);
    }
    EXPECT_EQ(18u, second->get("cols")->size());
}

TEST(TableLayout, ATableOfTensOfThousandsOfColumnsSavesAndLoadsInOnePass)
{
    // A descriptor can give a type that many slots (100,000 were seen), and 16-bit name
    // hashes then collide for nearly every column: a warning line each made saving take
    // seconds, and loading searched the columns once per record.
    const uint32_t n = 30000;
    TableModel model(false);
    for (uint32_t i = 0; i < n; ++i)
        model.addColumn(nameColumn(), ("n" + std::to_string(i)).c_str(), 50, "", true, nullptr, false);
    model.column(model.columnIndexOf(("n" + std::to_string(n - 1)).c_str()))->width = 77;
    Reference<IMessage> layout(createMessage());
    std::string log;
    {
        LogCapture capture;
        saveTableLayout(model, layout, nullptr, 0);
        log = capture.text();
    }
    EXPECT_EQ(11, std::count(log.begin(), log.end(), '\n')) << log.substr(0, 2000);
    EXPECT_NE(std::string::npos, log.find(" more columns collide\n")) << log.substr(0, 2000);

    TableModel back(false);
    for (uint32_t i = 0; i < n; ++i)
        back.addColumn(nameColumn(), ("n" + std::to_string(i)).c_str(), 50, "", true, nullptr, false);
    loadTableLayout(back, layout, nullptr, 96, nullptr);
    // The record of the widened column goes to the first column of its hash.
    uint16_t h = columnNameHash(("n" + std::to_string(n - 1)).c_str());
    uint32_t first = SYS_COLUMNS_CNT;
    while (columnNameHash(back.column(first)->name) != h)
        ++first;
    EXPECT_EQ(77, back.column(first)->width) << back.column(first)->name.c_str();
}

TEST(TableLayout, MovesAreKeptAsExpectedPredecessors)
{
    auto h = [](const char* n) { return static_cast<uint32_t>(columnNameHash(n)); };
    struct Move {
        const char* column;
        const char* behind;
    };
    struct {
        std::vector<Move> moves;
        std::vector<std::string> order;
        std::string records;
    } cases[] = {
        // Name now expects Interface, bc expects Address: only Interface is away.
        {{{"Interface", "_value"}},
         {"Interface", "Name", "Address", "bc", "ca", "Flt", "Comment"},
         le16({h("Interface"), h("_value")})},
        {{{"Interface", "_value"}, {"Name", "Address"}},
         {"Interface", "Address", "Name", "bc", "ca", "Flt", "Comment"},
         le16({h("Interface"), h("_value"), h("Name"), h("Address")})},
        // Interface stands behind _value, which it expects since Name left; a new table
        // replaying only Name's move would give Address, Interface, Name: it is named too.
        {{{"Address", "Interface"}, {"Name", "Interface"}},
         {"Interface", "Name", "Address", "bc", "ca", "Flt", "Comment"},
         le16({h("Interface"), h("_value"), h("Name"), h("Interface")})},
        // Moved back where it came from: nothing to keep.
        {{{"Name", "Address"}, {"Name", "_value"}},
         {"Name", "Address", "Interface", "bc", "ca", "Flt", "Comment"},
         ""},
    };
    for (auto& c : cases) {
        FixtureTable t;
        for (auto& m : c.moves)
            t.model.moveColumn(static_cast<uint32_t>(t.model.columnIndexOf(m.column)),
                               static_cast<uint32_t>(t.model.columnIndexOf(m.behind)) + 1);
        EXPECT_EQ(c.order, t.order()) << c.moves.back().column;
        Reference<IMessage> layout(createMessage());
        {
            LogCapture quiet;
            saveTableLayout(t.model, layout, nullptr, 0);
        }
        EXPECT_EQ(c.records, bytes(layout->get("order"))) << c.moves.back().column;
        FixtureTable back;
        loadTableLayout(back.model, layout, nullptr, 96, nullptr);
        EXPECT_EQ(t.order(), back.order()) << c.moves.back().column;
    }
}

TEST(TableLayout, FilterRowsInRecordsOfTheirOwn)
{
    clearSettings();
    IMessage* main = getSettings(SETTINGS_MAIN, nullptr, 0);
    main->set("pwd", "hunter2");
    FixtureTable t;
    FakeFilterRows rows;
    rows.rows = {{"Address", 4, "10.0.0.0/8"}, {"Name", -1, ""}, {"", 2, "x"}};
    Reference<IMessage> layout(createMessage());
    // A first save: every row gets a new record (never record 0, the main window's).
    vector<unsigned int> fresh;
    fresh.push_back(0);
    layout->set("filters", packArray32(fresh));
    saveTableLayout(t.model, layout, &rows, 0x1000);
    vector<unsigned int> ids = unpackArray32(*layout->get("filters"));
    ASSERT_EQ(3u, ids.size());
    std::set<unsigned> distinct(ids.begin(), ids.end());
    EXPECT_EQ(3u, distinct.size());
    for (unsigned id : ids) {
        EXPECT_NE(0u, id);
        EXPECT_EQ(0x1001u, settingsFlags(id));
    }
    EXPECT_EQ(nullptr, main->get("col"));
    IMessage* second = getSettings(ids[1], nullptr, 0x4000);
    EXPECT_EQ("Name", bytes(second->get("col")));
    EXPECT_EQ(nullptr, second->get("op"));
    EXPECT_EQ("", bytes(second->get("val")));
    IMessage* first = getSettings(ids[0], nullptr, 0x4000);
    EXPECT_EQ(std::string("\x04\0\0\0", 4), bytes(first->get("op")));

    // Saving again reuses the records; the row that lost its operator drops "op".
    rows.rows[0].op = -1;
    rows.rows.pop_back();
    saveTableLayout(t.model, layout, &rows, 0x1000);
    vector<unsigned int> again = unpackArray32(*layout->get("filters"));
    ASSERT_EQ(2u, again.size());
    EXPECT_EQ(ids[0], again[0]);
    EXPECT_EQ(ids[1], again[1]);
    EXPECT_EQ(nullptr, first->get("op"));
    // The dropped row's record leaves the store: the file would otherwise grow with
    // every cycle and keep the value typed into it.
    EXPECT_EQ(nullptr, getSettings(ids[2], nullptr, 0x4000));
    EXPECT_NE(nullptr, getSettings(ids[1], nullptr, 0x4000));

    // Loading into an empty bar.
    FixtureTable back;
    FakeFilterRows loaded;
    loadTableLayout(back.model, layout, &loaded, 96, nullptr);
    EXPECT_EQ(
        (std::vector<std::string>{"ensure 2", "load 0 Address -1 10.0.0.0/8", "load 1 Name -1 ", "show"}),
        loaded.calls);

    // A damaged list: one id twice, and the layout's own record. Every row still gets a
    // record of its own.
    unsigned self = registerSettings(layout, 0);
    vector<unsigned int> damaged;
    damaged.push_back(ids[0]);
    damaged.push_back(ids[0]);
    damaged.push_back(self);
    layout->set("filters", packArray32(damaged));
    rows.rows.push_back({"Address", 5, "y"});
    saveTableLayout(t.model, layout, &rows, 0);
    vector<unsigned int> mended = unpackArray32(*layout->get("filters"));
    ASSERT_EQ(3u, mended.size());
    EXPECT_EQ(ids[0], mended[0]);
    EXPECT_EQ(3u, std::set<unsigned>(mended.begin(), mended.end()).size());
    EXPECT_NE(self, mended[2]);
    EXPECT_EQ(nullptr, layout->get("col"));
    layout->set("filters", packArray32(again));

    // Operators outside the table, and an empty list, select nothing and show nothing.
    first->set("op", packData(10u));
    FakeFilterRows odd;
    loadTableLayout(back.model, layout, &odd, 96, nullptr);
    EXPECT_EQ("load 0 Address -1 10.0.0.0/8", odd.calls.at(1));
    layout->set("filters", string());
    FakeFilterRows none;
    loadTableLayout(back.model, layout, &none, 96, nullptr);
    EXPECT_TRUE(none.calls.empty());
    clearSettings();
}

namespace {

// A random table: columns with random widths, visibility, places, sort keys and modes.
struct RandomTable {
    TableModel model{false};
    explicit RandomTable(std::mt19937& random, uint32_t columns)
    {
        for (uint32_t i = 0; i < columns; ++i)
            model.addColumn(nameColumn(), ("col" + std::to_string(i)).c_str(),
                            40 + 10 * static_cast<int32_t>(i), "", i % 3 != 2, nullptr, false);
        if (columns % 2)
            model.addFilterColumn("filter only", nullptr);
    }
    void change(std::mt19937& random)
    {
        auto pick = [&](uint32_t n) { return static_cast<uint32_t>(random() % n); };
        uint32_t n = model.columnCount();
        for (uint32_t i = SYS_COLUMNS_CNT; i < n; ++i) {
            TableColumnRecord* c = model.column(i);
            if (!c->renderer || static_cast<int32_t>(i) == model.commentColumnIndex())
                continue;
            switch (pick(5)) {
            case 0:
                c->width = static_cast<int32_t>(pick(1023));
                break;
            case 1:
                c->width = 1022 + static_cast<int32_t>(pick(5000));
                break;
            case 2:
                c->width = c->defaultWidth;
                break;
            }
            c->deviceWidth = c->width;  // at 96 DPI
            if (pick(3) == 0)
                c->visible = !c->visible;  // the column chooser: the default stays
        }
        for (uint32_t moves = pick(5); moves > 0; --moves)
            model.moveColumn(SYS_COLUMNS_CNT + pick(n - SYS_COLUMNS_CNT),
                             SYS_COLUMNS_CNT + pick(n - SYS_COLUMNS_CNT + 1));
        std::vector<std::pair<uint32_t, bool>> keys;
        for (uint32_t k = 1 + pick(4); k > 0; --k)
            keys.push_back({SYS_COLUMNS_CNT + pick(n - SYS_COLUMNS_CNT), pick(2) == 0});
        model.replaceSortChain(keys);
        for (uint32_t i = SYS_COLUMNS_CNT; i < n && !model.hasSortChain(); ++i)
            model.replaceSortChain({{i, pick(2) == 0}});
        model.setStrictOrder(pick(2) == 0);
        model.setDetailMode(pick(2) == 0);
        model.setShowCategories(pick(2) == 0);
        bool local = pick(2) == 0;
        model.setCommentsSetLocally(local);
        // Without a local choice the flag is the application's, which a fresh table has too.
        model.setCommentColumn(local && pick(2) == 0);
    }
    std::string state()
    {
        std::string s;
        for (uint32_t i = 0; i < model.columnCount(); ++i) {
            TableColumnRecord* c = model.column(i);
            s += std::string(c->name.c_str()) + " w" + std::to_string(c->width) + " d" +
                 std::to_string(c->deviceWidth) + (c->visible ? " v" : " h") + "\n";
        }
        for (uint32_t k = 0; k < model.sortKeyCount(); ++k)
            s += std::string("key ") + model.sortKeyColumn(k)->name.c_str() +
                 (model.sortKeyAscending(k) ? " asc\n" : " desc\n");
        s += std::to_string(model.isStrictOrder()) + std::to_string(model.isDetailMode()) +
             std::to_string(model.isShowingCategories()) + std::to_string(model.isCommentColumn()) +
             std::to_string(model.isCommentsSetLocally());
        return s;
    }
};

}  // namespace

// Cutting the list removes the cut rows' records, and only records that are filter rows
// of this list: never record 0, the layout's own record, nor an id a kept row still uses.
TEST(TableLayout, CutFilterRowsLeaveTheStore)
{
    clearSettings();
    IMessage* main = getSettings(SETTINGS_MAIN, nullptr, 0);
    main->set("pwd", "hunter2");
    FixtureTable t;
    FakeFilterRows rows;
    rows.rows = {{"Name", 0, "customer-41"}, {"Name", 0, "customer-42"}, {"Name", 0, "customer-43"}};
    Reference<IMessage> layout(createMessage());
    unsigned self = registerSettings(layout, 0);
    size_t before = settingsIds().size();
    saveTableLayout(t.model, layout, &rows, 0);
    vector<unsigned int> ids = unpackArray32(*layout->get("filters"));
    ASSERT_EQ(3u, ids.size());
    EXPECT_EQ(before + 3, settingsIds().size());
    for (int cycle = 0; cycle < 3; ++cycle) {
        rows.rows.resize(1);
        saveTableLayout(t.model, layout, &rows, 0);
        EXPECT_EQ(before + 1, settingsIds().size()) << cycle;
        rows.rows.push_back({"Name", 0, "again"});
        saveTableLayout(t.model, layout, &rows, 0);
        EXPECT_EQ(before + 2, settingsIds().size()) << cycle;
    }
    // A damaged list that names record 0, the layout itself and a kept row's id past its
    // end: cutting it removes none of them.
    vector<unsigned int> damaged = unpackArray32(*layout->get("filters"));
    damaged.push_back(SETTINGS_MAIN);
    damaged.push_back(self);
    damaged.push_back(damaged[0]);
    layout->set("filters", packArray32(damaged));
    saveTableLayout(t.model, layout, &rows, 0);
    EXPECT_NE(nullptr, getSettings(SETTINGS_MAIN, nullptr, 0x4000));
    EXPECT_EQ("hunter2", bytes(main->get("pwd")));
    EXPECT_NE(nullptr, getSettings(self, nullptr, 0x4000));
    EXPECT_NE(nullptr, getSettings(damaged[0], nullptr, 0x4000));
    EXPECT_EQ(2u, unpackArray32(*layout->get("filters")).size());
    clearSettings();
}

// A damaged or shared settings file cannot ask for thousands of filter rows.
TEST(TableLayout, LoadedFilterRowsAreBounded)
{
    clearSettings();
    FixtureTable t;
    Reference<IMessage> layout(createMessage());
    vector<unsigned int> many;
    for (unsigned i = 0; i < 16000; ++i)
        many.push_back(1000 + i);
    layout->set("filters", packArray32(many));
    layout->set("cols", string());  // without "cols" a layout loads only its mode
    FakeFilterRows rows;
    loadTableLayout(t.model, layout, &rows, 96, nullptr);
    ASSERT_FALSE(rows.calls.empty());
    EXPECT_EQ("ensure " + std::to_string(LAYOUT_MAX_FILTER_ROWS), rows.calls[0]);
    EXPECT_LE(rows.rows.size(), 64u);
    clearSettings();
}

// A value typed to filter a password column may be part of the password: the layout
// keeps the row's column and operator, never the value.
TEST(TableLayout, FilterValuesOfSecretColumnsStayOutOfTheFile)
{
    clearSettings();
    FixtureTable t;
    t.model.addColumn(secretColumn(ITEM_MEMBER(name, mbr_type_string), textConvertor(0, 100, false)),
                      "Password", 80, "", true, nullptr, false);
    FakeFilterRows rows;
    rows.rows = {{"Password", 0, "hunt"}, {"Name", 0, "hunt"}};
    Reference<IMessage> layout(createMessage());
    saveTableLayout(t.model, layout, &rows, 0x1000);
    vector<unsigned int> ids = unpackArray32(*layout->get("filters"));
    ASSERT_EQ(2u, ids.size());
    IMessage* secret = getSettings(ids[0], nullptr, 0x4000);
    EXPECT_EQ("Password", bytes(secret->get("col")));
    EXPECT_EQ(std::string("\0\0\0\0", 4), bytes(secret->get("op")));
    EXPECT_EQ("", bytes(secret->get("val")));
    EXPECT_EQ("hunt", bytes(getSettings(ids[1], nullptr, 0x4000)->get("val")));
    clearSettings();
}

TEST(TableLayout, RandomTablesLoadBackTheSame)
{
    std::mt19937 random(20261214);
    for (int round = 0; round < 400; ++round) {
        uint32_t columns = 1 + static_cast<uint32_t>(random() % 9);
        std::mt19937 shape(static_cast<uint32_t>(round));
        RandomTable original(shape, columns);
        original.change(random);
        Reference<IMessage> layout(createMessage());
        saveTableLayout(original.model, layout, nullptr, 0);

        std::mt19937 same(static_cast<uint32_t>(round));
        RandomTable loaded(same, columns);
        loadTableLayout(loaded.model, layout, nullptr, 96, nullptr);
        ASSERT_EQ(original.state(), loaded.state()) << "round " << round;

        Reference<IMessage> again(createMessage());
        saveTableLayout(loaded.model, again, nullptr, 0);
        for (const char* key : {"cols", "mode"})
            ASSERT_EQ(bytes(layout->get(key)), bytes(again->get(key))) << "round " << round << " " << key;
    }
}
