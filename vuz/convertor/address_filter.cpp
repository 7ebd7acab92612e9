/*
 * Turns an operator and a text into a condition on an AddressValue field, and joins two
 * enumerations, interfaces and tables, into one list of scopes. The filter checks and parses the
 * text, picks the tests that its filled-in parts call for, and puts them in a condition that reads
 * the same field from each record. When there is a packer, the condition also carries a query
 * message built from the parsed value. The scope enumeration listens to its two sources only while
 * it has listeners of its own, and passes their events on through small forwarders.
 */
#include "vuz/convertor/address_filter.h"

#include <string.h>

#include <new>

#include "api/message/ids.h"
#include "foundation/listener.h"
#include "vuz/convertor/address_match.h"

namespace {

// ---- the scope enumeration

class ScopeEnum;

// Passes one enumeration's events on to the scope enumeration's listeners.
class Forwarder : public EventListener {
public:
    // The owner is a plain pointer, not a counted reference: the owner's hooks hold the forwarder,
    // so a counted pointer back would keep both alive forever.
    Forwarder(ScopeEnum* owner, bool tables) : owner(owner), tables(tables) {}
    void onEvent(IEvent* event) override;
    ScopeEnum* owner;  // cleared by the owner before it goes
    bool tables;
};

// Both sources share one value space: a table value has ADDRESS_SCOPE_TABLE_BIT set and an
// interface value must leave it clear. Table 5 is listed as 5 with that bit added, and the bit is
// stripped again before the table source is asked. Either source may be null and then adds no
// values.
class ScopeEnum : public IEnum, public IEventSource {
public:
    ScopeEnum(IEnum* ifaces, IEnum* tables) : ifaces(ifaces), tables(tables) {}
    ~ScopeEnum() override { unhook(); }

    void* cast(unsigned id) override
    {
        // The result is a void pointer, so the conversion to the right base must happen here; the
        // caller can't adjust the address afterwards.
        if (id == CAST_EVENT_SOURCE)
            return static_cast<IEventSource*>(this);
        return IEnum::cast(id);
    }

    void values(vector<unsigned int>& out) override
    {
        if (ifaces)
            ifaces->values(out);
        if (tables) {
            vector<unsigned int> t;
            tables->values(t);
            for (uint32_t i = 0; i < t.size(); ++i)
                out.push_back(t[i] | ADDRESS_SCOPE_TABLE_BIT);
        }
    }
    bool name(unsigned value, string* text) override
    {
        bool table = (value & ADDRESS_SCOPE_TABLE_BIT) != 0;
        IEnum* e = table ? tables.get() : ifaces.get();
        string n;
        // Text is written only after the source knows the value, so on failure the caller's string
        // keeps its content.
        if (!e || !e->name(value & ~(table ? ADDRESS_SCOPE_TABLE_BIT : 0u), &n))
            return false;
        if (text) {
            *text = table ? "@" : "%";
            text->append(n);
        }
        return true;
    }
    string getValueText(unsigned value) override
    {
        if (value & ADDRESS_SCOPE_TABLE_BIT)
            return tables ? tables->getValueText(value & ~ADDRESS_SCOPE_TABLE_BIT) : string();
        return ifaces ? ifaces->getValueText(value) : string();
    }
    bool isValueFlagged(unsigned value) override
    {
        if (value & ADDRESS_SCOPE_TABLE_BIT)
            return tables && tables->isValueFlagged(value & ~ADDRESS_SCOPE_TABLE_BIT);
        return ifaces && ifaces->isValueFlagged(value);
    }
    IEventSource* changeSource() override { return this; }

    void addListener(EventListener* listener) override
    {
        if (!listener)
            return;
        listeners.push_back(listener);
        // The sources are hooked for the first listener only; hooking for later ones would deliver
        // each event several times.
        if (listeners.size() == 1)
            hook();
    }
    void removeListener(EventListener* listener) override
    {
        for (uint32_t i = 0; i < listeners.size(); ++i) {
            if (listeners[i].get() == listener) {
                // Erasing may drop the last reference to the listener, so this one keeps it alive
                // until the list and the hooks are settled. A listener added twice loses one entry
                // per call.
                Reference<EventListener> keep(listener);
                listeners.erase(listeners.begin() + i);
                if (listeners.empty())
                    unhook();
                return;
            }
        }
    }

