// The enumerations that follow the object shown in a form: filtered by another
// slot's value, offset by another slot's number, remapped through a master object,
// and read from two array slots of the object itself.
#include <stdlib.h>
#include <string.h>

#include "api/container/object_map.h"
#include "api/object/object.h"
#include "foundation/stream.h"
#include "gen/holders/cenum_kinds.h"
#include "gen/holders/js_node.h"
#include "gen/holders/slot_field.h"
#include "gen/holders/slot_views.h"
#include "gen/predicate/predicate.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"

namespace {

// Gives null alike for a missing form, a missing or empty name and a slot the form has no value
// for, so callers need one test.
IValue* liveValue(ISlotViews* form, IObject* object, const char* name)
{
    return form && name && *name ? form->slotValue(object, name) : nullptr;
}

uint32_t u32At(const void* p)
{
    // Copied bytewise because the pointer need not be aligned for a 32-bit read.
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

}  // namespace

// --- "enumfilter" ---------------------------------------------------------------------

class FilterCEnum::Filters : public virtual IBase {
public:
    // The FilterCEnum and each enumeration it made share this list by reference, so the predicates
    // are deleted once, when the last of them goes.
    ~Filters() override
    {
        for (auto& f : list)
            delete f.second;
    }
    std::vector<std::pair<uint32_t, Predicate*>> list;
};

// Only the pointers are copied: the predicates now belong to the shared list and the caller must
// not delete them.
FilterCEnum::FilterCEnum(CEnum* inner, std::vector<std::pair<uint32_t, Predicate*>> list, char* slot)
    : inner(inner), slot(slot)
{
    Filters* f = new Filters;
    f->list = list;
    filters = f;
}

FilterCEnum::~FilterCEnum()
{
    // The predicates are not deleted here, as enumerations still in use may need them.
    delete inner;
}

IEnum* FilterCEnum::create()
{
    // Without an object there is nothing to test, so the inner enumeration is given unfiltered.
    return inner ? inner->get() : nullptr;
}

namespace {

// The values come from the filter list, and the inner enumeration only names them. With (1, no
// predicate) and (4, p), 1 is offered every time and 4 only while p holds. Names are not filtered,
// so a value that is no longer offered can still be shown by its text.
class FilteredEnum : public IEnum {
public:
    FilteredEnum(IBase* filters, IEnum* inner, IValue* live, IObject* object)
        : filters(dynamic_cast<FilterCEnum::Filters*>(filters)), inner(inner), live(live), object(object)
    {
        forwarder = createChangeForwarder(live, object);
        // Listeners hear of changes to the inner names as well as to the value or object being
        // tested; values tests the predicates afresh on each call.
        source = mergeChangeSources(inner ? inner->changeSource() : nullptr, forwarder);
    }
    void values(vector<unsigned int>& out) override
    {
        for (auto& f : filters->list) {
            if (!f.second || holds(f.second))
                out.push_back(f.first);
        }
    }
    bool name(unsigned value, string* out) override { return inner && inner->name(value, out); }
    IEventSource* changeSource() override { return source; }

private:
    // The live value when there is one, else the object itself; a predicate never
    // reads one as the other.
    bool holds(Predicate* p)
    {
        // A predicate on objects fails as soon as there is a live value, even when the object is
        // known.
        if (p->takesObject())
            return !live && object && p->evaluate(object.get());
        // A predicate that takes no value is evaluated with null, whether or not a live value
        // exists.
        if (!p->argumentKind().hasValue())
            return p->evaluate(nullptr);
        void* v = live ? live->value() : nullptr;
        // A live value that is missing or currently null fails the test and never reaches the
        // predicate.
        return v && p->evaluate(v);
    }
    Reference<FilterCEnum::Filters> filters;
    Reference<IEnum> inner;
    Reference<IValue> live;
    Reference<IObject> object;
    Reference<IEventSource> forwarder;
    Reference<IEventSource> source;
};

}  // namespace

IEnum* FilterCEnum::getFor(IObject* object, ISlotViews* form)
{
    IValue* live = nullptr;
    // An empty slot name is a normal case: the filters are then meant for the object, and nothing
    // is logged.
    if (*slot.c_str()) {
        live = liveValue(form, object, slot.c_str());
        if (!live) {
            // The filters then test the object itself.
            cout << "ASSERT in "
                 << "gen/holders"
                 << ":" << 544 << endl;
        }
    }
    return new FilteredEnum(filters, inner ? inner->getFor(object, form) : nullptr, live, object);
}

// --- "offsetenum" ---------------------------------------------------------------------

namespace {

class OffsetEnum : public IEnum {
public:
    // ref is built from the member's text and not from the parameter, so slot must stay declared
    // before ref.
    OffsetEnum(IEnum* inner, IObject* object, const char* slot)
        : inner(inner), object(object), slot(slot), ref(this->slot.c_str())
    {}
    void values(vector<unsigned int>& out) override
    {
        if (inner)
            inner->values(out);
    }
    bool name(unsigned value, string* out) override { return inner && inner->name(value, out); }
    string getValueText(unsigned value) override
    {
        void* n = ref.valueIn(object, u32ValueKind());
        // With value 3 and 100 in the slot the text is "103". A slot that is missing or 0 gives an
        // empty text.
        uint32_t offset = n ? u32At(n) : 0;
        return offset ? decimalText(value + offset) : string();
    }
    bool isValueFlagged(unsigned value) override { return inner && inner->isValueFlagged(value); }
    IEventSource* changeSource() override { return inner ? inner->changeSource() : nullptr; }

private:
    Reference<IEnum> inner;
    Reference<IObject> object;
    string slot;
    SlotFieldRef ref;
};

}  // namespace

IEnum* OffsetCEnum::create()
{
    return inner ? inner->get() : nullptr;
}

IEnum* OffsetCEnum::getFor(IObject* object, ISlotViews* form)
{
    // Made even without an inner enumeration: it then has no values or names, but value texts
    // still work.
    return new OffsetEnum(inner ? inner->getFor(object, form) : nullptr, object, slot.c_str());
}

// --- "remapenum" ----------------------------------------------------------------------

RemapCEnum::~RemapCEnum()
{
    delete inner;
    // Enumerations made earlier hold their own copy of the path, so it can be freed here.
    freePath(mapPath);
}

IEnum* RemapCEnum::create()
{
    return inner ? inner->get() : nullptr;
}

namespace {

// Shows the inner recipe's enumeration for another object: the one in the map whose id is the
// master value. It is built at the first call of values or name, dropped when the master changes
// and built again on the next call.
class RemapEnum : public IEnum {
public:
    RemapEnum(CEnum* innerKind, ISlotViews* form, IValue* master, const uint32_t* mapPath)
        : innerKind(innerKind), form(form), master(master), built(false)
    {
        for (uint32_t i = 0; mapPath && mapPath[i] != 0xFFFFFFFFu; ++i)
            path.push_back(mapPath[i]);
        // The end mark is added even for a null path, so a size above 1 means that there is at
        // least one id.
        path.push_back(0xFFFFFFFFu);
        map = mapPath ? getObjectMap(path.data()) : nullptr;
        own = new EventSourceList;
        masterListener = createListener(this, &RemapEnum::onMaster);
        master->addListener(masterListener);
    }
    ~RemapEnum() override
    {
        // The listener calls into this object, so it must be off the master before the members go.
        master->removeListener(masterListener);
        drop();
    }
    void values(vector<unsigned int>& out) override
    {
        build();
        if (inner)
            inner->values(out);
    }
    bool name(unsigned value, string* out) override
    {
        build();
        return inner && inner->name(value, out);
    }
    string getValueText(unsigned value) override { return inner ? inner->getValueText(value) : string(); }
    bool isValueFlagged(unsigned value) override { return inner && inner->isValueFlagged(value); }
    IEventSource* changeSource() override { return own; }

private:
    void build()
    {
        if (built)
            return;
        // Set before the lookups, so a failed one is not repeated on each call. If the master
        // holds 12 and the map has no object 12, the list stays empty until the master changes.
        built = true;
        // A map registered after the form opened is found at the next rebuild.
        if (!map && path.size() > 1)
            map = getObjectMap(path.data());
        void* v = master->value();
        if (!v || !map || !innerKind)
            return;
        Reference<IObject> target(map->findObject(u32At(v)));
        if (!target)
            return;
        // The inner recipe gets the object found through the master, not the one the form shows,
        // together with the same form.
        inner = innerKind->getFor(target, form);
        if (inner && inner->changeSource()) {
            // Events of the inner enumeration are passed on to the listeners of own, which stay
            // attached when inner is replaced.
            relay = createListener(this, &RemapEnum::onInner);
            innerSource = inner->changeSource();
            innerSource->addListener(relay);
        }
    }
    void drop()
    {
        // The relay is removed before the references are cleared, or the old inner source would go
        // on calling this object.
        if (innerSource && relay)
            innerSource->removeListener(relay);
        innerSource = nullptr;
        relay = nullptr;
        inner = nullptr;
    }
    void onMaster(IEvent*)
    {
        Reference<IBase> hold(this);
        // The old state must be gone before the event is fired, because a listener may ask for the
        // values at once and has to get those of the new master.
        drop();
        built = false;
        fireAllChanged(own);
    }
    void onInner(IEvent* e)
    {
        Reference<IBase> hold(this);
        // The event is passed on as it came, so a change to a single value is not widened to all.
        static_cast<EventSourceList*>(own.get())->fire(e);
    }

