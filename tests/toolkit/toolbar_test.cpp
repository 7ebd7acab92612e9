// The toolbar: ids, hiding by empty text, the vertical form's "More..." overflow menu
// chosen through real input, checkable buttons clicked with the real pointer, the
// pressed look probed on screen, the escape button Escape presses, empty spacer
// entries and the per-button visibility and bounds queries.
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/gdi/dpi.h"
#include "vuz/menu/menu.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/window/default_button.h"
#include "vuz/window/message_loop.h"

using namespace testwin;

namespace {

// Records the events of the buttons it listens to.
class Clicks : public EventListener {
public:
    void onEvent(IEvent* e) override
    {
        ToolbarEvent* t = dynamic_cast<ToolbarEvent*>(e);
        ASSERT_TRUE(t);
        ids.push_back((int)t->getId());
        values.push_back(t->getValue());
        bars.push_back(t->getToolbar());
    }
    std::vector<int> ids;
    std::vector<int> values;
    std::vector<IToolbar*> bars;
};

int buttonHeight()
{
    return emToPixels(1.0f) + 2 * (emToPixels(0.1f) + 4) + 1;
}

class Toolbars : public ::testing::Test {
protected:
    void SetUp() override
    {
        top = makeTop(Rect(Point(300, 200), Point(400, 400)), "toolbar host");
        screen::bringToFront(top->getHandle());
    }
    void TearDown() override
    {
        top->destroy();
        screen::settle();
    }
    void clickAt(IWindow* w, Point p)
    {
        Point s = w->toScreen(p);
        if (!screen::xdotool("mousemove " + std::to_string(s.x) + " " + std::to_string(s.y) + " click 1"))
            screen::click(s.x, s.y);
        // Both helpers return once the click has been taken in; what it set off runs here.
        screen::settle();
    }
    Probe* top = nullptr;
};

}  // namespace

TEST(Toolbar, IdsGroupsAndHiding)
{
    Reference<IToolbar> bar(createToolbar(false));
    EXPECT_EQ(16384, bar->addButton(-1, string("One"), nullptr, string()));
    EXPECT_EQ(16385, bar->addButton(-1, string("Two"), nullptr, string()));
    EXPECT_EQ(5, bar->addButton(5, string("Five"), nullptr, string()));
    EXPECT_EQ(16386, bar->addSeparator(-1));
    EXPECT_EQ(static_cast<IToolbar*>(bar), castTo<IToolbar>(bar, CAST_TOOLBAR));
    // A horizontal toolbar never has a More button.
    EXPECT_EQ(nullptr, bar->getButton(TOOLBAR_MORE_ID));
    EXPECT_EQ(4u, bar->getChildrenCount());

    bar->setButtonText(16384, string());
    EXPECT_FALSE(bar->getButton(16384)->isVisible());

    // Ids that name no button change nothing.
    bar->setButtonText(77, string("x"));
    bar->click(77);
    bar->removeButton(77);
    EXPECT_FALSE(bar->isChecked(77));
    bar->removeButton(5);
    EXPECT_EQ(nullptr, bar->getButton(5));
    EXPECT_EQ(3u, bar->getChildrenCount());

    Reference<IToolbar> column(createToolbar(true));
    EXPECT_TRUE(column->getButton(TOOLBAR_MORE_ID));
}

TEST(Toolbar, ClickEventsAndDefaultButton)
{
    Reference<IToolbar> bar(createToolbar(false));
    Reference<Clicks> l(new Clicks);
    int a = bar->addButton(-1, string("A"), l);
    int b = bar->addButton(-1, string("B"), l);
    bar->click(a);
    bar->setButtonEnabled(b, false);
    bar->click(b);  // disabled: nothing
    bar->setButtonVisible(a, false);
    bar->click(a);  // hidden: nothing
    ASSERT_EQ(1u, l->ids.size());
    EXPECT_EQ(a, l->ids[0]);
    EXPECT_EQ(-1, l->values[0]);
    EXPECT_EQ(static_cast<IToolbar*>(bar), l->bars[0]);

    EXPECT_FALSE(bar->hasDefaultButton());
    bar->setButtonVisible(a, true);
    bar->setDefaultButton(a);
    EXPECT_TRUE(bar->hasDefaultButton());
    IDefaultButton* d = castTo<IDefaultButton>(bar->getButton(a), CAST_DEFAULT_BUTTON);
    ASSERT_TRUE(d);
    EXPECT_TRUE(d->isDefault());
    d->press();
    EXPECT_EQ(2u, l->ids.size());
    bar->setDefaultButton(999);  // names no button: no default any more
    EXPECT_FALSE(bar->hasDefaultButton());
    EXPECT_FALSE(d->isDefault());
    bar->removeAllListeners();
    bar->click(a);
    EXPECT_EQ(2u, l->ids.size());
}

