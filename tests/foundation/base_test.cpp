/*
 * Checks the intrusive counting of IBase and Reference by following an object's count and the
 * moment it dies. An object starts at count 0, a Reference adds one while it holds it, and the
 * release that brings the count to zero or below deletes it. The destructors of Tracked and Both
 * bump one shared deletions counter, which the fixture clears before each test. Later tests cover
 * copied objects, several interfaces over one count, and lookup by cast id.
 */
#include "foundation/base.h"

#include <gtest/gtest.h>

namespace {

// Counts deletions so that double deletes and leaks both show.
int deletions = 0;

class Tracked : public virtual IBase {
public:
    ~Tracked() override { ++deletions; }
};

// Two interfaces over one object: with virtual IBase everywhere it has one count.
class Both : public IEvent, public IEventSource {
public:
    ~Both() override { ++deletions; }
    void addListener(EventListener*) override {}
    void removeListener(EventListener*) override {}
};

class BaseTest : public ::testing::Test {
protected:
    void SetUp() override { deletions = 0; }
};

// Expects an object at count 0. The local Reference raises it to 1 and deletes the object on
// return, so the caller's pointer dangles afterwards.
void keepAndDrop(IBase* object)
{
    Reference<IBase> held(object);
    EXPECT_EQ(1, object->refCount());
}

TEST_F(BaseTest, FactoryResultStoredAndDroppedIsDeletedOnce)
{
    Tracked* t = new Tracked;
    EXPECT_EQ(0, t->refCount());
    keepAndDrop(t);
    EXPECT_EQ(1, deletions);
}

TEST_F(BaseTest, ReleaseDeletesAtZeroOrBelowOnly)
{
    Tracked* never = new Tracked;
    never->release();  // count 0 -> -1: deleted
    EXPECT_EQ(1, deletions);

    Tracked* twice = new Tracked;
    twice->retain();
    twice->retain();
    twice->release();
    EXPECT_EQ(1, deletions);
    EXPECT_EQ(1, twice->refCount());
    twice->release();
    EXPECT_EQ(2, deletions);
}

TEST_F(BaseTest, SelfAssignmentOfTheOnlyReferenceKeepsTheObject)
{
    Reference<Tracked> r(new Tracked);
    Tracked* raw = r.get();
    // Stores the pointer already held. Releasing the old value before retaining the new one would
    // take the count from 1 to 0 and delete the object being stored.
    r = raw;
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(1, raw->refCount());
    const Reference<Tracked>& same = r;
    r = same;
    EXPECT_EQ(0, deletions);
    EXPECT_EQ(1, raw->refCount());
    r = nullptr;
    EXPECT_EQ(1, deletions);
}

TEST_F(BaseTest, ReferenceCopyMoveAndConversionKeepCountsRight)
{
    Tracked* t = new Tracked;
    {
        Reference<Tracked> a(t);
        Reference<Tracked> b(a);
        EXPECT_EQ(2, t->refCount());
        Reference<IBase> up(a);  // to a base interface: same object, same count
        EXPECT_EQ(3, t->refCount());
        Reference<IBase> assigned;
        assigned = a;
        EXPECT_EQ(4, t->refCount());
        // Both sides already hold t, so one retain and one release cancel out and the count stays
        // at 4.
        assigned = up;
        EXPECT_EQ(4, t->refCount());
        assigned = nullptr;
        // The move takes over b's share instead of adding one. With assigned cleared, the holders
        // are a, up and moved, hence 3.
        Reference<Tracked> moved(static_cast<Reference<Tracked>&&>(b));
        EXPECT_EQ(nullptr, b.get());
        EXPECT_EQ(3, t->refCount());
        Reference<Tracked> other(new Tracked);
        other = static_cast<Reference<Tracked>&&>(moved);  // drops the second object
        EXPECT_EQ(1, deletions);
        EXPECT_EQ(3, t->refCount());
    }
    // Leaving the block drops a, up and other, taking t from 3 to 0; this is the second deletion
    // after the object other first held.
    EXPECT_EQ(2, deletions);
    Reference<Tracked> empty;
    empty = nullptr;  // null in, null out, nothing touched
    EXPECT_EQ(nullptr, empty.get());
}

// An object whose destructor looks at the Reference that held it must not find
// itself there any more.
Reference<IBase>* watched = nullptr;
// A start value that is neither null nor a real object, so the comparison fails if the destructor
// never ran.
IBase* seenInDestructor = reinterpret_cast<IBase*>(1);

class Watcher : public virtual IBase {
public:
    ~Watcher() override { seenInDestructor = watched->get(); }
};

TEST_F(BaseTest, ReplacedObjectSeesTheNewPointerWhileDying)
{
    Reference<IBase> r(new Watcher);
    watched = &r;
    Tracked* next = new Tracked;
    // The Watcher dies inside this assignment and reads r through watched, so r must hold next
    // before the old object is released.
    r = next;
    EXPECT_EQ(next, seenInDestructor);
    watched = nullptr;
}

TEST_F(BaseTest, CopiedObjectStartsWithItsOwnCount)
{
    // These objects live on the stack, so their counts must never be released down to zero, which
    // would delete them.
    Tracked original;
    original.retain();
    original.retain();
    Tracked copy(original);
    EXPECT_EQ(0, copy.refCount());
    copy.retain();
    // Assignment copies the contents but not the count: copy stays at 1 and original at 2.
    copy = original;
    EXPECT_EQ(1, copy.refCount());
    EXPECT_EQ(2, original.refCount());
}

TEST_F(BaseTest, TwoInterfacesShareOneCount)
{
    Both* both = new Both;
    IEvent* asEvent = both;
    IEventSource* asSource = both;
    EXPECT_EQ(static_cast<IBase*>(asEvent), static_cast<IBase*>(asSource));
    {
        Reference<IEvent> e(asEvent);
        Reference<IEventSource> s(asSource);
        EXPECT_EQ(2, asEvent->refCount());
        EXPECT_EQ(2, asSource->refCount());
        e = nullptr;
        EXPECT_EQ(0, deletions);
        EXPECT_EQ(1, both->refCount());
    }
    EXPECT_EQ(1, deletions);
}

TEST_F(BaseTest, CastAnswersOwnIdsOnly)
{
    Reference<Both> both(new Both);
    Reference<Tracked> plain(new Tracked);
    // The expected pointer is converted to IEventSource first, because that base may sit at
    // another address than the Both object itself.
    EXPECT_EQ(static_cast<IEventSource*>(both.get()), both->cast(CAST_EVENT_SOURCE));
    EXPECT_EQ(static_cast<IEventSource*>(both.get()), castTo<IEventSource>(both.get(), CAST_EVENT_SOURCE));
    EXPECT_EQ(nullptr, both->cast(CAST_WINDOW));
    EXPECT_EQ(nullptr, both->cast(CAST_ENUM));
    EXPECT_EQ(nullptr, plain->cast(CAST_EVENT_SOURCE));
    EXPECT_EQ(nullptr, plain->cast(0));
    EXPECT_EQ(nullptr, castTo<IEventSource>(nullptr, CAST_EVENT_SOURCE));
}

}  // namespace
