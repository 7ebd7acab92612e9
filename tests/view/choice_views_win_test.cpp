// The choice views on a real form: the enum view over a live enumeration that gains and
// loses values while its list is open, its fallback and no-fallback cases; radio and
// small-set round trips, the small-set's rows and the bits it leaves alone.
#include <gtest/gtest.h>

#include <string.h>

#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/panes/stack_pane.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/view/choice_view.h"
#include "vuz/view/label_state.h"
#include "vuz/view/view_base.h"
#include "vuz/view/view_label.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/notifier.h"

using namespace widgettest;

namespace {

class Tally : public EventListener {
public:
    void onEvent(IEvent*) override { ++count; }
    int count = 0;
};

class ChoiceViews : public ::testing::Test {
protected:
    void SetUp() override
    {
        board = createStackPane(4, Insets(4, 4, 4, 4));
        form = makeForm(Rect(Point(60, 60), Point(460, 460)), board);
        screen::bringToFront(form->getHandle());
        screen::settle();
    }
    void TearDown() override
    {
        form->destroy();
        screen::settle();
    }
    IWindow* place(IView* v)
    {
        IWindow* label = v->createLabel();
        if (label)
            board->add(label);
        IWindow* w = v->createWidget(label);
        if (w)
            board->add(w);
        form->layout();
        board->layout();
        v->load();
        layOutAgain();
        return label;
    }
    // A view may grow on a load (the small set builds its boxes, the link gets its text)
    // and asks its top window for room; this test form has no size of its own to offer,
    // so it is put back and laid out, as a real form does on relayout.
    void layOutAgain()
    {
        screen::settle();
        form->setBounds(nullptr, Rect(Point(60, 60), Point(460, 460)), 0);
        form->layout();
        board->layout();
        screen::settle();
    }
    static IComboBox* comboOf(IView* v)
    {
        return castTo<IComboBox>(static_cast<ViewBase*>(v)->getWidget(), CAST_COMBO_BOX);
    }
    static int selected(IComboBox* c)
    {
        int v = -1;
        return c->resolveValue(&v) ? v : -1;
    }
    static uint32_t colourOf(IWindow* label) { return label->getForeground().value; }

    IWindow* board;
    FormWindow* form;
};

NamedEnum* colours()
{
    NamedEnum* e = new NamedEnum();
    e->add(1, "red");
    e->add(2, "green");
    e->add(3, "blue");
    return e;
}

}  // namespace

TEST_F(ChoiceViews, EnumViewLoadsOnceAndFallsBackToTheFirstChoice)
{
    Reference<NamedEnum> e(colours());
    uint32_t value = 2;
    Reference<IView> v(enumView(string("Colour"), &value, e, false, false));
    IWindow* label = place(v);
    IComboBox* combo = comboOf(v);
    EXPECT_EQ(2, selected(combo));
    EXPECT_FALSE(v->isModified());
    EXPECT_EQ(2u, *static_cast<uint32_t*>(v->value()));
    // The same value loaded again leaves the combo and the notifier alone.
    Reference<Tally> notices(new Tally);
    getWindowNotifier()->addListener(combo, notices, 0x111, 1);
    v->load();
    EXPECT_EQ(0, notices->count);
    value = 3;
    v->load();
    EXPECT_EQ(1, notices->count);
    EXPECT_EQ(3, selected(combo));

    // Not in the list: the first choice, in blue, written on commit.
    value = 9;
    v->load();
    EXPECT_EQ(1, selected(combo));
    EXPECT_TRUE(v->isModified());
    EXPECT_TRUE(v->isValid());
    EXPECT_EQ(labelStateColor(LABEL_COLOUR_BLUE).value, colourOf(label));
    v->commit();
    EXPECT_EQ(1u, value);
    EXPECT_FALSE(v->isModified());
    getWindowNotifier()->removeListener(combo, notices, 0x111, 1);
}

TEST_F(ChoiceViews, EnumViewWithoutFallbackShowsNothingAndIsInvalid)
{
    Reference<NamedEnum> e(colours());
    uint32_t value = 7;
    Reference<IView> v(enumView(string("Colour"), &value, e, false, true));
    IWindow* label = place(v);
    EXPECT_EQ(-1, selected(comboOf(v)));
    EXPECT_FALSE(v->isValid());
    EXPECT_EQ(0xFFFFFFFFu, *static_cast<uint32_t*>(v->value()));
    EXPECT_EQ(labelStateColor(LABEL_COLOUR_RED).value, colourOf(label));
    string caption("kept"), text("kept");
    v->errorText(caption, text);
    EXPECT_EQ(string("kept"), caption) << "a group failing on it shows no message";
}

