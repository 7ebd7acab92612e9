// The window manager with a scripted host: a real MDI area on the test display stands in
// for the main window, producers make MDI panes with a savable state (as a table's layout
// is), providers answer restores when the test says so, and virtual time runs the 6000 ms
// give-up.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "api/launcher/launcher.h"
#include "api/object/object.h"
#include "foundation/provider.h"
#include "tests/toolkit/screen.h"
#include "tests/toolkit/test_windows.h"
#include "vuz/gdi/dpi.h"
#include "vuz/mdi/mdi.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"
#include "vuz/persist/persistent.h"
#include "vuz/persist/settings.h"
#include "vuz/window/timer_clock.h"
#include "vuz/window/window_event.h"
#include "vuz/winmgr/window_host.h"
#include "vuz/winmgr/window_manager.h"

using namespace testwin;

namespace {

class Host : public IWindowHost {
public:
    explicit Host(MDIFrame* area) : area(area) {}
    Rect getWorkArea() override { return area->getClientAreaBounds(); }
    IWindow* getWindowPane() override { return area; }
    void activateWindow(IWindow* w) override { area->activate(w); }
    // The log notes whether the area is visible at the call. The tests expect plain "begin" and
    // "end", so an area still hidden at either end of a restore would show up.
    void beginRestore() override { log.push_back(area->isVisible() ? "begin" : "begin-hidden"); }
    void endRestore() override { log.push_back(area->isVisible() ? "end" : "end-hidden"); }
    // Not owned: the area is a child of the fixture's top window, which TearDown destroys.
    MDIFrame* area;
    std::vector<std::string> log;
};

// The savable state of a window, as a table keeps its layout.
class Layout : public IPersistent {
public:
    void load(IMessage* r) override
    {
        string* v = r->get(string("layout"));
        // A record without a layout gives "(none)", which a test can tell from the empty string of
        // a Layout that was never loaded.
        loaded = v ? std::string(v->c_str()) : "(none)";
    }
    void save(IMessage* r, unsigned flags) override
    {
        r->set(string("layout"), string(value.c_str()));
        savedFlags = flags;
    }
    std::string value = "default";
    std::string loaded;
    unsigned savedFlags = 0;
};

class Body : public Probe {
public:
    // The pane around the body is sized from this preferred size, which is how a test chooses how
    // large a window opens.
    explicit Body(Point pref) : Probe(LIGHT, "body") { prefSize = pref; }
};

// A producer of titled MDI panes, each with its own layout.
class Producer : public IWindowProducer {
public:
    Producer(const char* title, const char* type, const char* subtype, uint32_t id)
        : title(title), type(type), subtype(subtype), id(id)
    {}
    IWindow* createWindow() override { return make(nullptr); }
    IWindow* createWindowFor(void* context) override { return make(context); }
    string getType() override { return string(type.c_str()); }
    string getSubtype() override { return string(subtype.c_str()); }
    uint32_t getProducerID() override { return id; }

    // Both ways of creating a window end here. The pane is counted, its context noted (null when
    // there is none) and a fresh Layout registered for it, through which the manager saves and
    // loads that pane's state.
    IWindow* make(void* context)
    {
        ++made;
        contexts.push_back(context);
        IMDIPane* pane = createMDIPane(string(title.c_str()), nullptr, 0, 0);
        pane->setCenter(new Body(pref));
        Layout* l = new Layout;
        // The producer's own hold, given back in its destructor, keeps the Layout alive after
        // onDestroyed has ended the registration.
        l->retain();
        layouts.push_back(l);
        registerPersistent(pane, l);
        // The listener calls back into this producer, which therefore has to outlive its panes;
        // the fixture's producers list holds it until after TearDown.
        pane->addDestroyListener(createListener(this, &Producer::onDestroyed));
        last = pane;
        return pane;
    }
    void onDestroyed(IEvent* e)
    {
        IWindow* w = dynamic_cast<WindowEvent*>(e)->getWindow();
        // The Layout is looked up from the window, so the two arguments are the pair that make()
        // registered.
        unregisterPersistent(w, getPersistent(w));
    }
    ~Producer() override
    {
        for (Layout* l : layouts)
            l->release();
    }
    // For panes that are still open: once onDestroyed has run, the Layout is no longer registered
    // for its window.
    Layout* layoutOf(IWindow* w) { return static_cast<Layout*>(getPersistent(w)); }

