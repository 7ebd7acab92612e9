/*
 * Shows a record as a text found in another object map, with the text of one of the record's slots
 * as the key. The first listener on the source subscribes the convertor to that map and fills the
 * table; when the last one leaves the table is emptied, so format gives empty texts while nobody
 * listens. A map event rebuilds the table and is then passed on to the source's listeners. The
 * source is counted on its own and may outlive the convertor, so its back pointer is cleared in
 * the destructor.
 */
#include "gen/slots/lookup_convertor.h"

#include <stdlib.h>

#include <map>
#include <string>

#include "api/container/object_map.h"
#include "api/object/object.h"
#include "gen/holders/js_node.h"
#include "gen/slots/slot.h"
#include "gen/type/ctype.h"
#include "vuz/convertor/convertor.h"

namespace {

class LookupConvertor : public IConvertor {
public:
    // Null names become empty strings, as a std::string must not be built from a null pointer.
    LookupConvertor(CType* type, const uint32_t* p, const char* s, const char* d, const char* v)
        : type(type), path(copyPath(p)), src(s ? s : ""), dst(d ? d : ""), val(v ? v : ""), source(new Source(this))
    {
        changed = createListener(this, &LookupConvertor::onChange);
    }
    ~LookupConvertor() override
    {
        // Whoever still holds the source (a table's model) keeps an empty one.
        source->owner = nullptr;
        unsubscribe();
        freePath(path);
    }

    string format(const void* value) override
    {
        Slot* key = type ? type->slot(src.c_str()) : nullptr;
        if (!key || !value)
            return string();
        // The match is on formatted text, not on raw values: the key slot here and the "dst" slot
        // of the other map must write equal values alike.
        string k = key->valueText(value);
        auto i = table.find(std::string(k.c_str(), k.length()));
        return i == table.end() ? string() : string(i->second.c_str());
    }
    void parse(void*, const string&) override {}
    bool check(const string&) override { return true; }
    bool isSet(const void*) override { return true; }
    void setDefault(void*) override {}
    string describe() override { return string(); }
    IEventSource* changeSource() override { return source.get(); }
    bool less(const void* a, const void* b) override { return format(a) < format(b); }

    // The table lives while someone listens: the source counts them. Counted on its
    // own, as its listeners' holders keep references to it.
    class Source : public EventSourceList {
    public:
        explicit Source(LookupConvertor* owner) : owner(owner) {}
        void addListener(EventListener* l) override
        {
            EventSourceList::addListener(l);
            if (owner && listenerCount() == 1)
                owner->subscribe();
        }
        void removeListener(EventListener* l) override
        {
            EventSourceList::removeListener(l);
            if (owner && listenerCount() == 0)
                owner->unsubscribe();
        }
        LookupConvertor* owner;  // null once the convertor went
    };

private:
    void subscribe()
    {
        if (!map)
            map = getObjectMap(path);
        // Without a map listening stays false, so the next first listener tries again.
        if (!map || listening)
            return;
        map->activate(true);
        map->addListener(changed);
        listening = true;
        // The map may already hold objects, so the table is filled now and not at the first event.
        rebuild();
    }
    // Also from the destructor, and for a removal of a listener that was not there:
    // the map is left only once.
    void unsubscribe()
    {
        if (map && listening)
            map->removeListener(changed);
        listening = false;
        table.clear();
    }
    // Starts from nothing, so removed objects drop out. When two objects have the same key text,
    // the one listed later wins.
    void rebuild()
    {
        table.clear();
        if (!map)
            return;
        vector<unsigned int> ids;
        map->listIDs(ids);
        for (uint32_t i = 0; i < ids.size(); ++i) {
            IObject* o = map->findObject(ids[i]);
            CType* t = o ? o->getCType() : nullptr;
            const void* record = o ? o->record() : nullptr;
            Slot* d = t ? t->slot(dst.c_str()) : nullptr;
            Slot* v = t ? t->slot(val.c_str()) : nullptr;
            if (!d || !v || !record)
                continue;
            string key = d->valueText(record), text = v->valueText(record);
            table[std::string(key.c_str(), key.length())] = std::string(text.c_str(), text.length());
        }
    }
    void onChange(IEvent* e)
    {
        // A listener may go while the event goes round.
        Reference<IConvertor> keep(this);
        // Must come before the event is passed on: the listeners format from this table.
        rebuild();
        Reference<Source> keepSource(source);
        keepSource->fire(e);
    }

    CType* type;
    uint32_t* path;
    std::string src, dst, val;
    Reference<ObjectMap> map;
    // True only while changed is registered with the map.
    bool listening = false;
    Reference<EventListener> changed;
    std::map<std::string, std::string> table;
    Reference<Source> source;
};

}  // namespace

IConvertor* lookupConvertor(CType* type, const uint32_t* path, const char* src, const char* dst, const char* val)
{
    return new LookupConvertor(type, path, src, dst, val);
}
