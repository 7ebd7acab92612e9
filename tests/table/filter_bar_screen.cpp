// The table's filter bar on the test display, driven with real keys and clicks: showing
// and hiding it, the colours of changed and failed parts, rows that fail or are skipped,
// Add and Remove, the restricted column list and loading saved rows.
#include <gtest/gtest.h>

#include "tests/table/recording_source.h"
#include "tests/table/table_on_screen.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/table_filter.h"
#include "vuz/persist/message.h"
#include "vuz/persist/settings.h"
#include "vuz/table/filter_bar.h"
#include "vuz/table/table.h"

namespace {

using widgettest::FormWindow;

const uint32_t blue = 0x0000FF, red = 0xFF0000;

using screen::clickOn;

// A filter the router would apply itself: offered while the table is restricted.
class HardFilter : public IFilter {
public:
    Reference<IFilter> inner = integerFilter(ITEM_MEMBER(b, mbr_type_generic(4)));
    void getOperators(vector<unsigned int>& out) override { inner->getOperators(out); }
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        return inner->makeCondition(op, text);
    }
    IEnum* getValueEnum() override { return nullptr; }
    bool isHardFilter() override { return true; }
};

// A form that keeps its size when a child asks for a new layout (the plain test form
// would shrink to its zero preferred size).
class SteadyForm : public FormWindow {
public:
    Point computeSize(int, int) override
    {
        Rect b = getBounds();
        return Point(b.width(), b.height());
    }
};

struct FilterBarScreen : tabletest::TableOnScreen<RecordingSource> {

    void open(uint32_t rows)
    {
        for (uint32_t id = 1; id <= rows; ++id)
            source->add(id, static_cast<int32_t>(id), static_cast<int32_t>(id * 10));
        table = createTable(false);
        // "A" comes first in column order, so new rows start with it.
        table->model().addColumn(textColumn(ITEM_MEMBER(a, mbr_type_generic(4)),
                                            integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false),
                                 "A", 80, "", true, integerFilter(ITEM_MEMBER(a, mbr_type_generic(4))),
                                 false);
        table->model().addColumn(textColumn(ITEM_MEMBER(b, mbr_type_generic(4)),
                                            integerConvertor(INT32_MIN, INT32_MAX, INT32_MIN, 0), false),
                                 "B", 80, "", true, new HardFilter, false);
        table->setSource(source);
        form = widgettest::makeForm<SteadyForm>(Rect(Point(100, 100), Point(520, 360)), table);
        show();
    }
    FilterBar* bar() { return table->getFilterBar(); }
    FilterRow* row(uint32_t i) { return bar()->row(i); }
    bool filterEnabled()
    {
        IWindow* b = bar()->filterTool()->getButton(FilterBar::TOOL_FILTER);
        return b && b->isEnabled();
    }
    // Clicks into the row's value and types; with replace the old text is erased first.
    void typeInto(FilterRow* r, const char* text, bool replace = false)
    {
        clickOn(r->valuePart());
        ASSERT_TRUE(screen::pumpUntil(
            [&] { return r->valueEdit()->hasFocus() || r->valueCombo()->hasFocusWithin(); }));
        if (replace) {
            screen::pressKey(VK_END);
            for (size_t n = r->valuePart()->getText().size(); n > 0; --n)
                screen::pressKey(VK_BACK);
            ASSERT_TRUE(screen::pumpUntil([&] { return r->valueText().empty(); }));
        }
        for (const char* c = text; *c; ++c)
            screen::pressKey(static_cast<WORD>(*c >= 'a' && *c <= 'z' ? *c - 'a' + 'A' : *c));
        string want(text);
        ASSERT_TRUE(screen::pumpUntil([&] { return r->valueText() == want; })) << text;
    }
    // Opens the operator box with a click and steps through its operators with Right.
    void chooseOperator(FilterRow* r, int steps)
    {
        IComboBox* box = r->operatorBox();
        clickOn(box);
        ASSERT_TRUE(screen::pumpUntil([&] { return box->isListOpen(); }));
        for (int i = 0; i < steps; ++i)
            screen::pressKey(VK_RIGHT);
        screen::pressKey(VK_RETURN);
        ASSERT_TRUE(screen::pumpUntil([&] { return !box->isListOpen() && r->operatorKey() >= 0; }));
    }
    void pressFilter() { clickOn(bar()->filterTool()->getButton(FilterBar::TOOL_FILTER)); }
    // Whether the part shows text of that colour.
    bool shows(IWindow* part, uint32_t rgb)
    {
        screen::settle();
        screen::Capture shot = screen::captureClient(table);
        Rect b = part->getBounds();
        for (int y = std::max(0, b.top); y < std::min(shot.height, b.bottom); ++y)
            for (int x = std::max(0, b.left); x < std::min(shot.width, b.right); ++x)
                if (shot.at(x, y) == rgb)
                    return true;
        return false;
    }
};

