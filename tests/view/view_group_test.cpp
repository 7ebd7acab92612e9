// View groups: validation order, resolutions and their completion, object events.
#include <gtest/gtest.h>

#include "api/container/object_map.h"
#include "tests/view/fake_view.h"
#include "vuz/view/view_group.h"

namespace {

class FakeObject : public IObject {
public:
    IPacker* getPacker() override { return nullptr; }
};

// Plays the object's owner: it keeps the listener registered last and passes events to it on
// demand. Submit and refresh do nothing, as these tests look only at registration and at how the
// group reacts to events.
class FakeOwner : public IObjectOwner {
public:
    void addObjectListener(IObject* o, EventListener* l) override
    {
        object = o;
        listener = l;
    }
    void removeObjectListener(IObject* o, EventListener* l) override
    {
        // Cleared only for the registered listener, while the count below rises on every call. A
        // removal with the wrong listener would therefore show as a count of 1 with the listener
        // still set.
        if (l == listener.get())
            listener = nullptr;
        ++removals;
    }
    void submit(IObject*, EventListener*) override {}
    void refresh(IObject*, uint32_t) override {}
    bool policiesKnown() override { return true; }
    bool canChange() override { return true; }
    string getTypeKey() override { return string("fake"); }
    // Needs a registered listener, so the event test asserts one before its first call.
    void fire(uint32_t kind)
    {
        Reference<IEvent> e(new MapEvent(nullptr, kind, 1, false));
        listener->onEvent(e);
    }