    std::string title, type, subtype;
    uint32_t id;
    // Read when a pane is made, so a test that wants another size sets it before opening the
    // window.
    Point pref{220, 140};
    int made = 0;
    std::vector<void*> contexts;
    std::vector<Layout*> layouts;
    // The pane made last, not owned; once that pane is destroyed the pointer must not be followed.
    IWindow* last = nullptr;
};

// Answers restores on request: every lookup is kept with its consumer.
class Provider : public IObjectProvider {
public:
    void lookup(string const& key, unsigned tid, IObjectConsumer* consumer) override
    {
        // The question is stored first, because answer() reads it back by index. Without
        // answerAtOnce it just waits, and the test decides when, in what order and how often it is
        // answered.
        asks.push_back({std::string(key.c_str()), tid, consumer});
        if (answerAtOnce)
            answer(asks.size() - 1);
    }
    void answer(size_t i)
    {
        // A reference of its own keeps the consumer valid during consume(): a lookup made
        // meanwhile would add to asks and could move its elements.
        Reference<IObjectConsumer> c(asks[i].consumer);
        IBase* object = nullptr;
        // Subtype and id must both match. With no such producer the consumer gets null, meaning
        // nothing was found. The ask stays in the list, so a test can answer it again.
        for (Producer* p : known)
            if (p->subtype == asks[i].key && p->id == asks[i].tid)
                object = p;
        c->consume(object);
    }
    struct Ask {
        std::string key;
        unsigned tid;
        Reference<IObjectConsumer> consumer;
    };
    std::vector<Ask> asks;
    // Plain pointers; the fixture's producers list keeps these objects alive.
    std::vector<Producer*> known;
    bool answerAtOnce = false;
};

class WindowManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The virtual clock has to be in place before the manager starts its restore timer.
        // Settings and launcher are global, so they are emptied to keep one test's entries out of
        // the next.
        setTimerClock(&clock);
        clearSettings();
        resetLauncher();
        top = makeTop(Rect(Point(200, 30), Point(900, 700)), "main");
        area = createMDIFrame();
        top->add(area);
        Rect c = top->getClientAreaBounds();
        area->setBounds(nullptr, Rect(Point(0, 0), Point(c.width(), c.height())), 0);
        host = new Host(area);
        // The name equals the producers' default type: a restore asks the provider named by a
        // record's type, with the subtype as key and the producer's id as tid.
        registerProvider("wmtest", provider);
        screen::settle();
    }
    void TearDown() override
    {
        // The manager stops before the remaining panes are closed, so it no longer reacts to their
        // end. The virtual clock is taken away only after the windows are gone.
        stopWindowManager();
        closeAllWindows();
        unregisterProvider("wmtest", provider);
        top->destroy();
        screen::settle();
        setTimerClock(nullptr);
        clearSettings();
    }
    IMessage* mainRecord() { return getSettings(SETTINGS_MAIN, nullptr, 0); }
    void start() { startWindowManager(host, mainRecord()); }
    // The producer goes into two lists: producers owns it, and provider->known lets a restore find
    // it. A type other than "wmtest" does not lead to this provider.
    Producer* producer(const char* title, const char* subtype, uint32_t id, const char* type = "wmtest")
    {
        Producer* p = new Producer(title, type, subtype, id);
        producers.push_back(p);
        provider->known.push_back(p);
        return p;
    }
    // Titles come in stacking order with the topmost pane first: opening C, B and A in turn gives
    // A, B, C.
    std::vector<std::string> paneTitles()
    {
        std::vector<std::string> out;
        for (unsigned i = 0; i < area->getPaneCount(); ++i)
            out.push_back(std::string(area->getPane(i)->getText().c_str()));
        return out;
    }
    std::vector<unsigned> ids(const char* key)
    {
        std::vector<unsigned> out;
        string* v = mainRecord()->get(string(key));
        // Ids are stored as four bytes each, lowest first: 01 02 00 00 is 513. The casts to
        // unsigned char keep a byte of 0x80 or more from spreading its sign. A missing key gives
        // an empty list, and a rest of fewer than four bytes is ignored.
        for (uint32_t i = 0; v && i + 4 <= v->size(); i += 4)
            out.push_back((unsigned char)(*v)[i] | (unsigned char)(*v)[i + 1] << 8 |
                          (unsigned char)(*v)[i + 2] << 16 | (unsigned char)(*v)[i + 3] << 24);
        return out;
    }
    // Saves like the main window, closes everything, and starts again: a session reload.
    void saveCloseAndRestart()
    {
        // Saving has to come before closing, since the list is made from the windows still open.
        // The log is emptied before the new start, so it then holds just the new restore.
        saveAllWindows(mainRecord());
        closeAllWindows();
        screen::settle();
        host->log.clear();
        start();
    }

    ManualTimerClock clock;
    Probe* top = nullptr;
    MDIFrame* area = nullptr;
    Reference<Host> host;
    Reference<Provider> provider{new Provider};
    std::vector<Reference<Producer>> producers;
};