TEST(Toolbar, Sizes)
{
    Reference<IToolbar> row(createToolbar(false));
    Point empty = row->computeSize(-1, -1);
    EXPECT_EQ(4, empty.x);
    EXPECT_EQ(4 + 8, empty.y);
    row->addButton(-1, string("Refresh"), nullptr, string());
    Point one = row->computeSize(-1, -1);
    EXPECT_GT(one.x, 4 + 2 * (emToPixels(0.1f) + 4));
    EXPECT_EQ(4 + emToPixels(1.0f) + 2 * (emToPixels(0.1f) + 4) + 1, one.y);
    // Heights beyond the tallest button are cut back to it.
    EXPECT_EQ(one.y, row->computeSize(-1, 500).y);

    Reference<IToolbar> column(createToolbar(true));
    for (int i = 0; i < 6; ++i)
        column->addButton(-1, string("Button"), nullptr, string());
    int h = buttonHeight();
    EXPECT_EQ(16384, column->computeSize(-1, -1).x);
    EXPECT_EQ(6 * h + 5 * 2 + 4, column->computeSize(-1, -1).y);
    // The shortest column shows three buttons and "More...".
    EXPECT_EQ(4 * h + 2 * 2 + 2 + 4, column->computeSize(0, 0).y);
}

TEST_F(Toolbars, OverflowMenuListsTheRestAndChoosingClicks)
{
    IToolbar* bar = createToolbar(true);
    top->add(bar);
    Reference<Clicks> l(new Clicks);
    char const* names[] = {"One", "Two", "Three", "Four", "Five", "Six"};
    std::vector<int> ids;
    for (char const* n : names)
        ids.push_back(bar->addButton(-1, string(n), l));
    int h = buttonHeight();
    // Room for four buttons.
    bar->setBounds(nullptr, Rect(Point(10, 10), Point(120, 4 * h + 3 * 2 + 4)), 0);
    screen::settle();

    IWindow* more = bar->getButton(TOOLBAR_MORE_ID);
    Rect mb = more->getBounds();
    ASSERT_GT(mb.height(), 0) << "More... shows";
    for (int i = 0; i < 3; ++i)
        EXPECT_GT(bar->getButton(ids[i])->getBounds().height(), 0) << names[i];
    for (int i = 3; i < 6; ++i)
        EXPECT_EQ(0, bar->getButton(ids[i])->getBounds().height()) << names[i];
    EXPECT_FALSE(bar->getButton(ids[3])->hasTabStop());
    // Left out for lack of room: still visible by its flag, but placed nowhere.
    EXPECT_TRUE(bar->isButtonVisible(ids[3]));
    EXPECT_EQ(Rect(), bar->getButtonBounds(ids[3]));
    EXPECT_EQ(mb, bar->getButtonBounds(TOOLBAR_MORE_ID));
    IMenu* menu = bar->getButtonMenu(TOOLBAR_MORE_ID);
    ASSERT_TRUE(menu);
    ASSERT_EQ(3, GetMenuItemCount(menu->getHandle()));
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ((UINT)ids[3 + i], GetMenuItemID(menu->getHandle(), i));

    // On screen: the hidden buttons leave the toolbar's face where they would be.
    screen::Capture c = screen::captureClient(top);
    Rect first = bar->getButton(ids[0])->getBounds();
    EXPECT_EQ(screen::rgbOf(SysColor(COLOR_BTNFACE).value), c.at(first.left + 4, first.top + 4));

    // Pick the second overflowed button ("Five") from the menu with the real pointer
    // and keys: its own listener hears a plain click.
    std::thread keys(screen::keysToMenu, std::vector<WORD>{VK_DOWN, VK_DOWN, VK_RETURN});
    clickAt(top, Point(mb.left + 10, mb.top + mb.height() / 2));
    keys.join();
    screen::pumpUntil([&] { return !l->ids.empty(); }, 2000);
    ASSERT_EQ(1u, l->ids.size());
    EXPECT_EQ(ids[4], l->ids[0]);
    EXPECT_EQ(-1, l->values[0]);

    // Taller: everything fits and More... goes away.
    bar->setBounds(nullptr, Rect(Point(10, 10), Point(120, 7 * h + 6 * 2 + 4)), 0);
    EXPECT_EQ(0, more->getBounds().height());
    EXPECT_GT(bar->getButton(ids[5])->getBounds().height(), 0);
}

