// Descriptors and router values written to hurt: a name slot that holds a number, a
// condition naming a list's element, a grid cell far past any list, and counts that
// would make every new object huge. Each is refused or held to a bound, logged, and
// the object stays whole.
#include <gtest/gtest.h>

#include <string>

#include "gen/slots/descriptor_limits.h"
#include "gen/slots/grid_cell_view.h"
#include "gen/slots/multi_kinds.h"
#include "gen/slots/string_kinds.h"
#include "gen/type/slot_condition.h"
#include "tests/gdi/log_capture.h"
#include "tests/gen/kind_fixture.h"
#include "tests/gen/recorded_form.h"
#include "tests/gen/recording_pane.h"
#ifndef _WIN32
#include "vuz/view/recorded/recorded_view.h"
#endif

namespace {

using kinds::Loaded;

#ifndef _WIN32
// A cell editor the user typed into: what it edits changes on commit.
class TypedView : public RecordedView {
public:
    TypedView(uint32_t* cell, uint32_t typed) : RecordedView("typed", string(), cell), typed(typed) {}
    void commit() override { *static_cast<uint32_t*>(valuePointer) = typed; }
    bool isModified() override { return true; }

private:
    uint32_t typed;
};
#endif

TEST(HostileValues, ANewObjectsNameGoesOnlyIntoAStringNameSlot)
{
    // The name slot is a number that already holds a value: a default name written
    // there as a string would free that number as a pointer.
    Loaded l("{type:'number',name:'n',id:'u1',def:5},{type:'string',name:'s',id:'s2'}",
             ", name:'Item', nameval:'n', prefix:'item'");
    ASSERT_TRUE(l.o);
    EXPECT_EQ(5u, l.at<uint32_t>("n"));
    RecordedForm form;
    l.t->fillForm(nullptr, &form, l.o, false);
    EXPECT_EQ(5u, l.at<uint32_t>("n"));
    EXPECT_EQ("5", l.text("n"));
}

TEST(HostileValues, AConditionReachesOnlySlotsOfTheObjectsOwnRecord)
{
    LogCapture log;
    Loaded l(
        "{type:'multinumber',name:'list',id:'U2',c:{type:'number'}},"
        "{type:'number',name:'n',id:'u3'},"
        "{type:'cond',name:'element',c:[{on:['list',''],pred:{type:'number',value:[5]}}]},"
        "{type:'cond',name:'plain',c:[{on:'n',pred:{type:'number',value:[5]}}]}");
    ASSERT_TRUE(l.o);
    // The list's element lies in an element record, not at its offset in the object.
    SlotCondition* element = l.t->findCondition("element");
    ASSERT_TRUE(element);
    EXPECT_TRUE(element->entries.empty());
    EXPECT_NE(std::string::npos, log.text().find("cannot reach slot")) << log.text();
    SlotCondition* plain = l.t->findCondition("plain");
    ASSERT_TRUE(plain);
    EXPECT_EQ(1u, plain->entries.size());
}

#ifndef _WIN32
TEST(HostileValues, AGridCellFarPastAnyListIsNeverWritten)
{
    // Straight: a typed cell at the last index would wrap the list's new length to 0.
    vector<unsigned int> list = kinds::u32s({1, 2});
    for (uint32_t at : {kMaxDescriptorCount, 0xFFFFFFFFu}) {
        Reference<GridCellView> cell(new GridCellView(&list, at, 0));
        cell->setInner(new TypedView(cell->cell(), 9));
        cell->load();
        cell->commit();
        EXPECT_EQ(2u, list.size()) << at;
    }
    // A typed cell within the bound grows the list to reach it.
    Reference<GridCellView> near(new GridCellView(&list, 3, 0));
    near->setInner(new TypedView(near->cell(), 9));
    near->load();
    near->commit();
    EXPECT_EQ((std::vector<unsigned int>{1, 2, 0, 9}), kinds::std32(list));
}
#endif

TEST(HostileValues, ATupleReadsAPartShownAloneAtItsOwnPlace)
{
    // The empty tuple shows no text, so the string is the only part shown: the
    // tuple's column passes the record, not the string's place in it.
    Loaded l(
        "{type:'number',name:'n',id:'u1'},"
        "{type:'tuple',name:'t',c:[{type:'string',name:'a',id:'s1'},{type:'tuple',name:'e'}]}");
    ASSERT_TRUE(l.o);
    l.at<string>("a") = string("eth1");
    RecordingPane pane;
    l.t->addColumns(nullptr, &pane);
    const RecordingPane::Column* t = pane.column("t");
    ASSERT_TRUE(t);
    EXPECT_EQ("eth1", kinds::str(t->renderer->getText(l.o)));
}

TEST(HostileValues, ASelectiveUnionShowsATupleFromTheRecord)
{
    // The union's value is its selector; a tuple of two parts is read from the record
    // itself, not from the selector's place (where it would run past the record).
    Loaded l(
        "{type:'union',name:'u',id:'u3',c:[{type:'tuple',name:'t',c:[{type:'number',name:'n',id:'u1'},"
        "{type:'string',name:'s',id:'s2'}]},{type:'number',name:'m',id:'u4'}]}");
    ASSERT_TRUE(l.o);
    l.at<string>("s") = string("eth1");
    l.at<uint32_t>("m") = 7;
    l.at<uint32_t>("u") = 1;
    EXPECT_EQ("7", kinds::str(l.slot("u")->valueText(l.record())));
    l.at<uint32_t>("u") = 0;
    l.at<uint32_t>("n") = 5;
    EXPECT_EQ("5/eth1", kinds::str(l.slot("u")->valueText(l.record())));
}

TEST(HostileValues, AnAliasBeforeItsOriginalIsRefused)
{
    // Slots are placed in order: the alias would share a place not yet given.
    LogCapture log;
    Loaded l("{type:'alias',name:'a',title:'Alias'},{type:'string',name:'a',id:'s1'}");
    ASSERT_TRUE(l.o);
    EXPECT_NE(std::string::npos, log.text().find("ERROR: alias <a> comes before its original")) << log.text();
    l.at<string>("a") = string("eth1");
    RecordingPane pane;
    l.t->addColumns(nullptr, &pane);
    ASSERT_EQ(1u, pane.columns.size());
    EXPECT_EQ("eth1", kinds::str(pane.columns[0].renderer->getText(l.o)));
}

TEST(HostileValues, CountsADescriptorChoosesAreHeldToTheBound)
{
    LogCapture log;
    Loaded l(
        "{type:'multinumber',name:'fill',id:'U1',defsize:50000000,c:{type:'number'}},"
        "{type:'gridmultinumber',name:'grid',id:'U4',maxsize:4294967295,c:{type:'number'}},"
        "{type:'multinumber',name:'rows',id:'U2',min:50000000,c:{type:'number'}},"
        "{type:'multinumber',name:'few',id:'U5',min:3,defsize:2,c:{type:'number'}},"
        "{type:'multilinestring',name:'qr',id:'s3',qr:1,lines:1073741824}");
    ASSERT_TRUE(l.o);
    EXPECT_EQ(kMaxDescriptorCount, l.at<vector<unsigned int>>("fill").size());
    EXPECT_EQ(kMaxDescriptorCount, l.at<vector<unsigned int>>("grid").size());
    EXPECT_EQ((int32_t)kMaxDescriptorCount, static_cast<SMulti*>(l.slot("rows"))->minimum);
    EXPECT_EQ(3, static_cast<SMulti*>(l.slot("few"))->minimum);
    EXPECT_EQ(2u, l.at<vector<unsigned int>>("few").size());
    EXPECT_EQ((int32_t)kMaxDescriptorCount, static_cast<SString*>(l.slot("qr"))->lines);
    for (const char* key : {"\"defsize\" 50000000 of <fill>", "\"maxsize\" 4294967295 of <grid>",
                            "\"min\" 50000000 of <rows>", "\"lines\" 1073741824 of <qr>"})
        EXPECT_NE(std::string::npos, log.text().find(std::string("WARNING: ") + key)) << key << "\n"
                                                                                      << log.text();
}

}  // namespace
