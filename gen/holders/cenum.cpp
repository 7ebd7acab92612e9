/*
 * Turns descriptor recipes into enumerations. The cenum factories gather the caller's lists, texts
 * and inner recipes into a CEnum; its create builds an enumeration, which get keeps and hands out
 * again. Kinds that wrap another CEnum ask it for its enumeration first, through get or, for one
 * object, through getFor. The change forwarder and fireAllChanged serve enumerations that depend
 * on a value or an object: they turn a change there into one all-changed event.
 */
#include "gen/holders/cenum.h"

#include <stdlib.h>
#include <string.h>

#include "api/container/object_map.h"
#include "api/object/object.h"
#include "foundation/stream.h"
#include "gen/holders/cenum_kinds.h"
#include "gen/holders/js_node.h"
#include "gen/holders/slot_views.h"
#include "gen/predicate/predicate.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/enum_join.h"
#include "vuz/view/view.h"

ISlotViews::~ISlotViews()
{}

CText::~CText()
{
    // The text is released here, so it must be one that freeText accepts; this is why the
    // factories pass copies and not literals.
    freeText(text);
}

CEnum::CEnum()
{}

CEnum::~CEnum()
{}

IEnum* CEnum::create()
{
    // With null the cache stays empty, so get calls create again each time.
    return nullptr;
}

IEnum* CEnum::get()
{
    if (!cached)
        cached = create();
    return cached.get();
}

IEnum* CEnum::getFor(IObject*, ISlotViews*)
{
    // Kinds that don't depend on the object share the one cached enumeration between all forms.
    return get();
}

void CEnum::hook()
{}

string decimalText(uint32_t n)
{
    // Ten digits (4294967295 is the longest) and the end mark fit in 12 bytes. Digits are written
    // from the back: 305 puts 5, 0, 3 at positions 10, 9, 8 and the text starts at 8.
    char buffer[12];
    int i = 11;
    buffer[i] = 0;
    // The loop runs once before the test, so 0 gives "0" and not an empty text.
    do {
        buffer[--i] = (char)('0' + n % 10);
        n /= 10;
    } while (n);
    return string(buffer + i);
}

namespace {

// Values are the positions of the texts that are not empty.
class ListEnum : public IEnum {
public:
    explicit ListEnum(const std::vector<string>& texts) : texts(texts) {}
    void values(vector<unsigned int>& out) override
    {
        // Empty texts are skipped but still count as positions: "a", "", "c" gives the values 0
        // and 2.
        for (uint32_t i = 0; i < texts.size(); ++i) {
            if (texts[i].length())
                out.push_back(i);
        }
    }
    bool name(unsigned value, string* out) override
    {
        if (value >= texts.size() || !texts[value].length())
            return false;
        // A caller that only wants to know whether the value exists passes null.
        if (out)
            *out = texts[value];
        return true;
    }

private:
    std::vector<string> texts;
};

class TableEnum : public IEnum {
public:
    explicit TableEnum(const std::vector<std::pair<uint32_t, string>>& entries) : entries(entries) {}
    void values(vector<unsigned int>& out) override
    {
        for (const auto& e : entries)
            out.push_back(e.first);
    }
    bool name(unsigned value, string* out) override
    {
        // The first entry with the number wins. With (3, "x") and (3, "y"), values lists 3 twice
        // and name gives "x" for both.
        for (const auto& e : entries) {
            if (e.first == value) {
                if (out)
                    *out = e.second;
                return true;
            }
        }
        return false;
    }

private:
    std::vector<std::pair<uint32_t, string>> entries;
};

// Listens upstream only while it has listeners itself: the first one added hooks it up, the last
// one removed unhooks it. The value is used when there is one, otherwise the object through its
// owner.
class ChangeForwarder : public EventSourceList {
public:
    ChangeForwarder(IValue* value, IObject* object) : value(value), object(object) {}
    ~ChangeForwarder() override { unhook(); }
    void addListener(EventListener* l) override
    {
        EventSourceList::addListener(l);
        if (listenerCount() && !upstream) {
            upstream = createListener(this, &ChangeForwarder::onChange);
            if (value)
                value->addListener(upstream);
            else if (object && object->getOwner())
                object->getOwner()->addObjectListener(object, upstream);
        }
    }
    void removeListener(EventListener* l) override
    {
        EventSourceList::removeListener(l);
        if (!listenerCount())
            unhook();
    }

private:
    void unhook()
    {
        if (!upstream)
            return;
        // The member is cleared before the listener is removed, so a nested call finds nothing
        // left to unhook; the local reference keeps the listener alive until then.
        Reference<EventListener> l(upstream);
        upstream = nullptr;
        if (value)
            value->removeListener(l);
        else if (object && object->getOwner())
            object->getOwner()->removeObjectListener(object, l);
    }
    void onChange(IEvent*)
    {
        // A listener may drop the last reference to this object while the event is being fired.
        Reference<IBase> hold(this);
        fireAllChanged(this);
    }
    Reference<IValue> value;
    Reference<IObject> object;
    Reference<EventListener> upstream;
};

}  // namespace

IEventSource* createChangeForwarder(IValue* value, IObject* object)
{
    return new ChangeForwarder(value, object);
}

void fireAllChanged(IEventSource* source)
{
    EventSourceList* list = dynamic_cast<EventSourceList*>(source);
    // A null source, or one of another class, ends here without an event.
    if (!list)
        return;
    Reference<IEnumEvent> e(createEnumEvent(IEnumEvent::ALL_CHANGED, 0xFFFFFFFFu, false));
    list->fire(e);
}