TEST_F(WindowManagerTest, OneWindowPerProducerAndContextBroughtForwardAndRefitted)
{
    EXPECT_FALSE(isWindowManagerRunning());
    Producer* p = producer("Routes", "routes", 1);
    openWindow(p, nullptr);
    EXPECT_EQ(0, p->made) << "nothing opens before the manager is started";
    start();
    EXPECT_TRUE(isWindowManagerRunning());
    // Only the addresses matter: contexts are told apart by pointer, and the values are not read.
    int a = 1, b = 2;
    openWindow(p, &a);
    openWindow(p, &b);
    openWindow(p, &a);
    // Three calls make two windows, because the third finds the one already open for &a.
    EXPECT_EQ(2, p->made);
    EXPECT_EQ(2u, getWindowManager()->windowCount());
    EXPECT_TRUE(openedWindow(p, &a));
    EXPECT_TRUE(openedWindow(p, &b));
    EXPECT_FALSE(openedWindow(p, nullptr));
    IWindow* first = getWindowManager()->windowAt(0);
    EXPECT_EQ(first, area->getActivePane()) << "opening again brings the window forward";

    // Moved half out of the area, it is fitted back in when opened again.
    Rect work = host->getWorkArea();
    Rect r = first->getBounds();
    // Only a strip of 50 pixels stays inside the area. Opening b's window next puts that one on
    // top, so opening a's again has to bring it forward as well as fit it in.
    first->setBounds(nullptr, Rect(Point(work.right - 50, 10), r.size()), 0);
    openWindow(p, &b);
    openWindow(p, &a);
    Rect fitted = first->getBounds();
    EXPECT_LE(fitted.right, work.right);
    EXPECT_EQ(r.size(), fitted.size());
    // Each window is listed in the launcher group "Windows" under its title.
    IMenuEntry* group = findLauncherGroup(string("Windows"), 0);
    EXPECT_EQ(2u, group->getCount());
    string name;
    group->getChild(0)->getName(name);
    EXPECT_STREQ("Routes", name.c_str());
    first->destroy();
    screen::settle();
    EXPECT_EQ(1u, group->getCount());
}

