// The views the list and object kinds build for themselves: a number table's rows cut
// from the object's list, the object grid of a grid of numbers whose cells keep the
// list as it was unless a cell was changed, and an object slot's row holding the
// views of its nested fields.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/objwin/object_grid.h"
#include "gen/skin.h"
#include "gen/slots/grid_cell_view.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/number_table_view.h"
#include "gen/slots/structured_kinds.h"
#include "gen/type/cmap.h"
#include "tests/gen/kind_fixture.h"
#include "tests/gen/recorded_form.h"

namespace {

using namespace kinds;

uint32_t rowValue(NumberTableView* v, uint32_t id, const char* column)
{
    IObject* o = v->rows()->findObject(id);
    Slot* s = v->numberTable()->rowType->slot(column);
    uint32_t x = 0xDEADBEEF;
    if (o && s)
        memcpy(&x, static_cast<char*>(o->record()) + s->offset, 4);
    return x;
}

// ---- numbertable -------------------------------------------------------------------------

TEST(NumberTableView, RowsFollowTheListOnEveryLoad)
{
    Loaded l("{type:'numbertable',name:'t',id:'U6',c:[{type:'number',name:'a'},{type:'number',name:'b',def:7}]},"
             "{type:'numbertable',name:'h',id:'U7',hidebydefault:1,c:[{type:'number',name:'a'}]},"
             "{type:'numbertable',name:'p',id:'U8',nonpublic:1,c:[{type:'number',name:'a'}]}");
    ASSERT_TRUE(l.o);
    ASSERT_TRUE(l.slot("t"));
    Reference<IView> view(l.slot("t")->createView(nullptr, l.o, false));
    NumberTableView* v = dynamic_cast<NumberTableView*>(view.get());
    ASSERT_TRUE(v);
    EXPECT_EQ("t", str(v->caption()));
    ASSERT_TRUE(v->rows());
    // Never edited, never in the way of validation, and no window without the
    // program's table.
    EXPECT_FALSE(v->isEnabled());
    EXPECT_FALSE(v->isModified());
    EXPECT_TRUE(v->isValid());
    EXPECT_EQ(nullptr, v->createLabel());

    l.at<vector<unsigned int>>("t") = u32s({1, 2, 3, 4, 5});
    v->load();
    ASSERT_EQ(3u, v->rows()->size());
    EXPECT_EQ(1u, rowValue(v, 8, "a"));
    EXPECT_EQ(4u, rowValue(v, 16, "b"));
    EXPECT_EQ(5u, rowValue(v, 20, "a"));
    EXPECT_EQ(7u, rowValue(v, 20, "b"));  // a short last row keeps the row type's default
    v->commit();
    EXPECT_EQ((std::vector<unsigned int>{1, 2, 3, 4, 5}), std32(l.at<vector<unsigned int>>("t")));

    // The router's next list replaces every row; an empty one leaves none.
    l.at<vector<unsigned int>>("t") = u32s({9, 8});
    EXPECT_FALSE(v->update());
    ASSERT_EQ(1u, v->rows()->size());
    EXPECT_EQ(9u, rowValue(v, 8, "a"));
    EXPECT_EQ(8u, rowValue(v, 8, "b"));
    l.at<vector<unsigned int>>("t") = vector<unsigned int>();
    v->load();
    EXPECT_EQ(0u, v->rows()->size());

    // Hidden by default without a skin entry that shows it: no view; non-public only
    // keeps it out of tables.
    Reference<IView> hidden(l.slot("h")->createView(nullptr, l.o, false));
    EXPECT_EQ(nullptr, hidden.get());
    Skin skin;
    skin.child(string("h"))->show = true;
    skin.child(string("h"))->title = string("Counters");
    Reference<IView> shown(l.slot("h")->createView(&skin, l.o, false));
    ASSERT_TRUE(dynamic_cast<NumberTableView*>(shown.get()));
    EXPECT_EQ("Counters", str(dynamic_cast<NumberTableView*>(shown.get())->caption()));
    Reference<IView> nonpublic(l.slot("p")->createView(nullptr, l.o, false));
    EXPECT_TRUE(dynamic_cast<NumberTableView*>(nonpublic.get()));
    for (auto& c : skin.children)
        delete c.second;
}

// ---- gridmultinumber ---------------------------------------------------------------------

// A grid that writes down what is put into it.
class RecordedGrid : public ObjectGrid {
public:
    std::vector<std::string> lines;
    std::vector<Reference<IView>> cells;
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override
    {
        for (auto& c : cells)
            c->load();
    }
    void commit() override
    {
        for (auto& c : cells)
            c->commit();
    }
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isVisible() override { return true; }
    bool isValid() override { return true; }
    void errorText(string&, string&) override {}
    unsigned nextColumn() override
    {
        lines.push_back("next");
        return 2;
    }
    void addView(IView* view, const string& text) override
    {
        cells.push_back(view);
        GridCellView* c = dynamic_cast<GridCellView*>(view);
        std::string l = "cell " + std::to_string(c ? c->index() : 999) + ": " +
                        RecordedForm::text(c ? c->innerView() : view);
        if (text.length())
            l += " | " + str(text);
        lines.push_back(l);
    }
    void addConditionalView(IView* view, ViewCondition*, const string& text) override { addView(view, text); }
    unsigned currentColumn() override { return 0; }
};

std::string made;  // title and columns of the last grid made
ObjectGrid* makeRecordedGrid(IObject*, const string& title, unsigned columns)
{
    made = str(title) + " " + std::to_string(columns);
    return new RecordedGrid();
}

struct GridMaker {
    GridMaker() { setObjectGridMaker(makeRecordedGrid); }
    ~GridMaker() { setObjectGridMaker(nullptr); }
};

const char kGrid[] = "{type:'gridmultinumber',name:'g',id:'U7',maxsize:2,postfix:'pkts',"
                     "values:{type:'static',map:{'0':'rx','1':'tx','3':'total'}}}";

TEST(GridMultiNumber, OneCellPerNamedElementInTwoColumns)
{
    Loaded none(kGrid);
    ASSERT_TRUE(none.o);
    {
        // Without the program's grid the slot has no view.
        Reference<IView> v(none.slot("g")->createView(nullptr, none.o, false));
        EXPECT_EQ(nullptr, v.get());
    }
    GridMaker maker;
    Loaded l(kGrid);
    ASSERT_TRUE(l.o);
    // A new object holds the default count ("maxsize") of new elements.
    uint32_t fresh = static_cast<SMulti*>(l.slot("g"))->defaultNumber();
    EXPECT_EQ((std::vector<unsigned int>{fresh, fresh}), std32(l.at<vector<unsigned int>>("g")));
    Reference<IView> view(l.slot("g")->createView(nullptr, l.o, false));
    RecordedGrid* grid = dynamic_cast<RecordedGrid*>(view.get());
    ASSERT_TRUE(grid);
    EXPECT_EQ("g 2", made);
#ifndef _WIN32
    std::string all;
    for (auto& s : grid->lines)
        all += s + "\n";
    EXPECT_EQ("cell 0: textView(rx) width=0 lines=1 | pkts\nnext\n"
              "cell 1: textView(tx) width=0 lines=1 | pkts\nnext\n"
              "cell 3: textView(total) width=0 lines=1 | pkts\nnext\n",
              all);
    Reference<IView> ro(l.slot("g")->createView(nullptr, l.o, true));
    RecordedGrid* roGrid = dynamic_cast<RecordedGrid*>(ro.get());
    ASSERT_TRUE(roGrid);
    EXPECT_EQ("cell 0: widgetView(rx) width=0 lines=0 flag=0", roGrid->lines[0].substr(0, 46)) << roGrid->lines[0];
#endif
}

TEST(GridMultiNumber, CellsRoundTripAndOnlyATypedCellGrowsTheList)
{
    GridMaker maker;
    Loaded l(kGrid);
    ASSERT_TRUE(l.o);
    Reference<IView> view(l.slot("g")->createView(nullptr, l.o, false));
    RecordedGrid* grid = dynamic_cast<RecordedGrid*>(view.get());
    ASSERT_TRUE(grid);
    ASSERT_EQ(3u, grid->cells.size());
    auto cell = [&](uint32_t i) { return dynamic_cast<GridCellView*>(grid->cells[i].get()); };

    // Elements the enumeration does not name (index 2, 4) are kept as they are.
    l.at<vector<unsigned int>>("g") = u32s({10, 20, 30, 40, 50});
    grid->load();
    EXPECT_EQ(10u, *cell(0)->cell());
    EXPECT_EQ(20u, *cell(1)->cell());
    EXPECT_EQ(40u, *cell(2)->cell());
    grid->commit();
    EXPECT_EQ((std::vector<unsigned int>{10, 20, 30, 40, 50}), std32(l.at<vector<unsigned int>>("g")));

    // An unpack gives the list new storage: the cells read the new one.
    {
        vector<unsigned int> fresh = u32s({1, 2});
        l.at<vector<unsigned int>>("g") = fresh;
    }
    grid->load();
    EXPECT_EQ(1u, *cell(0)->cell());
    uint32_t fresh = static_cast<SMulti*>(l.slot("g"))->defaultNumber();
    EXPECT_EQ(fresh, *cell(2)->cell());  // beyond the list: a new element's value
    grid->commit();
    EXPECT_EQ((std::vector<unsigned int>{1, 2}), std32(l.at<vector<unsigned int>>("g")));

    // A committed value goes to its element. Beyond the list only what the user typed
    // grows it (the stand-in views are never typed into: the screen test types).
    *cell(1)->cell() = 25;
    *cell(2)->cell() = 7;
    grid->commit();
    EXPECT_EQ((std::vector<unsigned int>{1, 25}), std32(l.at<vector<unsigned int>>("g")));
    nv::message m = l.pack();
    EXPECT_EQ((std::vector<unsigned int>{1, 25}), std32(m.getU32Array(nv::keyOf(7, TAG_U32_ARRAY))));
}

// ---- object ------------------------------------------------------------------------------

TEST(ObjectKind, FormRowHoldsTheNestedFieldsViews)
{
    Loaded l("{type:'string',name:'name',id:'sfe0010'},"
             "{type:'object',name:'inner',id:'m40',c:[{type:'string',name:'label',id:'s1'},"
             "{type:'number',name:'size',id:'u2'}]},"
             "{type:'object',name:'gone',id:'m41',hidebydefault:1,c:[{type:'number',name:'n',id:'u3'}]}");
    ASSERT_TRUE(l.o);
    SObject* inner = dynamic_cast<SObject*>(l.slot("inner"));
    ASSERT_TRUE(inner);
    IObject* nested = inner->nested(l.record());
    ASSERT_TRUE(nested);

    RecordedForm form;
    Views views(l.t->slots.size());
    l.t->fillForm(nullptr, &form, l.o, false, views);
#ifndef _WIN32
    EXPECT_EQ("row name: textView(name) width=0 lines=1\n"
              "object\n"
              "row label: textView(label) width=0 lines=1\n"
              "row size: textView(size) width=5 lines=1\n"
              "object\n"
              "row inner: ?\n",
              form.all());
#endif
    ObjectView* row = dynamic_cast<ObjectView*>(views.at(inner->index));
    ASSERT_TRUE(row);
    EXPECT_EQ(nullptr, row->createLabel());
    ASSERT_EQ(inner->itemType->slots.size(), row->nested.size());
    Slot* size = inner->itemType->slot("size");
    IView* sizeView = row->nested.at(size->index);
    ASSERT_TRUE(sizeView);
#ifndef _WIN32
    // The nested views edit the nested object's record.
    EXPECT_EQ(static_cast<char*>(nested->record()) + size->offset, sizeView->value());
#endif

    // Conditions on the object slot reach every nested field; shown while the count
    // is above zero.
    row->disable();
    EXPECT_FALSE(row->isEnabled());
    EXPECT_FALSE(sizeView->isEnabled());
    row->enable();
    EXPECT_TRUE(row->isEnabled());
    EXPECT_TRUE(sizeView->isEnabled());
    row->hide();
    EXPECT_FALSE(row->isVisible());
    row->show();
    EXPECT_TRUE(row->isVisible());
#ifndef _WIN32
    // The outer object's changes reload the nested fields.
    RecordedView* r = recordedView(sizeView);
    ASSERT_TRUE(r);
    uint32_t loads = r->loads;
    EXPECT_FALSE(row->update());
    EXPECT_EQ(loads + 1, r->loads);
#endif
    // A hidden object slot adds none of its fields.
    EXPECT_EQ(std::string::npos, form.all().find("row n:")) << form.all();
    EXPECT_EQ(nullptr, views.at(l.slot("gone")->index));
}

}  // namespace
