/*
 * Shows another map through a predicate, both as a generic map and as a row source for tables.
 * Lookups and listings ask the source first and then accepts(), while edits go on to the source,
 * with adding and removing subject to the editable flag. One relay listener, registered at the
 * source while the view has listeners of its own, brings events to onSourceEvent(), which rewrites
 * them for the view and passes them on. Row questions go to the source's row source when it has
 * one and otherwise get a plain fallback.
 */
#include "api/container/filtered_map.h"

namespace {

const uint32_t kNone = 0xFFFFFFFFu;

// The ids a filtered map accepted when the iterator was made; ids whose objects
// went away or left the filter since are skipped.
class FilteredIterator : public ITableIterator {
public:
    // The snapshot takes the source's ids unfiltered; next() applies the predicate. An object that
    // comes to match before its id is reached is therefore returned, while ids added after this
    // point are not seen.
    explicit FilteredIterator(FilteredMap* map) : map(map), at(0) { map->getSource()->listIDs(ids); }
    IBase* next() override
    {
        // The position moves on before the test, so a skipped id is not tried again.
        while (at < ids.size()) {
            IObject* o = map->getSource()->findObject(ids[at++]);
            if (o && map->accepts(o))
                return o;
        }
        return nullptr;
    }

private:
    Reference<FilteredMap> map;
    vector<unsigned int> ids;
    size_t at;
};

IObject* objectOf(IBase* b)
{
    return b ? static_cast<IObject*>(b->cast(CAST_OBJECT)) : nullptr;
}

// What the view's listeners hear: map events, which the table showing the view also
// reads as table changes (the two vocabularies number their kinds alike). Both kinds
// of listener register through the one addListener.
class ViewChange : public MapEvent, public ITableChange {
public:
    ViewChange(IGenericMap* source, uint32_t kind, uint32_t id, bool more) : MapEvent(source, kind, id, more)
    {}
    uint32_t getKind() override { return MapEvent::getKind(); }
    uint32_t getID() override { return MapEvent::getID(); }
    bool hasMore() override { return MapEvent::hasMore(); }
};

}  // namespace

FilteredMap::FilteredMap(IGenericMap* source, IObjectPredicate* predicate, IObjectFactory* factory,
                         bool editable)
    : source(source), predicate(predicate), factory(factory ? factory : source->getFactory()),
      editable(editable ? 1 : 0)
{
    // Stays null when the source offers no row source; the row methods below test it before use.
    rows = castTo<ITableSource>(source, CAST_ROW_SOURCE);
}

FilteredMap::~FilteredMap()
{
    if (!relay)
        return;
    // The same choice, in the same order, as in addListener(), so the relay is taken from the
    // place where it was registered.
    if (IEventSource* s = castTo<IEventSource>(source, CAST_EVENT_SOURCE))
        s->removeListener(relay);
    else if (rows)
        rows->removeListener(relay);
}

FilteredMap* createFilteredMap(IGenericMap* source, IObjectPredicate* predicate, IObjectFactory* factory,
                               bool editable)
{
    return source ? new FilteredMap(source, predicate, factory, editable) : nullptr;
}

void* FilteredMap::cast(unsigned id)
{
    // Tables get the view itself and so the filtered rows; for other ids the answer is the
    // source's own interface.
    if (id == CAST_ROW_SOURCE)
        return static_cast<ITableSource*>(this);
    return source->cast(id);
}

bool FilteredMap::accepts(IObject* object)
{
    // A null object is refused before the predicate sees it, so callers can pass a failed lookup
    // straight in. Without a predicate every object found is accepted.
    return object && (!predicate || predicate->test(object));
}

// ---- objects ------------------------------------------------------------------------------

IPacker* FilteredMap::getPacker()
{
    return factory ? factory->getPacker() : source->getPacker();
}

IObject* FilteredMap::createObject(const nv::message& m, uint32_t id)
{
    if (!factory)
        return source->createObject(m, id);
    IObject* o = factory->create(m);
    if (!o)
        return nullptr;
    o->setID(id);
    // The owner is the source, not the view, so what the object asks of its owner goes there
    // directly.
    o->setOwner(source);
    return o;
}

void FilteredMap::listIDs(vector<unsigned int>& out)
{
    vector<unsigned int> all;
    source->listIDs(all);
    // Matches are appended; what the caller already had in the list stays.
    for (unsigned int id : all)
        if (accepts(source->findObject(id)))
            out.push_back(id);
}

IObject* FilteredMap::findObject(uint32_t id)
{
    IObject* o = source->findObject(id);
    return accepts(o) ? o : nullptr;
}

IObject* FilteredMap::findOrCreate(uint32_t id)
{
    // The source may have made the object even when the view refuses it, so null here does not
    // mean that the source has none.
    IObject* o = source->findOrCreate(id);
    return accepts(o) ? o : nullptr;
}

void FilteredMap::commit(IObject* object, EventListener* listener)
{
    // An object without an id is a new one. Changes to existing objects pass even when the view is
    // not editable.
    if (object && !object->hasID() && !editable)
        return;  // adding is not enabled here
    source->commit(object, listener);
}

void FilteredMap::remove(IObject* object, EventListener* listener)
{
    if (editable)
        source->remove(object, listener);
}

// ---- listeners ------------------------------------------------------------------------------

void FilteredMap::addObjectListener(IObject* object, EventListener* listener)
{
    if (object)
        source->addObjectListener(object, listener);
    else
        addListener(listener);
}

void FilteredMap::removeObjectListener(IObject* object, EventListener* listener)
{
    if (object)
        source->removeObjectListener(object, listener);
    else
        removeListener(listener);
}