TEST_F(WindowManagerTest, SameTypeCascadesByTheCaptionHeightAndWrapsAtTheRightEdge)
{
    start();
    int step = GetSystemMetrics(SM_CYCAPTION);
    Producer* a = producer("A", "a", 1);
    Producer* b = producer("B", "b", 2);
    Producer* other = producer("C", "c", 3, "elsewhere");
    openWindow(a, nullptr);
    openWindow(b, nullptr);
    openWindow(other, nullptr);
    Rect ra = a->last->getBounds(), rb = b->last->getBounds(), rc = other->last->getBounds();
    Rect work = host->getWorkArea();
    Point size = a->last->computeSize(-1, -1);
    EXPECT_EQ(Rect(Point((work.width() - size.x) / 2, (work.height() - size.y) / 2), size), ra)
        << "no stored bounds: centred at the preferred size";
    EXPECT_EQ(ra.left + step, rb.left);
    EXPECT_EQ(ra.top + step, rb.top);
    EXPECT_EQ(ra.left, rc.left) << "another type does not cascade";

    // Windows nearly as wide as the area: the shifted copy would leave it on the right,
    // so it starts again at the left edge, keeping its width and its step down.
    closeAllWindows();
    screen::settle();
    // A centred window of width w in an area of width W has its right edge at (W + w) / 2, so a
    // shift by step leaves the area once w is more than W - 2 * step. The body alone is W - step -
    // 7 wide, enough when step is above 7: with W = 880 and step = 23 it is 850, against a limit
    // of 834.
    int body = work.width() - step - 7 - 0;
    Producer* wide = producer("Wide", "w1", 4);
    Producer* wide2 = producer("Wide2", "w2", 5);
    wide->pref = wide2->pref = Point(body, 100);
    openWindow(wide, nullptr);
    openWindow(wide2, nullptr);
    Rect w1 = wide->last->getBounds(), w2 = wide2->last->getBounds();
    ASSERT_GT(w1.left + step + w1.width(), work.right) << "the test needs a window that would leave the area";
    EXPECT_EQ(0, w2.left);
    EXPECT_EQ(w1.top + step, w2.top);
    EXPECT_EQ(w1.width(), w2.width());
}

TEST_F(WindowManagerTest, CloseAndReopenRestoresBoundsMaximisedStateAndLayout)
{
    start();
    Producer* p = producer("Addresses", "addr", 7);
    openWindow(p, nullptr);
    IWindow* w = p->last;
    Rect placed(Point(30, 40), Point(300, 200));
    w->setBounds(nullptr, placed, 0);
    p->layoutOf(w)->value = "cols=3";
    // Destroying a single window records its bounds and layout under its type and subtype, for the
    // next window of that kind.
    w->destroy();
    screen::settle();
    uint32_t id = getWindowManager()->kindRecord(string("wmtest"), string("addr"));
    ASSERT_NE(0xFFFFFFFFu, id);
    EXPECT_EQ((unsigned)WINDOW_RECORD_TYPED, settingsFlags(id)) << "a typed producer's kind record";

    openWindow(p, nullptr);
    IWindow* again = p->last;
    EXPECT_NE(w, again);
    EXPECT_EQ(placed, again->getBounds());
    EXPECT_FALSE(again->isMaximized());
    EXPECT_EQ("cols=3", p->layoutOf(again)->loaded);

    again->maximize(true);
    again->destroy();
    screen::settle();
    openWindow(p, nullptr);
    EXPECT_TRUE(p->last->isMaximized());
    // While maximised, getBounds() would give the large size; the restore bounds must still be the
    // (30, 40), 300 by 200 set on the first window.
    EXPECT_EQ(placed, p->last->getRestoreBounds()) << "the normal bounds survive a maximised close";
    EXPECT_EQ(id, getWindowManager()->kindRecord(string("wmtest"), string("addr"))) << "one record per kind";
}

