/*
 * Runs a form's views as one unit and tells a listener when the resolutions begun by a failed
 * validation have ended. validate counts those it starts in pending, each answer comes back
 * through a ResolveCallback and lowers the count, and the answer that brings it to zero fires the
 * listener. setListener therefore belongs after validate, which drops any earlier listener.
 */
#include "vuz/view/view_group.h"

#include <string.h>

#include "api/container/object_map.h"
#include "foundation/vector.h"

namespace {

class ResolveDoneEvent : public IEvent {};

// The completion callback handed to the views by one validate. The group detaches it
// when a later validate replaces it or when the group goes, so a view that answers
// late (or outlives the group) reaches nothing.
class ResolveCallback : public EventListener {
public:
    explicit ResolveCallback(ViewGroup* group, void (*done)(ViewGroup*)) : group(group), done(done) {}
    void onEvent(IEvent*) override
    {
        if (group)
            done(group);
    }
    void detach() { group = nullptr; }

private:
    // Not a counted reference: the group holds the callback, so counting back would keep both
    // alive.
    ViewGroup* group;
    void (*done)(ViewGroup*);
};

}  // namespace

// Parallel lists: index i means the same view in each, so an entry is added to all of them
// together.
struct ViewGroup::Entries {
    vector<Reference<IView>> views;
    vector<string> names;
    vector<unsigned char> named;  // 0 where the view was added without a name
};

ViewGroup::ViewGroup(IObject* object, IObjectOwner* owner)
    : entries(new Entries), edited(object), owner(owner), pending(0)
{
    objectListener = createListener(this, &ViewGroup::onObjectEvent);
    if (owner && object)
        owner->addObjectListener(object, objectListener);
}

ViewGroup::~ViewGroup()
{
    if (owner && edited)
        owner->removeObjectListener(edited, objectListener);
    // Views may still hold the callback after the group has gone, so its back pointer is cleared
    // before the entries are deleted.
    if (resolvedCallback)
        static_cast<ResolveCallback*>(resolvedCallback.get())->detach();
    completion = nullptr;
    delete entries;
}

void ViewGroup::add(const char* name, IView* view)
{
    entries->names.push_back(string(name ? name : ""));
    entries->named.push_back(name ? 1 : 0);
    entries->views.push_back(Reference<IView>(view));
}

IView* ViewGroup::find(const char* name)
{
    if (!name)
        return nullptr;
    for (uint32_t i = 0; i < entries->views.size(); ++i) {
        if (entries->named.begin()[i] && entries->names.begin()[i] == name)
            return entries->views.begin()[i];
    }
    return nullptr;
}

IObject* ViewGroup::object()
{
    return edited;
}

uint32_t ViewGroup::size() const
{
    return entries->views.size();
}

void ViewGroup::onResolved(IEvent*)
{
    // An answer beyond those counted is ignored; without this test the unsigned count would wrap
    // below zero.
    if (pending == 0)
        return;
    if (--pending == 0 && completion) {
        // The listener may validate again (and so replace the completion): keep it.
        Reference<EventListener> l(completion);
        // Cleared before the call, so that this listener fires once and a new one set from inside
        // it is kept.
        completion = nullptr;
        Reference<IEvent> e(new ResolveDoneEvent);
        l->onEvent(e);
    }
}

bool ViewGroup::validate(string& caption, string& text)
{
    Reference<ViewGroup> self(this);
    if (resolvedCallback)
        static_cast<ResolveCallback*>(resolvedCallback.get())->detach();
    resolvedCallback = new ResolveCallback(this, [](ViewGroup* g) { g->onResolved(nullptr); });
    pending = 0;
    completion = nullptr;
    // A copy: a view's resolution may answer at once and run a listener that adds views.
    vector<Reference<IView>> views(entries->views);
    IView* first = nullptr;
    for (Reference<IView>* v = views.begin(); v != views.end(); ++v) {
        IView* view = *v;
        if (!view->isEnabled() || !view->isVisible() || view->isValid())
            continue;
        if (!first)
            first = view;
        // Every failing view is started, not just the first. If three fail and two return true
        // here, pending is 2 and the second answer ends the wait.
        if (view->startResolve(resolvedCallback))
            ++pending;
    }
    if (!first)
        return true;
    first->errorText(caption, text);
    return false;
}

bool ViewGroup::setListener(EventListener* listener)
{
    if (pending == 0)
        return false;
    completion = listener;
    return true;
}

void ViewGroup::cancel()
{
    if (pending == 0)
        return;
    // Dropped first, so that answers caused by the cancelling lower the count without calling the
    // listener.
    completion = nullptr;
    vector<Reference<IView>> views(entries->views);
    for (Reference<IView>* v = views.begin(); v != views.end(); ++v)
        (*v)->cancelResolve();
}

bool ViewGroup::anyModified()
{
    for (Reference<IView>* v = entries->views.begin(); v != entries->views.end(); ++v)
        if ((*v)->isModified())
            return true;
    return false;
}

void ViewGroup::loadAll()
{
    // The reference keeps the group alive, and the copy keeps the loop's iterators valid, if a
    // view's load releases the group or adds views.
    Reference<ViewGroup> self(this);
    vector<Reference<IView>> views(entries->views);
    for (Reference<IView>* v = views.begin(); v != views.end(); ++v)
        (*v)->load();
}

void ViewGroup::commitAll()
{
    Reference<ViewGroup> self(this);
    vector<Reference<IView>> views(entries->views);
    for (Reference<IView>* v = views.begin(); v != views.end(); ++v)
        (*v)->commit();
}

void ViewGroup::updateAll()
{
    Reference<ViewGroup> self(this);
    vector<Reference<IView>> views(entries->views);
    for (Reference<IView>* v = views.begin(); v != views.end(); ++v)
        (*v)->update();
}

void ViewGroup::onObjectEvent(IEvent* event)
{
    MapEvent* e = dynamic_cast<MapEvent*>(event);
    // Removal leaves the views as they are; any other event, even one that is no MapEvent,
    // refreshes them.
    if (e && e->getKind() == MAP_REMOVED)
        return;
    updateAll();
}

ViewGroup* createViewGroup(IObject* object, IObjectOwner* owner)
{
    return new ViewGroup(object, owner);
}
