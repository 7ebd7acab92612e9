// The widgets' models under Wine: each widget lives in a real window, and the
// tests drive its operations and handlers directly, with key states and the
// timer clock set by the test.
#include <gtest/gtest.h>

#include <string>

#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/gdi/dc.h"
#include "vuz/gdi/dpi.h"
#include "vuz/gdi/font.h"
#include "vuz/widget/check_box.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/compact_buttons.h"
#include "vuz/widget/field_pane.h"
#include "vuz/widget/framed_pane.h"
#include "vuz/widget/label.h"
#include "vuz/widget/scroll_bar.h"
#include "vuz/widget/static_box.h"
#include "vuz/widget/text_edit.h"
#include "vuz/window/message_loop.h"
#include "vuz/window/timer_clock.h"
#include "vuz/window/tooltip.h"

using namespace widgettest;

namespace {

// Copies by length rather than up to the first null byte, so a null inside a toolkit string still
// counts in a comparison. The result is a type that gtest can compare and print when a check
// fails.
std::string str(string const& s)
{
    return std::string(s.c_str(), s.size());
}

// Gives every test its own form with an empty board. Tests put widgets on the board through
// place() and then call the handlers directly, so most of them need no real mouse or keyboard
// input.
class Widgets : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The held keys are global state that the key handlers read, so each test starts with Ctrl
        // and Shift up. The arguments are Ctrl first, then Shift.
        holdKeys(false, false);
        board = new Board();
        form = makeForm(Rect(Point(100, 100), Point(500, 400)), board);
        // Several tests check the keyboard focus, which Windows gives to a window of the active
        // form, so the form is brought to the front before any test body runs.
        screen::bringToFront(form->getHandle());
        screen::settle();
    }
    void TearDown() override
    {
        // A failed ASSERT leaves the test body early, perhaps with a key still held. Releasing the
        // keys here keeps that out of the next test.
        holdKeys(false, false);
        form->destroy();
        screen::settle();
    }
    // Adds a widget to the board at a place and size.
    template <class T>
    T* place(IWindow* w, Rect const& r)
    {
        // The widget joins the board before it gets its bounds. The second Point of a Rect is a
        // size, not a corner: Point(10, 10), Point(40, 20) ends at x 50 and y 30.
        board->add(w);
        w->setBounds(nullptr, r, 0);
        // The cast is unchecked, so T must be the type the widget really has or an interface it
        // implements.
        return static_cast<T*>(w);
    }
    // Makes the single-line edit that most edit tests start from. Only the width varies, for tests
    // that need text wider than the edit.
    TextEdit* edit(char const* text, int width = 200)
    {
        TextEdit* e =
            place<TextEdit>(createTextEdit(false, false, false), Rect(Point(10, 10), Point(width, 24)));
        e->setText(string(text));
        return e;
    }
    Board* board;
    FormWindow* form;
};

// ---------------------------------------------------------------------------
// Single-line edit

TEST_F(Widgets, EditSelectionRange)
{
    TextEdit* e = edit("abc");
    // A negative index means the end of the text, for the start as well as for the end, and an
    // index past the end is cut to it. With three characters {5, 2} gives anchor 3 and end 2: a
    // backward selection keeps its direction and is not sorted.
    struct Case {
        int start, end, anchor, selEnd;
    } cases[] = {{0, -1, 0, 3}, {5, 2, 3, 2}, {1, 2, 1, 2}, {-1, 0, 3, 0}};
    for (auto const& c : cases) {
        e->setSelection(c.start, c.end);
        EXPECT_EQ(e->getAnchor(), c.anchor) << c.start << "," << c.end;
        EXPECT_EQ(e->getEnd(), c.selEnd) << c.start << "," << c.end;
    }
}

// The two ways of getting the focus differ: requestFocus() selects the whole text and puts the
// caret at its end, while a mouse press decides the caret position itself.
TEST_F(Widgets, EditFocusByProgramSelectsAllClickDoesNot)
{
    TextEdit* e = edit("hello");
    e->requestFocus();
    ASSERT_TRUE(e->hasFocus());
    EXPECT_EQ(e->getAnchor(), 0);
    EXPECT_EQ(e->getEnd(), 5);
    EXPECT_EQ(e->getCaret(), 5);
    TextEdit* other =
        place<TextEdit>(createTextEdit(false, false, false), Rect(Point(10, 50), Point(100, 24)));
    other->requestFocus();
    ASSERT_TRUE(other->hasFocus());
    // A caret of -1 means that the edit shows none, which is its state without the focus.
    EXPECT_EQ(e->getCaret(), -1);
    EXPECT_EQ(e->getAnchor(), e->getEnd()) << "the selection collapses when the focus goes";
    // A click into the unfocused edit places the caret and selects nothing.
    Rect b = e->getBounds();
    // The extents are running widths, so entry 1 is the right edge of the second character. Adding
    // the border and the 2-pixel inset puts the press exactly between the second and third
    // characters, hence caret 2.
    e->onLButtonDown(MK_LBUTTON, Point(b.left + widgetE() + 2 + e->getExtents()[1], b.top + 5));
    e->onLButtonUp(0, Point(b.left + 20, b.top + 5));
    EXPECT_TRUE(e->hasFocus());
    EXPECT_EQ(e->getCaret(), 2);
    EXPECT_EQ(e->getAnchor(), 2);
    EXPECT_EQ(e->getEnd(), 2);
}

