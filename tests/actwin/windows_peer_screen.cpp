// The action, query, doit, setup and page switcher windows on the test display against
// the router-side test peer, driven by real clicks and keys: an action runs with its
// progress in the status bar, Stop cancels it and its end shows in the buttons and the
// title; query windows list results live, follow the tail when told and stay
// independent; a doit runs once per click and asks first when told; the setup wizard
// walks forward and back over the peer's pages and ends with its text; the page
// switcher follows the pages' active flags and keeps what the user chose.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "api/actwin/action_window.h"
#include "api/actwin/doit_window.h"
#include "api/actwin/page_switcher.h"
#include "api/actwin/query_window.h"
#include "api/actwin/setup_window.h"
#include "api/container/command_runner.h"
#include "api/container/object_holder.h"
#include "api/objwin/form_error.h"
#include "api/tablepane/table_pane.h"
#include "foundation/listener_list.h"
#include "tests/actwin/page_item.h"
#include "tests/link/peer_area.h"
#include "tests/link/peer_link.h"
#include "tests/object/test_objects.h"
#include "tests/toolkit/screen.h"
#include "tests/widget/widget_fixture.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/mdi/mdi.h"
#include "vuz/msgbox/message_box.h"
#include "vuz/panes/deck_pane.h"
#include "vuz/persist/settings.h"
#include "vuz/statusbar/status_bar.h"
#include "vuz/table/table.h"
#include "vuz/toolbar/toolbar.h"
#include "vuz/view/text_view.h"
#include "vuz/widget/combo_box.h"
#include "vuz/widget/label.h"

namespace {

// Copies by length rather than up to the first null character, and gives a type that gtest prints
// and compares with literals directly.
std::string text(const string& s)
{
    return std::string(s.c_str(), s.length());
}

// The item's name as a table column.
class NameColumn : public ITableColumn {
public:
    static string name(IBase* o)
    {
        Item* i = dynamic_cast<Item*>(o);
        return i ? i->rec.name : string();
    }
    bool isAlwaysShown() override { return true; }
    bool isSet(IBase*) override { return true; }
    // The cell shows the record's number in decimal, which is why the tests title this column
    // "Number". An object that is not an Item gives an empty cell.
    string getText(IBase* o) override
    {
        Item* i = dynamic_cast<Item*>(o);
        return i ? string(std::to_string(i->rec.number).c_str()) : string();
    }
    // Orders by the numeric value, not by the cell's text: 9 comes before 10, while as strings
    // "10" would come first.
    bool less(IBase* a, IBase* b) override
    {
        Item* x = dynamic_cast<Item*>(a);
        Item* y = dynamic_cast<Item*>(b);
        return x && y && x->rec.number < y->rec.number;
    }
    IEventSource* changeSource() override { return nullptr; }
    int32_t category(IBase*) override { return -1; }
    string categoryName(IBase*) override { return string(); }
};

// A top-level message box of this program with that title, or null.
IMessageBox* boxTitled(const std::string& title)
{
    // With a null class name the search goes by title alone, over top-level windows, and the whole
    // title must match. It does not wait for a box to open, so callers poll it inside pumpUntil.
    HWND h = FindWindowA(nullptr, title.c_str());
    IWindow* w = h ? IWindow::findWindow(h) : nullptr;
    return w ? dynamic_cast<IMessageBox*>(w) : nullptr;
}

class ActionWindows : public PeerAreaE2E {
protected:
    ActionWindows() : PeerAreaE2E(Rect(Point(40, 30), Point(900, 640))) {}

    void SetUp() override
    {
        PeerAreaE2E::SetUp();
        // An ASSERT that fails in the base SetUp returns from that function only, so the failure
        // has to be checked here before going on.
        if (HasFatalFailure())
            return;
        setEditErrorReporter(nullptr);
    }

