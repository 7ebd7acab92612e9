// Boxes over a main window: the answers they give through keys and clicks, the main
// window disabled while they show and enabled after, every way out.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/msgbox/line_feeds.h"
#include "vuz/gdi/dpi.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/window/message_loop.h"

using namespace testwin;

namespace {

// Records the value of each answer in the order it came. An event of another type is recorded as
// -1, so it shows up in a comparison or a count instead of passing unnoticed.
class Answers : public EventListener {
public:
    void onEvent(IEvent* e) override
    {
        BoxButtonEvent* b = dynamic_cast<BoxButtonEvent*>(e);
        values.push_back(b ? b->getValue() : -1);
    }
    std::vector<int> values;
};

std::string text(string const& s)
{
    return std::string(s.c_str(), s.size());
}

// The toolbar that carries a box's buttons.
IToolbar* barOf(IWindow* box)
{
    // getChild(nullptr) gives the first child and getChild(c) the one after c; the cast picks out
    // the first that is a toolbar.
    for (IWindow* c = box->getChild(nullptr); c; c = box->getChild(c))
        if (IToolbar* bar = castTo<IToolbar>(c, CAST_TOOLBAR))
            return bar;
    return nullptr;
}

// Gives each test a fresh main window for the boxes to disable, and one listener. TearDown
// compares the count of live windows, so a box that outlives its test fails it.
class Boxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Taken before main is made, so the count is equal again only once main and the boxes are
        // gone.
        liveBefore = live;
        main = makeTop(Rect(Point(100, 100), Point(500, 360)), "main");
        setMainWindow(main);
        // A failed ASSERT here ends SetUp, and gtest then skips the test body but still runs
        // TearDown, which needs main to have been made.
        ASSERT_TRUE(screen::bringToFront(main->getHandle()));
        answers = new Answers;
    }
    void TearDown() override
    {
        main->destroy();
        setMainWindow(nullptr);
        // Lets pending messages run before the count, so a window whose destruction is still under
        // way is not taken for one left alive.
        screen::settle();
        EXPECT_EQ(live, liveBefore) << "windows left alive";
    }
    bool active(IMessageBox* box)
    {
        // GetActiveWindow reports only for the calling thread, and activation may need messages to
        // be handled, so this pumps for up to three seconds. The tests wait for it before sending
        // keys, which go to the active window.
        return screen::pumpUntil([&] { return GetActiveWindow() == box->getHandle(); }, 3000);
    }
    bool mainEnabled() { return IsWindowEnabled(main->getHandle()) != 0; }

    int liveBefore = 0;
    Probe* main = nullptr;
    Reference<Answers> answers;
};

TEST_F(Boxes, QuestionAnswersYesThroughEnterAndNoThroughEscape)
{
    Reference<IMessageBox> box(showQuestionBox(string("Remove"), string("Remove the item?"), answers));
    EXPECT_FALSE(mainEnabled()) << "the main window waits while the box shows";
    EXPECT_TRUE(IsWindowVisible(box->getHandle()));
    ASSERT_TRUE(active(box));
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return answers->values.size() == 1; }, 3000));
    EXPECT_EQ(answers->values[0], 1) << "Enter presses Yes";
    // A box may end destroyed or merely without its window; both count as closed.
    EXPECT_TRUE(box->isDestroyed() || !box->isRealized());
    EXPECT_TRUE(mainEnabled());

    box = showQuestionBox(string("Remove"), string("Remove the item?"), answers);
    EXPECT_FALSE(mainEnabled());
    ASSERT_TRUE(active(box));
    screen::pressKey(VK_ESCAPE);
    ASSERT_TRUE(screen::pumpUntil([&] { return answers->values.size() == 2; }, 3000));
    EXPECT_EQ(answers->values[1], 0) << "Escape answers No";
    EXPECT_TRUE(mainEnabled());
    box = nullptr;
}