// Keys on a focused edit: each case starts from "hello" with the caret at `caret`
// and no selection, presses keys and checks text, selection and caret.
TEST_F(Widgets, EditKeyTable)
{
    // One step of a case. The modifiers are set for each key separately, so a case can mix plain
    // and shifted keys; vk is used only when ch is 0.
    struct Key {
        int vk;
        bool ctrl, shift;
        char ch;  // 0: a key-down; otherwise a character
    };
    // The caret has its own expected value because it need not be at the end of the selection:
    // Ctrl+A selects 0 to 5 and leaves the caret at 2.
    struct Case {
        char const* name;
        int caret;
        std::vector<Key> keys;
        char const* text;
        int anchor, end, caretAfter;
    } cases[] = {
        {"Home then Shift+End selects all",
         3,
         {{VK_HOME, false, false, 0}, {VK_END, false, true, 0}},
         "hello",
         0,
         5,
         5},
        {"Shift+Left at 0 changes nothing", 0, {{VK_LEFT, false, true, 0}}, "hello", 0, 0, 0},
        {"Shift+Left twice from 3",
         3,
         {{VK_LEFT, false, true, 0}, {VK_LEFT, false, true, 0}},
         "hello",
         3,
         1,
         1},
        {"Right at the end stays", 5, {{VK_RIGHT, false, false, 0}}, "hello", 5, 5, 5},
        {"typing inserts at the caret", 2, {{0, false, false, 'X'}}, "heXllo", 3, 3, 3},
        {"typing replaces a selection",
         1,
         {{VK_RIGHT, false, true, 0}, {VK_RIGHT, false, true, 0}, {0, false, false, 'Z'}},
         "hZlo",
         2,
         2,
         2},
        {"Backspace deletes the character before", 2, {{0, false, false, 8}}, "hllo", 1, 1, 1},
        {"Backspace with a selection deletes only it",
         4,
         {{VK_LEFT, false, true, 0}, {VK_LEFT, false, true, 0}, {0, false, false, 8}},
         "heo",
         2,
         2,
         2},
        {"Delete removes the character at the caret", 0, {{VK_DELETE, false, false, 0}}, "ello", 0, 0, 0},
        {"Ctrl+A selects all, the caret stays", 2, {{'A', true, false, 0}}, "hello", 0, 5, 2},
        {"control characters are ignored", 2, {{0, false, false, 1}}, "hello", 2, 2, 2},
    };
    // Every case gets a fresh edit, destroyed at the end of the round, so no selection or scroll
    // position carries over. As an example, the replacing case starts at 1, selects "el" with two
    // Shift+Right, and 'Z' then turns "hello" into "hZlo" with the caret at 2.
    for (auto const& c : cases) {
        TextEdit* e = edit("hello");
        e->requestFocus();
        // Taking the focus has selected the whole text. Without this collapse the first typed
        // character would replace all of "hello".
        e->setSelection(c.caret, c.caret);
        for (auto const& k : c.keys) {
            holdKeys(k.ctrl, k.shift);
            // Windows sends a key-down and a character as separate messages. Ctrl+A also produces
            // character 1, which is why the table has a case for it: if it were inserted, it would
            // replace the text just selected.
            if (k.ch)
                e->onChar(k.ch, 0);
            else
                e->onKeyDown(k.vk, 0);
        }
        holdKeys(false, false);
        EXPECT_EQ(str(e->getText()), c.text) << c.name;
        EXPECT_EQ(e->getAnchor(), c.anchor) << c.name;
        EXPECT_EQ(e->getEnd(), c.end) << c.name;
        EXPECT_EQ(e->getCaret(), c.caretAfter) << c.name;
        e->destroy();
    }
}

TEST_F(Widgets, EditTypingLimitAndUnlimitedPaste)
{
    TextEdit* e = edit("");
    // One character below the typing limit of 4096, so that the next character fits and the one
    // after it does not.
    e->setText(string(4095, 'a'));
    e->requestFocus();
    // Collapses the selection that the focus made; otherwise 'b' would replace the 4095 characters
    // instead of following them.
    e->setSelection(4095, 4095);
    e->onChar('b', 0);
    EXPECT_EQ(e->getText().size(), 4096u);
    e->onChar('c', 0);
    EXPECT_EQ(e->getText().size(), 4096u) << "a full edit accepts no more typing";
    // The clipboard is shared with other programs and opening it can fail, so the test stops here
    // rather than pasting something else.
    ASSERT_TRUE(copyTextToClipboard(form->getHandle(), string("xyz")));
    e->paste();
    EXPECT_EQ(e->getText().size(), 4099u) << "pasting is not limited";
}

TEST_F(Widgets, EditPasteTakesTheFirstLineOnly)
{
    TextEdit* e = edit("12");
    e->requestFocus();
    // The caret stands between '1' and '2', so the pasted line has text on both sides: "1" + "ab"
    // + "2", with the caret at 1 + 2 = 3. The line break and "cd" are dropped.
    e->setSelection(1, 1);
    ASSERT_TRUE(copyTextToClipboard(form->getHandle(), string("ab\ncd")));
    Counter* changes = new Counter();
    e->addChangeListener(changes);
    e->paste();
    EXPECT_EQ(str(e->getText()), "1ab2");
    EXPECT_EQ(e->getCaret(), 3);
    // A paste is one change however many characters it brings, so listeners hear it once.
    EXPECT_EQ(changes->count, 1);
    e->setText(string("other"));
    EXPECT_EQ(changes->count, 1) << "setText is not a user edit";
}

TEST_F(Widgets, EditPasswordShowsMaskAndRefusesCopy)
{
    TextEdit* e = edit("secret");
    // The mask changes only what is displayed; getText() still returns the real text.
    e->setPasswordChar('*');
    EXPECT_EQ(str(e->displayedText()), "******");
    // Known content goes onto the clipboard first, so that a copy from the password edit would be
    // noticed by overwriting it.
    ASSERT_TRUE(copyTextToClipboard(form->getHandle(), string("before")));
    e->requestFocus();
    e->setSelection(0, 3);
    e->copy();
    string clip;
    ASSERT_TRUE(pasteTextFromClipboard(form->getHandle(), &clip));
    EXPECT_EQ(str(clip), "before");
    // The selection 0 to 3 survives the refused copy, so cut removes "sec". The caret is then at
    // 0, which is why the later paste puts "before" in front of "ret".
    e->cut();
    EXPECT_EQ(str(e->getText()), "ret") << "cut still deletes";
    ASSERT_TRUE(pasteTextFromClipboard(form->getHandle(), &clip));
    EXPECT_EQ(str(clip), "before") << "but copies nothing";
    e->paste();
    EXPECT_EQ(str(e->getText()), "beforeret");
}

TEST_F(Widgets, EditPasswordHoldsWholeCharactersAsUtf8)
{
    // p, a-umlaut, euro sign: six bytes, three characters.
    TextEdit* e = edit("p\xc3\xa4\xe2\x82\xac");
    e->setPasswordChar('*');
    EXPECT_EQ(str(e->displayedText()), "***");
    EXPECT_EQ(str(e->getText()), "p\xc3\xa4\xe2\x82\xac");
    e->requestFocus();
    // Positions count characters, not bytes: 3 is the end of this text although it is six bytes
    // long.
    e->setSelection(3, 3);
    e->onChar(8, 0);
    EXPECT_EQ(str(e->getText()), "p\xc3\xa4") << "Backspace takes the whole euro sign";
    e->setSelection(1, 1);
    // Character 127 deletes forward. With the caret at 1 it removes the a-umlaut after it and
    // leaves the 'p' before it, the opposite of character 8.
    e->onChar(127, 0);
    EXPECT_EQ(str(e->getText()), "p");
    // A character that comes in the ANSI code page is stored as UTF-8.
    if (GetACP() == 1252) {
        // Byte 0x80 is the euro sign in code page 1252 and may be something else or nothing in
        // another one, so the check runs only under that code page. The stored form is the three
        // UTF-8 bytes e2 82 ac.
        e->onChar((char)0x80, 0);
        EXPECT_EQ(str(e->getText()), "p\xe2\x82\xac");
    }
    // Bytes that are not UTF-8 (a password kept by an older edit) come back as set.
    e->setText(string("\xe4x\xc3"));
    // Neither 0xe4 nor 0xc3 is followed by the continuation bytes that UTF-8 asks for, so each
    // counts as one character. With the 'x' between them that makes three mask characters.
    EXPECT_EQ(str(e->displayedText()), "***");
    EXPECT_EQ(str(e->getText()), "\xe4x\xc3");
    // Shown and masked again, the text stays the same bytes.
    e->setPasswordChar(0);
    EXPECT_EQ(str(e->getText()), "\xe4x\xc3");
    e->setText(string("\xce\xb1\xce\xb2"));
    // Here the text was set while unmasked and is masked afterwards, so the existing text has to
    // be split into characters at this point: four bytes, two Greek letters, two stars.
    e->setPasswordChar('*');
    EXPECT_EQ(str(e->displayedText()), "**");
    EXPECT_EQ(str(e->getText()), "\xce\xb1\xce\xb2");
}