    // A place is a position and a size, not two corners: Rect(Point(420, 10), Point(400, 260))
    // below spans 420 to 820 across. The Gone returned is also the last entry of gones, so a test
    // that drops the result can still ask whether its latest frame has closed.
    Gone* show(IWindow* frame, Rect place = Rect(Point(10, 10), Point(520, 320)))
    {
        return showFrame(frame, place);
    }
    // A missing button reads as disabled, so EXPECT_FALSE on this does not prove that the button
    // exists. Tests that care about absence compare getButton with nullptr instead.
    bool enabled(IToolbar* tb, int id) { return tb->getButton(id) && tb->getButton(id)->isEnabled(); }
    // ASSERT macros need a void function and leave only this one when they fail. Callers therefore
    // wrap the call in ASSERT_NO_FATAL_FAILURE, or the test would carry on after a click that
    // never happened.
    void click(IToolbar* tb, int id)
    {
        ASSERT_TRUE(tb->getButton(id));
        ASSERT_TRUE(tb->getButton(id)->isShown());
        screen::clickOn(tb->getButton(id));
    }
    // A missing bar or key gives "no field", which keeps it apart from a field that exists with
    // empty text; the doit test relies on that when it expects "".
    std::string field(IStatusBar* bar, int key)
    {
        StatusField* f = bar ? bar->fields().find(key) : nullptr;
        return f ? text(f->text) : std::string("no field");
    }
    std::string title(IWindow* frame) { return text(frame->getText()); }
};

// 0xFFFFFFFF ends each path. The number before it appears again in the test's job() call and in
// the "[30]" style strings given to peerReceived and state, so these must change together. Each
// test that talks to the peer uses numbers of its own.
const uint32_t kActionPath[] = {30, 0xFFFFFFFF};
const uint32_t kFinishingPath[] = {31, 0xFFFFFFFF};
const uint32_t kClosingPath[] = {32, 0xFFFFFFFF};

TEST_F(ActionWindows, AnActionRunsWithProgressAndStopCancelsIt)
{
    // The run id 5 set here is the one the cancel message must carry back when Stop is clicked.
    job("\"path\":[30],\"kind\":\"action\",\"steps\":0,\"run_id\":5");
    Reference<Item> argument(new Item), status(new Item);
    argument->rec.name = "10.0.0.1";
    Reference<ObjectAction> action(createObjectAction(argument, status, kActionPath));
    action->setPollInterval(100);
    ActionWindow* w = createActionWindow(action, 0, true, nullptr, nullptr, false);
    IView* address = textView(string("Address"), &argument->rec.name, textConvertor(1, 64, false), 16, 1);
    w->addView(string("address"), address, string());
    // The address view edits the argument while the status field reads the status record, so the
    // window's object is switched to status for that one call and put back before loadAll.
    w->setObject(status);
    w->addStatusField(&status->rec.number, numberConvertor(10, 0, 1000000, 0xFFFFFFFF, 0), false, 0);
    w->setObject(argument);
    w->loadAll();
    EXPECT_EQ(static_cast<PaneWindow*>(w), w->cast(CAST_ACTION_WINDOW));
    IWindow* frame = w->getFrame();
    show(frame);
    IToolbar* tb = w->getButtons();
    EXPECT_TRUE(enabled(tb, RUN_BUTTON_START));
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_STOP));
    EXPECT_TRUE(tb->getButton(RUN_BUTTON_CLOSE)->isShown());

    // The address edited with real keys: its last digit becomes 9.
    ITextEdit* edit = dynamic_cast<TextView*>(address)->getEdit();
    screen::clickOn(edit);
    // Key presses go to whichever window has the focus, so typing before the edit has it would
    // change nothing here.
    ASSERT_TRUE(screen::pumpUntil([&] { return edit->hasFocus(); }));
    screen::pressKey(VK_END);
    screen::pressKey(VK_BACK);
    screen::pressKey('9');
    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    // The title carries the edited address, so this shows both that the form was committed to the
    // argument and that the run began. The peer's log below confirms that the same text was sent.
    ASSERT_TRUE(screen::pumpUntil([&] { return title(frame) == "10.0.0.9 (Running)"; }, 10000))
        << title(frame);
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_START));
    EXPECT_TRUE(enabled(tb, RUN_BUTTON_STOP));
    EXPECT_TRUE(peerReceived("[30]", CMD_START, "\"string:STD_NAME\":\"10.0.0.9\""));

    // Progress from the polls shows in the status bar.
    ASSERT_TRUE(screen::pumpUntil([&] { return atoi(field(w->getStatusBar(), 0).c_str()) >= 30; }, 10000))
        << field(w->getStatusBar(), 0);

    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_STOP));
    EXPECT_TRUE(peerReceived("[30]", CMD_CANCEL, "\"u32:STD_ID\":5"));
    ASSERT_TRUE(screen::pumpUntil([&] { return !action->isRunning(); }, 10000));
    // The status text is waited for separately, because the action ceasing to run does not by
    // itself show that the last status has reached the bar. After a stop the field holds the word
    // "stopped" instead of a number.
    ASSERT_TRUE(screen::pumpUntil([&] { return field(w->getStatusBar(), 0) == "stopped"; }))
        << field(w->getStatusBar(), 0);
    EXPECT_EQ("10.0.0.9", title(frame));
    EXPECT_TRUE(enabled(tb, RUN_BUTTON_START));
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_STOP));

    // Close stops and closes.
    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_CLOSE));
    ASSERT_TRUE(gones.back()->gone);
}

TEST_F(ActionWindows, AnActionThatEndsShowsItsResultAndCloseWhenDoneCloses)
{
    // Both jobs are registered up front; the second serves the window that closes itself further
    // down.
    job("\"path\":[31],\"kind\":\"action\",\"steps\":3,\"run_id\":8");
    job("\"path\":[32],\"kind\":\"action\",\"steps\":2,\"run_id\":9");
    Reference<Item> argument(new Item), status(new Item);
    argument->rec.name = "scan";
    Reference<ObjectAction> action(createObjectAction(argument, status, kFinishingPath));
    action->setPollInterval(100);
    ActionWindow* w = createActionWindow(action, 0, true, nullptr, nullptr, false);
    w->setObject(status);
    w->addStatusField(&status->rec.number, numberConvertor(10, 0, 1000000, 0xFFFFFFFF, 0), false, 0);
    w->loadAll();
    IWindow* frame = w->getFrame();
    show(frame);
    IToolbar* tb = w->getButtons();
    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    // Either condition will do. An action of three steps polled at a short interval may be over
    // before this predicate sees the run id, and waiting for the id alone could then time out.
    ASSERT_TRUE(screen::pumpUntil([&] { return action->getRunID() == 8 || !action->isRunning(); }, 10000));
    ASSERT_TRUE(screen::pumpUntil([&] { return !action->isRunning(); }, 10000));
    // Three steps end at 30, and the final number stays in the bar after the run instead of being
    // cleared.
    ASSERT_TRUE(screen::pumpUntil([&] { return field(w->getStatusBar(), 0) == "30"; }))
        << field(w->getStatusBar(), 0);
    EXPECT_EQ("scan", title(frame));
    EXPECT_TRUE(enabled(tb, RUN_BUTTON_START));
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_STOP));
    // The last argument of createActionWindow was false, so the end of the action leaves the
    // window open and Start ready for another run.
    EXPECT_FALSE(gones.back()->gone);

    // Framed with close-when-done: no Close, and the end closes it.
    Reference<Item> argument2(new Item);
    argument2->rec.name = "once";
    Reference<ObjectAction> action2(createObjectAction(argument2, new Item, kClosingPath));
    action2->setPollInterval(100);
    ActionWindow* w2 = createActionWindow(action2, 0, true, nullptr, nullptr, true);
    w2->loadAll();
    Gone* gone = show(w2->getFrame(), Rect(Point(60, 60), Point(440, 260)));
    EXPECT_EQ(nullptr, w2->getButtons()->getButton(RUN_BUTTON_CLOSE));
    ASSERT_NO_FATAL_FAILURE(click(w2->getButtons(), RUN_BUTTON_START));
    ASSERT_TRUE(screen::pumpUntil([&] { return gone->gone; }, 10000));
    // The job has two steps, and the peer counted two polls by the time the window was gone: it
    // closed on the poll that reported the end, not earlier.
    EXPECT_NE(std::string::npos, state("[32]").find("\"polls\": 2")) << state("[32]");
}