TEST_F(WindowManagerTest, SavedOpenListReopensInOrderWithTheFirstOnTop)
{
    // With answers given at once the whole restore runs inside start(), so its results can be
    // checked right after the call.
    provider->answerAtOnce = true;
    start();
    Producer* a = producer("A", "a", 1);
    Producer* b = producer("B", "b", 2);
    Producer* c = producer("C", "c", 3);
    // Opened from C to A, so that A ends on top and the saved list begins with A.
    openWindow(c, nullptr);
    openWindow(b, nullptr);
    openWindow(a, nullptr);
    a->layoutOf(a->last)->value = "a-layout";
    ASSERT_EQ((std::vector<std::string>{"A", "B", "C"}), paneTitles());
    saveAllWindows(mainRecord());
    std::vector<unsigned> open = ids("open");
    ASSERT_EQ(3u, open.size());
    // (Read before looking the records up: a look-up sets the flags it gives.)
    EXPECT_EQ((unsigned)WINDOW_RECORD_SESSION, settingsFlags(open[0]));
    string* type = getSettings(open[0], nullptr, 0)->get(string("subtype"));
    ASSERT_TRUE(type);
    EXPECT_STREQ("a", type->c_str()) << "topmost first";
    unsigned tid = 0;
    // open[2] belongs to C, the lowest window, whose producer has the id 3.
    EXPECT_TRUE(unpackData(getSettings(open[2], nullptr, 0)->get(string("tid")), tid));
    EXPECT_EQ(3u, tid);

    closeAllWindows();
    screen::settle();
    EXPECT_EQ(0u, area->getPaneCount());
    host->log.clear();
    start();
    // The lookups go out in list order, "a" first, although the windows are then opened from the
    // end of the list.
    ASSERT_EQ(3u, provider->asks.size());
    EXPECT_EQ("a", provider->asks[0].key);
    EXPECT_EQ(1u, provider->asks[0].tid);
    EXPECT_EQ((std::vector<std::string>{"A", "B", "C"}), paneTitles()) << "c, then b, then a: a ends on top";
    EXPECT_EQ(area->getPane(0), area->getActivePane());
    EXPECT_EQ("a-layout", a->layoutOf(a->last)->loaded);
    EXPECT_EQ((std::vector<std::string>{"begin", "end"}), host->log);
    EXPECT_TRUE(area->isVisible());
    for (unsigned id : open)
        EXPECT_EQ(nullptr, getSettings(id, nullptr, 0)) << "restored records leave the store";
}

// Each save replaces the previous one's records, and a restore takes its records out:
// the store stays the same size however often the session is saved and reloaded.
TEST_F(WindowManagerTest, RepeatedSavesAndReloadsKeepTheStoreFlat)
{
    provider->answerAtOnce = true;
    start();
    Producer* a = producer("A", "a", 1);
    Producer* b = producer("B", "b", 2);
    openWindow(a, nullptr);
    openWindow(b, nullptr);
    // Closed once: its kind is remembered in a record of its own, which stays.
    b->last->destroy();
    screen::settle();
    openWindow(b, nullptr);
    saveAllWindows(mainRecord());
    // This count is the yardstick for the rounds below; it includes b's kind record and the
    // session records of a and b.
    size_t saved = settingsIds().size();
    saveAllWindows(mainRecord());
    EXPECT_EQ(saved, settingsIds().size()) << "a second save in a row";
    for (int round = 0; round < 4; round++) {
        saveCloseAndRestart();
        EXPECT_EQ((std::vector<std::string>{"B", "A"}), paneTitles()) << "round " << round;
        // The restore has taken the session records out, so a new save has to put fresh ones in
        // before the count can be compared with the first.
        saveAllWindows(mainRecord());
        EXPECT_EQ(saved, settingsIds().size()) << "round " << round;
    }
    EXPECT_EQ(2u, ids("open").size());
}