TEST_F(Toolbars, CheckableButtonTogglesUnderThePointer)
{
    IToolbar* bar = createToolbar(false);
    top->add(bar);
    Reference<Clicks> l(new Clicks);
    int id = bar->addButton(-1, string("Pin"), l);
    bar->setCheckable(id);
    bar->setBounds(nullptr, Rect(Point(10, 10), bar->computeSize(-1, -1)), 0);
    screen::settle();
    Rect b = bar->getButton(id)->getBounds();
    ASSERT_GT(b.width(), 0);
    uint32_t face = screen::rgbOf(SysColor(COLOR_BTNFACE).value);
    uint32_t down = screen::rgbOf(SysColor(COLOR_BTNFACE).brightness(90).value);
    EXPECT_EQ(face, screen::captureClient(top).at(b.left + 4, b.top + 4));

    clickAt(top, Point(b.left + b.width() / 2, b.top + b.height() / 2));
    EXPECT_TRUE(bar->isChecked(id));
    screen::settle();
    EXPECT_EQ(down, screen::captureClient(top).at(b.left + 4, b.top + 4));
    clickAt(top, Point(b.left + b.width() / 2, b.top + b.height() / 2));
    EXPECT_FALSE(bar->isChecked(id));
    ASSERT_EQ(2u, l->values.size());
    EXPECT_EQ(-1, l->values[0]);
    EXPECT_EQ(-1, l->values[1]);

    // Pressed on the button, released elsewhere: no click, no toggle.
    Point s = top->toScreen(Point(b.left + 5, b.top + 5));
    screen::xdotool("mousemove " + std::to_string(s.x) + " " + std::to_string(s.y) +
                    " mousedown 1 mousemove " + std::to_string(s.x + 200) + " " + std::to_string(s.y + 200) +
                    " mouseup 1");
    screen::settle();
    EXPECT_FALSE(bar->isChecked(id));
    EXPECT_EQ(2u, l->values.size());
    // setChecked shows the state without an event.
    bar->setChecked(id, true);
    EXPECT_TRUE(bar->isChecked(id));
    EXPECT_EQ(2u, l->values.size());
}

TEST(Toolbar, EscapeButtonSpacersAndQueries)
{
    Reference<IToolbar> bar(createToolbar(false));
    Reference<Clicks> l(new Clicks);
    bar->addTrailingButton(1, string("Yes"), nullptr, string());
    bar->addTrailingButton(2, string("No"), nullptr, string());
    auto escapeOf = [&](int id) {
        IDefaultButton* d = castTo<IDefaultButton>(bar->getButton(id), CAST_DEFAULT_BUTTON);
        return d && d->isEscape();
    };
    EXPECT_FALSE(bar->hasEscapeButton());
    EXPECT_FALSE(escapeOf(1) || escapeOf(2));
    bar->setEscapeButton(2);
    EXPECT_TRUE(bar->hasEscapeButton());
    EXPECT_TRUE(escapeOf(2));
    EXPECT_FALSE(escapeOf(1));
    // Escape is no Enter: the default button stays what it was.
    EXPECT_FALSE(bar->hasDefaultButton());
    bar->setEscapeButton(1);
    EXPECT_TRUE(escapeOf(1));
    EXPECT_FALSE(escapeOf(2)) << "one escape button at a time";
    bar->setEscapeButton(999);
    EXPECT_FALSE(bar->hasEscapeButton()) << "an id that names no button leaves none";
    EXPECT_FALSE(escapeOf(1));
    bar->setEscapeButton(2);
    bar->removeButton(2);
    EXPECT_FALSE(bar->hasEscapeButton()) << "a removed escape button is forgotten";
    bar->addTrailingButton(2, string("No"), nullptr, string());
    EXPECT_FALSE(escapeOf(2));

    // Visibility as last set, whichever way it was set.
    EXPECT_TRUE(bar->isButtonVisible(1));
    EXPECT_FALSE(bar->isButtonVisible(999));
    bar->setButtonVisible(1, false);
    EXPECT_FALSE(bar->isButtonVisible(1));
    bar->setButtonVisible(1, true);
    bar->setButtonText(1, string());
    EXPECT_FALSE(bar->isButtonVisible(1));
    bar->setButtonText(1, string("Yes"));
    bar->setButtonVisible(1, true);
    EXPECT_EQ(Rect(), bar->getButtonBounds(999));

    // An empty spacer entry: the next free id, no focus, room of its own in the row.
    int before = bar->computeSize(-1, -1).x;
    int spacer = bar->addTrailingSeparator(-1);
    EXPECT_EQ(16384, spacer);
    EXPECT_TRUE(bar->isButtonVisible(spacer));
    EXPECT_EQ(before + emToPixels(0.2f) + 2, bar->computeSize(-1, -1).x);
    bar->setButtonVisible(spacer, false);
    EXPECT_EQ(before, bar->computeSize(-1, -1).x) << "a hidden spacer takes no room";
}