void FilteredMap::addListener(EventListener* listener)
{
    Reference<FilteredMap> self(this);
    // Listed before the relay is registered, so an event sent during registration already reaches
    // this listener. Later listeners share the one relay: three listeners still mean one
    // registration at the source.
    listeners.push_back(Reference<EventListener>(listener));
    if (relay)
        return;
    relay = createListener(this, &FilteredMap::onSourceEvent);
    // The source's own map events first: the view's listeners are told in the map's
    // vocabulary; a source that is only a row source speaks in table changes.
    if (IEventSource* s = castTo<IEventSource>(source, CAST_EVENT_SOURCE))
        s->addListener(relay);
    else if (rows)
        rows->addListener(relay);
}

void FilteredMap::removeListener(EventListener* listener)
{
    Reference<FilteredMap> self(this);
    for (auto it = listeners.begin(); it != listeners.end(); ++it) {
        // One entry goes per call, so a listener added twice has to be removed twice.
        if (it->get() == listener) {
            listeners.erase(it);
            break;
        }
    }
    if (!listeners.empty() || !relay)
        return;
    // The local reference keeps the relay alive for the removal below, while the cleared field
    // lets a later addListener() register a new one.
    Reference<EventListener> r(relay);
    relay = nullptr;
    if (IEventSource* s = castTo<IEventSource>(source, CAST_EVENT_SOURCE))
        s->removeListener(r);
    else if (rows)
        rows->removeListener(r);
}

void FilteredMap::onSourceEvent(IEvent* e)
{
    Reference<FilteredMap> self(this);
    Reference<IEvent> out(e);
    uint32_t kind = kNone, id = kNone;
    bool more = false;
    MapEvent* me = dynamic_cast<MapEvent*>(e);
    // An event of neither type keeps kind kNone, skips the filter and is passed on as it came.
    ITableChange* tc = me ? nullptr : dynamic_cast<ITableChange*>(e);
    if (me) {
        kind = me->getKind(), id = me->getID(), more = me->hasMore();
    } else if (tc) {
        kind = tc->getKind(), id = tc->getID(), more = tc->hasMore();
    }
    // Added and changed (0 and 1 in both vocabularies): an object that has gone is
    // not announced, one the predicate refuses leaves the view.
    if (kind == 0 || kind == 1) {
        // Asked of the source rather than of the view's findObject(), which returns null both for
        // an object that is gone and for one that is refused; the two cases are treated
        // differently here.
        IObject* o = source->findObject(id);
        if (!o)
            return;
        // If object 5 changes (kind 1) and no longer matches, the listeners hear a removal of 5.
        // The view keeps no record of its members, so a removal can also name an id that was never
        // in it.
        if (!accepts(o)) {
            if (me)
                kind = MAP_REMOVED;
            else
                out = createTableChange(TABLE_REMOVED, id, more);
        }
    }
    if (me)
        out = static_cast<MapEvent*>(new ViewChange(me->getSource(), kind, id, more));
    // A listener may leave (or add one) while being told: walk a copy.
    std::vector<Reference<EventListener>> copy = listeners;
    // The copy holds its listeners, so one removed during the walk is still told of this event.
    for (Reference<EventListener>& l : copy)
        l->onEvent(out);
}

// ---- row source -------------------------------------------------------------------------------

uint32_t FilteredMap::idOf(IBase* object)
{
    // The source's row source may number rows in its own way, so it is asked first; the object's
    // id is the fallback, kNone for null.
    if (rows)
        return rows->idOf(object);
    IObject* o = objectOf(object);
    return o ? o->getID() : kNone;
}

uint32_t FilteredMap::nextIdOf(IBase* object)
{
    return rows ? rows->nextIdOf(object) : kNone;
}

uint32_t FilteredMap::parentIdOf(IBase* object)
{
    if (rows)
        return rows->parentIdOf(object);
    IObject* o = objectOf(object);
    return o ? o->getParentID() : kNone;
}

int32_t FilteredMap::positionOf(IBase* object)
{
    return rows ? rows->positionOf(object) : -1;
}

uint32_t FilteredMap::totalCount()
{
    // The total is the source's, before the predicate: with ten objects of which three match, the
    // fallback gives 10.
    if (rows)
        return rows->totalCount();
    vector<unsigned int> all;
    source->listIDs(all);
    return all.size();
}

ITableIterator* FilteredMap::objects()
{
    return new FilteredIterator(this);
}

string FilteredMap::emptyText(bool* showAllLink)
{
    if (rows)
        return rows->emptyText(showAllLink);
    // Written even though there is no text, so that the caller's flag has a defined value; the
    // pointer may be null.
    if (showAllLink)
        *showAllLink = false;
    return string();
}

string FilteredMap::noDataText()
{
    return rows ? rows->noDataText() : string();
}

void FilteredMap::showAll(IEvent* event)
{
    if (rows)
        rows->showAll(event);
    else
        source->loadUnlimited();
}

void FilteredMap::rowStyle(IBase* object, RowStyle* style)
{
    if (rows)
        rows->rowStyle(object, style);
}

string FilteredMap::commentOf(IBase* object)
{
    return rows ? rows->commentOf(object) : string();
}

void FilteredMap::problemsOf(IBase* object, std::vector<string>& lines)
{
    if (rows)
        rows->problemsOf(object, lines);
}

void FilteredMap::setConditions(const std::vector<IBase*>& conditions)
{
    // Conditions narrow the source's row source and do not become part of the view's predicate;
    // without a row source they have no effect.
    if (rows)
        rows->setConditions(conditions);
}