TEST_F(Widgets, EditScrollsTheCaretIntoView)
{
    // At 80 pixels the edit is too narrow for the 36 characters set next, which forces it to
    // scroll.
    TextEdit* e = edit("", 80);
    e->setText(string("abcdefghijklmnopqrstuvwxyz0123456789"));
    e->requestFocus();
    e->setSelection(36, 36);
    int first = e->getFirstVisible();
    EXPECT_GT(first, 0) << "the text scrolled to show the caret at the end";
    EXPECT_LT(e->caretX(), 80) << "the caret is inside the edit";
    // Home scrolls back to the start.
    e->onKeyDown(VK_HOME, 0);
    EXPECT_EQ(e->getFirstVisible(), 0);
    // The caret beyond the right edge: up to five characters after it are shown.
    e->setSelection(20, 20);
    // Index of the first character shown. The caret moved here from a view that began at 0, so any
    // scrolling is due to the caret at 20 alone.
    int fv = e->getFirstVisible();
    // Entry i is the right edge of character i, measured from the start of the whole text and not
    // from the scrolled view.
    vector<int> const& x = e->getExtents();
    int w3 = 80 - 3;
    int lastShown = 24;  // min(caret + 5, count) - 1
    // Measures from the left edge of the first shown character to the right edge of character 24.
    // The scrolled-off width is x[fv - 1], or 0 when nothing is scrolled off, as there is no entry
    // before the first. The 5 extra pixels are tolerance.
    EXPECT_LT(x[lastShown] - (fv > 0 ? x[fv - 1] : 0), w3 + 5);
    // Moving left of the first visible character shows five characters before it.
    e->setSelection(fv - 1, fv - 1);
    // If the first visible character was 10, the caret goes to 9 and the view starts at 4. The
    // start never goes below 0, so a caret at 5 or less shows the text from its beginning.
    EXPECT_EQ(e->getFirstVisible(), fv - 1 - 5 > 0 ? fv - 1 - 5 : 0);
}

TEST_F(Widgets, EditSetTextOnFocusedFullySelectedSelectsTheNewText)
{
    TextEdit* e = edit("one");
    e->requestFocus();
    EXPECT_EQ(e->getEnd(), 3);
    // The focus had selected all of "one". Because the selection covered the whole text, it grows
    // to cover the eight new characters instead of staying at 0 to 3.
    e->setText(string("fourteen"));
    EXPECT_EQ(e->getAnchor(), 0);
    EXPECT_EQ(e->getEnd(), 8);
    EXPECT_EQ(e->getCaret(), 8);
}

// ---------------------------------------------------------------------------
// Multi-line edit

TEST_F(Widgets, UnicodeMultiLineEditRoundTripsUtf8)
{
    ITextEdit* e = place<ITextEdit>(createTextEdit(true, false, true), Rect(Point(10, 40), Point(300, 120)));
    char const* texts[] = {
        "plain ascii",
        "\xc5\xa0\xc4\xb7\xc4\xab",                   // two-byte sequences
        "\xe2\x82\xac 100 \xe6\x97\xa5\xe6\x9c\xac",  // three-byte
        "\xf0\x9f\x98\x80 and \xf0\x90\x8d\x88",      // four-byte (surrogate pairs)
        "line one\r\nline two\r\n\xf0\x9f\x8c\x8d",
    };
    // The same edit takes all the texts in turn, so each one also has to replace the one before it
    // completely.
    for (char const* t : texts) {
        e->setText(string(t));
        EXPECT_EQ(str(e->getText()), t);
    }
}

TEST_F(Widgets, MultiLineEditTextOfManyLinesIsNotCut)
{
    ITextEdit* e = place<ITextEdit>(createTextEdit(true, false, false), Rect(Point(10, 40), Point(300, 120)));
    // Builds about 32,000 bytes, far over the 4096 characters at which typing into the single-line
    // edit stops. The last line ends with a line break too, so a lost trailing break would also
    // fail the comparison.
    std::string big;
    for (int i = 0; i < 3000; ++i)
        big += "line " + std::to_string(i) + "\r\n";
    e->setText(string(big.c_str()));
    EXPECT_EQ(str(e->getText()), big);
}

TEST_F(Widgets, TabReachesAnEditableMultiLineEditAndPassesOverAReadOnlyOne)
{
    // The three edits are placed from top to bottom with the read-only one in the middle, so a
    // single Tab from the first has to pass over it to reach the third.
    TextEdit* first = edit("one");
    ITextEdit* shown = place<ITextEdit>(createTextEdit(true, false, false), Rect(Point(10, 40), Point(300, 60)));
    shown->setEditable(false);
    ITextEdit* notes = place<ITextEdit>(createTextEdit(true, true, false), Rect(Point(10, 110), Point(300, 60)));
    screen::settle();
    first->requestFocus();
    // The Tab key goes to whichever window has the focus, so the test stops if the first edit does
    // not have it.
    ASSERT_TRUE(screen::pumpUntil([&] { return first->hasFocus(); }));
    // Unlike the direct handler calls elsewhere, this press needs the message loop to turn Tab
    // into a focus change, so the result is awaited by pumping messages.
    screen::pressKey(VK_TAB);
    EXPECT_TRUE(screen::pumpUntil([&] { return notes->hasFocus(); }))
        << (shown->hasFocus() ? "the read-only text took the focus" : "the editable text was passed over");
}

// ---------------------------------------------------------------------------
// Scroll bar

TEST_F(Widgets, ScrollBarRangeAndPosition)
{
    IScrollBar* bar = place<IScrollBar>(createScrollBar(true), Rect(Point(400, 10), Point(16, 200)));
    // The total is the last value of the range, not a count, and the page is part of it: the
    // maximum position is total - page + 1, so 99 - 10 + 1 = 90 and 20 - 6 + 1 = 15. A page of 0
    // leaves nothing to scroll and the maximum becomes the minimum. Positions outside are moved to
    // the nearer limit.
    struct Case {
        int min, total, page, set, position, maximum;
    } cases[] = {
        {0, 99, 10, 200, 90, 90}, {0, 99, 10, -5, 0, 90}, {0, 99, 10, 45, 45, 90},
        {5, 20, 6, 0, 5, 15},     {0, 99, 0, 50, 0, 0},
    };
    for (auto const& c : cases) {
        bar->setRange(c.min, c.total, c.page, false);
        bar->setPosition(c.set);
        EXPECT_EQ(bar->getPosition(), c.position) << c.total << "/" << c.page << " set " << c.set;
        EXPECT_EQ(bar->getMaximum(), c.maximum);
    }
    bar->setRange(0, 99, 10, false);
    EXPECT_EQ(bar->getTotal(), 99);
    // Page 0 with auto-hide hides the bar; a later page above 0 shows it again.
    bar->setRange(0, 99, 0, true);
    EXPECT_FALSE(bar->isVisible());
    bar->setRange(0, 99, 10, true);
    EXPECT_TRUE(bar->isVisible());
}