TEST_F(Toolbars, SpacersAndBoundsFollowTheLayout)
{
    IToolbar* bar = createToolbar(false);
    top->add(bar);
    Reference<Clicks> l(new Clicks);
    int left = bar->addButton(-1, string("Left"), l);
    bar->addTrailingButton(1, string("Yes"), nullptr, string());
    bar->addTrailingButton(2, string("No"), nullptr, string());
    int spacer = bar->addTrailingSeparator(-1);
    bar->setListener(1, l);
    bar->setListener(2, l);
    bar->setListener(spacer, l);
    int h = bar->computeSize(-1, -1).y;
    bar->setBounds(nullptr, Rect(Point(10, 10), Point(300, h)), 0);
    screen::settle();

    // The trailing group from the right margin back: the spacer, then No, then Yes.
    Rect sp = bar->getButtonBounds(spacer), no = bar->getButtonBounds(2), yes = bar->getButtonBounds(1);
    EXPECT_EQ(10 + 300 - 2, sp.right);
    EXPECT_EQ(emToPixels(0.2f), sp.width());
    EXPECT_EQ(sp.left - 2, no.right);
    EXPECT_EQ(no.left - 2, yes.right);
    EXPECT_EQ(12, bar->getButtonBounds(left).left);
    EXPECT_EQ(bar->getButton(2)->getBounds(), no) << "host coordinates, as the button itself has them";
    EXPECT_FALSE(bar->getButton(spacer)->hasTabStop());
    EXPECT_TRUE(bar->getButton(2)->hasTabStop());

    // The spacer paints nothing and ignores the real pointer; No beside it is drawn.
    uint32_t face = screen::rgbOf(SysColor(COLOR_BTNFACE).value);
    screen::Capture c = screen::captureClient(top);
    for (int y = sp.top; y < sp.bottom; ++y)
        for (int x = sp.left; x < sp.right; ++x)
            ASSERT_EQ(face, c.at(x, y)) << x << "," << y;
    EXPECT_NE(face, c.at(no.left, no.top + no.height() / 2)) << "No's edge";
    clickAt(top, Point(sp.left + sp.width() / 2, sp.top + sp.height() / 2));
    EXPECT_TRUE(l->ids.empty());
    clickAt(top, Point(no.left + no.width() / 2, no.top + no.height() / 2));
    EXPECT_EQ(std::vector<int>{2}, l->ids);

    // A hidden button is placed nowhere and its neighbours close up; shown again it is back.
    bar->setButtonVisible(2, false);
    EXPECT_EQ(Rect(), bar->getButtonBounds(2));
    EXPECT_EQ(sp.left - 2, bar->getButtonBounds(1).right);
    bar->setButtonVisible(2, true);
    EXPECT_EQ(no, bar->getButtonBounds(2));
    EXPECT_EQ(yes, bar->getButtonBounds(1));
}

