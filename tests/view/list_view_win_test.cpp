// The list editor view on real windows: rows follow the list, round trips, bounds,
// the kept behaviour of a disabled list, and its header.
#include <gtest/gtest.h>

#include "tests/toolkit/screen.h"
#include "tests/view/list_row_source.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/accessor.h"
#include "vuz/panes/stack_pane.h"

using namespace widgettest;

namespace {

void type(ITextEdit* e, char const* text)
{
    e->requestFocus();
    e->setSelection(0, static_cast<int>(e->getText().size()));
    for (char const* c = text; *c; ++c)
        e->onChar(*c, 0);
}

ITextEdit* rowEdit(IView* list, uint32_t i)
{
    return static_cast<TextView*>(multiViewRow(list, i))->getEdit();
}

class ListViews : public ::testing::Test {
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
    // Held before it loads, as a form's view group holds its views.
    Reference<IView> make(vector<unsigned int>* list, int32_t minimum, int32_t maximum, bool autoHide = false,
                          unsigned char* presence = nullptr)
    {
        Reference<IView> v = multiView(string("Ports"), list, arrayAccessor(0), new NumberRows, minimum,
                                       maximum, autoHide, presence, nullptr);
        label = v->createLabel();
        board->add(label);
        board->add(v->createWidget(label));
        v->load();
        return v;
    }
    static vector<unsigned int> of(std::initializer_list<unsigned> l)
    {
        vector<unsigned int> v;
        for (unsigned x : l)
            v.push_back(x);
        return v;
    }
    IWindow* board;
    IWindow* label = nullptr;
    FormWindow* form;
};

TEST_F(ListViews, RowsFollowTheListAndRoundTrip)
{
    vector<unsigned int> list = of({22, 80, 443});
    Reference<IView> v(make(&list, -1, 5));
    ASSERT_EQ(3, multiViewRowCount(v));
    EXPECT_EQ(string("80"), rowEdit(v, 1)->getText());
    EXPECT_FALSE(v->isModified());
    v->commit();  // unchanged
    EXPECT_TRUE(list == of({22, 80, 443}));

    type(rowEdit(v, 1), "8080");
    EXPECT_TRUE(v->isModified());
    EXPECT_TRUE(v->update());  // left as typed
    v->commit();
    EXPECT_TRUE(list == of({22, 8080, 443}));

    multiViewRemoveRow(v, 0);
    v->commit();
    EXPECT_TRUE(list == of({8080, 443}));
    multiViewAddRow(v, 2);  // beyond the stored elements: a new element
    ASSERT_EQ(3, multiViewRowCount(v));
    v->commit();
    EXPECT_TRUE(list == of({8080, 443, 0}));

    // The object's list shrinks: rows follow on load.
    list = of({1});
    v->load();
    EXPECT_EQ(1, multiViewRowCount(v));
    bool* present = static_cast<bool*>(v->cast(CAST_VIEW_211));
    ASSERT_TRUE(present);
    EXPECT_TRUE(*present);
}

TEST_F(ListViews, DisabledListWritesBackItsFirstCopies)
{
    vector<unsigned int> list = of({1, 2});
    Reference<IView> v(make(&list, -1, 0));
    list = of({7, 8, 9});  // changed on the router since
    v->disable();
    v->commit();
    v->commit();  // kept on purpose: the elements held when the view was made
    EXPECT_TRUE(list == of({1, 2}));
    EXPECT_EQ(2, multiViewRowCount(v));
    EXPECT_EQ(string("1"), rowEdit(v, 0)->getText());
}

TEST_F(ListViews, MinimumAndMaximum)
{
    vector<unsigned int> empty;
    Reference<IView> v(make(&empty, 2, 3));
    EXPECT_EQ(2, multiViewRowCount(v));  // empty rows up to the minimum
    EXPECT_TRUE(v->isModified());
    EXPECT_FALSE(v->update());  // nothing typed: reloads
    type(rowEdit(v, 0), "5");
    EXPECT_TRUE(v->update());
    multiViewRemoveRow(v, 0);  // below the minimum: invalid
    EXPECT_FALSE(v->isValid());

    vector<unsigned int> many = of({1, 2, 3, 4});
    Reference<IView> over(make(&many, -1, 3));
    EXPECT_FALSE(over->isValid());
    string caption, text;
    over->errorText(caption, text);
    EXPECT_EQ(string("Wrong Port"), caption);
}

TEST_F(ListViews, EmptyListHeaderPresenceAndAutoHide)
{
    vector<unsigned int> list;
    Reference<IView> v(make(&list, 1, 0));
    multiViewRemoveRow(v, 0);
    EXPECT_EQ(0, multiViewRowCount(v));
    string caption, text;
    v->errorText(caption, text);
    EXPECT_EQ(string("Wrong Ports"), caption);
    EXPECT_EQ(string("Erron in Ports - at least one entry expected!"), text);

    vector<unsigned int> hidden = of({1, 2});
    unsigned char presence = 0;
    Reference<IView> p(make(&hidden, -1, 0, false, &presence));
    EXPECT_EQ(0, multiViewRowCount(p));  // absent: no rows whatever the list holds
    presence = 1;
    p->load();
    EXPECT_EQ(2, multiViewRowCount(p));

    vector<unsigned int> none;
    Reference<IView> a(make(&none, -1, 0, true));
    EXPECT_FALSE(a->isVisible());
    none = of({3});
    a->load();
    EXPECT_TRUE(a->isVisible());
    EXPECT_EQ(1, multiViewRowCount(a));
}

}  // namespace
