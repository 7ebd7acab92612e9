// Null windows and the window notifier: message delivery to listeners, and
// registration changes while a notification runs.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "tests/toolkit/screen.h"
#include "vuz/window/notifier.h"
#include "vuz/window/null_window.h"
#include "vuz/window/window_event.h"

namespace {

// Runs real and plain windows through delivery, and checks what a recording listener saw. Each
// event bumps the listener's call count, may append its tag to a log shared between listeners, and
// last runs an optional action, through which a test destroys the window or edits registrations in
// the middle of a delivery. The constructor and destructor keep this counter, so a test that
// compares it before and after learns whether the references to its listeners were dropped.
int g_live = 0;

class Recorder : public EventListener {
public:
    explicit Recorder(std::vector<int>* log = nullptr, int tag = 0) : log(log), tag(tag) { ++g_live; }
    ~Recorder() override { --g_live; }
    void onEvent(IEvent* e) override
    {
        // An event of another type still counts as a call but leaves source, wParam and lParam as
        // the last message set them.
        if (MsgEvent* m = dynamic_cast<MsgEvent*>(e)) {
            source = m->getSource();
            wParam = m->getWParam();
            lParam = m->getLParam();
        }
        ++calls;
        if (log)
            log->push_back(tag);
        // Runs after the count and log are updated, so the log keeps delivery order even when the
        // action changes registrations. An empty function is skipped.
        if (action)
            action();
    }
    std::vector<int>* log;
    int tag;
    int calls = 0;
    IBase* source = nullptr;
    uint64_t wParam = 0;
    int64_t lParam = 0;
    std::function<void()> action;
};

// A plain unrealized window to register against: the notifier needs only its address.
class Plain : public IWindow {};

}  // namespace

TEST(NullWindow, DeliversItsMessageWhetherPostedOrSent)
{
    Reference<Recorder> r(new Recorder);
    Reference<IWindow> w(createNullWindow(0x8001, r));
    ASSERT_TRUE(w);
    ASSERT_TRUE(w->isRealized());
    EXPECT_FALSE(IsWindowVisible(w->getHandle()));
    EXPECT_EQ(w->getClass().compare("halvenix_null"), 0);

    ASSERT_TRUE(PostMessageA(w->getHandle(), 0x8001, 0x1234, -5));
    // A posted message waits in this thread's queue, so the loop has to run before the count can
    // change.
    EXPECT_TRUE(screen::pumpUntil([&] { return r->calls == 1; }));
    EXPECT_EQ(r->source, static_cast<IBase*>(w.get()));
    EXPECT_EQ(r->wParam, 0x1234u);
    EXPECT_EQ(r->lParam, -5);

    // Sending to a window of the same thread calls its procedure directly, so the count is checked
    // without pumping.
    EXPECT_EQ(SendMessageA(w->getHandle(), 0x8001, 7, 8), 0);
    EXPECT_EQ(r->calls, 2);
    EXPECT_EQ(r->wParam, 7u);

    // Other messages get the default handling and never reach the listener.
    SendMessageA(w->getHandle(), 0x8002, 1, 1);
    SetWindowTextA(w->getHandle(), "abc");
    EXPECT_EQ(w->getText().compare("abc"), 0);
    EXPECT_EQ(r->calls, 2);
    w->destroy();
    EXPECT_FALSE(w->isRealized());
}

TEST(NullWindow, DestroyFromInsideItsOwnListenerIsSafe)
{
    int before = g_live;
    {
        Recorder* r = new Recorder;
        IWindow* w = createNullWindow(0x8001, r);
        // This hold keeps the window object, and through it the listener, valid after destroy()
        // returns, so r->calls can still be read below.
        w->retain();
        r->action = [w] { w->destroy(); };
        // Taken before the message, because the window is destroyed by the time IsWindow asks
        // about it.
        HWND h = w->getHandle();
        SendMessageA(h, 0x8001, 0, 0);
        EXPECT_FALSE(IsWindow(h));
        EXPECT_EQ(r->calls, 1);
        w->release();  // the last reference: window and listener go
    }
    EXPECT_EQ(g_live, before);
}