TEST_F(Widgets, ScrollBarThumbGeometry)
{
    IScrollBar* bar = place<IScrollBar>(createScrollBar(true), Rect(Point(400, 10), Point(16, 200)));
    bar->setRange(0, 99, 10, false);
    bar->setPosition(90);
    // Parts are asked for by number: 1 and 2 are the first and second arrows, 4 is the page area
    // after the thumb and 5 is the thumb.
    Rect thumb = bar->partRect(5);
    Rect second = bar->partRect(2);
    // Neighbouring parts overlap by one pixel, so the edges of thumb and arrow fall on the same
    // line. The same overlap explains the - 1 at the first arrow below.
    EXPECT_EQ(thumb.bottom, second.top + 1) << "at the maximum the thumb ends at the second arrow";
    bar->setPosition(0);
    EXPECT_EQ(bar->partRect(5).top, bar->partRect(1).bottom - 1);
    // A tiny page still gives a 12-pixel thumb.
    bar->setRange(0, 9999, 1, false);
    // One value out of 10000 would be less than a pixel of this track, too small to see or grab,
    // so the thumb has a minimum height.
    EXPECT_EQ(bar->partRect(5).height(), 12);
    // No range: the thumb fills the track.
    bar->setRange(0, 0, 0, false);
    int arrow = bar->partRect(1).height();
    // The track is the 200 pixels less both arrows, plus the one-pixel overlap at each end.
    EXPECT_EQ(bar->partRect(5).height(), 200 - 2 * arrow + 2);
    // The horizontal bar is the vertical one turned.
    IScrollBar* h = place<IScrollBar>(createScrollBar(false), Rect(Point(10, 300), Point(200, 16)));
    h->setRange(0, 99, 10, false);
    h->setPosition(90);
    EXPECT_EQ(h->partRect(5).right, h->partRect(2).left + 1);
    // Both bars are 16 pixels thick and 200 long, so the width of the horizontal arrow must equal
    // the height of the vertical one.
    EXPECT_EQ(h->partRect(1), Rect(Point(10, 300), Point(arrow, 16)));
}

// Keeps the kinds of the scroll events in the order they arrive, so tests can check both how many
// came and which. Events of other types are ignored.
class ScrollRecorder : public EventListener {
public:
    void onEvent(IEvent* e) override
    {
        IScrollEvent* s = dynamic_cast<IScrollEvent*>(e);
        if (s)
            kinds.push_back(s->getKind());
    }
    std::vector<int> kinds;
};

TEST_F(Widgets, ScrollBarArrowRepeatsOnTheInjectedClock)
{
    // Time passes only through advance(), which makes the repeat timing exact and the test
    // independent of the machine's speed.
    ManualTimerClock clock;
    // The clock lives on this test's stack, so the setting is put back to null at the end, before
    // the object goes away.
    setTimerClock(&clock);
    IScrollBar* bar = place<IScrollBar>(createScrollBar(true), Rect(Point(400, 10), Point(16, 200)));
    bar->setRange(0, 99, 10, false);
    ScrollRecorder* rec = new ScrollRecorder();
    bar->addListener(rec);
    Rect arrow = bar->partRect(2);
    // The second point is 40 pixels above the arrow: still over the bar, but no longer over the
    // pressed part.
    Point in(arrow.left + 5, arrow.top + 5), out(arrow.left + 5, arrow.top - 40);

    // A short click: one event, on release.
    bar->onLButtonDown(MK_LBUTTON, in);
    // 150 ms is below the 200 ms delay, so no repeat has fired and the release itself gives the
    // only event.
    clock.advance(150);
    EXPECT_TRUE(rec->kinds.empty());
    bar->onLButtonUp(0, in);
    EXPECT_EQ(rec->kinds, std::vector<int>({SCROLL_LINE_FORWARD}));
    rec->kinds.clear();

    // Held: the first repeat after 200 ms, then one every 50 ms.
    bar->onLButtonDown(MK_LBUTTON, in);
    clock.advance(199);
    EXPECT_EQ(rec->kinds.size(), 0u);
    clock.advance(1);
    EXPECT_EQ(rec->kinds.size(), 1u);
    // The first repeat came at 200 ms, and 150 ms more bring those at 250, 300 and 350: four in
    // all.
    clock.advance(150);
    EXPECT_EQ(rec->kinds.size(), 4u);
    // Off the arrow the repeats pause; back on, they resume after 200 ms.
    bar->onMouseMove(MK_LBUTTON, out);
    clock.advance(500);
    EXPECT_EQ(rec->kinds.size(), 4u);
    bar->onMouseMove(MK_LBUTTON, in);
    clock.advance(199);
    EXPECT_EQ(rec->kinds.size(), 4u);
    clock.advance(1);
    EXPECT_EQ(rec->kinds.size(), 5u);
    // Releasing over the arrow adds one event of its own even after repeats, so the count goes
    // from 5 to 6.
    bar->onLButtonUp(0, in);
    EXPECT_EQ(rec->kinds.size(), 6u);
    for (int k : rec->kinds)
        EXPECT_EQ(k, SCROLL_LINE_FORWARD);
    EXPECT_EQ(clock.running(), 0u) << "no timer outlives the press";
    // The page area below the thumb repeats as page forward.
    rec->kinds.clear();
    Rect page = bar->partRect(4);
    Point p(page.left + 5, (page.top + page.bottom) / 2);
    bar->onLButtonDown(MK_LBUTTON, p);
    clock.advance(250);
    bar->onLButtonUp(0, p);
    // The delay's end, one repeat, and the release inside the area.
    EXPECT_EQ(rec->kinds, std::vector<int>({SCROLL_PAGE_FORWARD, SCROLL_PAGE_FORWARD, SCROLL_PAGE_FORWARD}));
    // Dragging the thumb reports the position it points at, and the release.
    rec->kinds.clear();
    Rect thumb = bar->partRect(5);
    bar->onLButtonDown(MK_LBUTTON, Point(thumb.left + 5, thumb.top + 2));
    // The pointer is far below the bar, but a thumb drag keeps following it there, unlike the
    // arrow, which pauses when the pointer leaves.
    bar->onMouseMove(MK_LBUTTON, Point(thumb.left + 5, 2000));
    bar->onLButtonUp(0, Point(thumb.left + 5, 2000));
    EXPECT_EQ(rec->kinds, std::vector<int>({SCROLL_THUMB_DRAGGED, SCROLL_THUMB_RELEASED}));
    setTimerClock(nullptr);
}

// ---------------------------------------------------------------------------
// Meter and bar history

TEST_F(Widgets, MeterLitBars)
{
    IMeter* m = place<IMeter>(createMeter(), Rect(Point(10, 10), Point(12, 32)));
    // Lit bars go in tenths of 100 and round up, so level 1 already lights one bar. Levels above
    // 100 light all ten, and so does a negative level.
    struct Case {
        int level, lit;
    } cases[] = {{0, 0}, {1, 1}, {50, 5}, {100, 10}, {250, 10}, {-3, 10}};
    for (auto const& c : cases) {
        m->setLevel(c.level);
        EXPECT_EQ(m->litBars(30), c.lit) << c.level;
    }
}