TEST_F(Boxes, MessageBoxClosesWithAClickOnOk)
{
    Reference<IMessageBox> box(showMessageBox(string("Done"), string("The file was saved."), answers));
    ASSERT_TRUE(active(box));
    screen::settle();
    Rect ok = box->getButtonBounds(BOX_OK);
    ASSERT_GT(ok.width(), 0);
    // A button that is not shown reports a width of 0, which is how the tests tell that it is
    // absent.
    EXPECT_EQ(box->getButtonBounds(BOX_YES).width(), 0) << "only OK shows";
    // The bounds are in the box's client area, so the centre is converted to screen coordinates
    // for the mouse.
    Point at = box->toScreen(Point(ok.left + ok.width() / 2, ok.top + ok.height() / 2));
    screen::moveMouse(at.x, at.y);
    screen::settle();
    screen::click(at.x, at.y);
    ASSERT_TRUE(screen::pumpUntil([&] { return answers->values.size() == 1; }, 3000));
    EXPECT_EQ(answers->values[0], 1);
    EXPECT_TRUE(mainEnabled());
}

TEST_F(Boxes, ProgressBoxGrowsNeverShrinksAndClosesSilently)
{
    Reference<IMessageBox> box(showProgressBox(string("Upload"), string("Sending"), answers));
    ASSERT_TRUE(active(box));
    Rect before = box->getBounds();
    box->setMessage(string("Sending package-with-a-rather-long-name.npk: 1048576 of 2097152 bytes"));
    Rect grown = box->getBounds();
    EXPECT_GT(grown.width(), before.width());
    EXPECT_EQ(grown.origin(), before.origin()) << "the box grows in place";
    box->setMessage(string("Done"));
    EXPECT_EQ(box->getBounds(), grown) << "a shorter text leaves the box as it is";
    EXPECT_EQ(text(box->getMessage()), "Done");
    box->close();
    screen::settle();
    EXPECT_TRUE(answers->values.empty()) << "closed by the caller: no answer";
    EXPECT_TRUE(mainEnabled());

    // Cancel answers 1.
    box = showProgressBox(string("Upload"), string("Sending"), answers);
    ASSERT_TRUE(active(box));
    box->pressButton(BOX_CANCEL);
    // pressButton delivers the answer before it returns, so there is nothing to pump for here.
    ASSERT_EQ(answers->values.size(), 1u);
    EXPECT_EQ(answers->values[0], 1);
    EXPECT_TRUE(mainEnabled());
}

TEST_F(Boxes, ExtraButtonsReportTheirIndexToTheirOwnListener)
{
    Reference<Answers> first(new Answers), second(new Answers);
    Reference<IMessageBox> box(createQuestionBox(string("Conflict"), string("The item changed.")));
    box->setListener(answers);
    box->addButton(first, string("Reload"));
    box->addButton(second, string("Overwrite"));
    box->addEmptyButton();
    box->show();
    ASSERT_TRUE(active(box));
    EXPECT_GT(box->getButtonBounds(BOX_FIRST_EXTRA + 1).width(), 0);
    // Extra buttons are numbered from BOX_FIRST_EXTRA, and their listener receives the index
    // counted from zero: Overwrite is the second, so it gets 1.
    box->pressButton(BOX_FIRST_EXTRA + 1);
    EXPECT_EQ(second->values, std::vector<int>{1});
    EXPECT_TRUE(first->values.empty());
    EXPECT_TRUE(answers->values.empty()) << "the standard listener is not told";
    EXPECT_TRUE(mainEnabled());
}

TEST_F(Boxes, MainWindowWaitsForTheLastOfTwoBoxes)
{
    Reference<IMessageBox> one(showMessageBox(string("One"), string("First"), answers));
    Reference<IMessageBox> two(showMessageBox(string("Two"), string("Second"), answers));
    EXPECT_FALSE(mainEnabled());
    one->pressButton(BOX_OK);
    EXPECT_FALSE(mainEnabled()) << "the second box still waits for an answer";
    // Destroyed from outside: no answer, and the main window is free again.
    two->destroy();
    screen::settle();
    EXPECT_TRUE(mainEnabled());
    // The single 1 is the OK of the first box; destroying the second adds nothing.
    EXPECT_EQ(answers->values, std::vector<int>{1});
}