TEST(WindowNotifier, MatchesCodeAndValueWithZeroAsWildcard)
{
    Reference<IWindow> w(new Plain);
    WindowNotifier* n = getWindowNotifier();
    Reference<Recorder> any(new Recorder), cmd9(new Recorder), cmdAny(new Recorder);
    n->addListener(w, any, 0, 0);
    n->addListener(w, cmd9, WM_COMMAND, 9);
    n->addListener(w, cmdAny, WM_COMMAND, 0);
    Reference<WindowEvent> e(createWindowEvent(w, WM_COMMAND, 9));
    // The first call matches all three listeners, value 3 misses cmd9, and WM_NOTIFY reaches only
    // the full wildcard: 3, 1 and 2 calls.
    n->notify(w, WM_COMMAND, 9, e);
    n->notify(w, WM_COMMAND, 3, e);
    n->notify(w, WM_NOTIFY, 9, e);
    EXPECT_EQ(any->calls, 3);
    EXPECT_EQ(cmd9->calls, 1);
    EXPECT_EQ(cmdAny->calls, 2);
    n->removeAll(w);
    EXPECT_EQ(n->countListeners(w), 0u);
    n->notify(w, WM_COMMAND, 9, e);
    EXPECT_EQ(any->calls, 3);
}

TEST(WindowNotifier, RemovalDuringANotification)
{
    Reference<IWindow> w(new Plain);
    WindowNotifier* n = getWindowNotifier();
    std::vector<int> log;
    int before = g_live;
    // No Reference is kept here, so the registrations must hold these recorders, and the final
    // g_live check shows they let go.
    Recorder* self = new Recorder(&log, 1);
    Recorder* remover = new Recorder(&log, 2);
    Recorder* victim = new Recorder(&log, 3);
    n->addListener(w, self, 5, 0);
    n->addListener(w, remover, 5, 0);
    n->addListener(w, victim, 5, 0);
    self->action = [&] { n->removeListener(w, self, 5, 0); };
    remover->action = [&] {
        n->removeListener(w, victim, 5, 0);
        n->removeListener(w, victim, 5, 0);  // twice: must not unpin the notification's hold
        n->addListener(w, new Recorder(&log, 4), 5, 0);
    };
    Reference<WindowEvent> e(createWindowEvent(w, 5, 0));
    n->notify(w, 5, 0, e);
    // The victim is still called by this notification (it comes later), then
    // erased; the one added meanwhile waits for the next notification.
    EXPECT_EQ(log, (std::vector<int>{1, 2, 3}));
    // Four were registered in all; self and victim are gone, leaving remover and the new one.
    EXPECT_EQ(n->countListeners(w), 2u);
    log.clear();
    // Disarmed because a second run would use the victim's pointer after its registration was
    // erased, and would add yet another recorder.
    remover->action = nullptr;
    n->notify(w, 5, 0, e);
    EXPECT_EQ(log, (std::vector<int>{2, 4}));
    n->removeAll(w);
    EXPECT_EQ(g_live, before);
}

TEST(WindowNotifier, DestroyListenersHearCodeTwoOnceThenAreForgotten)
{
    Reference<Recorder> r(new Recorder);
    IWindow* seen = nullptr;
    r->action = nullptr;
    Reference<IWindow> w(createNullWindow(0x8001, nullptr));
    w->addDestroyListener(r);
    Reference<Recorder> other(new Recorder);
    getWindowNotifier()->addListener(w, other, WM_COMMAND, 0);
    w->destroy();
    EXPECT_EQ(r->calls, 1);
    // Its WM_COMMAND filter does not match the destroy notification, yet its registration must
    // vanish with the window as well.
    EXPECT_EQ(other->calls, 0);
    EXPECT_EQ(getWindowNotifier()->countListeners(w), 0u);
    (void)seen;
}