TEST_F(FilterBarScreen, ShowTypeApplyAndHide)
{
    open(20);
    EXPECT_FALSE(table->isFilterBarVisible());
    EXPECT_EQ(0, table->stripHeight());
    int32_t top = table->dataTop();

    table->showFilterBar(true);
    ASSERT_TRUE(table->isFilterBarVisible());
    ASSERT_EQ(1u, bar()->rowCount());
    EXPECT_GT(table->stripHeight(), 0);
    EXPECT_EQ(top + table->stripHeight(), table->dataTop());
    // The strip above the header: two lines at its top, the header below it.
    screen::settle();
    screen::Capture shot = screen::captureClient(table);
    EXPECT_EQ(screen::rgbOf(GetSysColor(COLOR_BTNSHADOW)), shot.at(200, 0));
    EXPECT_EQ(screen::rgbOf(GetSysColor(COLOR_3DLIGHT)), shot.at(200, 1));
    EXPECT_EQ(screen::rgbOf(GetSysColor(COLOR_BTNFACE)), shot.at(200, 2));
    // The new row is ready: column "A", no operator, its value focused; nothing to apply.
    FilterRow* r = row(0);
    ASSERT_TRUE(screen::pumpUntil([&] { return r->valueEdit()->hasFocus(); }));
    EXPECT_EQ(string("A"), r->columnBox()->getText());
    EXPECT_EQ(-1, r->operatorKey());
    EXPECT_FALSE(filterEnabled());
    EXPECT_FALSE(table->applyPendingFilter());
    // The operator box offers the column filter's operators with the bar's texts.
    vector<unsigned int> ops;
    r->values(ops);
    ASSERT_EQ(6u, ops.size());
    string text;
    ASSERT_TRUE(r->name(FILTER_GREATER, &text));
    EXPECT_EQ(string(">"), text);
    EXPECT_FALSE(r->name(FILTER_CONTAINS, &text));

    chooseOperator(r, 5);  // is, is not, <, <=, >
    EXPECT_EQ(static_cast<int32_t>(FILTER_GREATER), r->operatorKey());
    EXPECT_EQ(r->operatorBox()->getForeground().value, Color(0, 0, 255).value);
    EXPECT_FALSE(filterEnabled());  // the value is still empty
    typeInto(r, "15");
    EXPECT_TRUE(filterEnabled());
    EXPECT_TRUE(shows(r->valueEdit(), blue));

    // Enter presses the default "Filter" button.
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 5; }));
    EXPECT_EQ(16u, table->model().rowId(0));
    EXPECT_FALSE(filterEnabled());
    EXPECT_FALSE(bar()->isChanged());
    EXPECT_FALSE(shows(r->valueEdit(), blue));
    ASSERT_EQ(1u, source->conditions.size());

    // Hiding shows every row again and gives the source an empty list.
    table->showFilterBar(false);
    EXPECT_FALSE(table->isFilterBarVisible());
    EXPECT_EQ(20u, table->model().rowCount());
    EXPECT_TRUE(source->conditions.empty());
    EXPECT_EQ(0u, bar()->rowCount());
    EXPECT_EQ(0, table->stripHeight());
    EXPECT_EQ(top, table->dataTop());
    ASSERT_TRUE(screen::pumpUntil([&] { return table->hasFocus(); }));
}