IEnum* StaticListCEnum::create()
{
    return new ListEnum(texts);
}

IEnum* StaticTableCEnum::create()
{
    return new TableEnum(entries);
}

IEnum* DefaultCEnum::create()
{
    // The default entry is asked for even without an inner enumeration.
    return defaultEnum(inner ? inner->get() : nullptr, id, string(name.c_str()));
}

IEnum* DefaultCEnum::getFor(IObject* object, ISlotViews* form)
{
    return defaultEnum(inner ? inner->getFor(object, form) : nullptr, id, string(name.c_str()));
}

IEnum* PairCEnum::create()
{
    // Either side may be missing and is then passed on as null.
    return joinEnums(first ? first->get() : nullptr, second ? second->get() : nullptr);
}

// The descriptor's predicate as the object map's object test; shared by the
// filtered enumerations, which may outlive the CEnum.
class DynamicCEnum::Test : public IObjectPredicate {
public:
    explicit Test(Predicate* pred) : pred(pred) {}
    ~Test() override { delete pred; }
    bool test(IObject* object) override { return pred->evaluate(object); }

private:
    Predicate* pred;
};

DynamicCEnum::DynamicCEnum(const uint32_t* path, Predicate* pred)
{
    uint32_t n = 0;
    // Copies at most four ids, so the end mark lands at index 4 at the latest. A null path leaves
    // just the end mark.
    while (path && n < 4 && path[n] != 0xFFFFFFFFu) {
        ids[n] = path[n];
        ++n;
    }
    ids[n] = 0xFFFFFFFFu;
    if (pred)
        test = static_cast<IObjectPredicate*>(new Test(pred));
}

DynamicCEnum::~DynamicCEnum()
{}

IEnum* DynamicCEnum::create()
{
    ObjectMap* map = getObjectMap(ids);
    // A map that isn't registered yet gives null, which get doesn't keep, so a later call finds
    // the map once it exists.
    if (!map)
        return nullptr;
    map->activate(true);
    if (!test)
        return map->asEnum();
    return map->createFilteredEnum(dynamic_cast<IObjectPredicate*>(test.get()));
}

void DynamicCEnum::hook()
{}

// --- factories -------------------------------------------------------------------------

CEnum* cenum(char const* const* texts)
{
    std::vector<string> list;
    // Empty texts are copied too, since dropping one would shift the values of those after it.
    for (uint32_t i = 0; texts && texts[i]; ++i)
        list.push_back(string(texts[i]));
    return new StaticListCEnum(list);
}

CEnum* cenum(MapEntry const* table)
{
    std::vector<std::pair<uint32_t, string>> entries;
    // Only a null name ends the table; an entry with an empty name is kept.
    for (uint32_t i = 0; table && table[i].name; ++i)
        entries.push_back(std::make_pair(table[i].key, string(table[i].name)));
    return new StaticTableCEnum(entries);
}

namespace {
// Factories keep copies, so callers may pass static text.
char* copyText(const char* text)
{
    return text ? keepText(text, strlen(text)) : nullptr;
}
}  // namespace

CEnum* cenum(defenum const& r)
{
    return new DefaultCEnum(r.values, r.defid, copyText(r.defname));
}

CEnum* cenum(enumfilter const& r)
{
    std::vector<std::pair<uint32_t, Predicate*>> filters;
    for (uint32_t i = 0; i < r.filters.size(); ++i)
        filters.push_back(r.filters[i]);
    return new FilterCEnum(r.values, filters, copyText(r.no));
}

CEnum* cenum(offsetenum const& r)
{
    return new OffsetCEnum(r.values, copyText(r.slot));
}

CEnum* cenum(remapenum const& r)
{
    return new RemapCEnum(r.values, copyText(r.master), r.path);
}

CEnum* cenum(queryenum const& r)
{
    std::vector<QueryParam> params;
    for (uint32_t i = 0; i < r.params.size(); ++i) {
        QueryParam p;
        // A null name is recorded as not named, so it stays distinct from an empty one once both
        // are stored as empty texts.
        p.named = r.params[i].first != nullptr;
        p.name = string(r.params[i].first ? r.params[i].first : "");
        p.field = r.params[i].second;
        params.push_back(p);
    }
    return new QueryCEnum(params, r.path, r.command, r.valuesId, r.flagsId);
}

CEnum* cenum(slotenum const& r)
{
    return new SlotCEnum(copyText(r.values), copyText(r.names));
}

CEnum* cenum(unsigned int const* p)
{
    return new DynamicCEnum(p, nullptr);
}

CEnum* cenum(mapfilter const& r)
{
    return new DynamicCEnum(r.path, r.pred);
}

CEnum* cenum(CEnum* first, CEnum* second)
{
    return new PairCEnum(first, second);
}

uint32_t* path(uint32_t a)
{
    // One place more than the ids, for the end mark. Readers stop at the first 0xFFFFFFFF, so that
    // number can't be used as an id.
    uint32_t* p = newPath(2);
    p[0] = a;
    p[1] = 0xFFFFFFFFu;
    return p;
}

uint32_t* path(uint32_t a, uint32_t b)
{
    uint32_t* p = newPath(3);
    p[0] = a;
    p[1] = b;
    p[2] = 0xFFFFFFFFu;
    return p;
}

uint32_t* path(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    uint32_t* p = newPath(5);
    p[0] = a;
    p[1] = b;
    p[2] = c;
    p[3] = d;
    p[4] = 0xFFFFFFFFu;
    return p;
}