// A carriage return is added only before a line feed that has none. A feed with one already in
// front stays as it is, even after a second return, and so does a lone return at the end; two bare
// feeds in a row gain one each.
TEST(LineFeeds, BareLineFeedsBecomeCrLf)
{
    struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"", ""},
        {"plain", "plain"},
        {"\n", "\r\n"},
        {"\nstart", "\r\nstart"},
        {"one\ntwo\r\nthree", "one\r\ntwo\r\nthree"},
        {"a\r\n\r\nb", "a\r\n\r\nb"},
        {"a\n\nb\r", "a\r\n\r\nb\r"},
        {"\r\r\n", "\r\r\n"},
    };
    for (auto& c : cases)
        EXPECT_EQ(text(convertLineFeeds(string(c.in))), c.out) << c.in;
    // Far more line feeds than any fixed reserve: every one converted, nothing lost.
    string many(5000, '\n');
    string converted = convertLineFeeds(many);
    ASSERT_EQ(converted.size(), 10000u);
    EXPECT_EQ(text(converted).find("\n\n"), std::string::npos);
}

TEST_F(Boxes, ABigMessageBoxShowsATextOfAnyLengthWhole)
{
    // Far past what a window name may hold: every line arrives in the box's edit.
    std::string lines;
    for (int i = 0; lines.size() < 100000; ++i)
        lines += "note line " + std::to_string(i) + "\n";
    lines += "the end";
    std::string shown;
    // The expected text is built without convertLineFeeds, so the check does not depend on it.
    // Adding a return before each feed is enough, because lines holds no returns of its own.
    for (char c : lines)
        shown += c == '\n' ? std::string("\r\n") : std::string(1, c);
    Reference<IMessageBox> box(showBigMessageBox(string("System Note"), string(lines.c_str())));
    ASSERT_TRUE(active(box));
    IWindow* edit = box->getChild(nullptr);
    ASSERT_NE(edit, nullptr);
    ASSERT_TRUE(edit->isRealized());
    EXPECT_EQ(edit->sendMessage(WM_GETTEXTLENGTH, 0, 0), (LRESULT)shown.size());
    // Compared inside EXPECT_TRUE, so a mismatch does not print two texts of over 100000
    // characters.
    EXPECT_TRUE(text(edit->getText()) == shown);
    // One more than the line feeds, because the last line ends without one.
    EXPECT_EQ(edit->sendMessage(EM_GETLINECOUNT, 0, 0),
              (LRESULT)std::count(lines.begin(), lines.end(), '\n') + 1);
    screen::pressKey(VK_ESCAPE);
    // No listener was passed to this box, so the main window coming back is the sign that Escape
    // closed it.
    ASSERT_TRUE(screen::pumpUntil([&] { return mainEnabled(); }, 3000));
}

TEST_F(Boxes, BigMessageBoxShowsLinesAndEnablesTheMainWindowAfter)
{
    Reference<IMessageBox> box(createBigMessageBox(string("Log"), string("one\ntwo\r\nthree")));
    // The text is already converted before show, and the CR LF that was there is not doubled.
    EXPECT_EQ(text(box->getMessage()), "one\r\ntwo\r\nthree");
    box->show();
    EXPECT_FALSE(mainEnabled());
    ASSERT_TRUE(active(box));
    IWindow* edit = box->getChild(nullptr);
    ASSERT_NE(edit, nullptr);
    EXPECT_EQ(edit->sendMessage(EM_GETLINECOUNT, 0, 0), 3);
    screen::pressKey(VK_ESCAPE);
    ASSERT_TRUE(screen::pumpUntil([&] { return mainEnabled(); }, 3000));
}

}  // namespace

