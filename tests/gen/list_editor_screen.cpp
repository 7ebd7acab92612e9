// A list slot's editor on real windows under Wine: the rows its element slot makes,
// and the minimum and maximum counts the descriptor gives it.
#include <gtest/gtest.h>

#include "tests/gen/kind_fixture.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/view/view_factories.h"

using namespace widgettest;

namespace {

using namespace kinds;

class ListEditor : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = createStackPane(4, Insets(4, 4, 4, 4));
        form = makeForm(Rect(Point(60, 60), Point(420, 520)), board);
        screen::bringToFront(form->getHandle());
        screen::settle();
    }
    void TearDown() override
    {
        form->destroy();
        screen::settle();
    }
    Reference<IView> show(Loaded& l, const char* slot)
    {
        Reference<IView> v(l.slot(slot)->createView(nullptr, l.o, false));
        if (!v)
            return v;
        IWindow* label = v->createLabel();
        board->add(label);
        board->add(v->createWidget(label));
        v->load();
        return v;
    }
    IWindow* board;
    FormWindow* form;
};

const char kSlots[] =
    "{type:'multinumber',name:'least',id:'U6',min:3,c:{type:'enm',values:{type:'static',map:['a','b','c']}}},"
    "{type:'multinumber',name:'most',id:'U7',max:2,c:{type:'enm',values:{type:'static',map:['a','b','c']}}},"
    "{type:'multinumber',name:'fixed',id:'U8',max:0,c:{type:'enm',values:{type:'static',map:['a','b','c']}}},"
    "{type:'multistring',name:'texts',id:'S9',c:{type:'comment'}}";

TEST_F(ListEditor, MinimumAndMaximumCounts)
{
    Loaded l(kSlots);
    ASSERT_TRUE(l.o);
    l.at<vector<unsigned int>>("least") = u32s({1});
    l.at<vector<unsigned int>>("most") = u32s({0, 1, 2});
    l.at<vector<unsigned int>>("fixed") = u32s({2, 1});

    Reference<IView> least = show(l, "least");
    ASSERT_TRUE(least);
    // Rows up to the minimum; the field is not valid with fewer.
    EXPECT_EQ(3, multiViewRowCount(least));
    EXPECT_TRUE(least->isValid());
    multiViewRemoveRow(least, 2);
    EXPECT_EQ(2, multiViewRowCount(least));
    EXPECT_FALSE(least->isValid());
    multiViewAddRow(least, 2);
    EXPECT_TRUE(least->isValid());
    least->commit();
    EXPECT_EQ(3u, l.at<vector<unsigned int>>("least").size());

    Reference<IView> most = show(l, "most");
    ASSERT_TRUE(most);
    EXPECT_EQ(3, multiViewRowCount(most));
    EXPECT_FALSE(most->isValid());
    multiViewRemoveRow(most, 0);
    EXPECT_TRUE(most->isValid());
    most->commit();
    EXPECT_EQ((std::vector<unsigned int>{1, 2}), std32(l.at<vector<unsigned int>>("most")));

    // No limit and no buttons: the router's rows are still shown and edited.
    Reference<IView> fixed = show(l, "fixed");
    ASSERT_TRUE(fixed);
    EXPECT_EQ(2, multiViewRowCount(fixed));
    EXPECT_TRUE(fixed->isValid());
    EXPECT_TRUE(multiViewRow(fixed, 1));

    // An element kind that makes no view of its own still gets its rows.
    vector<string> texts;
    texts.push_back(string("one"));
    texts.push_back(string("two"));
    l.at<vector<string>>("texts") = texts;
    Reference<IView> plain = show(l, "texts");
    ASSERT_TRUE(plain);
    EXPECT_EQ(2, multiViewRowCount(plain));
    EXPECT_TRUE(multiViewRow(plain, 0));
}

}  // namespace
