/*
 * Checks how events reach methods and plain functions through listeners, and who keeps whom alive
 * on the way. A listener starts with a count of zero; Source takes a Reference when it is added
 * and drops it at removal, which deletes a listener nobody else holds. Targets and probes add to
 * one shared deletion counter, which the fixture resets before each test, so lifetimes can be read
 * from numbers. The plain binder leaves its target's count alone, while the ref binder holds the
 * target until it goes itself.
 */
#include "foundation/listener.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

int deletions = 0;

class Counted : public virtual IBase {
public:
    ~Counted() override { ++deletions; }
};

// A minimal source that keeps one Reference per subscribed listener.
class Source : public IEventSource {
public:
    void addListener(EventListener* l) override { listeners.push_back(Reference<EventListener>(l)); }
    // Only the first match goes, so a listener added twice stays subscribed once. It returns
    // straight after the erase, as the indexes have shifted and l may already be deleted.
    void removeListener(EventListener* l) override
    {
        for (size_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i].get() == l) {
                listeners.erase(listeners.begin() + i);
                return;
            }
        }
    }
    void fire(IEvent* e)
    {
        // The pass runs over a copy whose References keep each listener alive until the end. A
        // listener may therefore add or remove entries, itself included, without upsetting the
        // loop; changes count from the next fire.
        std::vector<Reference<EventListener>> copy(listeners);
        for (size_t i = 0; i < copy.size(); ++i)
            copy[i]->onEvent(e);
    }
    std::vector<Reference<EventListener>> listeners;
};

class Target : public virtual IBase {
public:
    ~Target() override { ++deletions; }
    void onPlain(IEvent* e) { plainCalls++, lastEvent = e; }
    virtual void onVirtual(IEvent*) { baseCalls++; }
    int plainCalls = 0;
    int baseCalls = 0;
    // Not retained: good for comparing with an event that the test still holds, not for reading it
    // later.
    IEvent* lastEvent = nullptr;
};

class DerivedTarget : public Target {
public:
    // Doesn't call the base method, so a call bound to Target's own version would show up in
    // baseCalls.
    void onVirtual(IEvent*) override { derivedCalls++; }
    int derivedCalls = 0;
};

// Counts its own deletion too, so listener lifetimes can be checked.
class ProbeListener : public EventListener {
public:
    ~ProbeListener() override { ++deletions; }
    void onEvent(IEvent*) override {}
};

class ListenerTest : public ::testing::Test {
protected:
    void SetUp() override { deletions = 0; }
};

TEST_F(ListenerTest, RegisteredBinderGoesAtRemovalAndTargetIsUntouched)
{
    Target target;  // on the stack: a retain or release by the binder would show
    Source source;
    EventListener* l = createListener(&target, &Target::onPlain);
    EXPECT_EQ(0, l->refCount());
    source.addListener(l);
    EXPECT_EQ(1, l->refCount());
    Reference<IEvent> e(new IEvent);
    source.fire(e);
    EXPECT_EQ(1, target.plainCalls);
    EXPECT_EQ(e.get(), target.lastEvent);
    EXPECT_EQ(0, target.refCount());

    // The same lifetime rules hold for every listener: removal deletes.
    ProbeListener* probe = new ProbeListener;
    // Adding takes the probe's count from 0 to 1 and removal takes it back to 0, which deletes it.
    source.addListener(probe);
    source.removeListener(probe);
    EXPECT_EQ(1, deletions);

    // The source held the only reference, so l must not be used after this.
    source.removeListener(l);
    EXPECT_TRUE(source.listeners.empty());
    EXPECT_EQ(0, target.refCount());
    EXPECT_EQ(1, deletions);  // the probe only; the target lives on
}

TEST_F(ListenerTest, RefBinderKeepsItsTargetUntilTheBinderGoes)
{
    Target* target = new Target;
    Reference<Target> owner(target);
    Reference<EventListener> l(createRefListener(target, &Target::onPlain));
    // One count is owner's, the other the binder's. With owner cleared, the binder's alone keeps
    // target valid for the reads below.
    EXPECT_EQ(2, target->refCount());
    owner = nullptr;
    EXPECT_EQ(0, deletions);
    l->onEvent(nullptr);
    EXPECT_EQ(1, target->plainCalls);
    l = nullptr;
    EXPECT_EQ(1, deletions);
}

TEST_F(ListenerTest, VirtualMethodCallsTheDynamicOverride)
{
    DerivedTarget target;
    // The cast makes this a binding to the base class; the next one takes the derived pointer with
    // the same base method. Both must end in the override, hence two derived calls.
    Reference<EventListener> viaBase(createListener(static_cast<Target*>(&target), &Target::onVirtual));
    Reference<EventListener> viaDerived(createListener(&target, &Target::onVirtual));
    viaBase->onEvent(nullptr);
    viaDerived->onEvent(nullptr);
    EXPECT_EQ(2, target.derivedCalls);
    EXPECT_EQ(0, target.baseCalls);
}

IEvent* functionSaw = nullptr;
int functionCalls = 0;
void plainFunction(IEvent* e)
{
    functionSaw = e;
    functionCalls++;
}

TEST_F(ListenerTest, FunctionListenerAndNullTargets)
{
    Reference<IEvent> e(new IEvent);
    Reference<EventListener> f(new FunctionListener(plainFunction));
    f->onEvent(e);
    EXPECT_EQ(e.get(), functionSaw);
    EXPECT_EQ(1, functionCalls);

    // Nothing to call: nothing happens, nothing crashes.
    Reference<EventListener> none(new FunctionListener(nullptr));
    none->onEvent(e);
    // A bare nullptr names no class, so the cast supplies the target type.
    Reference<EventListener> noTarget(createListener(static_cast<Target*>(nullptr), &Target::onPlain));
    noTarget->onEvent(e);
    Reference<EventListener> noRefTarget(createRefListener(static_cast<Target*>(nullptr), &Target::onPlain));
    noRefTarget->onEvent(e);
    EXPECT_EQ(1, functionCalls);
}

TEST_F(ListenerTest, UnregisteredListenerIsReleasedOnceByItsMaker)
{
    Target target;
    EventListener* l = createListener(&target, &Target::onPlain);
    l->onEvent(nullptr);
    // No source ever took a reference, so the maker gives the listener up with this single
    // release. The target on the stack must not be released along with it.
    l->release();
    EXPECT_EQ(1, target.plainCalls);
    EXPECT_EQ(0, deletions);
}

}  // namespace