TEST_F(FilterBarScreen, MissingOperatorFailsAndEmptyValueIsSkippedWithoutBlockingOthers)
{
    open(20);
    table->showFilterBar(true);
    FilterRow* first = row(0);
    ASSERT_TRUE(screen::pumpUntil([&] { return first->valueEdit()->hasFocus(); }));
    // A second row through its "Add" button; a third after it.
    clickOn(first->tools()->getButton(FilterRow::TOOL_ADD));
    ASSERT_TRUE(screen::pumpUntil([&] { return bar()->rowCount() == 2; }));
    FilterRow* second = row(1);
    ASSERT_TRUE(screen::pumpUntil([&] { return second->valueEdit()->hasFocus(); }));
    clickOn(second->tools()->getButton(FilterRow::TOOL_ADD));
    ASSERT_TRUE(screen::pumpUntil([&] { return bar()->rowCount() == 3; }));
    FilterRow* third = row(2);
    // The operator boxes line up.
    EXPECT_EQ(first->operatorBox()->getBounds().width(), third->operatorBox()->getBounds().width());
    EXPECT_EQ(first->valueEdit()->getBounds().left, third->valueEdit()->getBounds().left);

    typeInto(first, "3");       // no operator: fails even though the others apply
    chooseOperator(second, 3);  // "<" with an empty value: skipped
    chooseOperator(third, 5);   // "> 17" applies
    typeInto(third, "17");
    pressFilter();
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 3; }));
    // The empty operator box has no text to show in red: its text colour is red.
    EXPECT_EQ(Color(255, 0, 0).value, first->operatorBox()->getForeground().value);
    EXPECT_EQ(Color(0, 0, 0).value, second->operatorBox()->getForeground().value);
    EXPECT_FALSE(shows(second->valueEdit(), red));
    EXPECT_TRUE(filterEnabled());
    EXPECT_TRUE(bar()->isChanged());
    ASSERT_TRUE(screen::pumpUntil([&] { return first->valueEdit()->hasFocus(); }));
    EXPECT_EQ(1u, source->conditions.size());

    // A row without an operator fails even with an empty value.
    first->valueEdit()->setText(string());
    pressFilter();
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 3; }));
    EXPECT_EQ(Color(255, 0, 0).value, first->operatorBox()->getForeground().value);
    EXPECT_TRUE(filterEnabled());
}

TEST_F(FilterBarScreen, RejectedValueTurnsRedAndKeepsFilterEnabled)
{
    open(20);
    table->showFilterBar(true);
    FilterRow* first = row(0);
    ASSERT_TRUE(screen::pumpUntil([&] { return first->valueEdit()->hasFocus(); }));
    FilterRow* second = bar()->addRow(first, false);
    chooseOperator(first, 1);
    typeInto(first, "x");  // not a number
    chooseOperator(second, 3);
    typeInto(second, "4");
    pressFilter();
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 3; }));
    EXPECT_TRUE(shows(first->valueEdit(), red));
    EXPECT_FALSE(shows(second->valueEdit(), red));
    EXPECT_TRUE(filterEnabled());
    ASSERT_TRUE(screen::pumpUntil([&] { return first->valueEdit()->hasFocus(); }));
    EXPECT_TRUE(table->applyPendingFilter());

    // Mending the value applies both; the colours go back to black.
    typeInto(first, "2", true);
    EXPECT_TRUE(shows(first->valueEdit(), blue));
    pressFilter();
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 1; }));
    EXPECT_FALSE(shows(first->valueEdit(), red));
    EXPECT_FALSE(filterEnabled());
}