    void forward(IEvent* event, bool fromTables)
    {
        // A listener may release the last outside reference to this enumeration while it handles
        // the event; this one keeps the object alive until the loop ends.
        Reference<IBase> self(static_cast<IEnum*>(this));
        // The event passed on unchanged stays its sender's; only a new one is held here.
        IEvent* out = event;
        Reference<IEvent> made;
        IEnumEvent* ee = dynamic_cast<IEnumEvent*>(event);
        // Table events need the table bit in their value to match what values() lists. The value
        // 0xFFFFFFFF already has all bits set, so that event goes on as it is.
        if (fromTables && ee && ee->getValue() != 0xFFFFFFFFu) {
            made = createEnumEvent(ee->getType(), ee->getValue() | ADDRESS_SCOPE_TABLE_BIT, ee->getFlag());
            out = made.get();
        }
        // A listener may remove itself or others while it runs.
        vector<Reference<EventListener>> now(listeners);
        // The copy holds its listeners, so one removed during the loop still gets this event,
        // while one added during it does not.
        for (uint32_t i = 0; i < now.size(); ++i)
            now[i]->onEvent(out);
    }

private:
    struct Hook {
        Reference<IEventSource> source;
        Reference<Forwarder> forwarder;
    };
    void hookOne(IEnum* e, bool fromTables)
    {
        IEventSource* s = e ? e->changeSource() : nullptr;
        if (!s)
            return;
        Hook h{s, new Forwarder(this, fromTables)};
        h.source->addListener(h.forwarder.get());
        hooks.push_back(h);
    }
    void hook()
    {
        hookOne(ifaces.get(), false);
        hookOne(tables.get(), true);
    }
    void unhook()
    {
        // The list is emptied before any source is called, so a nested call finds nothing left to
        // unhook. Each owner pointer is cleared before its removal, so a late event from that
        // source is dropped instead of reaching a destroyed object.
        vector<Hook> old(hooks);
        hooks.clear();
        for (uint32_t i = 0; i < old.size(); ++i) {
            old[i].forwarder->owner = nullptr;
            old[i].source->removeListener(old[i].forwarder.get());
        }
    }

    Reference<IEnum> ifaces;
    Reference<IEnum> tables;
    vector<Reference<EventListener>> listeners;
    vector<Hook> hooks;
};

void Forwarder::onEvent(IEvent* event)
{
    if (owner)
        owner->forward(event, tables);
}

// ---- the filter

// With a packer only the first three: the ones the router applies.
const unsigned addressOps[] = {FILTER_IN,     FILTER_IS,     FILTER_CONTAINS,
                               FILTER_NOT_IN, FILTER_IS_NOT, FILTER_CONTAINS_NOT};

enum Test { SAME_NETWORK, CONTAINS, INSIDE, TABLE, IFACE, RD };

bool isV4(const AddressValue& v)
{
    return v.address.isV4Mapped();
}

// Network x holds network y; IPv4 only with IPv4.
bool holds(const AddressValue& x, const AddressValue& y)
{
    if (isV4(x) != isV4(y))
        return false;
    return addressNetworkContains(x.address, x.prefix, y.address, y.prefix, isV4(x));
}

// The filter value is f and the record's value is d. CONTAINS asks whether the record's network
// holds the filter's, INSIDE the reverse. A filter for table 0 also accepts a record whose table
// is -1, but a filter for table 5 accepts only 5.
bool runTest(Test t, const AddressValue& f, const AddressValue& d)
{
    switch (t) {
    case SAME_NETWORK:
        return f.address == d.address && f.prefix == d.prefix;
    case CONTAINS:
        return holds(d, f);
    case INSIDE:
        return holds(f, d);
    case TABLE:
        return f.table == d.table || (f.table == 0 && d.table == -1);
    case IFACE:
        return f.iface == d.iface;
    default:
        return f.routeDistinguisher == d.routeDistinguisher;
    }
}

class AddressCondition : public IFilterCondition {
public:
    AddressCondition(const member& m, const AddressValue& f, bool negate, bool query, const nv::message& q,
                     const vector<unsigned char>& tests)
        : m(m), f(f), negate(negate), query(query), q(q), tests(tests)
    {}
    void* cast(unsigned id) override
    {
        if (id == CAST_FILTER_QUERY && query)
            return static_cast<IFilterCondition*>(this);
        return IFilterCondition::cast(id);
    }
    bool matches(const void* record) override
    {
        const AddressValue& d =
            *reinterpret_cast<const AddressValue*>(static_cast<const char*>(record) + m.offset);
        // Without negation all tests must hold; with it none may hold. For a negated filter with a
        // network and an interface, a record that shares just the interface is rejected. With no
        // tests, each record matches.
        for (uint32_t i = 0; i < tests.size(); ++i)
            if (runTest(Test(tests[i]), f, d) == negate)
                return false;
        return true;
    }
    nv::message getFilterMessage() override { return q; }

private:
    member m;
    AddressValue f;
    bool negate;
    bool query;
    nv::message q;
    vector<unsigned char> tests;
};

// No bit of the address is set after the prefix.
bool onlyNetworkBits(const AddressValue& v)
{
    // The bits are counted over all 16 bytes. With 100 bits, bytes 0 to 11 get mask 0, byte 12
    // gets 0xFF >> 4 = 0x0F, and bytes 13 to 15 get 0xFF.
    uint32_t bits = addressPrefixBits(v.prefix, isV4(v));
    for (uint32_t i = 0; i < 16; ++i) {
        unsigned char host = bits >= (i + 1) * 8 ? 0
                             : bits <= i * 8     ? 0xFF
                                                 : (unsigned char)(0xFF >> (bits - i * 8));
        if (v.address.bytes[i] & host)
            return false;
    }
    return true;
}

class AddressFilter : public IFilter {
public:
    AddressFilter(const member& m, Packer* packer, IConvertor* convertor, IEnum* scope)
        : m(m), packer(packer), convertor(convertor), scope(scope)
    {}
    void getOperators(vector<unsigned int>& out) override
    {
        uint32_t n = packer ? 3 : 6;
        for (uint32_t i = 0; i < n; ++i)
            out.push_back(addressOps[i]);
    }
    IEnum* getValueEnum() override { return scope; }
    bool isHardFilter() override { return packer.get() != nullptr; }

