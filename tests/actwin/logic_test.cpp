// The decisions of the action, query and doit windows, the setup wizard and the page
// switcher, without a display: the button columns, the buttons and title through an
// action's start, progress, end and cancel, the wizard's walk over a setup manager's
// pages, and which page a switcher shows as the pages' active flags change.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/actwin/page_choice.h"
#include "api/actwin/run_buttons.h"
#include "api/actwin/wizard_steps.h"
#include "api/container/object_action.h"
#include "tests/actwin/page_item.h"
#include "tests/link/link_fixture.h"
#include "tests/object/script_router.h"
#include "tests/object/test_objects.h"

namespace {

using nv::keyOf;

std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}

std::string describe(const std::vector<RunButton>& buttons)
{
    std::string out;
    for (const RunButton& b : buttons) {
        if (!out.empty())
            out += ",";
        out += b.separator ? std::string("|") : std::to_string(b.id) + ":" + str(b.text);
    }
    return out;
}

TEST(RunButtonsTest, EachWindowHasTheButtonsOfItsKind)
{
    struct Case {
        std::vector<RunButton> buttons;
        const char* expected;
    } cases[] = {
        {actionButtons(true, false), "1:Start,2:Stop,3:Close,|"},
        {actionButtons(true, true), "1:Start,2:Stop,|"},
        {actionButtons(false, false), "1:Start,2:Stop,|"},
        {queryButtons(true, false, false), "1:Start,2:Stop,3:Close,|"},
        {queryButtons(true, true, false), "1:Get,3:Close,|"},
        {queryButtons(true, true, true), "1:Get,|"},
        {queryButtons(false, false, false), ""},
        {doitButtons(string("Reboot")), "1:Reboot,2:Cancel"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, describe(c.buttons));
}

TEST(RunButtonsTest, AQueryHasParametersFromThreeFieldsOn)
{
    nv::message m;
    m.setU32(keyOf(0x10001, TAG_U32), 1);
    m.setU32(keyOf(0x10002, TAG_U32), 2);
    EXPECT_FALSE(queryHasParameters(m));
    m.setU32(keyOf(0x10003, TAG_U32), 3);
    EXPECT_TRUE(queryHasParameters(m));
}

// The window's side as the rule drives it.
struct FaceRecord : IRunFace {
    void setButtonEnabled(int id, bool on) override { (id == RUN_BUTTON_START ? start : stop) = on; }
    void setDefaultButton(int id) override { defaultButton = id; }
    void setTitle(const string& t) override { title = str(t); }
    void closeWindow() override { closed++; }
    bool start = true, stop = false;
    int defaultButton = RUN_BUTTON_START;
    std::string title;
    int closed = 0;
};

// Forwards an action's running events to the rule, as the window's listener does.
struct RunningToFace : EventListener {
    RunningToFace(FaceRecord* face, bool closeWhenDone) : face(face), closeWhenDone(closeWhenDone) {}
    void onEvent(IEvent* e) override
    {
        if (RunningEvent* r = dynamic_cast<RunningEvent*>(e))
            applyRunning(face, r->isRunning(), string("ping"), closeWhenDone);
    }
    Reference<FaceRecord> face;
    bool closeWhenDone;
};

const uint32_t kPath[] = {50, 1, 0xFFFFFFFF};

class RunStateTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new ScriptRouter;
        getLooper()->setProxy(router);
        setEditErrorReporter([](const string&, const nv::message&) {});
        action = createObjectAction(new Item, new Item, kPath);
        face = new FaceRecord;
    }
    void TearDown() override
    {
        action = nullptr;
        setEditErrorReporter(nullptr);
        LinkTest::TearDown();
    }
    void expect(bool running, const char* title)
    {
        EXPECT_EQ(!running, face->start);
        EXPECT_EQ(running, face->stop);
        EXPECT_EQ(running ? RUN_BUTTON_STOP : RUN_BUTTON_START, face->defaultButton);
        EXPECT_EQ(title, face->title);
    }
    Reference<ScriptRouter> router;
    Reference<ObjectAction> action;
    Reference<FaceRecord> face;
};