// A table pane sets all its buttons again on every selection and every page of rows
// that arrives: a button the user tabbed to keeps the focus while its state stays.
TEST_F(Toolbars, SettingAButtonToTheStateItHasKeepsItsFocus)
{
    IToolbar* bar = createToolbar(false);
    top->add(bar);
    Reference<Clicks> l(new Clicks);
    int add = bar->addButton(-1, string("Add"), l);
    int remove = bar->addButton(-1, string("Remove"), l);
    bar->setBounds(nullptr, Rect(Point(10, 10), Point(300, bar->computeSize(-1, -1).y)), 0);
    screen::settle();
    IWindow* button = bar->getButton(add);
    ASSERT_TRUE(button->requestFocus());
    for (int round = 0; round < 3; ++round) {
        bar->setButtonEnabled(add, true);
        bar->setButtonEnabled(remove, true);
    }
    EXPECT_TRUE(button->hasFocus());
    screen::pressKey(VK_SPACE);
    ASSERT_TRUE(screen::pumpUntil([&] { return !l->ids.empty(); }, 3000));
    EXPECT_EQ(add, l->ids.back());
    // A change still reaches the button, and a disabled one gives up the focus.
    bar->setButtonEnabled(add, false);
    EXPECT_FALSE(button->isEnabled());
    EXPECT_FALSE(button->hasFocus());
}

TEST_F(Toolbars, EscapePressesTheEscapeButtonWhicheverButtonHasTheFocus)
{
    IToolbar* bar = createToolbar(false);
    top->add(bar);
    Reference<Clicks> l(new Clicks);
    int other = bar->addButton(-1, string("Other"), l);
    bar->addTrailingButton(1, string("Yes"), nullptr, string());
    bar->addTrailingButton(2, string("No"), nullptr, string());
    bar->setListener(1, l);
    bar->setListener(2, l);
    bar->setDefaultButton(1);
    bar->setEscapeButton(2);
    bar->setBounds(nullptr, Rect(Point(10, 10), Point(300, bar->computeSize(-1, -1).y)), 0);
    screen::settle();

    struct {
        int focus;
        WORD key;
        int pressed;
    } cases[] = {
        {other, VK_ESCAPE, 2},
        {1, VK_ESCAPE, 2},
        {2, VK_ESCAPE, 2},
        {other, VK_RETURN, 1},
    };
    for (auto& k : cases) {
        ASSERT_TRUE(bar->getButton(k.focus)->requestFocus());
        size_t n = l->ids.size();
        screen::pressKey(k.key);
        ASSERT_TRUE(screen::pumpUntil([&] { return l->ids.size() == n + 1; }, 3000)) << k.focus;
        EXPECT_EQ(k.pressed, l->ids.back()) << k.focus;
        EXPECT_EQ(-1, l->values.back());
        EXPECT_TRUE(top->isRealized()) << "the escape button's answer, not a closed window";
    }

    // A control that wants every key (an open drop-down list, say) keeps Escape.
    Probe* greedy = new Probe(LIGHT, "greedy");
    top->add(greedy);
    greedy->setBounds(nullptr, Rect(Point(10, 100), Point(50, 20)), 0);
    greedy->setTabStop(true);
    greedy->dialogCode = DLGC_WANTALLKEYS;
    ASSERT_TRUE(greedy->requestFocus());
    MSG msg = {};
    msg.hwnd = top->getHandle();
    msg.message = WM_KEYDOWN;
    msg.wParam = VK_ESCAPE;
    bool all = false;
    size_t before = l->ids.size();
    EXPECT_FALSE(navigateByKeyboard(&msg, &all));
    EXPECT_EQ(before, l->ids.size()) << "the escape button is not pressed";
    EXPECT_TRUE(top->isRealized());

    // With the escape button hidden, or with none, Escape closes a secondary window
    // as before, and no button hears it.
    for (bool hidden : {true, false}) {
        Reference<IWindow> second(makeTop(Rect(Point(350, 250), Point(300, 120)), "second"));
        ASSERT_TRUE(screen::bringToFront(second->getHandle()));
        IToolbar* row = createToolbar(false);
        second->add(row);
        row->addTrailingButton(2, string("No"), nullptr, string());
        row->setListener(2, l);
        if (hidden) {
            row->setEscapeButton(2);
            row->setButtonVisible(2, false);
        }
        row->setBounds(nullptr, Rect(Point(10, 10), Point(200, row->computeSize(-1, -1).y)), 0);
        screen::settle();
        size_t n = l->ids.size();
        screen::pressKey(VK_ESCAPE);
        EXPECT_TRUE(screen::pumpUntil([&] { return !second->isRealized(); }, 3000)) << hidden;
        EXPECT_EQ(n, l->ids.size());
    }
}
