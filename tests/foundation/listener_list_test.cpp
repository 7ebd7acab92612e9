#include "foundation/listener_list.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace {

// A listener that records its calls into a shared log and runs an action from inside
// its call; counts its own deletion so the tests can see what lives.
int liveListeners = 0;

class Step : public EventListener {
public:
    Step(std::string name, std::string* log) : name(std::move(name)), log(log) { ++liveListeners; }
    ~Step() override
    {
        --liveListeners;
        deleted = true;
    }
    void onEvent(IEvent*) override
    {
        *log += name;
        if (action)
            action();
        // Touching members after the action: ASan reports it if the action freed us.
        calls++;
    }
    std::string name;
    std::string* log;
    std::function<void()> action;
    int calls = 0;
    bool deleted = false;
};

int liveEvents = 0;
class CountedEvent : public IEvent {
public:
    CountedEvent() { ++liveEvents; }
    ~CountedEvent() override { --liveEvents; }
};

struct Fixture {
    std::string log;
    Reference<ListenerList> list{createListenerList()};
    Step* a;
    Step* b;
    Step* c;
    Fixture()
    {
        a = new Step("a", &log);
        b = new Step("b", &log);
        c = new Step("c", &log);
        list->add(a);
        list->add(b);
        list->add(c);
    }
    std::string run()
    {
        log.clear();
        Reference<IEvent> e(createEvent());
        list->notify(e);
        return log;
    }
};

}  // namespace

// Removal during a notification, by whom and of whom: which listeners the pass calls
// and which the next pass calls.
TEST(ListenerList, RemovalDuringNotification)
{
    struct Case {
        char const* what;
        char remover;
        char removed;
        char const* firstPass;
        char const* secondPass;
    };
    Case const cases[] = {
        {"self (first)", 'a', 'a', "abc", "bc"},   {"self (middle)", 'b', 'b', "abc", "ac"},
        {"an earlier one", 'b', 'a', "abc", "bc"}, {"a later one", 'a', 'c', "ab", "ab"},
        {"the next one", 'a', 'b', "ac", "ac"},
    };
    for (Case const& k : cases) {
        SCOPED_TRACE(k.what);
        Fixture f;
        auto pick = [&f](char n) { return n == 'a' ? f.a : n == 'b' ? f.b : f.c; };
        Step* remover = pick(k.remover);
        Step* removed = pick(k.removed);
        ListenerList* list = f.list;
        bool once = false;
        remover->action = [list, removed, &once] {
            if (!once) {
                once = true;
                list->remove(removed);
            }
        };
        EXPECT_EQ(k.firstPass, f.run());
        EXPECT_EQ(k.secondPass, f.run());
    }
    EXPECT_EQ(0, liveListeners);
}

TEST(ListenerList, SelfRemovingListenerLivesThroughItsCall)
{
    std::string log;
    Reference<ListenerList> list(createListenerList());
    Step* only = new Step("x", &log);
    ListenerList* l = list;
    only->action = [l, only] { l->remove(only); };
    list->add(only);
    Reference<IEvent> e(createEvent());
    list->notify(e);  // the step touches itself after removing itself: ASan watches
    EXPECT_EQ("x", log);
    EXPECT_EQ(0, liveListeners);
}

TEST(ListenerList, AddedDuringNotificationIsCalledAndDuplicatesCount)
{
    Fixture f;
    ListenerList* list = f.list;
    Step* d = new Step("d", &f.log);
    bool once = false;
    f.b->action = [list, d, &once] {
        if (!once) {
            once = true;
            list->add(d);
        }
    };
    EXPECT_EQ("abcd", f.run());
    f.list->add(f.a);
    EXPECT_EQ("abcda", f.run());
    f.list->remove(f.a);  // the first entry goes
    EXPECT_EQ("bcda", f.run());
    Step* stray = new Step("absent", &f.log);
    f.list->remove(stray);  // not listed: nothing happens, and it is still ours
    EXPECT_EQ(5, liveListeners);
    stray->release();
}

TEST(ListenerList, NestedNotificationAndDroppingTheList)
{
    std::string log;
    Reference<ListenerList> list(createListenerList());
    ListenerList* l = list;
    Step* a = new Step("a", &log);
    Step* b = new Step("b", &log);
    bool nested = false;
    a->action = [l, a, &nested] {
        if (!nested) {
            nested = true;
            Reference<IEvent> e(createEvent());
            l->notify(e);  // inner pass: a (no further nesting), b
            l->remove(a);
        }
    };
    list->add(a);
    list->add(b);
    Reference<IEvent> e(createEvent());
    l->notify(e);
    EXPECT_EQ("aabb", log);

    // A listener dropping the last hold on the list mid-pass.
    log.clear();
    b->action = [&list] { list = nullptr; };
    l->add(new Step("c", &log));
    l->notify(e);
    EXPECT_EQ("bc", log);
    EXPECT_EQ(0, liveListeners);
}

TEST(ListenerList, EventReleasedAfterNotify)
{
    Reference<ListenerList> list(createListenerList());
    list->notify(new CountedEvent);  // empty list: nobody else holds it
    EXPECT_EQ(0, liveEvents);
    std::string log;
    list->add(new Step("s", &log));
    Reference<IEvent> kept(new CountedEvent);
    list->notify(kept);
    EXPECT_EQ(1, liveEvents);
    list->notify(nullptr);  // a null event reaches the listeners as null
    EXPECT_EQ("ss", log);
}