TEST_F(WindowManagerTest, LateDoubledAndMissingAnswersAndTheGiveUp)
{
    start();
    Producer* a = producer("A", "a", 1);
    Producer* b = producer("B", "b", 2);
    Producer* c = producer("C", "c", 3);
    openWindow(c, nullptr);
    openWindow(b, nullptr);
    openWindow(a, nullptr);
    // Nothing is answered yet: asks 0, 1 and 2 are those of A, B and C, from the topmost down.
    saveCloseAndRestart();
    ASSERT_EQ(3u, provider->asks.size());
    EXPECT_EQ(3u, getWindowManager()->objectsAwaited());

    provider->answer(0);
    provider->answer(0);  // the same provider answering again counts once
    EXPECT_EQ(2u, getWindowManager()->objectsAwaited());
    EXPECT_EQ(0u, area->getPaneCount());
    // 5999 ms pass without effect; the one that follows completes the 6000 and opens A alone.
    clock.advance(WINDOW_RESTORE_TIMEOUT_MS - 1);
    EXPECT_EQ(0u, area->getPaneCount());
    clock.advance(1);
    EXPECT_EQ((std::vector<std::string>{"A"}), paneTitles()) << "the give-up opens what has arrived";
    EXPECT_EQ((std::vector<std::string>{"begin", "end"}), host->log);
    EXPECT_EQ(0u, getWindowManager()->objectsAwaited());
    provider->answer(1);  // b, after the give-up
    EXPECT_EQ((std::vector<std::string>{"A"}), paneTitles()) << "too late: dropped";

    // A second restore of C, B, A: c's answer of the first restore comes now and must not
    // count as the first slot of this one (which is c's again, with another record).
    openWindow(b, nullptr);
    openWindow(c, nullptr);
    // The index of the next ask, here 3. The new restore then adds 3, 4 and 5 for c, b and a,
    // while 0 to 2 remain the questions of the first one.
    size_t first = provider->asks.size();
    saveCloseAndRestart();
    ASSERT_EQ(first + 3, provider->asks.size());
    EXPECT_EQ("c", provider->asks[first].key);
    // Ask 2 is c's from the first restore, so all three slots of the new one stay open.
    provider->answer(2);
    EXPECT_EQ(3u, getWindowManager()->objectsAwaited());
    // A null answer still settles its slot: together with b's answer after it, one of three is
    // left.
    provider->asks[first].consumer->consume(nullptr);  // nothing found for c this time
    provider->answer(first + 1);
    EXPECT_EQ(1u, getWindowManager()->objectsAwaited());
    EXPECT_EQ(0u, area->getPaneCount());
    // The last answer opens the windows at once, without the timer.
    provider->answer(first + 2);
    EXPECT_EQ(0u, getWindowManager()->objectsAwaited());
    EXPECT_EQ((std::vector<std::string>{"B", "A"}), paneTitles()) << "the first of \"open\" ends on top";
    host->log.clear();
    clock.advance(WINDOW_RESTORE_TIMEOUT_MS);
    EXPECT_EQ(2u, area->getPaneCount()) << "the give-up of a finished restore does nothing";
    EXPECT_TRUE(host->log.empty());
}

