// Boxes over a main window: the answers they give through keys and clicks, the main
// window disabled while they show and enabled after, every way out.
#include <gtest/gtest.h>

#include <vector>

#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/msgbox/line_feeds.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/window/message_loop.h"

using namespace testwin;

namespace {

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

class Boxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        liveBefore = live;
        main = makeTop(Rect(Point(100, 100), Point(500, 360)), "main");
        setMainWindow(main);
        ASSERT_TRUE(screen::bringToFront(main->getHandle()));
        answers = new Answers;
    }
    void TearDown() override
    {
        main->destroy();
        setMainWindow(nullptr);
        screen::settle();
        EXPECT_EQ(live, liveBefore) << "windows left alive";
    }
    bool active(IMessageBox* box)
    {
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
    EXPECT_EQ(box->getButtonBounds(BOX_YES).width(), 0) << "only OK shows";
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
    EXPECT_EQ(answers->values, std::vector<int>{1});
}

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

TEST_F(Boxes, BigMessageBoxShowsLinesAndEnablesTheMainWindowAfter)
{
    Reference<IMessageBox> box(createBigMessageBox(string("Log"), string("one\ntwo\r\nthree")));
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