    IObject* object = nullptr;
    // A counted reference, held while the group is alive. The unregistering test relies on the
    // group still being destroyed when its own last reference goes.
    Reference<EventListener> listener;
    int removals = 0;
};

struct Counter : EventListener {
    int calls = 0;
    void onEvent(IEvent*) override { ++calls; }
};

// The order of the members matters: the group is built from the object and the owner, and it is
// destroyed before them, so the owner still exists when the group unregisters.
struct GroupFixture : ::testing::Test {
    Reference<FakeObject> object{new FakeObject};
    Reference<FakeOwner> owner{new FakeOwner};
    Reference<ViewGroup> group{createViewGroup(object, owner)};
    // Returns a plain pointer to a view that the group keeps, so it is good only while the group
    // lives.
    FakeView* add(const char* name)
    {
        FakeView* v = new FakeView(name);
        group->add(name, v);
        return v;
    }
};

TEST_F(GroupFixture, EmptyGroup)
{
    // Filled beforehand to show that a successful validation leaves both strings alone.
    string caption("keep"), text("keep");
    EXPECT_FALSE(group->anyModified());
    EXPECT_TRUE(group->validate(caption, text));
    EXPECT_EQ(string("keep"), caption);
    EXPECT_EQ(string("keep"), text);
    Reference<Counter> unused(new Counter);
    // With no resolution pending there is nothing to wait for, so the listener is refused.
    EXPECT_FALSE(group->setListener(unused));
    EXPECT_EQ(object.get(), group->object());
}

TEST_F(GroupFixture, FindByNameKeepsItsOwnCopy)
{
    char name[8] = "addr";
    FakeView* a = new FakeView("a");
    group->add(name, a);
    // A view may have no name, and then neither an empty nor a null name finds it.
    group->add(nullptr, new FakeView("unnamed"));
    name[0] = 'x';  // the caller's buffer changes: the group kept its own text
    EXPECT_EQ(a, group->find("addr"));
    EXPECT_EQ(nullptr, group->find("xddr"));
    EXPECT_EQ(nullptr, group->find(""));
    EXPECT_EQ(nullptr, group->find(nullptr));
}

TEST_F(GroupFixture, FirstInvalidViewGivesTheErrorAndDisabledOrHiddenAreSkipped)
{
    FakeView* ok = add("ok");
    FakeView* disabled = add("disabled");
    FakeView* hidden = add("hidden");
    FakeView* bad1 = add("bad1");
    FakeView* bad2 = add("bad2");
    disabled->valid = false;
    disabled->disable();
    hidden->valid = false;
    hidden->hide();
    bad1->valid = false;
    bad2->valid = false;
    string caption, text;
    EXPECT_FALSE(group->validate(caption, text));
    EXPECT_EQ(string("Wrong bad1"), caption);
    EXPECT_EQ(string("text of bad1"), text);
    EXPECT_EQ(0, ok->resolveStarts);
    EXPECT_EQ(0, disabled->resolveStarts);
    EXPECT_EQ(0, hidden->resolveStarts);
    // Validation does not stop at the first error: bad2 is asked to resolve as well, though bad1
    // has already given the text. Both decline by returning false, so nothing is left pending.
    EXPECT_EQ(1, bad1->resolveStarts);
    EXPECT_EQ(1, bad2->resolveStarts);
    EXPECT_EQ(0u, group->pendingCount());
    Reference<Counter> unused(new Counter);
    EXPECT_FALSE(group->setListener(unused));
}

TEST_F(GroupFixture, CompletionFiresOnceAfterTheLastResolution)
{
    FakeView* a = add("a");
    FakeView* b = add("b");
    a->valid = b->valid = false;
    a->resolves = b->resolves = true;
    string caption, text;
    EXPECT_FALSE(group->validate(caption, text));
    EXPECT_EQ(string("Wrong a"), caption);
    EXPECT_EQ(2u, group->pendingCount());
    Reference<Counter> done(new Counter);
    EXPECT_TRUE(group->setListener(done));
    a->finishResolve(true);
    // One of two resolutions is still running. The second one ends the wait even though it finds
    // no answer: completion means finished, not valid.
    EXPECT_EQ(0, done->calls);
    b->finishResolve(false);
    EXPECT_EQ(1, done->calls);
    // The second validation: a found its answer, b did not.
    b->resolves = false;
    EXPECT_FALSE(group->validate(caption, text));
    EXPECT_EQ(string("Wrong b"), caption);
    b->valid = true;
    EXPECT_TRUE(group->validate(caption, text));
}

TEST_F(GroupFixture, StaleCallbacksOfAnEarlierValidationCountForNothing)
{
    FakeView* a = add("a");
    a->valid = false;
    a->resolves = true;
    string caption, text;
    group->validate(caption, text);
    // Held here because the next validation replaces the callback stored in the view.
    Reference<EventListener> stale(a->pendingDone);
    group->validate(caption, text);  // counted again, with a new callback
    EXPECT_EQ(1u, group->pendingCount());
    Reference<Counter> done(new Counter);
    group->setListener(done);
    // The old callback must not lower the new count from 1 to 0, which would report completion
    // while the view is still resolving.
    stale->onEvent(nullptr);
    EXPECT_EQ(1u, group->pendingCount());
    EXPECT_EQ(0, done->calls);
    a->finishResolve(true);
    EXPECT_EQ(1, done->calls);
}

TEST_F(GroupFixture, CancelStopsResolutionsAndDropsTheListener)
{
    FakeView* a = add("a");
    a->valid = false;
    a->resolves = true;
    string caption, text;
    group->validate(caption, text);
    Reference<Counter> done(new Counter);
    group->setListener(done);
    group->cancel();
    EXPECT_EQ(1, a->cancels);
    EXPECT_EQ(1u, group->pendingCount());  // left as is until the next validate
    EXPECT_EQ(0, done->calls);
}

TEST_F(GroupFixture, ObjectEventsRefreshOnlyUntouchedViews)
{
    FakeView* edited = add("edited");
    FakeView* plain = add("plain");
    // Marks the view as holding user input, which a change event must not overwrite.
    edited->modified = true;
    ASSERT_TRUE(owner->listener);
    owner->fire(MAP_REMOVED);
    EXPECT_EQ(0, edited->loads);
    EXPECT_EQ(0, plain->loads);
    owner->fire(MAP_CHANGED);
    EXPECT_EQ(0, edited->loads);
    EXPECT_EQ(1, plain->loads);
    owner->fire(MAP_RELOAD);
    EXPECT_EQ(2, plain->loads);
    EXPECT_TRUE(group->anyModified());
    // An explicit load, unlike an event, also reloads the edited view and so discards its
    // modification.
    group->loadAll();
    EXPECT_EQ(1, edited->loads);
    EXPECT_FALSE(group->anyModified());
    group->commitAll();
    EXPECT_EQ(1, edited->commits);
    EXPECT_EQ(1, plain->commits);
}

TEST(ViewGroup, UnregistersFromItsOwnerAndOutlivingViewsReachNothing)
{
    Reference<FakeObject> object(new FakeObject);
    Reference<FakeOwner> owner(new FakeOwner);
    // Held by the test as well as by the group, so the view outlives the group with its resolution
    // unfinished.
    Reference<FakeView> survivor(new FakeView("s"));
    survivor->valid = false;
    survivor->resolves = true;
    {
        Reference<ViewGroup> group(createViewGroup(object, owner));
        group->add("s", survivor);
        string caption, text;
        group->validate(caption, text);
        group->setListener(new Counter);
    }
    EXPECT_EQ(1, owner->removals);
    EXPECT_FALSE(owner->listener);
    survivor->finishResolve(true);  // the group is gone: nothing happens
}

TEST(ViewGroup, WithoutOwnerGetsNoEvents)
{
    Reference<FakeObject> object(new FakeObject);
    Reference<ViewGroup> group(createViewGroup(object, nullptr));
    group->add("a", new FakeView("a"));
    EXPECT_EQ(1u, group->size());
}

}  // namespace