    // Returns null when there is no convertor, the text fails its check, or the address has bits
    // set after its prefix. A prefix of -1 means there is no network to test, so that check and
    // the network tests are skipped.
    IFilterCondition* makeCondition(unsigned op, const string& text) override
    {
        if (!convertor || !convertor->check(text))
            return nullptr;
        AddressValue f;
        convertor->parse(&f, text);
        if (f.prefix != -1 && !onlyNetworkBits(f))
            return nullptr;
        nv::message q;
        if (packer) {
            if (op == FILTER_IS || op == FILTER_IN || op == FILTER_CONTAINS)
                q.setU32(nv::keyOf(STD_QUERY_OP, TAG_U32), op == FILTER_IS   ? QUERY_OP_IS
                                                           : op == FILTER_IN ? QUERY_OP_IN
                                                                             : QUERY_OP_CONTAINS);
            packAt(q, f);
        }
        vector<unsigned char> tests;
        if (f.prefix != -1) {
            if (op == FILTER_CONTAINS || op == FILTER_CONTAINS_NOT)
                tests.push_back(CONTAINS);
            else if (op == FILTER_IS || op == FILTER_IS_NOT)
                tests.push_back(SAME_NETWORK);
            else if (op == FILTER_IN || op == FILTER_NOT_IN)
                tests.push_back(INSIDE);
        }
        // Table, interface and route distinguisher are tested for equality whatever the operator;
        // the operator only decides whether the results are negated.
        if (f.table != -1)
            tests.push_back(TABLE);
        if (f.iface != 0xFFFFFFFFu)
            tests.push_back(IFACE);
        if (f.routeDistinguisher.size())
            tests.push_back(RD);
        // Only a condition the router can apply carries a query: without a packer the
        // message would be empty and the map would resubscribe for nothing.
        return new AddressCondition(m, f, isNegativeOperator(op), packer.get() != nullptr, q, tests);
    }

private:
    // The packer reads its field at the member's offset of a record: give it one.
    void packAt(nv::message& q, const AddressValue& f)
    {
        // The division rounds down, so one word is added to cover the rest: offset 12 and size 40
        // give 52 / 8 + 1 = 7 words, or 56 bytes. Words instead of bytes keep the buffer aligned
        // for 64-bit fields.
        const uint32_t words = (m.offset + sizeof(AddressValue)) / sizeof(uint64_t) + 1;
        vector<uint64_t> record(words);
        AddressValue* at = new (reinterpret_cast<char*>(record.data()) + m.offset) AddressValue(f);
        packer->pack(q, record.data());
        // The value was built in place inside the buffer, and the vector knows only plain words,
        // so its destructor must be called by hand, after the packer has read it.
        at->~AddressValue();
    }

    member m;
    Reference<Packer> packer;
    Reference<IConvertor> convertor;
    Reference<IEnum> scope;
};

}  // namespace

// One source is enough; null comes back only when both are missing.
IEnum* addressScopeEnum(IEnum* interfaces, IEnum* tables)
{
    if (!interfaces && !tables)
        return nullptr;
    return new ScopeEnum(interfaces, tables);
}

// A null hardFilter gives a filter whose conditions carry no query and only test records; it then
// offers all six operators instead of three.
IFilter* addressFilter(const member& m, Packer* hardFilter, IConvertor* convertor, IEnum* scope)
{
    return new AddressFilter(m, hardFilter, convertor, scope);
}