namespace {

// The keys act the same wherever the focus is: Escape answers 0 for a question even on the extra
// button, and Enter on No still answers 1. Progress and message boxes answer 1 to both keys.
TEST_F(Boxes, RealKeysAnswerWhicheverButtonHasTheFocus)
{
    enum Kind { MESSAGE, PROGRESS, QUESTION };
    struct {
        Kind kind;
        int tabs;  // Tab presses before the key: the focus moves along the buttons
        WORD key;
        int focused;  // the button that has the focus when the key goes
        int answer;
    } cases[] = {
        {QUESTION, 0, VK_ESCAPE, BOX_YES, 0},
        {QUESTION, 1, VK_ESCAPE, BOX_NO, 0},
        {QUESTION, 2, VK_ESCAPE, BOX_FIRST_EXTRA, 0},
        {QUESTION, 1, VK_RETURN, BOX_NO, 1},  // Enter presses the default button, Yes
        {PROGRESS, 0, VK_ESCAPE, BOX_CANCEL, 1},
        {PROGRESS, 0, VK_RETURN, BOX_CANCEL, 1},
        {MESSAGE, 0, VK_ESCAPE, BOX_OK, 1},
        {MESSAGE, 0, VK_RETURN, BOX_OK, 1},
    };
    for (auto& k : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << k.kind << " tabs " << k.tabs << " key " << k.key);
        Reference<Answers> extra(new Answers);
        // Created rather than shown at once, so the listener and the extra button are in place
        // before show.
        Reference<IMessageBox> box(k.kind == QUESTION   ? createQuestionBox(string("Ask"), string("Go on?"))
                                   : k.kind == PROGRESS ? createProgressBox(string("Busy"), string("Working"))
                                                        : createMessageBox(string("Note"), string("Done.")));
        box->setListener(answers);
        if (k.kind == QUESTION)
            box->addButton(extra, string("Later"));
        box->show();
        EXPECT_FALSE(mainEnabled());
        ASSERT_TRUE(active(box));
        IToolbar* bar = barOf(box);
        ASSERT_TRUE(bar);
        // The focus starts on the first button shown, so in a question two Tabs go from Yes over
        // No to Later.
        for (int i = 0; i < k.tabs; ++i)
            screen::pressKey(VK_TAB);
        // Real keys come round through the display: wait for the focus to arrive.
        EXPECT_TRUE(
            screen::pumpUntil([&] { return IWindow::getFocusWindow() == bar->getButton(k.focused); }, 2000));
        // The listener is shared by all the cases, so each one waits for exactly one more value
        // than was there before its key.
        size_t n = answers->values.size();
        screen::pressKey(k.key);
        ASSERT_TRUE(screen::pumpUntil([&] { return answers->values.size() == n + 1; }, 3000));
        EXPECT_EQ(k.answer, answers->values.back());
        EXPECT_TRUE(extra->values.empty()) << "the extra button is pressed by no key";
        EXPECT_TRUE(box->isDestroyed() || !box->isRealized());
        EXPECT_TRUE(mainEnabled());
    }
}

TEST_F(Boxes, TheDefaultButtonIsFramedAndAnEmptyEntryMakesRoomAtTheRight)
{
    for (bool empty : {false, true}) {
        Reference<IMessageBox> box(createQuestionBox(string("Remove"), string("Remove the item?")));
        if (empty)
            box->addEmptyButton();
        box->show();
        ASSERT_TRUE(active(box));
        // Waits for layout and painting to finish, since the bounds and the screen pixels read
        // below depend on them.
        screen::settle();
        IToolbar* bar = barOf(box);
        ASSERT_TRUE(bar);
        EXPECT_TRUE(bar->isButtonVisible(BOX_YES) && bar->isButtonVisible(BOX_NO));
        EXPECT_FALSE(bar->isButtonVisible(BOX_OK) || bar->isButtonVisible(BOX_CANCEL)) << "only the mask's";
        EXPECT_TRUE(bar->hasDefaultButton());
        EXPECT_TRUE(bar->hasEscapeButton());
        Rect yes = box->getButtonBounds(BOX_YES), no = box->getButtonBounds(BOX_NO);
        ASSERT_GT(yes.width(), 0);
        EXPECT_EQ(yes.right + 2, no.left);
        // Right margin 5, the bar's own 2, and the empty entry with its gap.
        int right = box->getClientAreaBounds().width() - 5 - 2;
        // In a client area 300 wide, No ends at 293 without the empty entry. With it, the entry's
        // width and the gap of 2 come off as well: if emToPixels(0.2f) gave 3, No would end at
        // 288.
        EXPECT_EQ(empty ? right - emToPixels(0.2f) - 2 : right, no.right);
        EXPECT_GE(box->getClientAreaBounds().width() - 17, bar->computeSize(0, 0).x) << "the bar fits";

        // On screen: Yes, the default, has the black frame inside its right and
        // bottom edges; No has none.
        screen::Capture c = screen::captureClient(box);
        // Both samples are taken at mid-width, two rows up from the bottom edge, where the frame
        // runs; 0 is black. The colour of No is left open as long as it is not black.
        EXPECT_EQ(0u, c.at(yes.left + yes.width() / 2, yes.bottom - 2));
        EXPECT_NE(0u, c.at(no.left + no.width() / 2, no.bottom - 2));
        box->close();
        screen::settle();
        EXPECT_TRUE(mainEnabled());
    }
    EXPECT_TRUE(answers->values.empty()) << "closed by the caller: no answer";
}

}  // namespace