TEST_F(Widgets, BarHistoryColoursTooltipAndZeroScale)
{
    // Two thresholds split the values into three bands, hence three colours. There are only two
    // names, so the top band has none.
    vector<int> thresholds;
    thresholds.push_back(50);
    thresholds.push_back(80);
    vector<string> names;
    names.push_back(string("low"));
    names.push_back(string("mid"));
    vector<Color> colours;
    colours.push_back(Color(0, 200, 0));
    colours.push_back(Color(200, 200, 0));
    colours.push_back(Color(200, 0, 0));
    IBarHistory* h =
        place<IBarHistory>(createBarHistory(string("CPU"), 0, 0, 100, thresholds, names, colours),
                           Rect(Point(10, 10), Point(200, 24)));
    // 60 is above 50 but not above 80, which selects band 1; 90 is above both and selects band 2.
    EXPECT_EQ(h->colourIndex(60), 1u);
    EXPECT_EQ(h->colourIndex(90), 2u);
    h->addValue(60);
    Reference<IWindow> tip(h->getTooltipWindow(Point()));
    TooltipWindow* tw = dynamic_cast<TooltipWindow*>(tip.get());
    ASSERT_TRUE(tw);
    // The tooltip names the band of the newest value. For 60 that is names[1]; for 90 the index is
    // 2, past the last name, and the parentheses stay empty.
    EXPECT_EQ(str(tw->getLines()[0]), "CPU (mid)");
    h->addValue(90);
    Reference<IWindow> tip2(h->getTooltipWindow(Point()));
    EXPECT_EQ(str(dynamic_cast<TooltipWindow*>(tip2.get())->getLines()[0]), "CPU ()");
    for (int i = 0; i < 100; ++i)
        h->addValue(i);
    // 60, 90 and the numbers 0 to 99 make 102 values, but only the newest 100 are kept, oldest
    // first. The two early values are gone and index 0 holds the 0.
    EXPECT_EQ(h->history().size(), 100u);
    EXPECT_EQ(h->history()[0], 0) << "the 101st value pushed out the oldest";
    // A full scale of 0 from a descriptor neither divides by zero nor draws
    // outside: positive values fill the box, others get the minimum bar.
    IBarHistory* z = place<IBarHistory>(createBarHistory(string("Z"), 0, 0, 0, thresholds, names, colours),
                                        Rect(Point(10, 40), Point(200, 24)));
    EXPECT_EQ(z->barHeight(5, 18), 18);
    EXPECT_EQ(z->barHeight(-5, 18), 1);
    z->addValue(7);
    // Forces a real paint with the scale of 0, since the direct barHeight() calls alone would not
    // exercise the drawing code.
    z->invalidate(false);
    screen::settle();
}

// ---------------------------------------------------------------------------
// Check box and radio buttons

TEST_F(Widgets, CheckBoxKeys)
{
    ICheckBox* c = place<ICheckBox>(createCheckBox(string("Keep")), Rect(Point(10, 10), Point(120, 22)));
    // Counts the notifications. The state changes and the listener hears of it on key release, not
    // on key-down, so the count is checked after each onKeyUp().
    Counter* heard = new Counter();
    c->addListener(heard);
    c->requestFocus();
    // Space shows the pressed frame until release; auto-repeat adds nothing.
    EXPECT_TRUE(c->onKeyDown(VK_SPACE, 0));
    EXPECT_EQ(c->frameKind(), 1);
    // Bit 30 of the key message says that the key was already down, which is how Windows marks
    // auto-repeat. A held Space therefore still toggles once.
    EXPECT_TRUE(c->onKeyDown(VK_SPACE, 1 << 30));
    EXPECT_TRUE(c->onKeyUp(VK_SPACE, 0));
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(c->frameKind(), 0);
    EXPECT_EQ(heard->count, 1);
    // Plus checks (and is heard although nothing changes), minus unchecks.
    c->onKeyDown(VK_ADD, 0);
    c->onKeyUp(VK_ADD, 0);
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(heard->count, 2);
    c->onKeyDown(VK_OEM_MINUS, 0);
    c->onKeyUp(VK_OEM_MINUS, 0);
    EXPECT_FALSE(c->isChecked());
    EXPECT_EQ(heard->count, 3);
    // With Ctrl held the keys are not the box's.
    holdKeys(true, false);
    // False tells the caller that the key was not handled, leaving the combination free for
    // others.
    EXPECT_FALSE(c->onKeyDown(VK_SPACE, 0));
    EXPECT_FALSE(c->onKeyUp(VK_SPACE, 0));
    holdKeys(false, false);
    EXPECT_FALSE(c->isChecked());
    // Other keys are taken on the way down but not on the way up.
    EXPECT_TRUE(c->onKeyDown('Q', 0));
    EXPECT_FALSE(c->onKeyUp('Q', 0));
}

TEST_F(Widgets, CheckBoxPressDragOutLeavesItAndReadOnlyFrame)
{
    ICheckBox* c = place<ICheckBox>(createCheckBox(string("Keep")), Rect(Point(10, 10), Point(120, 22)));
    Counter* heard = new Counter();
    c->addListener(heard);
    // Mouse points use the same coordinates as the bounds, not ones relative to the widget. The
    // box spans x 10 to 130, so 15 is inside and 300 is outside.
    c->onLButtonDown(MK_LBUTTON, Point(15, 15));
    EXPECT_EQ(c->frameKind(), 1);
    c->onMouseMove(MK_LBUTTON, Point(300, 15));
    EXPECT_EQ(c->frameKind(), 0) << "outside, the frame is no longer pressed";
    // Releasing outside cancels the press: neither the state nor the listener is touched.
    c->onLButtonUp(0, Point(300, 15));
    EXPECT_FALSE(c->isChecked());
    EXPECT_EQ(heard->count, 0);
    c->onLButtonDown(MK_LBUTTON, Point(15, 15));
    c->onLButtonUp(0, Point(15, 15));
    EXPECT_TRUE(c->isChecked());
    EXPECT_EQ(heard->count, 1);
    c->setEditable(false);
    // Frame 2 marks a read-only box; 0 is the normal frame and 1 the pressed one.
    EXPECT_EQ(c->frameKind(), 2);
    EXPECT_FALSE(c->hasTabStop());
}

TEST_F(Widgets, RadioBandKeepsOneChecked)
{
    IRadioBand* band = createRadioBand();
    // Keeps the band alive for the whole test, as the listener is removed from it at the end.
    Reference<IRadioBand> hold(band);
    ICheckBox* a = place<ICheckBox>(createRadioButton(string("A"), band), Rect(Point(10, 10), Point(80, 22)));
    ICheckBox* b = place<ICheckBox>(createRadioButton(string("B"), band), Rect(Point(10, 40), Point(80, 22)));
    Counter* heard = new Counter();
    band->addListener(heard);
    a->onLButtonDown(MK_LBUTTON, Point(15, 15));
    a->onLButtonUp(0, Point(15, 15));
    EXPECT_TRUE(a->isChecked());
    EXPECT_EQ(heard->count, 1);
    b->onLButtonDown(MK_LBUTTON, Point(15, 45));
    b->onLButtonUp(0, Point(15, 45));
    EXPECT_FALSE(a->isChecked());
    EXPECT_TRUE(b->isChecked());
    // Moving the check from A to B changes two buttons but is one choice, so the band notifies
    // once and the count rises from 1 to 2.
    EXPECT_EQ(heard->count, 2);
    // Clicking the checked one again changes nothing and notifies nobody.
    b->onLButtonDown(MK_LBUTTON, Point(15, 45));
    b->onLButtonUp(0, Point(15, 45));
    EXPECT_EQ(heard->count, 2);
    band->removeListener(heard);
}