TEST_F(ChoiceViews, EnumViewFollowsALiveEnumerationWhileItsListIsOpen)
{
    Reference<NamedEnum> e(colours());
    uint32_t value = 3;
    Reference<IView> v(enumView(string("Colour"), &value, e, false, false));
    place(v);
    IComboBox* combo = comboOf(v);
    combo->openList();
    screen::settle();
    ASSERT_TRUE(combo->isListOpen());

    // A value comes: the open list shows it; a valid view showing its value stays.
    e->add(4, "cyan");
    e->fire(IEnumEvent::VALUE_ADDED, 4);
    screen::settle();
    vector<unsigned> listed = combo->getListValues();
    EXPECT_EQ(4u, listed.size());
    EXPECT_EQ(3, selected(combo));
    EXPECT_FALSE(v->isModified());

    // The shown value goes: the first choice shows, in blue, and is what commit writes.
    e->removeAt(2);
    e->fire(IEnumEvent::ALL_CHANGED, 0xFFFFFFFFu);
    ASSERT_TRUE(screen::pumpUntil([&] { return selected(combo) == 1 && v->isModified(); }));
    EXPECT_EQ(3u, combo->getListValues().size());
    combo->closeList();
    v->commit();
    EXPECT_EQ(1u, value);
    EXPECT_FALSE(v->isModified());
}

TEST_F(ChoiceViews, EnumViewPickingAnotherNameAndBackStaysChanged)
{
    Reference<NamedEnum> e(colours());
    uint32_t value = 1;
    Reference<IView> v(enumView(string("Colour"), &value, e, false, false));
    place(v);
    IComboBox* combo = comboOf(v);
    Reference<Tally> changes(new Tally);
    v->addListener(changes);
    combo->setValue(2);
    EXPECT_TRUE(v->isModified());
    EXPECT_EQ(1, changes->count);
    combo->setValue(1);
    EXPECT_TRUE(v->isModified()) << "picked back: still the user's change";
    v->commit();
    EXPECT_EQ(1u, value);
    v->removeListener(changes);
}

TEST_F(ChoiceViews, RadioViewRoundTrips)
{
    Reference<NamedEnum> e(colours());
    e->add(5, "");  // no name: "unknown"
    uint32_t value = 2;
    Reference<IView> v(radioView(string("Colour"), &value, e, false));
    place(v);
    IWindow* pane = static_cast<ViewBase*>(v.get())->getWidget();
    std::vector<ICheckBox*> boxes;
    for (IWindow* c = pane->getChild(nullptr); c; c = pane->getChild(c))
        boxes.push_back(castTo<ICheckBox>(c, CAST_CHECK_BOX));
    ASSERT_EQ(4u, boxes.size());
    EXPECT_STREQ("unknown", boxes[3]->getCaption().c_str());
    EXPECT_TRUE(boxes[1]->isChecked());
    EXPECT_FALSE(v->isModified());

    // A real click on "blue".
    screen::clickOn(boxes[2]);
    ASSERT_TRUE(screen::pumpUntil([&] { return boxes[2]->isChecked(); }));
    EXPECT_TRUE(v->isModified());
    v->commit();
    EXPECT_EQ(3u, value);
    EXPECT_FALSE(v->isModified());

    // A value without a button keeps the selection, and commit writes that button's.
    value = 42;
    v->load();
    EXPECT_TRUE(boxes[2]->isChecked());
    v->commit();
    EXPECT_EQ(3u, value);

    // Never selected: commit writes 0xFFFFFFFF.
    uint32_t none = 42;
    Reference<IView> w(radioView(string("Other"), &none, e, true));
    place(w);
    w->commit();
    EXPECT_EQ(0xFFFFFFFFu, none);
}

TEST_F(ChoiceViews, SmallSetRowsRoundTripAndBitsWithoutABox)
{
    Reference<NamedEnum> e(new NamedEnum());
    for (unsigned bit = 0; bit < 7; ++bit) {
        char name[8] = {'b', 'i', 't', char('0' + bit), 0};
        e->add(bit, name);
    }
    NumberPair pair = {0x1u | 0x4u | 0x100u, 0x2u | 0x200u};  // bits 8 and 9 have no box
    Reference<IView> v(smallSetView(string("Flags"), &pair, e, false, 3, false));
    place(v);
    IWindow* grid = static_cast<ViewBase*>(v.get())->getWidget();
    std::vector<std::vector<ICheckBox*>> rows;
    for (IWindow* r = grid->getChild(nullptr); r; r = grid->getChild(r)) {
        rows.emplace_back();
        for (IWindow* c = r->getChild(nullptr); c; c = r->getChild(c))
            rows.back().push_back(castTo<ICheckBox>(c, CAST_CHECK_BOX));
    }
    ASSERT_EQ(3u, rows.size());
    EXPECT_EQ(3u, rows[0].size());
    EXPECT_EQ(3u, rows[1].size());
    EXPECT_EQ(1u, rows[2].size());
    EXPECT_TRUE(rows[0][0]->isChecked());
    EXPECT_FALSE(rows[0][1]->isChecked());
    EXPECT_TRUE(rows[0][2]->isChecked());
    EXPECT_EQ(0x5u, *static_cast<uint32_t*>(v->value()));

    // Tick bit 4 by a click: its text turns blue, the view is modified.
    screen::clickOn(rows[1][1]);
    ASSERT_TRUE(screen::pumpUntil([&] { return rows[1][1]->isChecked(); }));
    EXPECT_EQ(Color(0, 0, 255).value, rows[1][1]->getForeground().value);
    EXPECT_TRUE(v->isModified());
    rows[0][0]->setChecked(false);
    v->commit();
    EXPECT_EQ(0x4u | 0x10u | 0x100u, pair.first) << "bit 8 has no box: left set";
    EXPECT_EQ(0x1u | 0x2u | 0x8u | 0x20u | 0x40u | 0x200u, pair.second) << "bit 9 left as known clear";
    EXPECT_FALSE(v->isModified());
}