TEST_F(FilterBarScreen, RemovingRowsMovesTheFocusAndTheLastLeavesAnEmptyRow)
{
    open(5);
    table->showFilterBar(true);
    FilterRow* first = row(0);
    FilterRow* second = bar()->addRow(first, false);
    bar()->addRow(second, false);
    ASSERT_EQ(3u, bar()->rowCount());
    typeInto(second, "7");
    int32_t height = table->stripHeight();
    // Removing the middle row focuses the next one's value.
    clickOn(second->tools()->getButton(FilterRow::TOOL_REMOVE));
    ASSERT_TRUE(screen::pumpUntil([&] { return bar()->rowCount() == 2; }));
    EXPECT_TRUE(filterEnabled());  // it had a value
    ASSERT_TRUE(screen::pumpUntil([&] { return row(1)->valueEdit()->hasFocus(); }));
    EXPECT_LT(table->stripHeight(), height);
    // Removing the last row focuses the previous one.
    clickOn(row(1)->tools()->getButton(FilterRow::TOOL_REMOVE));
    ASSERT_TRUE(screen::pumpUntil([&] { return bar()->rowCount() == 1; }));
    ASSERT_TRUE(screen::pumpUntil([&] { return row(0)->valueEdit()->hasFocus(); }));
    // Removing the only row leaves one empty row.
    FilterRow* only = row(0);
    clickOn(only->tools()->getButton(FilterRow::TOOL_REMOVE));
    ASSERT_TRUE(screen::pumpUntil([&] { return bar()->rowCount() == 1 && row(0) != only; }));
    EXPECT_TRUE(row(0)->valueText().empty());
    ASSERT_TRUE(screen::pumpUntil([&] { return row(0)->valueEdit()->hasFocus(); }));
}

TEST_F(FilterBarScreen, RestrictedTablesOfferOnlyHardFilterColumns)
{
    open(5);
    table->showFilterBar(true);
    FilterRow* r = row(0);
    r->columnBox()->openList();
    ASSERT_TRUE(screen::pumpUntil([&] { return r->columnBox()->isListOpen(); }));
    EXPECT_EQ(2u, r->columnBox()->getListValues().size());
    r->columnBox()->closeList();
    // The source now says its table is cut short: only "B" (a hard filter) is offered,
    // and the row moves to it.
    source->empty = "Filter to see the items";
    source->fire(TABLE_RELOAD, 0);
    EXPECT_TRUE(bar()->isRestricted());
    r->columnBox()->openList();
    ASSERT_TRUE(screen::pumpUntil([&] { return r->columnBox()->isListOpen(); }));
    EXPECT_EQ(1u, r->columnBox()->getListValues().size());
    r->columnBox()->closeList();
    EXPECT_EQ(string("B"), r->columnBox()->getText());
    EXPECT_TRUE(table->hasColumnFilter());
}

TEST_F(FilterBarScreen, ValueEnumGivesAComboBoxAndHiddenSecretsAreNotOffered)
{
    source->items.clear();
    for (uint32_t id = 1; id <= 6; ++id)
        source->add(id, static_cast<int32_t>(id))->gate = id % 3 == 0 ? 0 : 1;
    open(0);
    table->model().addColumn(nullptr, "Gate", 40, "", true,
                             boolFilter(ITEM_MEMBER(gate, mbr_type_generic(1)), false), false);
    // While passwords are hidden a secret column has no filter, so no row can probe it.
    IFilter* secret = secretFilter(ITEM_MEMBER(secret, mbr_type_string), true);
    EXPECT_EQ(nullptr, secret);
    table->model().addColumn(nullptr, "Secret", 40, "", true, secret, false);
    table->showFilterBar(true);
    FilterRow* r = row(0);
    ASSERT_TRUE(screen::pumpUntil([&] { return r->valueEdit()->hasFocus(); }));
    r->columnBox()->openList();
    ASSERT_TRUE(screen::pumpUntil([&] { return r->columnBox()->isListOpen(); }));
    EXPECT_EQ(3u, r->columnBox()->getListValues().size());  // A, B and Gate; no Secret
    r->columnBox()->closeList();

    // Choosing "Gate" with the keyboard: sorted names A, B, Gate.
    clickOn(r->columnBox());
    ASSERT_TRUE(screen::pumpUntil([&] { return r->columnBox()->isListOpen(); }));
    screen::pressKey(VK_RIGHT);
    screen::pressKey(VK_RIGHT);
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return r->columnBox()->getText() == string("Gate"); }));
    EXPECT_EQ(Color(0, 0, 255).value, r->columnBox()->getForeground().value);
    // The value is now an editable combo box over "no" and "yes".
    EXPECT_EQ(static_cast<IWindow*>(r->valueCombo()), r->valuePart());
    EXPECT_TRUE(r->valueCombo()->isVisible());
    EXPECT_FALSE(r->valueEdit()->isVisible());
    chooseOperator(r, 1);  // "is"
    typeInto(r, "no");
    pressFilter();
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 2; }));
    EXPECT_EQ(3u, table->model().rowId(0));
    EXPECT_EQ(6u, table->model().rowId(1));
    EXPECT_FALSE(filterEnabled());
}