// ---------------------------------------------------------------------------
// Combo box

TEST_F(Widgets, ComboStepKeys)
{
    NamedEnum* e = numberedEnum(30, "v");
    IComboBox* c = place<IComboBox>(createComboBox(e, false), Rect(Point(10, 10), Point(120, 24)));
    c->requestFocus();
    // Page keys move 20 values and stop at the ends: 20 + 20 would be 40, so it becomes 29. Left
    // and Right do not wrap around. 0xFFFFFFFF stands for no value, and Right from there picks the
    // first.
    struct Case {
        unsigned from;
        int key;
        unsigned to;
    } cases[] = {
        {0, VK_END, 29},    {17, VK_END, 29},  {29, VK_HOME, 0}, {0, VK_NEXT, 20},
        {20, VK_NEXT, 29},  {25, VK_PRIOR, 5}, {3, VK_PRIOR, 0}, {0, VK_LEFT, 0},
        {29, VK_RIGHT, 29}, {4, VK_RIGHT, 5},  {4, VK_LEFT, 3},  {0xFFFFFFFF, VK_RIGHT, 0},
    };
    for (auto const& k : cases) {
        c->setValue(k.from);
        // The key counts as handled even where the value cannot move, such as Left at 0.
        EXPECT_TRUE(c->onKeyDown(k.key, 0));
        EXPECT_EQ(c->getValue(), k.to) << "from " << k.from << " key " << k.key;
    }
    // A current value outside the enumeration: the steps set no value.
    c->setValue(77);
    EXPECT_EQ(str(c->getText()), "unknown");
    c->onKeyDown(VK_DOWN + 0, 0);  // Down opens the list
    EXPECT_TRUE(c->isListOpen());
    // The list is closed again first, so that the next key acts on the closed box.
    c->onKeyDown(VK_ESCAPE, 0);
    EXPECT_FALSE(c->isListOpen());
    c->onKeyDown(VK_RIGHT, 0);
    // 77 is set but not found in the enumeration, so there is no neighbour to step to and the
    // result is the no-value marker, not 78.
    EXPECT_EQ(c->getValue(), 0xFFFFFFFFu);
    EXPECT_EQ(str(c->getText()), "unknown");
    EXPECT_FALSE(c->onKeyDown('Q', 0));
}

TEST_F(Widgets, ComboFirstLetterSearch)
{
    NamedEnum* e = new NamedEnum();
    e->add(0, "apple");
    e->add(1, "banana");
    e->add(2, "avocado");
    e->add(3, "cherry");
    e->add(4, "apricot");
    e->add(5, "");  // a value without a name
    IComboBox* c = place<IComboBox>(createComboBox(e, false), Rect(Point(10, 10), Point(120, 24)));
    c->setValue(0);
    // The search starts after the current value and returns a match without needing an open list.
    // From "apple" the next 'a' is "avocado" at 2, then "apricot" at 4, and from there it wraps to
    // "apple" at 0.
    EXPECT_EQ(c->findByFirstChar('a'), 2u);
    c->setValue(2);
    EXPECT_EQ(c->findByFirstChar('a'), 4u);
    c->setValue(4);
    EXPECT_EQ(c->findByFirstChar('a'), 0u) << "the search wraps";
    EXPECT_EQ(c->findByFirstChar('A'), 0xFFFFFFFFu) << "case-sensitive";
    EXPECT_EQ(c->findByFirstChar('c'), 3u);
    c->setValue(5);
    // A value that exists but has an empty name is displayed like one that does not exist.
    EXPECT_EQ(str(c->getText()), "unknown");
    // Typing a letter into the closed box opens the list and jumps.
    c->requestFocus();
    c->setValue(0);
    EXPECT_TRUE(c->onChar('b', 0));
    EXPECT_TRUE(c->isListOpen());
    EXPECT_EQ(c->getValue(), 1u);
    EXPECT_EQ(c->getListSelected(), 1u);
    c->closeList();
}

TEST_F(Widgets, ComboKeepValidWhenTheValueGoes)
{
    NamedEnum* e = numberedEnum(3, "x");
    // This reference keeps the enumeration alive after both combo boxes are destroyed, so its
    // listener count can still be read.
    Reference<NamedEnum> hold(e);
    IComboBox* keep = place<IComboBox>(createComboBox(e, false), Rect(Point(10, 10), Point(120, 24)));
    IComboBox* loose = place<IComboBox>(createComboBox(e, false), Rect(Point(10, 40), Point(120, 24)));
    loose->setKeepValid(false);
    keep->setValue(2);
    loose->setValue(2);
    Counter* changes = new Counter();
    keep->addChangeListener(changes);
    e->removeAt(2);
    // The boxes learn of the removal through this event. ALL_CHANGED concerns no single value, so
    // the no-value marker is passed with it.
    e->fire(IEnumEvent::ALL_CHANGED, 0xFFFFFFFF);
    // The removed value was 2; the box that must stay valid falls back to the first value left and
    // reports that to its change listeners.
    EXPECT_EQ(keep->getValue(), 0u);
    EXPECT_EQ(str(keep->getText()), "x00");
    EXPECT_GE(changes->count, 1);
    EXPECT_EQ(str(loose->getText()), "unknown") << "without keep-valid the old value stays (now nameless)";
    EXPECT_EQ(loose->getValue(), 2u);
    keep->destroy();
    loose->destroy();
    EXPECT_EQ(e->listenerCount(), 0u) << "destroyed combo boxes leave the enumeration";
}

TEST_F(Widgets, EditableComboResolvesTypedText)
{
    NamedEnum* e = numberedEnum(4, "p");
    IComboBox* c = place<IComboBox>(createComboBox(e, true), Rect(Point(10, 10), Point(120, 24)));
    ASSERT_TRUE(c->getEdit());
    c->setValue(1);
    EXPECT_EQ(str(c->getEdit()->getText()), "p01");
    // Starts at a number that is no value of the enumeration, so the first check shows that
    // resolveValue() wrote its result.
    int v = -1;
    EXPECT_TRUE(c->resolveValue(&v));
    EXPECT_EQ(v, 1);
    // Replaces the text without going through setValue(), as typing would. Resolving looks the
    // text up among the names: "p03" gives 3, while text that matches no name gives false and
    // stays in the box.
    c->getEdit()->setText(string("p03"));
    EXPECT_TRUE(c->resolveValue(&v));
    EXPECT_EQ(v, 3);
    c->getEdit()->setText(string("free text"));
    EXPECT_FALSE(c->resolveValue(&v));
    EXPECT_EQ(str(c->getText()), "free text");
}