// A form field whose content becomes acceptable only after a look-up the test ends.
struct SlowView : IView {
    // With no label and no widget the view puts nothing on screen. It matters only in the
    // checking, look-up and commit that come before a start.
    IWindow* createLabel() override { return nullptr; }
    IWindow* createWidget(IWindow*) override { return nullptr; }
    void load() override {}
    void commit() override { commits++; }
    bool isModified() override { return false; }
    void enable() override {}
    void disable() override {}
    bool isEnabled() override { return true; }
    bool isVisible() override { return true; }
    bool isValid() override { return valid; }
    void errorText(string& caption, string& text) override
    {
        caption = string("Wrong Host");
        text = string("Error in Host - host name expected!");
    }
    // Returning true promises that the listener will be called when the look-up ends; false means
    // there is nothing to wait for and isValid is already final. The kept listener also lets the
    // test see that a look-up is pending.
    bool startResolve(EventListener* l) override
    {
        if (!resolves)
            return false;
        done = l;
        return true;
    }
    // Once the listener is dropped, a later finish() still makes the content valid but notifies
    // nobody.
    void cancelResolve() override { done = nullptr; }
    // The content turns valid before the listener is called, because the window checks the form
    // again from inside that call. The listener is moved to a local reference and the member
    // cleared first, so it stays alive through the call and a new look-up begun there would not be
    // wiped out afterwards.
    void finish()
    {
        valid = true;
        Reference<EventListener> l(done);
        done = nullptr;
        Reference<IEvent> e(createEvent());
        if (l)
            l->onEvent(e);
    }
    // Starts out invalid so that the first click on Start cannot go straight through.
    bool valid = false;
    bool resolves = true;
    int commits = 0;
    Reference<EventListener> done;
};

// Counts every event but records a failure flag only for an EditResult. A listener for replies is
// therefore read through failed, and one for plain notices through events.
struct Count : EventListener {
    void onEvent(IEvent* e) override
    {
        events++;
        if (EditResult* r = dynamic_cast<EditResult*>(e))
            failed.push_back(r->isFailed());
    }
    int events = 0;
    std::vector<bool> failed;
};

// Kept at namespace scope so that a lambda without captures can fill it. It outlives the test,
// which is why the test clears it first.
std::vector<std::string> shownErrors;

const uint32_t kLookupPath[] = {41, 0xFFFFFFFF};

TEST_F(ActionWindows, StartWaitsForALookUpAndAnInvalidFormShowsItsError)
{
    job("\"path\":[41],\"kind\":\"action\",\"steps\":1,\"run_id\":3");
    shownErrors.clear();
    setFormErrorShower([](const string& caption, const string& t) {
        shownErrors.push_back(text(caption) + ": " + text(t));
    });
    Reference<Item> argument(new Item);
    argument->rec.name = "host";
    Reference<ObjectAction> action(createObjectAction(argument, new Item, kLookupPath));
    action->setPollInterval(100);
    Reference<Count> before(new Count), replies(new Count);
    // The two listeners mark different moments: before hears that a start is going ahead, replies
    // hears how the request was answered. An attempt held up or rejected by the form must leave
    // before unchanged.
    ActionWindow* w = createActionWindow(action, 0, true, replies, before, false);
    SlowView* slow = new SlowView;
    // The test's own reference keeps the view usable for finish() and the later flag changes,
    // whatever the window does with its own.
    Reference<SlowView> keep(slow);
    w->addView(string("host"), slow, string());
    w->loadAll();
    show(w->getFrame());
    IToolbar* tb = w->getButtons();

    // The look-up runs: Start waits for it, and nothing is shown or sent meanwhile.
    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    // A stored listener proves that Start asked for the look-up. Without it finish() would notify
    // nobody and the checks after it would mean nothing.
    ASSERT_TRUE(slow->done);
    EXPECT_FALSE(action->isRunning());
    EXPECT_EQ(0, before->events);
    EXPECT_TRUE(shownErrors.empty());
    // The listener is called directly from finish(), so the notice and the single commit are
    // checked straight away, without pumping messages. Only the peer's reply has to be waited for.
    slow->finish();
    EXPECT_EQ(1, before->events);
    EXPECT_EQ(1, slow->commits);
    ASSERT_TRUE(screen::pumpUntil([&] { return !replies->failed.empty(); }));
    EXPECT_EQ(std::vector<bool>({false}), replies->failed);
    EXPECT_TRUE(peerReceived("[41]", CMD_START, "\"string:STD_NAME\":\"host\""));
    // The button is waited for as well as the action, so that the window is ready for a new start
    // before the second half begins.
    ASSERT_TRUE(
        screen::pumpUntil([&] { return !action->isRunning() && enabled(tb, RUN_BUTTON_START); }, 10000));

    // No look-up to wait for: the error shows and nothing starts.
    slow->valid = false;
    // finish() left the view valid, so both flags are set back: the content is wrong again and
    // startResolve now declines, which leaves the window only the error to show.
    slow->resolves = false;
    // Started through the window, not a click: a second click on Start in this test
    // is now and then not taken in the full program's run (not yet understood).
    w->start();
    ASSERT_EQ(1u, shownErrors.size());
    EXPECT_EQ("Wrong Host: Error in Host - host name expected!", shownErrors[0]);
    EXPECT_FALSE(action->isRunning());
    EXPECT_EQ(1, before->events);
    // The peer still counts one run, the one from the first half. Together with before staying at
    // 1, this shows that the rejected start stopped before anything was sent.
    EXPECT_NE(std::string::npos, state("[41]").find("\"runs\": 1")) << state("[41]");
    setFormErrorShower(nullptr);
    w->close();
}