TEST_F(RunStateTest, ButtonsAndTitleFollowStartProgressAndTheEnd)
{
    action->setRunningListener(new RunningToFace(face, false));
    action->start(nullptr);
    expect(true, "ping (Running)");
    router->reply(router->last(CMD_START), withId(7));
    for (uint32_t i = 1; i <= 3; i++) {
        router->reply(router->last(CMD_POLL), progress(i, false));
        expect(true, "ping (Running)");
        advanceFakeTime(1000);
    }
    router->reply(router->last(CMD_POLL), progress(100, true));
    expect(false, "ping");
    EXPECT_EQ(0, face->closed);
    EXPECT_EQ(100u, static_cast<Item*>(action->getStatus())->rec.number);
}

TEST_F(RunStateTest, CancelKeepsStopUntilTheRouterAnswersAndCloseWhenDoneClosesOnce)
{
    action->setRunningListener(new RunningToFace(face, true));
    action->start(nullptr);
    router->reply(router->last(CMD_START), withId(9));
    action->stop(nullptr);
    // The cancel is on its way: still running, Stop still the way out.
    expect(true, "ping (Running)");
    ASSERT_EQ(1u, router->count(CMD_CANCEL));
    EXPECT_EQ(0, face->closed);
    router->reply(router->last(CMD_CANCEL), nv::message());
    // The window closes instead of making Start the default again.
    EXPECT_TRUE(face->start);
    EXPECT_FALSE(face->stop);
    EXPECT_EQ("ping", face->title);
    EXPECT_EQ(1, face->closed);
    // A refused start ends the run as well, and closes again only for that run.
    action->start(nullptr);
    router->replyError(router->last(CMD_START), ERROR_NOTALLOWED);
    EXPECT_EQ(2, face->closed);
    EXPECT_EQ("ping", face->title);
}

// ---- the wizard -----------------------------------------------------------------

struct WizardRecord : IWizardFace {
    explicit WizardRecord(int pages) : pages(pages) {}
    bool showPage(int index) override
    {
        shows.push_back(index);
        if (index < 0 || index >= pages)
            return false;
        shown = index;
        return true;
    }
    void setPageTitle(const string& t) override { title = str(t); }
    void setButtons(bool b, bool n) override { back = b, next = n; }
    void finish(const string& t) override { finished.push_back(str(t)); }
    void tell(const string& t) override { told.push_back(str(t)); }
    int pages;
    int shown = -1;
    std::vector<int> shows;
    std::string title;
    bool back = false, next = false;
    std::vector<std::string> finished, told;
};

nv::message page(uint32_t number, const char* title, const char* name)
{
    nv::message r;
    r.setU32(keyOf(STD_PAGENO, TAG_U32), number);
    r.setString(keyOf(STD_DESCR, TAG_STRING), string(title));
    nv::message fields;
    fields.setString(keyOf(kItemName, TAG_STRING), string(name));
    r.setMessage(keyOf(STD_PAGE, TAG_MESSAGE), fields);
    return r;
}

const uint32_t kSetupPath[] = {60, 0xFFFFFFFF};

class WizardTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        router = new ScriptRouter;
        getLooper()->setProxy(router);
        manager = createSetupManager(&Item::create, kSetupPath);
        face = new WizardRecord(3);
        steps = new WizardSteps(manager, face);
        steps->showCurrent();
    }
    void TearDown() override
    {
        steps = nullptr;
        manager = nullptr;
        LinkTest::TearDown();
    }
    size_t forms() { return router->count(CMD_SETFORM); }
    Reference<ScriptRouter> router;
    Reference<SetupManager> manager;
    Reference<WizardRecord> face;
    Reference<WizardSteps> steps;
};

TEST_F(WizardTest, PagesGoForwardAndBackAndAnUneditedSeenPageAsksNothing)
{
    EXPECT_EQ(0, face->shown);
    EXPECT_FALSE(face->back);
    EXPECT_TRUE(face->next);

    steps->next(true);
    // While the page is on its way neither button works.
    EXPECT_FALSE(face->back);
    EXPECT_FALSE(face->next);
    steps->next(true);
    ASSERT_EQ(1u, forms());
    EXPECT_EQ(1u, router->last(CMD_SETFORM).getU32(keyOf(STD_PAGENO, TAG_U32), 0));
    router->reply(router->last(CMD_SETFORM), page(2, "Bridge", "br0"));
    EXPECT_EQ(1, face->shown);
    EXPECT_EQ("Bridge", face->title);
    EXPECT_TRUE(face->back);
    EXPECT_TRUE(face->next);
    EXPECT_EQ("br0", str(static_cast<Item*>(manager->getObject())->rec.name));

    steps->back();
    EXPECT_EQ(0, face->shown);
    EXPECT_FALSE(face->back);
    steps->back();  // nothing before the first page
    EXPECT_EQ(0, face->shown);

    steps->next(false);  // unedited, seen before: no request
    EXPECT_EQ(1, face->shown);
    EXPECT_EQ(1u, forms());
    EXPECT_TRUE(face->back);

    steps->next(true);  // edited: the router decides
    EXPECT_EQ(2u, forms());
    router->reply(router->last(CMD_SETFORM), page(3, "Routing", "br0"));
    EXPECT_EQ(2, face->shown);
    EXPECT_EQ("Routing", face->title);
}