// ---------------------------------------------------------------------------
// Framed pane, label

TEST_F(Widgets, FramedPaneSizesAndColumnPassing)
{
    IFramedPane* p = place<IFramedPane>(createFramedPane(string("")), Rect(Point(10, 10), Point(300, 200)));
    Point h = p->getHeadingSize();
    Reference<IDC> dc(createWindowDC(p));
    // The expected width is measured with the default GUI font, so the context has to select it
    // before the text is measured.
    dc->selectFont(getDefaultGUIFont());
    // An empty title still takes the width of two spaces plus 8 pixels, so the heading never
    // shrinks to nothing.
    EXPECT_EQ(h.x, dc->getTextExtent(string("  ")).x + 8);
    EXPECT_EQ(h.y, emToPixels(1.1f));
    EXPECT_EQ(p->computeSize(0, 0), Point(h.x + 8, h.y));
    // Without a centre there is no field table to offer, so the cast gives null and the minimum
    // column width is 0. Both change once a field pane becomes the centre.
    EXPECT_EQ(p->cast(CAST_FIELD_TABLE), nullptr);
    EXPECT_EQ(p->minimumColumnWidth(), 0);
    // A centre with a field table: column widths pass through, never negative.
    IFieldPane* inner = createFieldPane(false);
    inner->insertRowAfter(createLabel(string("Name:"), false), createTextEdit(false, false, false), nullptr,
                          nullptr);
    p->setCenter(inner);
    ASSERT_NE(p->cast(CAST_FIELD_TABLE), nullptr);
    EXPECT_EQ(p->minimumColumnWidth(), inner->minimumColumnWidth() + 6 + 2);
    // 3 is less than the 8 pixels that the frame adds to the column width, so passing on the plain
    // difference would give the inner pane -5.
    p->setColumnWidth(3);
    Point withCentre = p->computeSize(0, 0);
    Point centre = inner->computeSize(0, 0);
    EXPECT_EQ(withCentre.y, centre.y + 6 + 5 + h.y);
    EXPECT_LE(p->computeSize(20000, 20000).x, 20000);
}

TEST_F(Widgets, LabelShortensWithTooltip)
{
    Label* l = place<Label>(createLabel(string("A rather long label text"), false),
                            Rect(Point(10, 10), Point(40, 20)));
    // The text is shortened during layout, so this has to run before the shown text is read.
    l->layout();
    std::string shown = str(l->getShownText());
    EXPECT_NE(shown, "A rather long label text");
    EXPECT_NE(shown.find("..."), std::string::npos);
    Reference<IWindow> tip(l->getTooltipWindow(Point()));
    ASSERT_TRUE(tip.get());
    // The wider bounds alone bring the full text back; no separate layout() call is needed. With
    // nothing shortened there is no tooltip either.
    l->setBounds(nullptr, Rect(Point(10, 10), Point(400, 20)), 0);
    EXPECT_EQ(str(l->getShownText()), "A rather long label text");
    EXPECT_EQ(l->getTooltipWindow(Point()), nullptr);
}

// ---------------------------------------------------------------------------
// Static box and header

TEST_F(Widgets, StaticBoxSizeAndEllipsisSelection)
{
    IStaticBox* fixed = place<IStaticBox>(createStaticBox(string("any text at all"), 10),
                                          Rect(Point(10, 10), Point(100, 24)));
    Reference<IDC> dc(createWindowDC(fixed));
    dc->selectFont(getDefaultGUIFont());
    int e = widgetE();
    // A width given in characters counts that many 'W's and ignores the actual text, plus the
    // border on both sides and 4 pixels of inset.
    EXPECT_EQ(fixed->computeSize(0, 0).x, dc->getTextExtent(string("W")).x * 10 + 2 * e + 4);
    char const* full = "a long text that cannot fit into a narrow static box";
    IStaticBox* box =
        place<IStaticBox>(createStaticBox(string(full), 0), Rect(Point(10, 50), Point(120, 24)));
    box->layout();
    std::string shown = str(box->getShownText());
    // The rest of the test needs a shortened text, so it stops here if everything fitted.
    ASSERT_NE(shown, full);
    // A drag from the start into the ellipsis selects to the end, and the copy
    // is the whole full text.
    box->onLButtonDown(MK_LBUTTON, Point(11, 60));
    // The box ends at x 130, so 128 is just inside its right edge, over the ellipsis.
    box->onMouseMove(MK_LBUTTON, Point(10 + 118, 60));
    box->onLButtonUp(0, Point(10 + 118, 60));
    int a = -1, c = -1;
    box->getSelection(&a, &c);
    EXPECT_EQ(a, 0);
    // The selection is counted in the shown, shortened text, while selectedText() returns the full
    // text once the selection reaches into the ellipsis.
    EXPECT_EQ(c, (int)shown.size());
    EXPECT_EQ(str(box->selectedText()), full);
    // With a click listener a left click only fires the event.
    Counter* clicks = new Counter();
    box->setClickListener(clicks);
    box->onLButtonDown(MK_LBUTTON, Point(20, 60));
    // The event fires on the press already; no release has been sent.
    EXPECT_EQ(clicks->count, 1);
    box->getSelection(&a, &c);
    EXPECT_EQ(c, (int)shown.size()) << "the selection is untouched";
}

TEST_F(Widgets, HeaderHeadingAndOneListener)
{
    IHeader* empty = place<IHeader>(createHeader(string("")), Rect(Point(10, 10), Point(200, 100)));
    // The spacer stands in for real content; only its position matters here.
    IWindow* content = createSpacer();
    empty->add(content);
    empty->layout();
    EXPECT_EQ(empty->getHeadingSize(), Point(0, 0));
    EXPECT_EQ(content->getBounds().top, 10) << "no heading: the content starts at the top";
    IHeader* h = place<IHeader>(createHeader(string("Advanced")), Rect(Point(10, 150), Point(200, 100)));
    EXPECT_EQ(h->getHeadingSize().y, emToPixels(1.1f));
    Counter* first = new Counter();
    Counter* second = new Counter();
    // The header takes only the first listener and does not keep this one, so the test holds its
    // own reference to read the count afterwards.
    Reference<Counter> keep(second);
    h->setListener(first);
    h->setListener(second);
    h->onLButtonDown(MK_LBUTTON, Point(20, 155));
    h->onLButtonUp(0, Point(20, 155));
    EXPECT_EQ(first->count, 1);
    EXPECT_EQ(second->count, 0) << "the second listener was refused";
}