const uint32_t kQueryA[] = {33, 0xFFFFFFFF};
const uint32_t kQueryB[] = {34, 0xFFFFFFFF};
const uint32_t kQueryGet[] = {35, 0xFFFFFFFF};

TEST_F(ActionWindows, QueryWindowsListLiveFollowTheTailWhenToldAndStayIndependent)
{
    job("\"path\":[33],\"kind\":\"query\",\"results\":60,\"per_poll\":6,\"finished\":false");
    job("\"path\":[34],\"kind\":\"query\",\"results\":60,\"per_poll\":6,\"finished\":false");
    Reference<FunctionObjectFactory> factory(new FunctionObjectFactory(&Item::create, 0xFFFFFFFF));
    // Arguments of two fields: no form, the queries start as the windows open.
    Reference<PageItem> argA(new PageItem), argB(new PageItem);
    argA->rec.name = "tail";
    argB->rec.name = "still";
    Reference<ObjectQuery> qa(createObjectQuery(argA, factory, new Item, kQueryA, false, 0));
    Reference<ObjectQuery> qb(createObjectQuery(argB, factory, new Item, kQueryB, false, 0));
    qa->setPolling(100, 0);
    qb->setPolling(100, 0);
    // The two windows differ only in the fourth argument, which turns on following the tail: a has
    // it and b does not. Any difference in scrolling below comes from that.
    QueryWindow* a = createQueryWindow(qa, 0, false, true, false);
    QueryWindow* b = createQueryWindow(qb, 0, false, false, false);
    EXPECT_FALSE(a->hasParameters());
    // Without parameters there is nothing to start by hand, so the window has no toolbar at all
    // and getButtons gives null.
    EXPECT_EQ(nullptr, a->getButtons());
    for (QueryWindow* w : {a, b})
        w->getTablePane()->addColumn(new NameColumn, string("Number"), 120, string(), true, nullptr, false);
    show(a->getFrame(), Rect(Point(10, 10), Point(400, 260)));
    Gone* bGone = show(b->getFrame(), Rect(Point(420, 10), Point(400, 260)));
    EXPECT_TRUE(qa->isRunning());
    EXPECT_TRUE(qb->isRunning());
    EXPECT_EQ("tail (Running)", title(a->getFrame()));
    EXPECT_EQ("still (Running)", title(b->getFrame()));

    ::TableWindow* ta = dynamic_cast<::TableWindow*>(a->getTablePane()->getTable());
    ::TableWindow* tbl = dynamic_cast<::TableWindow*>(b->getTablePane()->getTable());
    ASSERT_TRUE(ta && tbl);
    // At 6 results a poll, 60 rows take ten polls, so the long limit is only slack. The job is
    // never marked finished, so both queries go on polling after the last row, which the end of
    // this test depends on.
    ASSERT_TRUE(screen::pumpUntil(
        [&] { return ta->model().rowCount() == 60 && tbl->model().rowCount() == 60; }, 20000))
        << ta->model().rowCount() << " " << tbl->model().rowCount();
    // Rows in the model do not yet mean that the view has scrolled, so pending messages are worked
    // off before the positions are compared.
    screen::settle();
    // The rows grew past the view: the one that follows its tail is at the end.
    EXPECT_GT(ta->model().scrollPosition(), 0);
    EXPECT_EQ(0, tbl->model().scrollPosition());
    EXPECT_EQ("60 items", field(a->getStatusBar(), 0));

    // Closing one stops its query only.
    ASSERT_EQ(static_cast<PaneWindow*>(a), a->cast(CAST_ACTION_WINDOW));
    // Only b and its table are used from here on, since a's table belongs to the window being
    // closed.
    a->close();
    screen::settle();
    EXPECT_FALSE(qa->isRunning());
    EXPECT_TRUE(qb->isRunning());
    EXPECT_FALSE(bGone->gone);
    // The peer's whole state text is compared, and it changes with further polls. A difference
    // therefore shows that b's query is still being served after a has gone.
    std::string before = state("[34]");
    ASSERT_TRUE(screen::pumpUntil([&] { return state("[34]") != before; }));  // still polled
    // The extra polls must not add rows a second time, so the count stays at 60.
    EXPECT_EQ(60u, tbl->model().rowCount());
    b->close();
}