TEST_F(WizardTest, ARecoverableRefusalKeepsThePageAndTheEndClosesWithTheText)
{
    steps->next(true);
    router->reply(router->last(CMD_SETFORM), page(2, "Bridge", "br0"));
    steps->next(true);
    router->replyError(router->last(CMD_SETFORM), ERROR_RECOVERABLE, "name taken");
    EXPECT_EQ(std::vector<std::string>({"name taken"}), face->told);
    EXPECT_EQ(1, face->shown);
    EXPECT_TRUE(face->back);
    EXPECT_TRUE(face->next);
    EXPECT_TRUE(face->finished.empty());

    // A page id the window has no page for leaves the shown page.
    steps->next(true);
    router->reply(router->last(CMD_SETFORM), page(9, "Beyond", "br0"));
    EXPECT_EQ(1, face->shown);
    EXPECT_EQ(8, face->shows.back());

    steps->next(true);
    nv::message done;
    done.setBool(keyOf(STD_FINISHED, TAG_BOOL), true);
    router->reply(router->last(CMD_SETFORM), done);
    EXPECT_EQ(std::vector<std::string>({"Setup has completed successfully"}), face->finished);
    // Once finished, nothing reaches the window any more.
    manager->restart();
    manager->next(true);
    router->replyError(router->last(CMD_SETFORM), ERROR_FAILED, "gone");
    EXPECT_EQ(1u, face->finished.size());
}

TEST_F(WizardTest, AnErrorThatIsNotRecoverableEndsTheWizardWithItsText)
{
    steps->next(true);
    router->replyError(router->last(CMD_SETFORM), ERROR_NOTALLOWED, "not allowed here");
    EXPECT_EQ(std::vector<std::string>({"not allowed here"}), face->finished);
    EXPECT_TRUE(face->told.empty());
    EXPECT_EQ("done text", str(setupDoneText(string("done text"))));
}

// ---- the page switcher's rule ----------------------------------------------------

TEST(PageChoiceTest, TheShownPageFollowsTheActiveFlags)
{
    Reference<PageItem> a(new PageItem), b(new PageItem), c(new PageItem);
    PageChoice choice;
    choice.addPage(a);
    choice.addPage(nullptr);  // no object: never active
    choice.addPage(b);
    choice.addPage(c);

    // None active: nothing selected by itself.
    EXPECT_EQ(-1, choice.pageToSelect());
    // The first active page in index order.
    b->rec.active = 1, c->rec.active = 1;
    EXPECT_EQ(2, choice.pageToSelect());
    choice.choose(2);
    EXPECT_TRUE(choice.wasChosenWhileActive());
    EXPECT_EQ(-1, choice.pageToSelect());
    // The page on screen stops being active while another is: move there.
    b->rec.active = 0;
    EXPECT_EQ(3, choice.pageToSelect());
    choice.choose(3);
    // The shown page goes inactive and no other is active: it stays.
    c->rec.active = 0;
    EXPECT_EQ(-1, choice.pageToSelect());

    // Chosen by the user while inactive: it stays through later changes.
    choice.choose(0);
    EXPECT_FALSE(choice.wasChosenWhileActive());
    b->rec.active = 1;
    EXPECT_EQ(-1, choice.pageToSelect());
    // Choosing it again once it is active makes it follow the flags again.
    a->rec.active = 1;
    choice.choose(0);
    a->rec.active = 0;
    EXPECT_EQ(2, choice.pageToSelect());
    // Out of range choices change nothing.
    choice.choose(7);
    EXPECT_EQ(0, choice.getSelected());
    EXPECT_FALSE(isPageActive(nullptr));
    EXPECT_FALSE(isPageActive(choice.objectAt(1)));
}

}  // namespace