    CEnum* innerKind;  // the CEnum outlives what it makes while its form shows
    ISlotViews* form;
    Reference<IValue> master;
    std::vector<uint32_t> path;
    Reference<ObjectMap> map;
    bool built;
    Reference<IEnum> inner;
    Reference<IEventSource> innerSource;
    Reference<EventListener> relay;
    Reference<EventListener> masterListener;
    Reference<IEventSource> own;
};

}  // namespace

IEnum* RemapCEnum::getFor(IObject* object, ISlotViews* form)
{
    IValue* live = liveValue(form, object, master.c_str());
    // Without a master value in the form, or without a form, there is nothing to follow and no
    // enumeration is made.
    if (!live)
        return nullptr;
    return new RemapEnum(inner, form, live, mapPath);
}

// --- "slotenum" -----------------------------------------------------------------------

namespace {

// Reads two parallel arrays of the object, numbers and names, afresh on each call, so it keeps no
// copy that could go stale.
class SlotEnum : public IEnum {
public:
    SlotEnum(IObject* object, const char* valuesName, const char* namesName)
        : object(object), valuesName(valuesName), namesName(namesName), valuesRef(this->valuesName.c_str()),
          namesRef(this->namesName.c_str())
    {
        // With no value given, the forwarder listens to the object itself through its owner.
        own = createChangeForwarder(nullptr, object);
    }
    // Replaces what the caller's vector held.
    void values(vector<unsigned int>& out) override
    {
        out.clear();
        const vector<unsigned int>* v = numbers();
        if (v) {
            for (uint32_t i = 0; i < v->size(); ++i)
                out.push_back((*v)[i]);
        }
    }
    bool name(unsigned value, string* out) override
    {
        const vector<unsigned int>* v = numbers();
        if (!v)
            return false;
        for (uint32_t i = 0; i < v->size(); ++i) {
            if ((*v)[i] != value)
                continue;
            if (out) {
                // Numbers 5, 8 with the single name "a" give "a" for 5 and an empty text for 8,
                // still returning true; 6 returns false. For a repeated number the first position
                // counts.
                const vector<string>* names =
                    static_cast<const vector<string>*>(namesRef.valueIn(object, stringVectorValueKind()));
                *out = names && i < names->size() ? (*names)[i] : string();
            }
            return true;
        }
        return false;
    }
    IEventSource* changeSource() override { return own; }

private:
    const vector<unsigned int>* numbers()
    {
        // Null when the slot can't be read as an array of numbers; the callers treat that as an
        // empty list.
        return static_cast<const vector<unsigned int>*>(valuesRef.valueIn(object, u32VectorValueKind()));
    }
    Reference<IObject> object;
    string valuesName, namesName;
    SlotFieldRef valuesRef, namesRef;
    Reference<IEventSource> own;
};

}  // namespace

IEnum* SlotCEnum::getFor(IObject* object, ISlotViews*)
{
    // The arrays are read from the object and not from the form, so only the object is required.
    if (!object)
        return nullptr;
    return new SlotEnum(object, valuesSlot.c_str(), namesSlot.c_str());
}