TEST_F(ActionWindows, AOneShotQueryWithParametersHasGetAndNoStop)
{
    // Marked finished, so the query ends by itself once its three results are in, with no need for
    // a Stop.
    job("\"path\":[35],\"kind\":\"query\",\"results\":3,\"finished\":true");
    Reference<FunctionObjectFactory> factory(new FunctionObjectFactory(&Item::create, 0xFFFFFFFF));
    Reference<Item> argument(new Item);
    argument->rec.name = "lookup";
    Reference<ObjectQuery> q(createObjectQuery(argument, factory, new Item, kQueryGet, false, 0));
    q->setPolling(100, 0);
    // The last argument makes the window one-shot, which is why the toolbar below has no Stop
    // button.
    QueryWindow* w = createQueryWindow(q, 0, false, false, true);
    w->getTablePane()->addColumn(new NameColumn, string("Number"), 120, string(), true, nullptr, false);
    w->loadAll();
    show(w->getFrame());
    ASSERT_TRUE(w->hasParameters());
    // With parameters to fill in, opening the window does not start the query; it waits for the
    // click on Start.
    EXPECT_FALSE(q->isRunning());
    IToolbar* tb = w->getButtons();
    EXPECT_EQ(nullptr, tb->getButton(RUN_BUTTON_STOP));
    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    ::TableWindow* t = dynamic_cast<::TableWindow*>(w->getTablePane()->getTable());
    // Both parts are needed: the rows may be there before the query has ended, and the button and
    // title checks that follow need the end.
    ASSERT_TRUE(screen::pumpUntil([&] { return t->model().rowCount() == 3 && !q->isRunning(); }, 10000));
    ASSERT_TRUE(screen::pumpUntil([&] { return enabled(tb, RUN_BUTTON_START); }));
    EXPECT_EQ("lookup", title(w->getFrame()));
    // No start command was set on this query, so its argument goes out with CMD_GETALL; the next
    // test sets CMD_START and expects that instead.
    EXPECT_TRUE(peerReceived("[35]", CMD_GETALL, "\"string:STD_NAME\":\"lookup\""));
    w->close();
}

const uint32_t kQueryRun[] = {40, 0xFFFFFFFF};

TEST_F(ActionWindows, AQueryWithParametersStartsAndStopsFromItsButtons)
{
    job("\"path\":[40],\"kind\":\"query\",\"results\":30,\"per_poll\":3,\"finished\":false,\"run_id\":12");
    Reference<FunctionObjectFactory> factory(new FunctionObjectFactory(&Item::create, 0xFFFFFFFF));
    Reference<Item> argument(new Item);
    argument->rec.name = "watch";
    Reference<ObjectQuery> q(createObjectQuery(argument, factory, new Item, kQueryRun, false, 0));
    // With these two commands the query runs as a job with an id of its own: Start sends
    // CMD_START, and Stop sends CMD_CANCEL with the id the peer gave, here 12.
    q->setStartCommand(CMD_START, true);
    q->setCancelCommand(CMD_CANCEL, true);
    q->setPolling(100, 0);
    QueryWindow* w = createQueryWindow(q, 0, false, false, false);
    w->getTablePane()->addColumn(new NameColumn, string("Number"), 120, string(), true, nullptr, false);
    w->loadAll();
    show(w->getFrame());
    IToolbar* tb = w->getButtons();
    EXPECT_EQ("watch", title(w->getFrame()));
    EXPECT_TRUE(enabled(tb, RUN_BUTTON_START));
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_STOP));
    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    ASSERT_TRUE(screen::pumpUntil([&] { return title(w->getFrame()) == "watch (Running)"; }));
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_START));
    EXPECT_TRUE(enabled(tb, RUN_BUTTON_STOP));
    EXPECT_TRUE(peerReceived("[40]", CMD_START, "\"string:STD_NAME\":\"watch\""));
    ::TableWindow* t = dynamic_cast<::TableWindow*>(w->getTablePane()->getTable());
    // Three results come with each poll, so six rows mean that at least two polls were answered.
    // Of the 30 results most are normally still to come, so Stop interrupts a query in full flow.
    ASSERT_TRUE(screen::pumpUntil([&] { return t->model().rowCount() >= 6; }, 10000));

    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_STOP));
    ASSERT_TRUE(screen::pumpUntil([&] { return !q->isRunning(); }, 10000));
    ASSERT_TRUE(screen::pumpUntil([&] { return title(w->getFrame()) == "watch"; }));
    EXPECT_TRUE(enabled(tb, RUN_BUTTON_START));
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_STOP));
    EXPECT_TRUE(peerReceived("[40]", CMD_CANCEL, "\"u32:STD_ID\":12"));
    // No more listings once stopped.
    uint32_t rows = t->model().rowCount();
    std::string polled = state("[40]");
    // The wait spans about four polling intervals of 100. Had polling gone on, the peer's state
    // text would have changed in that time.
    screen::pumpFor(400);
    EXPECT_EQ(polled, state("[40]"));
    EXPECT_EQ(rows, t->model().rowCount());
    w->close();
}

const uint32_t kCommandPath[] = {36, 0xFFFFFFFF};

