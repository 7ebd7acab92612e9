/*
 * Stands in as the owner of nested objects, with one entry per object holding the outer object and
 * the listeners. News travels inward through changed(), which tells the listeners of one entry,
 * while submit() and refresh() are passed on to the outer object's own owner. Questions that name
 * no object are answered by the first outer owner found among the entries. own() must come before
 * addObjectListener(), which ignores an object without an entry.
 */
#include "gen/slots/nested_object_owner.h"

#include "api/container/object_map.h"

NestedObjectOwner::NestedObjectOwner()
{}

NestedObjectOwner::~NestedObjectOwner()
{
    // Nested objects still owned (records not destroyed yet) must not name a gone owner.
    for (auto& e : entries)
        if (e.first->getOwner() == this)
            e.first->setOwner(nullptr);
}

NestedObjectOwner::Entry* NestedObjectOwner::find(IObject* nested)
{
    auto i = entries.find(nested);
    return i == entries.end() ? nullptr : &i->second;
}

const NestedObjectOwner::Entry* NestedObjectOwner::find(IObject* nested) const
{
    auto i = entries.find(nested);
    return i == entries.end() ? nullptr : &i->second;
}

void NestedObjectOwner::own(IObject* nested, IObject* outer)
{
    if (!nested)
        return;
    // Owning the same object again just replaces its outer object: the entry is found rather than
    // made anew, so its listeners stay.
    nested->setOwner(this);
    entries[nested].outer = outer;
}

void NestedObjectOwner::disown(IObject* nested)
{
    auto i = entries.find(nested);
    if (i == entries.end())
        return;
    // The owner is cleared only while it is still this one, so an object that was given another
    // owner in the meantime keeps it. Erasing the entry then drops the listener references.
    if (nested->getOwner() == this)
        nested->setOwner(nullptr);
    entries.erase(i);
}

void NestedObjectOwner::changed(IObject* nested)
{
    Entry* e = find(nested);
    if (!e || e->listeners.empty())
        return;
    // A listener may remove itself, or a window go, while the event goes round.
    Reference<IObjectOwner> self(this);
    Reference<IObject> keep(nested);
    std::vector<Reference<EventListener>> listeners(e->listeners);
    Reference<MapEvent> event(new MapEvent(nullptr, MAP_CHANGED, nested->getID(), false));
    // The entry is looked up again for each listener because one of them may disown the object,
    // which erases the entry and leaves `e` dangling. `now` is then null and the remaining
    // listeners are skipped.
    for (Reference<EventListener>& l : listeners) {
        // Only those still listening when their turn comes.
        Entry* now = find(nested);
        bool still = false;
        for (size_t i = 0; now && i < now->listeners.size() && !still; ++i)
            still = now->listeners[i].get() == l.get();
        if (still)
            l->onEvent(event.get());
    }
}

uint32_t NestedObjectOwner::listenerCount(IObject* nested) const
{
    const Entry* e = find(nested);
    return e ? (uint32_t)e->listeners.size() : 0;
}

void NestedObjectOwner::addObjectListener(IObject* object, EventListener* listener)
{
    Entry* e = find(object);
    if (e && listener)
        e->listeners.push_back(Reference<EventListener>(listener));
}

void NestedObjectOwner::removeObjectListener(IObject* object, EventListener* listener)
{
    Entry* e = find(object);
    if (!e)
        return;
    // Takes out one registration per call: a listener added twice still hears of changes after the
    // first removal.
    for (size_t i = 0; i < e->listeners.size(); ++i)
        if (e->listeners[i].get() == listener) {
            e->listeners.erase(e->listeners.begin() + (long)i);
            return;
        }
}

IObjectOwner* NestedObjectOwner::outerOwner(IObject* nested, IObject** outer)
{
    Entry* e = find(nested);
    *outer = e ? e->outer : nullptr;
    return *outer ? (*outer)->getOwner() : nullptr;
}

IObjectOwner* NestedObjectOwner::anyOuterOwner()
{
    // Every record of one slot belongs to objects of one container.
    for (auto& e : entries)
        if (e.second.outer && e.second.outer->getOwner())
            return e.second.outer->getOwner();
    return nullptr;
}

void NestedObjectOwner::submit(IObject* object, EventListener* listener)
{
    // The router knows the nested values only as part of their object.
    IObject* outer = nullptr;
    if (IObjectOwner* o = outerOwner(object, &outer))
        o->submit(outer, listener);
}

void NestedObjectOwner::refresh(IObject* object, uint32_t filter)
{
    IObject* outer = nullptr;
    if (IObjectOwner* o = outerOwner(object, &outer))
        o->refresh(outer, filter);
}

bool NestedObjectOwner::policiesKnown()
{
    IObjectOwner* o = anyOuterOwner();
    // With no outer owner there is nobody to ask, and the answer is true, as in canChange().
    return o ? o->policiesKnown() : true;
}

bool NestedObjectOwner::canChange()
{
    IObjectOwner* o = anyOuterOwner();
    return o ? o->canChange() : true;
}

string NestedObjectOwner::getTypeKey()
{
    IObjectOwner* o = anyOuterOwner();
    return o ? o->getTypeKey() : string();
}