TEST_F(ChoiceViews, SmallSetOverAnEmptyEnumerationBuildsWhenItFills)
{
    Reference<NamedEnum> e(new NamedEnum());
    NumberPair pair = {0x2u, 0};
    Reference<IView> v(smallSetView(string("Flags"), &pair, e, false, 0, false));
    place(v);
    IWindow* grid = static_cast<ViewBase*>(v.get())->getWidget();
    EXPECT_EQ(nullptr, grid->getChild(nullptr));
    EXPECT_EQ(1u, e->listenerCount());
    e->add(0, "a");
    e->add(1, "b");
    e->fire(IEnumEvent::VALUE_ADDED, 0);
    e->fire(IEnumEvent::VALUE_ADDED, 1);
    ASSERT_TRUE(screen::pumpUntil([&] { return grid->getChild(nullptr) != nullptr; }));
    EXPECT_EQ(0u, e->listenerCount()) << "built: no longer waiting";
    EXPECT_EQ(0x2u, *static_cast<uint32_t*>(v->value()));
}

TEST_F(ChoiceViews, ComboViewFollowingItsEnumerationAndCheckingTypedText)
{
    Reference<NamedEnum> e(colours());
    string value("purple");
    Reference<IView> v(comboView(string("Colour"), &value, textConvertor(1, 10, false), e, false, 0, true));
    IWindow* label = place(v);
    IComboBox* combo = comboOf(v);
    EXPECT_EQ(string("red"), combo->getText()) << "not a name: the first name, to be written";
    EXPECT_EQ(labelStateColor(LABEL_COLOUR_BLUE).value, colourOf(label));
    v->commit();
    EXPECT_EQ(string("red"), value);

    // Untouched, it follows the enumeration: the stored name gone, the first one shows.
    value = "green";
    v->load();
    e->removeAt(1);
    e->fire(IEnumEvent::ALL_CHANGED, 0xFFFFFFFFu);
    EXPECT_EQ(string("red"), combo->getText());

    // Typed text the convertor refuses: red, and the error names what is expected.
    ITextEdit* edit = combo->getEdit();
    ASSERT_NE(nullptr, edit);
    edit->requestFocus();
    edit->setSelection(0, static_cast<int>(edit->getText().size()));
    for (const char* c = "much too long a text"; *c; ++c)
        edit->onChar(*c, 0);
    EXPECT_FALSE(v->isValid());
    EXPECT_EQ(labelStateColor(LABEL_COLOUR_RED).value, colourOf(label));
    string caption, text;
    v->errorText(caption, text);
    EXPECT_EQ(string("Wrong Colour"), caption);
    EXPECT_EQ(0, strncmp(text.c_str(), "Error in Colour - ", 18));
}

TEST_F(ChoiceViews, NumericComboViewTellsTheNumberBeingTyped)
{
    Reference<NamedEnum> e(new NamedEnum());
    e->add(1500, "1500");
    e->add(9000, "9000");
    uint32_t mtu = 1500;
    Reference<IView> v(
        comboView(string("MTU"), &mtu, integerConvertor(68, 65535, -1, 1500), e, false, 6, false));
    Reference<Tally> told(new Tally);
    v->addListener(told);
    place(v);
    EXPECT_EQ(1500u, *static_cast<uint32_t*>(v->value()));
    comboOf(v)->setValue(9000);
    EXPECT_EQ(9000u, *static_cast<uint32_t*>(v->value()));
    EXPECT_TRUE(v->isModified());
    v->commit();
    EXPECT_EQ(9000u, mtu);
    v->removeListener(told);
}

TEST_F(ChoiceViews, LinkViewShowsTheNameAndIgnoresClicksOverAPlainEnumeration)
{
    Reference<NamedEnum> e(colours());
    uint32_t value = 2;
    Reference<IView> v(linkView(string("Peer"), &value, e));
    place(v);
    IWindow* link = static_cast<ViewBase*>(v.get())->getWidget();
    EXPECT_EQ(string("green"), link->getText());
    e->removeAt(1);
    e->add(2, "lime");
    e->fire(IEnumEvent::ALL_CHANGED, 0xFFFFFFFFu);
    EXPECT_EQ(string("lime"), link->getText()) << "follows the enumeration";
    layOutAgain();
    // Not an object map: a real click opens nothing (and nothing breaks).
    screen::clickOn(link);
    screen::settle();
    EXPECT_FALSE(v->isModified());
    EXPECT_FALSE(v->isEnabled());
    // The form keeps the link after the view went: a click reaches nothing freed (the
    // program's heap poisons freed objects, so such a call faults).
    Reference<IWindow> kept(link);
    v = nullptr;
    screen::clickOn(link);
    screen::settle();
    EXPECT_EQ(string("lime"), link->getText());
}