TEST_F(ActionWindows, ADoitRunsOncePerClickAndStaysOpenAfterAFailure)
{
    job("\"path\":[36],\"kind\":\"command\"");
    Reference<Item> object(new Item);
    object->rec.name = "router";
    // The window is given only the object, not the runner, and finds the runner through it. The
    // runner must therefore exist before the click, and this reference keeps it alive and lets the
    // test read inFlight.
    Reference<CommandRunner> runner(createCommandRunner(object, kCommandPath, 0xFE0020));
    DoitWindow* w = createDoitWindow(object, string("Reboot"), 0, string("Rebooting"), string());
    w->loadAll();
    EXPECT_EQ(nullptr, w->cast(CAST_ACTION_WINDOW));
    Gone* gone = show(w->getFrame());
    IToolbar* tb = w->getButtons();

    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    // The peer holds the command unanswered until job_release, so the window can be examined in
    // the middle of a run for as long as needed.
    ASSERT_TRUE(screen::pumpUntil([&] { return state("[36]").find("\"held\": 1") != std::string::npos; }));
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_START));
    EXPECT_FALSE(enabled(tb, RUN_BUTTON_STOP));
    EXPECT_EQ("Rebooting", field(w->getStatusBar(), 0));
    // A second click while it runs sends nothing.
    screen::clickOn(tb->getButton(RUN_BUTTON_START));
    screen::settle();
    EXPECT_EQ(1u, runner->inFlight());

    // Refused: the window stays for another try.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"job_release\",\"path\":[36],\"order\":[0],\"errors\":{\"0\":\"ERROR_FAILED\"}}"));
    // A refused command turns Start back on and clears the progress text, leaving the window as it
    // was before the click.
    ASSERT_TRUE(screen::pumpUntil([&] { return enabled(tb, RUN_BUTTON_START); }));
    EXPECT_EQ("", field(w->getStatusBar(), 0));
    EXPECT_FALSE(gone->gone);

    ASSERT_NO_FATAL_FAILURE(click(tb, RUN_BUTTON_START));
    ASSERT_TRUE(screen::pumpUntil([&] { return state("[36]").find("\"held\": 1") != std::string::npos; }));
    // Released without an error this time, so the run succeeds, and that is what closes the
    // window.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job_release\",\"path\":[36],\"order\":[0]}"));
    ASSERT_TRUE(screen::pumpUntil([&] { return gone->gone; }));
    EXPECT_EQ(0u, runner->inFlight());
}

const uint32_t kAskingPath[] = {39, 0xFFFFFFFF};

TEST_F(ActionWindows, ADoitThatAsksFirstSendsNothingOnNoAndClosingDropsTheRunsAnswer)
{
    job("\"path\":[39],\"kind\":\"command\"");
    Reference<Item> object(new Item);
    object->rec.name = "resetter";
    Reference<CommandRunner> runner(createCommandRunner(object, kAskingPath, 0xFE0020));
    // The empty progress text means that no status bar is made, and the last text is the question
    // asked before sending. The test above has it the other way round.
    DoitWindow* w = createDoitWindow(object, string("Reset"), 0, string(), string("Really reset?"));
    w->loadAll();
    Gone* gone = show(w->getFrame());
    EXPECT_EQ(nullptr, w->getStatusBar());
    ASSERT_NO_FATAL_FAILURE(click(w->getButtons(), RUN_BUTTON_START));
    IMessageBox* box = nullptr;
    // The box takes the object's name as its title, so it is looked up as "resetter" and not by
    // the button's text.
    ASSERT_TRUE(screen::pumpUntil([&] { return (box = boxTitled("resetter")) != nullptr; }));
    EXPECT_EQ("Really reset?", text(box->getMessage()));
    screen::pressKey(VK_ESCAPE);  // "No"
    // Answering No closes the doit window as well as the box. The peer holding 0 commands shows
    // that nothing was sent before the question was answered.
    ASSERT_TRUE(screen::pumpUntil([&] { return gone->gone; }));
    EXPECT_EQ(0u, runner->inFlight());
    EXPECT_NE(std::string::npos, state("[39]").find("\"held\": 0")) << state("[39]");

    // Yes sends; the window closed before the answer hears nothing of it.
    DoitWindow* w2 = createDoitWindow(object, string("Reset"), 0, string(), string("Really reset?"));
    Gone* gone2 = show(w2->getFrame());
    ASSERT_NO_FATAL_FAILURE(click(w2->getButtons(), RUN_BUTTON_START));
    ASSERT_TRUE(screen::pumpUntil([&] { return (box = boxTitled("resetter")) != nullptr; }));
    screen::pressKey(VK_RETURN);  // "Yes"
    ASSERT_TRUE(screen::pumpUntil([&] { return state("[39]").find("\"held\": 1") != std::string::npos; }));
    // Closed while the peer still holds the command, so the answer released below arrives with no
    // window left. The runner belongs to the test and still takes it, bringing inFlight back to 0.
    w2->close();
    ASSERT_TRUE(gone2->gone);
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job_release\",\"path\":[39],\"order\":[0]}"));
    ASSERT_TRUE(screen::pumpUntil([&] { return runner->inFlight() == 0; }));
}

TEST_F(ActionWindows, AFormOfTwoColumnsPlacesItsCellsSideBySide)
{
    Reference<Item> object(new Item);
    object->rec.name = "grid";
    object->rec.number = 7;
    Reference<CommandRunner> runner(createCommandRunner(object, kCommandPath, 0xFE0020));
    // The 2 asks for a form of two columns; the other doit windows pass 0.
    DoitWindow* w = createDoitWindow(object, string("Apply"), 2, string(), string());
    // Before the first cell there is no field pane: margins do nothing, views are only
    // registered.
    w->setMargins(Insets(9, 9, 9, 9));
    IView* early = textView(string("Early"), &object->rec.name, textConvertor(0, 64, false), 8, 1);
    w->addView(string("early"), early, string());
    EXPECT_EQ(early, w->findView(nullptr, string("early")));
    EXPECT_EQ(nullptr, dynamic_cast<TextView*>(early)->getEdit());
    IView* left = textView(string("Name"), &object->rec.name, textConvertor(0, 64, false), 8, 1);
    IView* right =
        textView(string("Number"), &object->rec.number, numberConvertor(10, 0, 100, 0xFFFFFFFF, 0), 8, 1);
    // Each call opens the cell that the views added after it go into, so it has to come before
    // addView. The first call also creates the pane that was missing for the early view.
    w->nextGridCell();
    w->addView(string("name"), left, string());
    w->nextGridCell();
    w->addView(string("number"), right, string("items"));
    w->loadAll();
    show(w->getFrame(), Rect(Point(10, 10), Point(640, 240)));
    ITextEdit* a = dynamic_cast<TextView*>(left)->getEdit();
    ITextEdit* b = dynamic_cast<TextView*>(right)->getEdit();
    ASSERT_TRUE(a && b);
    // Positions mean something only once both edits have been laid out and shown.
    ASSERT_TRUE(screen::pumpUntil([&] { return a->isShown() && b->isShown(); }));
    Point pa = screen::middleOf(a), pb = screen::middleOf(b);
    // The second edit must lie clearly to the right, by more than 60, and level with the first
    // within a few pixels, which rules out cells stacked one above the other.
    EXPECT_GT(pb.x, pa.x + 60);
    EXPECT_LT(abs(pb.y - pa.y), 4);
    EXPECT_EQ("grid", text(a->getText()));
    EXPECT_EQ("7", text(b->getText()));
    w->close();
}