TEST_F(Widgets, CompactButtonsRowsAndDisabledButton)
{
    // The last argument gives two buttons, stacked in one picture. The bounds are a fixed 40 by 40
    // and do not follow the picture's height.
    ICompactButtons* b =
        place<ICompactButtons>(createCompactButtons(nullptr, nullptr, 2), Rect(Point(10, 10), Point(40, 40)));
    int h = b->computeSize(0, 0).y;
    ASSERT_EQ(h, scaleToDpi(16) + 2);
    // Both buttons share the height equally. The hit tests take the last pixel row of button 0 and
    // the first of button 1, where an off-by-one would show.
    int row = h / 2;
    EXPECT_EQ(b->hitTest(Point(12, 10)), 0);
    EXPECT_EQ(b->hitTest(Point(12, 10 + row - 1)), 0);
    EXPECT_EQ(b->hitTest(Point(12, 10 + row)), 1);
    EXPECT_EQ(b->hitTest(Point(12, 10 + h)), -1) << "below the picture";
    Counter* up = new Counter();
    Counter* down = new Counter();
    b->addListener(0, up);
    b->addListener(1, down);
    b->onLButtonDown(MK_LBUTTON, Point(12, 12));
    b->onLButtonUp(0, Point(12, 12));
    EXPECT_EQ(up->count, 1);
    // The first argument is the button's index and the second its state, 0 for disabled. Button 0
    // stays enabled.
    b->setButtonEnabled(1, 0);
    b->onMouseMove(0, Point(12, 10 + row + 1));
    EXPECT_EQ(b->getHot(), -1) << "a disabled button does not highlight";
    b->onLButtonDown(MK_LBUTTON, Point(12, 10 + row + 1));
    b->onLButtonUp(0, Point(12, 10 + row + 1));
    EXPECT_EQ(down->count, 0) << "nor fire";
}

// ---------------------------------------------------------------------------
// Field pane

IFieldPane* rowsPane(int count, bool scrollable, std::vector<IWindow*>* fields = nullptr)
{
    // Builds a pane of labelled edit rows without giving it bounds or a parent; the caller does
    // that. If a vector is passed, it receives the edits in row order, so fields[i] is the field
    // of row i.
    IFieldPane* pane = createFieldPane(scrollable);
    for (int i = 0; i < count; ++i) {
        // Enough for any count: "Row ", ten digits, the colon and the final null are exactly 16
        // characters.
        char name[16];
        wsprintfA(name, "Row %d:", i);
        IWindow* f = createTextEdit(false, false, false);
        pane->insertRowAfter(createLabel(string(name), false), f, nullptr, nullptr);
        if (fields)
            fields->push_back(f);
    }
    return pane;
}

TEST_F(Widgets, FieldPaneCountsHalfOfALongForm)
{
    // A long form asks for the height of half its rows: 40 rows count as 20, the same as a form of
    // 20, which is not halved. The form of ten shows that shorter ones still ask for less.
    Reference<IFieldPane> forty(rowsPane(40, false));
    Reference<IFieldPane> twenty(rowsPane(20, false));
    // The panes join the board before they are measured, but get no bounds, as only the wanted
    // size matters.
    board->add(forty);
    board->add(twenty);
    EXPECT_EQ(forty->computeSize(0, 0).y, twenty->computeSize(0, 0).y);
    Reference<IFieldPane> ten(rowsPane(10, false));
    board->add(ten);
    EXPECT_LT(ten->computeSize(0, 0).y, twenty->computeSize(0, 0).y);
}

TEST_F(Widgets, FieldPaneScrollsByRows)
{
    std::vector<IWindow*> fields;
    IFieldPane* pane = place<IFieldPane>(rowsPane(40, true, &fields), Rect(Point(0, 0), Point(300, 200)));
    pane->layout();
    IScrollBar* bar = pane->getScrollBar();
    ASSERT_TRUE(bar);
    EXPECT_TRUE(bar->isVisible());
    // How many rows fit depends on font and DPI, so the checks below are written in terms of this
    // page and not as fixed numbers.
    int page = bar->getPage();
    EXPECT_GT(page, 2);
    // The total is the index of the last row, so 40 rows give 39.
    EXPECT_EQ(bar->getTotal(), 39);
    EXPECT_TRUE(fields[0]->getBounds().width() > 0);
    // A row out of view gets bounds of zero width, which is how these tests tell hidden from
    // shown. Rows 0 to page - 1 are shown, so this is the first hidden one.
    EXPECT_EQ(fields[page]->getBounds().width(), 0) << "rows past the page are hidden";
    // A wheel delta of 200 scrolls one row and keeps 80 for the next.
    pane->onMouseWheel(0, Point(), -200);
    EXPECT_EQ(bar->getPosition(), 1);
    // A full wheel step is 120, and negative means down. The 80 kept from before plus these 40
    // make exactly one more step.
    pane->onMouseWheel(0, Point(), -40);
    EXPECT_EQ(bar->getPosition(), 2);
    EXPECT_EQ(fields[1]->getBounds().width(), 0);
    EXPECT_GT(fields[2]->getBounds().width(), 0);
    // Page down: five rows, limited so the last page stays full.
    pane->scrollRows(SB_PAGEDOWN, 0, 0);
    // Position 2 plus five rows.
    EXPECT_EQ(bar->getPosition(), 7);
    pane->scrollRows(SB_BOTTOM, 0, 0);
    // The last possible start is 39 - page + 1, which leaves row 39 at the bottom of a full page.
    // Another page down stays there.
    EXPECT_EQ(bar->getPosition(), 40 - page);
    pane->scrollRows(SB_PAGEDOWN, 0, 0);
    EXPECT_EQ(bar->getPosition(), 40 - page);
    EXPECT_GT(fields[39]->getBounds().width(), 0);
    // Focusing a field scrolled away brings it into the shown rows.
    pane->scrollRows(SB_TOP, 0, 0);
    fields[30]->requestFocus();
    EXPECT_GT(fields[30]->getBounds().width(), 0);
    // The pane scrolls only as far as needed: row 30 becomes the last one shown, so the first is
    // 30 - page + 1.
    EXPECT_EQ(bar->getPosition(), 31 - page);
}

TEST_F(Widgets, FieldPaneContinuationShowsTheHiddenRowsLabel)
{
    // A row with the continuation label has no label of its own and belongs to the labelled row
    // above. When that row's field is hidden, the label must not vanish with it.
    IFieldPane* pane = createFieldPane(false);
    IWindow* label = createLabel(string("A"), false);
    IWindow* hidden = createTextEdit(false, false, false);
    IWindow* second = createTextEdit(false, false, false);
    hidden->setVisible(false);
    pane->insertRowAfter(label, hidden, nullptr, nullptr);
    pane->insertRowAfter(continuationLabel(), second, nullptr, nullptr);
    place<IFieldPane>(pane, Rect(Point(0, 0), Point(300, 200)));
    pane->layout();
    Rect lb = label->getBounds();
    Rect sb = second->getBounds();
    EXPECT_GT(lb.width(), 0) << "the hidden row's label is drawn for the next row";
    // Together with the next check this means that label and second field overlap vertically, so
    // they share a line without having to be aligned to the pixel.
    EXPECT_LT(lb.top, sb.bottom);
    EXPECT_GT(lb.bottom, sb.top);
    // The order of fields includes hidden ones, and the first field has no predecessor.
    EXPECT_EQ(pane->previousField(second), hidden);
    EXPECT_EQ(pane->previousField(hidden), nullptr);
    // Removing windows drops rows left empty.
    second->destroy();
    // The destroyed edit was all that its row held besides the continuation label, so that row
    // goes. The row of the hidden edit still has its windows and stays.
    EXPECT_EQ(pane->rowCount(), 1u);
}

}  // namespace