TEST_F(WindowManagerTest, TheGiveUpOfAnEarlierRestoreDoesNotCutALaterOneShort)
{
    start();
    Producer* a = producer("A", "a", 1);
    Producer* b = producer("B", "b", 2);
    openWindow(a, nullptr);
    saveCloseAndRestart();  // restore 1 of A at time 0, left unanswered
    ASSERT_EQ(1u, provider->asks.size());
    clock.advance(3000);
    // A is not open here, since restore 1 is still unanswered, so the list saved next holds B
    // alone.
    openWindow(b, nullptr);
    saveCloseAndRestart();  // restore 2 of B at time 3000
    ASSERT_EQ(2u, provider->asks.size());
    provider->answer(0);  // restore 1's A: not B's slot
    EXPECT_EQ(1u, getWindowManager()->objectsAwaited());
    clock.advance(3000);  // restore 1's deadline
    EXPECT_EQ(1u, getWindowManager()->objectsAwaited()) << "restore 1's timer went when restore 2 began";
    EXPECT_EQ(0u, area->getPaneCount());
    EXPECT_TRUE(host->log.empty());
    // The clock now stands at 9000 ms: restore 2 began at 3000 and has had its full 6000. It
    // reports begin and end although it has no window to open.
    clock.advance(3000);
    EXPECT_EQ(0u, getWindowManager()->objectsAwaited());
    EXPECT_EQ((std::vector<std::string>{"begin", "end"}), host->log);
    EXPECT_EQ(0u, area->getPaneCount()) << "B never arrived; A was never asked for by this restore";
}

TEST_F(WindowManagerTest, EmptyOpenListAndUntypedRecords)
{
    start();
    EXPECT_EQ((std::vector<std::string>{"begin", "end"}), host->log) << "nothing to restore: begin and end at once";
    host->log.clear();
    clock.advance(WINDOW_RESTORE_TIMEOUT_MS);
    EXPECT_TRUE(host->log.empty());

    // An "open" entry whose record names no kind is an empty slot and stays in the store;
    // one whose record is gone is an empty slot too.
    unsigned bare = 0xFFFFFFFFu;
    // SETTINGS_NEW makes a record and puts its id into bare. The record has bounds but neither
    // type nor subtype, so there is no provider to ask.
    getSettings(SETTINGS_NEW, &bare, 0)->set(string("bounds"), packRect(Rect(Point(1, 1), Point(50, 50))));
    string open = packData(bare);
    // The value becomes two packed ids in a row, eight bytes in the form ids() reads: the bare
    // record, then an id that has no record.
    open.append(packData(0x7777u));
    mainRecord()->set(string("open"), open);
    stopWindowManager();
    // Neither entry leads to a lookup, so nothing is awaited and the restore is over before
    // start() returns.
    start();
    EXPECT_EQ((std::vector<std::string>{"begin", "end"}), host->log);
    EXPECT_NE(nullptr, getSettings(bare, nullptr, 0));
    EXPECT_EQ(0u, area->getPaneCount());
    // Started twice (as when a session is opened in the running main window): one gap
    // row above "Windows", not two.
    IMenuEntry* root = getLauncherRoot();
    int gaps = 0;
    string name;
    for (unsigned i = 0; i < root->getCount(); ++i) {
        root->getChild(i)->getName(name);
        // The comparison adds 1 for an entry with an empty name, which is how a gap row appears
        // among the root's entries.
        gaps += name.length() == 0;
    }
    EXPECT_EQ(1, gaps);
}

TEST_F(WindowManagerTest, CloseAllWritesNoPlacements)
{
    start();
    Producer* p = producer("P", "p", 1);
    openWindow(p, nullptr);
    closeAllWindows();
    screen::settle();
    EXPECT_EQ(0u, area->getPaneCount());
    // 0xFFFFFFFF means that no record exists for this kind; destroying the window on its own would
    // have made one.
    EXPECT_EQ(0xFFFFFFFFu, getWindowManager()->kindRecord(string("wmtest"), string("p")));
    EXPECT_EQ(0u, findLauncherGroup(string("Windows"), 0)->getCount());

    // Stopped: windows stay open, closing them remembers nothing.
    openWindow(p, nullptr);
    // Stopping leaves the pane open, but the manager no longer records its end, so the destroy
    // below makes no kind record.
    stopWindowManager();
    EXPECT_FALSE(isWindowManagerRunning());
    EXPECT_EQ(1u, area->getPaneCount());
    p->last->destroy();
    screen::settle();
    EXPECT_EQ(0xFFFFFFFFu, getWindowManager()->kindRecord(string("wmtest"), string("p")));
}

}  // namespace