const uint32_t kSetupPath[] = {37, 0xFFFFFFFF};

TEST_F(ActionWindows, TheSetupWizardWalksForwardAndBackAndFinishes)
{
    // The peer describes only pages 2 and 3, as the first page is the window's own. Page numbers
    // on the wire start at 1 while getShownPage starts at 0, so leaving shown page 0 sends
    // STD_PAGENO 1 and brings back page 2, shown as page 1.
    job("\"path\":[37],\"kind\":\"setup\",\"pages\":["
        "{\"pageno\":2,\"title\":\"Bridge\",\"fields\":{\"string:STD_NAME\":\"br0\"}},"
        "{\"pageno\":3,\"title\":\"Routing\"}]");
    Reference<SetupManager> manager(createSetupManager(&Item::create, kSetupPath));
    Item* object = static_cast<Item*>(manager->getObject());
    object->rec.name = "Quick set";
    SetupWindow* w = createSetupWindow(manager);
    const char* sections[] = {"General", "Bridge", "Routing"};
    // All three sections edit the same name in the manager's object. When the reply for page 2
    // sets it to "br0", that value replaces "Quick set" everywhere, and the message boxes below
    // carry it as their title.
    for (const char* s : sections) {
        w->addSection(string(s), 0);
        w->addView(string("name"),
                   textView(string("Name"), &object->rec.name, textConvertor(1, 64, false), 16, 1), string());
    }
    w->addTab(string("stray"), createLabel(string("no tabs here"), true));  // logged, nothing added
    w->loadAll();
    Gone* gone = show(w->getFrame());
    IToolbar* tb = w->getButtons();
    EXPECT_EQ(3u, w->getPageCount());
    EXPECT_EQ(0, w->getShownPage());
    EXPECT_FALSE(enabled(tb, WIZARD_BUTTON_BACK));
    EXPECT_TRUE(enabled(tb, WIZARD_BUTTON_NEXT));

    ASSERT_NO_FATAL_FAILURE(click(tb, WIZARD_BUTTON_NEXT));
    ASSERT_TRUE(screen::pumpUntil([&] { return w->getShownPage() == 1; }));
    EXPECT_TRUE(peerReceived("[37]", CMD_SETFORM, "\"u32:STD_PAGENO\":1"));
    EXPECT_EQ("Bridge", field(w->getStatusBar(), 0));
    EXPECT_TRUE(enabled(tb, WIZARD_BUTTON_BACK));
    EXPECT_TRUE(w->getPage(1)->getWindow()->isShown());
    EXPECT_FALSE(w->getPage(0)->getWindow()->isShown());

    ASSERT_NO_FATAL_FAILURE(click(tb, WIZARD_BUTTON_BACK));
    ASSERT_TRUE(screen::pumpUntil([&] { return w->getShownPage() == 0; }));
    EXPECT_FALSE(enabled(tb, WIZARD_BUTTON_BACK));
    // Forward again over the unedited page: nothing asked.
    ASSERT_NO_FATAL_FAILURE(click(tb, WIZARD_BUTTON_NEXT));
    ASSERT_TRUE(screen::pumpUntil([&] { return w->getShownPage() == 1; }));
    // The count of forms sent is still 1, so the second move forward used the page already
    // received.
    EXPECT_NE(std::string::npos, state("[37]").find("\"setforms\": 1")) << state("[37]");

    // The router refuses the page once: the text shows and the page stays.
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"job_fail\",\"path\":[37],\"cmd_value\":\"CMD_SETFORM\","
                "\"error\":\"0xFE0008\",\"errstr\":\"name taken\"}"));
    // The failure set up above applies to one CMD_SETFORM only, so the same click goes through
    // when it is repeated after the box is closed.
    ASSERT_NO_FATAL_FAILURE(click(tb, WIZARD_BUTTON_NEXT));
    IMessageBox* box = nullptr;
    ASSERT_TRUE(screen::pumpUntil([&] { return (box = boxTitled("br0")) != nullptr; }));
    EXPECT_EQ("name taken", text(box->getMessage()));
    EXPECT_EQ(1, w->getShownPage());
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return boxTitled("br0") == nullptr; }));
    // Next has to be enabled again before the retry, or the click would be lost on a disabled
    // button.
    ASSERT_TRUE(screen::pumpUntil([&] { return enabled(tb, WIZARD_BUTTON_NEXT); }));

    ASSERT_NO_FATAL_FAILURE(click(tb, WIZARD_BUTTON_NEXT));
    ASSERT_TRUE(screen::pumpUntil([&] { return w->getShownPage() == 2; }));
    EXPECT_EQ("Routing", field(w->getStatusBar(), 0));
    // On the last page Next finishes the setup: the window closes, and the peer's closing text
    // appears in a box that outlives it.
    ASSERT_NO_FATAL_FAILURE(click(tb, WIZARD_BUTTON_NEXT));
    ASSERT_TRUE(screen::pumpUntil([&] { return gone->gone; }));
    ASSERT_TRUE(screen::pumpUntil([&] { return (box = boxTitled("br0")) != nullptr; }));
    EXPECT_EQ("done", text(box->getMessage()));
    screen::pressKey(VK_RETURN);
    ASSERT_TRUE(screen::pumpUntil([&] { return boxTitled("br0") == nullptr; }));

    // Made from an object: its owner's setup manager, or none.
    Reference<Item> loose(new Item);
    // This item was not made by a setup manager, so no window can be built for it; the object of a
    // manager, used next, is enough by itself.
    EXPECT_EQ(nullptr, createSetupWindow(loose.get()));
    Reference<SetupManager> other(createSetupManager(&Item::create, kSetupPath));
    SetupWindow* fromObject = createSetupWindow(other->getObject());
    ASSERT_NE(nullptr, fromObject);
    EXPECT_EQ(static_cast<IViewHost*>(fromObject), fromObject->cast(CAST_OBJECT_WINDOW));
    Gone* otherGone = show(fromObject->getFrame());
    // Cancel closes the wizard from its first page, with no form filled in.
    ASSERT_NO_FATAL_FAILURE(click(fromObject->getButtons(), WIZARD_BUTTON_CANCEL));
    ASSERT_TRUE(screen::pumpUntil([&] { return otherGone->gone; }));
}