// A pane of a fixed height for the space under the filter bar.
class FixedPane : public IWindow {
public:
    void realize(IWindow* parent) override { createLightweight(parent); }
    Point computeSize(int, int) override { return Point(120, 24); }
};

TEST_F(FilterBarScreen, TopPaneLiesUnderTheFilterBar)
{
    open(5);
    int32_t top = table->dataTop();
    Reference<FixedPane> pane = new FixedPane;
    table->setTopPane(pane);
    EXPECT_EQ(24, table->stripHeight());
    EXPECT_EQ(0, pane->getBounds().top);
    table->showFilterBar(true);
    int32_t barHeight = bar()->getBounds().height();
    EXPECT_GT(barHeight, 0);
    EXPECT_EQ(barHeight, pane->getBounds().top);
    EXPECT_EQ(barHeight + 24, table->stripHeight());
    EXPECT_EQ(top + barHeight + 24, table->dataTop());
    // The preferred size makes room for both.
    EXPECT_GE(table->computeSize(-1, -1).y, barHeight + 24 + table->model().rowHeight() * 3);
    table->setTopPane(nullptr);
    EXPECT_EQ(barHeight, table->stripHeight());
}

TEST_F(FilterBarScreen, LoadedRowsShowTheBarAndApply)
{
    open(20);
    IFilterRows* rows = table->filterRows();
    ASSERT_NE(nullptr, rows);
    rows->ensureFilterRows(3);
    rows->loadFilterRow(0, string("A"), FILTER_GREATER_OR_EQUAL, string("5"));
    rows->loadFilterRow(1, string("B"), FILTER_LESS, string("100"));
    // A column that no longer exists: the row keeps its column and ignores the rest.
    rows->loadFilterRow(2, string("Gone"), FILTER_IS, string("1"));
    rows->showAndApply();
    EXPECT_TRUE(table->isFilterBarVisible());
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 5; }));  // 5 .. 9
    EXPECT_EQ(5u, table->model().rowId(0));
    string column, value;
    int32_t op = 0;
    rows->getFilterRow(1, column, op, value);
    EXPECT_EQ(string("B"), column);
    EXPECT_EQ(static_cast<int32_t>(FILTER_LESS), op);
    EXPECT_EQ(string("100"), value);
    rows->getFilterRow(2, column, op, value);
    EXPECT_EQ(string("A"), column);
    EXPECT_EQ(-1, op);
    EXPECT_EQ(string(), value);
    // The conditions of both columns went to the primary source (both are its columns).
    EXPECT_EQ(2u, source->conditions.size());
}

// The bar's rows go into a saved layout and come back in a table opened later: the bar
// shows again and its conditions apply.
TEST_F(FilterBarScreen, RowsSurviveASavedLayout)
{
    open(20);
    IFilterRows* rows = table->filterRows();
    rows->ensureFilterRows(2);
    rows->loadFilterRow(0, string("A"), FILTER_GREATER_OR_EQUAL, string("5"));
    rows->loadFilterRow(1, string("B"), FILTER_LESS, string("100"));
    rows->showAndApply();
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 5; }));
    clearSettings();
    Reference<IMessage> layout(createMessage());
    table->saveLayout(layout, 0);
    form->destroy();
    form = nullptr;
    screen::settle();

    source = new RecordingSource;
    open(20);
    EXPECT_FALSE(table->isFilterBarVisible());
    table->loadLayout(layout);
    EXPECT_TRUE(table->isFilterBarVisible());
    ASSERT_TRUE(screen::pumpUntil([&] { return table->model().rowCount() == 5; }));
    EXPECT_EQ(5u, table->model().rowId(0));
    string column, value;
    int32_t op = -1;
    table->filterRows()->getFilterRow(1, column, op, value);
    EXPECT_EQ(string("B"), column);
    EXPECT_EQ(static_cast<int32_t>(FILTER_LESS), op);
    EXPECT_EQ(string("100"), value);
    clearSettings();
}

}  // namespace
