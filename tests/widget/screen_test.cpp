// Widgets under real input on the test display: what only a real window
// shows. Pixels are probed on captures, never compared whole.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/gdi/dpi.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"

using namespace widgettest;

namespace {

// The text is copied by pointer and size, so a zero byte inside it would not cut the copy short.
std::string str(string const& s)
{
    return std::string(s.c_str(), s.size());
}

// Pixels of a capture inside a rectangle (capture coordinates) darker than a grey.
int darkPixels(screen::Capture const& c, Rect const& r)
{
    // Only the right and bottom edges are clipped to the capture; the caller gives a left and top
    // of zero or more. A rectangle wholly past the right or bottom edge counts nothing.
    int n = 0;
    for (int y = r.top; y < r.bottom && y < c.height; ++y)
        for (int x = r.left; x < r.right && x < c.width; ++x) {
            uint32_t p = c.at(x, y);
            // All three colour bytes must be below 0x50: 0x4F4F4F counts, 0x505050 does not, and
            // neither does a strong blue such as 0x0000FF, whose low byte is too large.
            if (((p >> 16) & 0xFF) < 0x50 && ((p >> 8) & 0xFF) < 0x50 && (p & 0xFF) < 0x50)
                ++n;
        }
    return n;
}

// The pointer moved there, the move taken in and handled.
void moveTo(Point p)
{
    screen::moveMouse(p.x, p.y);
    screen::settle();
}
using screen::clickAt;

class Screen : public ::testing::Test {
protected:
    // The key state belongs to the thread the tests share, so a Ctrl or Shift left held would
    // change what later key presses do.
    void SetUp() override { holdKeys(false, false); }
    void TearDown() override
    {
        holdKeys(false, false);
        if (form)
            form->destroy();
        screen::settle();
    }
    // Makes the form with an empty board as its content; makeForm's layout gives the board the
    // whole client area. A failing ASSERT_TRUE leaves only this helper, so the test body still
    // goes on after it.
    void open(Rect const& bounds)
    {
        board = new Board();
        form = makeForm(bounds, board);
        // Key presses go to the foreground window, so the form has to be in front before a test
        // types.
        ASSERT_TRUE(screen::bringToFront(form->getHandle()));
        screen::settle();
    }
    // Puts a widget on the board at fixed bounds, which stay because Board lays out nothing. The
    // cast is unchecked: T must be a type the window really has.
    template <class T>
    T* place(IWindow* w, Rect const& r)
    {
        board->add(w);
        w->setBounds(nullptr, r, 0);
        return static_cast<T*>(w);
    }
    Point onScreen(IWindow* w, int dx, int dy)
    {
        // The widget's own corner is added before the conversion: offset (20, 10) in an edit
        // placed at (10, 10) is the point (30, 20) for toScreen.
        Rect b = w->getBounds();
        return w->toScreen(Point(b.left + dx, b.top + dy));
    }
    FormWindow* form = nullptr;
    Board* board = nullptr;
};

TEST_F(Screen, TypingIntoAnEdit)
{
    open(Rect(Point(120, 120), Point(400, 200)));
    TextEdit* e = place<TextEdit>(createTextEdit(false, false, false), Rect(Point(10, 10), Point(200, 26)));
    screen::settle();
    screen::Capture before = screen::captureClient(form);
    // Rect takes a corner and a size: the probe covers x 14 to 204 and y 14 to 32, a few pixels
    // inside an edit that spans 10 to 210 and 10 to 36, so the border is not counted.
    EXPECT_EQ(darkPixels(before, Rect(Point(14, 14), Point(190, 18))), 0) << "an empty edit shows no text";
    clickAt(onScreen(e, 20, 10));
    ASSERT_TRUE(screen::pumpUntil([&] { return e->hasFocus(); }));
    // The virtual key codes of letters equal their capitals; with Shift up they type small
    // letters, and the Backspace below turns "router" into "route".
    for (WORD k : {'R', 'O', 'U', 'T', 'E', 'R'})
        screen::pressKey(k);
    screen::pressKey(VK_BACK);
    screen::pressKey(VK_HOME);
    screen::pressKey(VK_END, false, true);
    // Waiting for the size alone could stop too early, as it is also 5 after the fifth letter.
    // Anchor 0 with end 5 is reached once Home and Shift+End have been handled.
    ASSERT_TRUE(screen::pumpUntil(
        [&] { return e->getText().size() == 5 && e->getAnchor() == 0 && e->getEnd() == 5; }));
    EXPECT_EQ(str(e->getText()), "route");
    EXPECT_EQ(e->getAnchor(), 0);
    screen::settle();
    screen::Capture shot = screen::captureClient(form);
    // The selection shows in the highlight colour across the typed text.
    Rect sel = shot.boundsOf(screen::rgbOf(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_GT(sel.width(), 10);
    EXPECT_GE(sel.left, 10);
    EXPECT_LE(sel.right, 210);
}

TEST_F(Screen, CheckBoxPressAndDragOut)
{
    open(Rect(Point(120, 120), Point(400, 200)));
    ICheckBox* c =
        place<ICheckBox>(createCheckBox(string("Keep Password")), Rect(Point(10, 10), Point(160, 24)));
    screen::settle();
    Point in = onScreen(c, 8, 12);
    Point out = onScreen(c, 300, 120);
    moveTo(in);
    screen::leftButton(in.x, in.y, true);
    ASSERT_TRUE(screen::pumpUntil([&] { return c->frameKind() == 1; }));
    // Wine may echo an earlier pointer position after a move: keep moving
    // outside until the box has seen the pointer leave.
    for (int i = 0; i < 20 && c->frameKind() != 0; ++i) {
        // Each try shifts by one pixel, so it is a real change of position; 20 tries bound the
        // loop if the box never reacts.
        out = Point(out.x + 1, out.y);
        moveTo(out);
    }
    // The button may go up only after the box has noticed the pointer leave, or the release would
    // count as a click inside.
    ASSERT_EQ(c->frameKind(), 0);
    screen::leftButton(out.x, out.y, false);
    screen::settle();
    EXPECT_FALSE(c->isChecked()) << "released outside: unchanged";
    screen::pumpFor(600);  // not a double click
    clickAt(in);
    ASSERT_TRUE(screen::pumpUntil([&] { return c->isChecked(); }));
    screen::settle();
    // The tick shows as dark pixels inside the frame image.
    screen::Capture shot = screen::captureClient(form);
    int s = scaleToDpi(16);
    Rect b = c->getBounds();
    // The frame image is a square at the left edge, centred in height: with s = 16 in a box 24
    // high at y 10, its top is 10 + (24 - 16) / 2 = 14. Three pixels then come off each side, so
    // the frame's own lines do not count as a tick.
    Rect box(Point(b.left, b.top + (b.height() - s) / 2), Point(s, s));
    box.narrow(Insets(3, 3, 3, 3));
    EXPECT_GT(darkPixels(shot, box), 4);
}

TEST_F(Screen, ComboListOf30OpensTwentyRowsWithAScrollBar)
{
    open(Rect(Point(120, 100), Point(400, 300)));
    IComboBox* c = place<IComboBox>(createComboBox(numberedEnum(30, "ether"), false),
                                    Rect(Point(10, 10), Point(150, 24)));
    IComboBox* small = place<IComboBox>(createComboBox(numberedEnum(3, "wlan"), false),
                                        Rect(Point(200, 10), Point(150, 24)));
    // Value 0 is the first row, which gives the open list a current row to highlight.
    c->setValue(0);
    screen::settle();
    clickAt(onScreen(c, 20, 12));
    ASSERT_TRUE(screen::pumpUntil([&] { return c->isListOpen(); }));
    screen::settle();
    IWindow* list = c->getList();
    int rowH = c->getListRowHeight();
    int e = widgetE();
    Rect lb = list->getClientAreaBounds();
    // Twenty rows plus a margin of e + 1 above and below; the same e + 1 leads to the first row
    // where a row is clicked further down.
    EXPECT_EQ(lb.height(), 20 * rowH + 2 * e + 2);
    EXPECT_EQ(lb.height() / rowH, 20);
    ASSERT_TRUE(c->getListScrollBar());
    EXPECT_TRUE(c->getListScrollBar()->isVisible());
    EXPECT_EQ(c->getListScrollBar()->getPage(), 20);
    // It opens below the combo box.
    Point comboBottom = onScreen(c, 0, 24);
    // 24 is the combo box's height, so the list overlaps its lower edge by two pixels.
    EXPECT_EQ(list->getBounds().top, comboBottom.y - 2);
    screen::Capture shot = screen::captureClient(list);
    Rect hi = shot.boundsOf(screen::rgbOf(GetSysColor(COLOR_HIGHLIGHT)));
    EXPECT_EQ(hi.height(), rowH) << "one highlighted row: the current value";
    EXPECT_LT(hi.top, rowH + e + 2);
    // Choosing the sixth row takes its value and closes the list.
    Point row = list->toScreen(Point(20, e + 1 + 5 * rowH + rowH / 2));
    clickAt(row);
    ASSERT_TRUE(screen::pumpUntil([&] { return !c->isListOpen(); }));
    EXPECT_EQ(c->getValue(), 5u);
    EXPECT_EQ(str(c->getText()), "ether05");
    // A list of three has no scroll bar.
    clickAt(onScreen(small, 20, 12));
    ASSERT_TRUE(screen::pumpUntil([&] { return small->isListOpen(); }));
    EXPECT_FALSE(small->getListScrollBar()->isVisible());
    EXPECT_EQ(small->getList()->getClientAreaBounds().height(), 3 * small->getListRowHeight() + 2 * e + 2);
    screen::pressKey(VK_ESCAPE);
    ASSERT_TRUE(screen::pumpUntil([&] { return !small->isListOpen(); }));
}

TEST_F(Screen, ComboListOpensAboveNearTheBottom)
{
    RECT wa;
    SystemParametersInfoA(SPI_GETWORKAREA, 0, &wa, 0);
    // The form starts 140 pixels above the bottom of the work area, so less than that is left
    // below the combo box, too little for twenty rows.
    open(Rect(Point(120, wa.bottom - 140), Point(400, 120)));
    IComboBox* c = place<IComboBox>(createComboBox(numberedEnum(30, "vlan"), false),
                                    Rect(Point(10, 10), Point(150, 24)));
    screen::settle();
    clickAt(onScreen(c, 20, 12));
    ASSERT_TRUE(screen::pumpUntil([&] { return c->isListOpen(); }));
    screen::settle();
    Rect lb = c->getList()->getBounds();
    Point comboTop = onScreen(c, 0, 0);
    EXPECT_EQ(lb.bottom, comboTop.y) << "the list's bottom meets the combo box's top";
    EXPECT_LE(lb.bottom, wa.bottom);
    screen::Capture shot = screen::captureScreen(lb);
    // A third of the rectangle in the window colour shows that the list is painted there, not just
    // the board behind it, which is filled with the button face colour.
    EXPECT_GT(shot.count(screen::rgbOf(GetSysColor(COLOR_WINDOW))), (size_t)(lb.width() * lb.height() / 3));
    c->closeList();
}

TEST_F(Screen, FieldPaneScrollsAFortyRowForm)
{
    open(Rect(Point(150, 120), Point(360, 300)));
    IFieldPane* pane = createFieldPane(true);
    std::vector<IWindow*> fields;
    for (int i = 0; i < 40; ++i) {
        char name[16];
        wsprintfA(name, "Row %d:", i);
        IWindow* f = createTextEdit(false, false, false);
        f->setText(string(name));
        // The null last argument adds the row after those already there, so fields[i] is row i
        // from the top.
        pane->insertRowAfter(createLabel(string(name), false), f, nullptr, nullptr);
        fields.push_back(f);
    }
    Rect client = form->getClientAreaBounds();
    // The pane gets the form's whole client area, so the bounds of its scroll bar and fields can
    // be used directly on captures of the form.
    place<IFieldPane>(pane, client);
    screen::settle();
    IScrollBar* bar = pane->getScrollBar();
    ASSERT_TRUE(bar->isVisible());
    EXPECT_EQ(bar->getPosition(), 0);
    // The scroll bar is drawn at the right: its outline in the shadow colour.
    screen::Capture shot = screen::captureClient(form);
    Rect br = bar->getBounds();
    uint32_t shadow = screen::rgbOf(GetSysColor(COLOR_BTNSHADOW));
    EXPECT_EQ(shot.at(br.left, (br.top + br.bottom) / 2), shadow);
    // Two wheel notches down scroll two rows.
    Point mid = form->toScreen(Point(client.width() / 2, client.height() / 2));
    screen::wheel(mid.x, mid.y, -120);
    screen::wheel(mid.x, mid.y, -120);
    // The position counts rows, so two notches of -120 take it from 0 to 2.
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->getPosition() == 2; }));
    // A row scrolled out of view has a field of zero width: rows 0 and 1 are gone, and row 2 is
    // the first one shown.
    EXPECT_EQ(fields[1]->getBounds().width(), 0);
    EXPECT_GT(fields[2]->getBounds().width(), 0);
    // Clicking the down arrow moves one more row.
    Rect down = bar->partRect(2);
    Point d = form->toScreen(Point((down.left + down.right) / 2, (down.top + down.bottom) / 2));
    clickAt(d);
    ASSERT_TRUE(screen::pumpUntil([&] { return bar->getPosition() == 3; }));
    screen::settle();
    // The first shown row is now row 3: its label's text sits at the top.
    Rect f3 = fields[3]->getBounds();
    EXPECT_LT(f3.top, 40);
    screen::Capture after = screen::captureClient(form);
    // The edit holds its row's name, "Row 3:", so dark pixels inside its bounds show that it was
    // painted at its new place.
    EXPECT_GT(darkPixels(after, f3), 5);
}

}  // namespace