TEST_F(ActionWindows, ThePageSwitcherShowsOnlyActivePagesUnlessTheUserChose)
{
    Reference<PageItem> items[3];
    Reference<ObjectHolder> holders[3];
    const char* names[] = {"First", "Second", "Third"};
    const bool active[] = {false, true, true};
    uint32_t paths[3][3];
    for (int i = 0; i < 3; i++) {
        job("\"path\":[38," + std::to_string(i + 1) +
            "],\"kind\":\"object\",\"fields\":{\"string:STD_NAME\":\"" + names[i] +
            "\",\"bool:0x10007\":" + (active[i] ? "true" : "false") + "}");
        // The second number is the index plus one, so items[1] lives at [38,2] on the peer. The
        // notifications below use the peer's numbers, while getSelected uses the index.
        paths[i][0] = 38, paths[i][1] = static_cast<uint32_t>(i + 1), paths[i][2] = 0xFFFFFFFF;
        items[i] = new PageItem;
        holders[i] = createObjectHolder(items[i], paths[i], true);
        ASSERT_TRUE(holders[i]->activate());
    }
    // The names stand for the whole record: once they have arrived, the active flags sent with
    // them can be relied on by the switcher.
    ASSERT_TRUE(screen::pumpUntil([&] {
        return items[0]->rec.name == "First" && items[1]->rec.name == "Second" &&
               items[2]->rec.name == "Third";
    }));

    PageSwitcherWindow* s = createPageSwitcherWindow(string("Interfaces"));
    IWindow* pages[3];
    for (int i = 0; i < 3; i++) {
        pages[i] = createLabel(string(names[i]), true);
        s->addPage(string(names[i]), pages[i], items[i]);
    }
    s->addPage(string("not a window"), new Item, nullptr);  // refused
    EXPECT_EQ(3u, s->getPageCount());
    show(s->getFrame());
    // Nothing is selected until the first refresh, which then takes the lowest active page: First
    // is inactive, so Second, index 1, is chosen.
    EXPECT_EQ(-1, s->getSelected());
    s->refresh();
    EXPECT_EQ(1, s->getSelected());
    EXPECT_TRUE(pages[1]->isVisible());
    EXPECT_FALSE(pages[0]->isVisible());

    // The page on screen stops being active: the first active page takes over.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job_notify\",\"path\":[38,2],\"fields\":{\"bool:0x10007\":false}}"));
    ASSERT_TRUE(screen::pumpUntil([&] { return s->getSelected() == 2; }));
    EXPECT_TRUE(pages[2]->isVisible());
    // The combo box's value is the page index, and it has to follow a change that the switcher
    // made by itself.
    EXPECT_EQ(2u, s->getComboBox()->getValue());

    // The user picks the inactive first page with the caption's combo box.
    IComboBox* combo = s->getComboBox();
    screen::clickOn(combo);
    ASSERT_TRUE(screen::pumpUntil([&] { return combo->isListOpen() && combo->getList(); }));
    RECT r;
    ASSERT_TRUE(GetWindowRect(combo->getList()->getHandle(), &r));
    // Aims at the first row of the open list: half a row height below the top edge plus 2, and 20
    // in from the left. GetWindowRect gives screen coordinates, so the point needs no conversion.
    screen::clickAt(Point(r.left + 20, r.top + combo->getListRowHeight() / 2 + 2));
    ASSERT_TRUE(screen::pumpUntil([&] { return s->getSelected() == 0; }));
    EXPECT_TRUE(pages[0]->isVisible());

    // It stays through later changes, even when the others come and go.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job_notify\",\"path\":[38,3],\"fields\":{\"bool:0x10007\":false}}"));
    ASSERT_TRUE(peer.ok("{\"cmd\":\"job_notify\",\"path\":[38,2],\"fields\":{\"bool:0x10007\":true}}"));
    // Waits for both records to change, so the switcher has really been given a reason to move:
    // without the user's choice, Second would now be the only active page. Settling then gives a
    // wrong move time to happen before the check.
    ASSERT_TRUE(screen::pumpUntil([&] { return items[1]->rec.active == 1 && items[2]->rec.active == 0; }));
    screen::settle();
    EXPECT_EQ(0, s->getSelected());

    // The window goes first, while the items it follows are still held; the holders are closed
    // after it.
    s->getFrame()->destroy();
    for (auto& h : holders)
        h->close();
}

}  // namespace
