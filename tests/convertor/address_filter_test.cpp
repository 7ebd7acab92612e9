// The address filter over composite-address fields and its scope enumeration: the
// conditions as tables of typed values and fields, checked against Python's ipaddress
// on generated networks, and the query messages a hard filter gives the router.
#include "vuz/convertor/address_filter.h"

#include <gtest/gtest.h>
#include <stddef.h>

#include <string>
#include <vector>

#include "api/message/ids.h"
#include "api/packer/packers.h"
#include "foundation/listener.h"
#include "tests/convertor/address_filter_oracle_cases.h"
#include "tests/convertor/test_enum.h"
#include "vuz/convertor/composite_address.h"

namespace {

// Shared by the convertor for row texts and the one for filter values, so both follow the same
// syntax: address, /prefix, %interface, @table and &distinguisher.
const uint32_t FIELD_FLAGS = ADDRESS_ALLOW_IPV4 | ADDRESS_ALLOW_IPV6 | ADDRESS_ALLOW_PREFIX |
                             ADDRESS_ALLOW_IFACE | ADDRESS_ALLOW_TABLE | ADDRESS_ALLOW_RD;

// The leading number keeps addr away from offset 0, so code that ignored the offset in kAddr would
// read the wrong bytes.
struct Row {
    uint32_t other;
    AddressValue addr;
};

const member kAddr(offsetof(Row, addr), mbr_type_generic(sizeof(AddressValue)));

struct Fixture {
    Reference<TestEnum> ifaces{new TestEnum({{1, "ether1", false}, {2, "ether2", false}})};
    // Table 0 is there for the @main cases, where a field without a table has to count as table 0.
    Reference<TestEnum> tables{new TestEnum({{0, "main", false}, {5, "vrf1", false}, {6, "vrf2", false}})};
    // Must stay below ifaces and tables: members are initialized in the order of declaration, and
    // this one uses both.
    Reference<IConvertor> fields{addressConvertor(FIELD_FLAGS, ifaces.get(), tables.get())};

    // Builds a new filter with its own convertor and scope enumeration on each call, to be held in
    // a Reference by the caller. Passing a packer is what makes the filter a hard one.
    IFilter* filter(Packer* packer = nullptr)
    {
        return addressFilter(kAddr, packer, addressConvertor(FIELD_FLAGS, ifaces.get(), tables.get()),
                             addressScopeEnum(ifaces.get(), tables.get()));
    }
    Row row(const char* text)
    {
        Row r{};
        // A failed EXPECT does not stop the test, so a mistyped field text is reported by name
        // before its match result goes wrong as well.
        EXPECT_TRUE(fields->check(text)) << text;
        fields->parse(&r.addr, text);
        return r;
    }
    // -1: no condition; else whether the field matches.
    int run(unsigned op, const char* value, const char* field)
    {
        Reference<IFilter> f(filter());
        Reference<IFilterCondition> c(f->makeCondition(op, value));
        if (!c)
            return -1;
        Row r = row(field);
        return c->matches(&r) ? 1 : 0;
    }
};

// Takes over the filter: the Reference releases it on return, so a fresh fx.filter() can be passed
// directly. A filter that is needed afterwards must have a Reference of its own. The copy into
// std::vector allows comparing with a literal list.
std::vector<unsigned> operatorsOf(IFilter* f)
{
    Reference<IFilter> keep(f);
    vector<unsigned int> ops;
    f->getOperators(ops);
    return std::vector<unsigned>(ops.begin(), ops.end());
}

TEST(AddressFilter, ConditionsOnNetworksTablesInterfacesAndDistinguishers)
{
    Fixture fx;
    const struct {
        unsigned op;
        const char* value;
        const char* field;
        int expected;
    } cases[] = {
        // in / not in a network.
        {FILTER_IN, "10.0.0.0/8", "10.1.2.0/24", 1},
        {FILTER_IN, "10.0.0.0/8", "10.1.2.3", 1},
        {FILTER_IN, "10.0.0.0/8", "11.0.0.0/8", 0},
        {FILTER_IN, "10.0.0.0/8", "10.0.0.0/7", 0},
        {FILTER_NOT_IN, "10.0.0.0/8", "10.1.2.0/24", 0},
        {FILTER_NOT_IN, "10.0.0.0/8", "10.1.2.3", 0},
        {FILTER_NOT_IN, "10.0.0.0/8", "11.0.0.0/8", 1},
        {FILTER_IN, "10.0.0.1/8", "10.1.2.3", -1},
        {FILTER_IN, "10.0.0.0/33", "10.1.2.3", -1},
        {FILTER_IN, "ether9", "10.1.2.3", -1},
        // contains: the field's network holds the typed one.
        {FILTER_CONTAINS, "10.1.2.3", "10.0.0.0/8", 1},
        {FILTER_CONTAINS, "10.1.2.3", "10.1.3.0/24", 0},
        {FILTER_CONTAINS, "10.1.2.3", "10.1.2.3", 1},
        {FILTER_CONTAINS_NOT, "10.1.2.3", "10.1.3.0/24", 1},
        {FILTER_CONTAINS, "10.1.2.3", "::/0", 0},
        {FILTER_CONTAINS, "10.1.2.3", "::ffff:0.0.0.0/0", 1},
        {FILTER_CONTAINS, "2001:db8::1", "10.0.0.0/8", 0},
        {FILTER_IN, "::/0", "10.0.0.0/8", 0},
        {FILTER_IN, "0.0.0.0/0", "2001:db8::/32", 0},
        {FILTER_IN, "2001:db8::/32", "2001:db8:1::/48", 1},
        // is: the same address and length.
        {FILTER_IS, "10.0.0.0/8", "10.0.0.0/8", 1},
        {FILTER_IS, "10.0.0.0/8", "10.0.0.0/9", 0},
        {FILTER_IS_NOT, "10.0.0.0/8", "10.0.0.0/9", 1},
        // Operators above 5 test no network, only the other parts.
        {FILTER_LESS, "10.0.0.0/8", "11.0.0.0/8", 1},
        // A table alone; table 0 (main) also takes fields without a table.
        {FILTER_IS, "@vrf1", "10.0.0.0/8@vrf1", 1},
        {FILTER_IS, "@vrf1", "10.0.0.0/8@vrf2", 0},
        {FILTER_IS, "@vrf1", "10.0.0.0/8", 0},
        {FILTER_IS, "@main", "10.0.0.0/8", 1},
        {FILTER_IS, "@main", "10.0.0.0/8@main", 1},
        {FILTER_IS, "@main", "10.0.0.0/8@vrf1", 0},
        {FILTER_IS_NOT, "@main", "10.0.0.0/8", 0},
        // An interface alone, and with a network: "is not" needs both to differ.
        {FILTER_IS, "%ether1", "10.0.0.0/8%ether1", 1},
        {FILTER_IS, "ether1", "10.0.0.0/8%ether2", 0},
        {FILTER_IS_NOT, "10.0.0.0/8%ether1", "10.0.0.0/8%ether1", 0},
        {FILTER_IS_NOT, "10.0.0.0/8%ether1", "10.0.0.0/8%ether2", 0},
        {FILTER_IS_NOT, "10.0.0.0/8%ether1", "11.0.0.0/8%ether1", 0},
        {FILTER_IS_NOT, "10.0.0.0/8%ether1", "11.0.0.0/8%ether2", 1},
        {FILTER_IN, "10.0.0.0/8%ether1@vrf1", "10.1.0.0/16%ether1@vrf1", 1},
        {FILTER_IN, "10.0.0.0/8%ether1@vrf1", "10.1.0.0/16%ether1@vrf2", 0},
        // Route distinguishers compare as texts.
        {FILTER_IS, "&100:1", "10.0.0.0/8&100:1", 1},
        {FILTER_IS, "&100:1", "10.0.0.0/8&100:2", 0},
        {FILTER_IS_NOT, "&100:1", "10.0.0.0/8&100:2", 1},
        // An empty text makes a condition without tests: every field matches.
        {FILTER_IS, "", "10.0.0.0/8", 1},
    };
    // run builds a new filter and condition for each case, so no case depends on an earlier one
    // and the order of the table is free.
    for (const auto& c : cases)
        EXPECT_EQ(c.expected, fx.run(c.op, c.value, c.field))
            << filterOperatorText(c.op) << " " << c.value << " on " << c.field;
}

TEST(AddressFilter, NetworkTestsAgreeWithPythonIpaddress)
{
    Fixture fx;
    Reference<IFilter> f(fx.filter());
    for (const AddressFilterOracle& o : addressFilterOracle) {
        SCOPED_TRACE(std::string(o.filter) + " / field " + o.field);
        Row r = fx.row(o.field);
        // Three oracle answers serve six operators, the negative ones as plain opposites. That
        // holds for a network alone; once an interface is typed too, a negative operator needs
        // both parts to differ and is no longer the opposite.
        const struct {
            unsigned op;
            bool want;
        } ops[] = {{FILTER_IN, o.in},
                   {FILTER_NOT_IN, !o.in},
                   {FILTER_CONTAINS, o.contains},
                   {FILTER_CONTAINS_NOT, !o.contains},
                   {FILTER_IS, o.same},
                   {FILTER_IS_NOT, !o.same}};
        for (const auto& op : ops) {
            Reference<IFilterCondition> c(f->makeCondition(op.op, o.filter));
            // Has to stop the test, since the next line calls through the pointer.
            ASSERT_TRUE(c) << filterOperatorText(op.op);
            EXPECT_EQ(op.want, c->matches(&r)) << filterOperatorText(op.op);
        }
    }
}

TEST(AddressFilter, PrefixOfAWholeHost)
{
    // A value without a prefix (-1) is the whole host: a 32-bit mask for IPv4 and
    // 128 bits for IPv6, never a mask beyond the 128 bits of the address.
    Fixture fx;
    Reference<IFilter> f(fx.filter());
    Reference<IFilterCondition> c(f->makeCondition(FILTER_CONTAINS, "10.1.2.3/32"));
    ASSERT_TRUE(c);
    // Filled by hand and not from a text, so that the prefix keeps its initial -1.
    Row host{}, other{};
    host.addr.address = IPv6Address(IPv4Address());
    ASSERT_TRUE(host.addr.address.parse("::ffff:10.1.2.3"));
    host.addr.hasAddress = 1;  // prefix -1
    // The copy takes over the flag and the prefix, so the two rows differ in the last byte alone.
    // 3 and 4 differ within the lowest three bits: a mask of 29 bits would match both, the whole
    // 32 bits match just the first.
    other.addr = host.addr;
    ASSERT_TRUE(other.addr.address.parse("::ffff:10.1.2.4"));
    EXPECT_TRUE(c->matches(&host));
    EXPECT_FALSE(c->matches(&other));
    Reference<IFilterCondition> in(f->makeCondition(FILTER_IN, "10.1.2.0/24"));
    EXPECT_TRUE(in->matches(&host));
    Row v6{};
    ASSERT_TRUE(v6.addr.address.parse("2001:db8::5"));
    // The /64 holds the field read as 128 bits. In the other direction a field that is a whole
    // host contains the typed 2001:db8::5 because it is that very address.
    Reference<IFilterCondition> in6(f->makeCondition(FILTER_IN, "2001:db8::/64"));
    EXPECT_TRUE(in6->matches(&v6));
    Reference<IFilterCondition> is6(f->makeCondition(FILTER_CONTAINS, "2001:db8::5"));
    EXPECT_TRUE(is6->matches(&v6));
}

TEST(AddressFilter, OperatorsValuesAndHardness)
{
    Fixture fx;
    // The order is checked along with the members. A soft filter lists 4, 2, 0 and then the
    // negative operators 5, 3, 1; the hard filter below keeps the first three.
    EXPECT_EQ((std::vector<unsigned>{4, 2, 0, 5, 3, 1}), operatorsOf(fx.filter()));
    Reference<Packer> packer(createAddressPacker(kAddr, 0x10005));
    EXPECT_EQ((std::vector<unsigned>{4, 2, 0}), operatorsOf(fx.filter(packer.get())));
    Reference<IFilter> soft(fx.filter()), hard(fx.filter(packer.get()));
    EXPECT_FALSE(soft->isHardFilter());
    EXPECT_TRUE(hard->isHardFilter());
    // Held as a plain pointer, so it is used here while soft is still alive.
    IEnum* scope = soft->getValueEnum();
    ASSERT_TRUE(scope);
    string name;
    // An interface keeps its own number in the scope, and its name gets a % in front.
    EXPECT_TRUE(scope->name(2, &name));
    EXPECT_STREQ("%ether2", name.c_str());
    // Without a packer a condition is tested in the client only: it has no query to
    // send, so it does not answer as a query condition.
    Reference<IFilterCondition> c(soft->makeCondition(FILTER_IN, "10.0.0.0/8"));
    EXPECT_EQ(nullptr, c->cast(CAST_FILTER_QUERY));
}

TEST(AddressFilter, QueryMessagesCarryTheOperatorAndThePackedValue)
{
    Fixture fx;
    // A key joins the id with the type tag, so a lookup must name the same type the value was
    // stored with.
    const uint32_t kOp = nv::keyOf(STD_QUERY_OP, TAG_U32);
    // Operators have separate constants in the query message, so each filter operator is paired
    // with the one expected there.
    const struct {
        unsigned op;
        uint32_t wire;
    } ops[] = {{FILTER_IN, QUERY_OP_IN}, {FILTER_IS, QUERY_OP_IS}, {FILTER_CONTAINS, QUERY_OP_CONTAINS}};
    // Nested at the slot's id.
    Reference<Packer> nested(createAddressPacker(kAddr, 0x10005));
    Reference<IFilter> f(fx.filter(nested.get()));
    for (const auto& o : ops) {
        Reference<IFilterCondition> c(f->makeCondition(o.op, "10.0.0.0/8%ether2@vrf1"));
        ASSERT_TRUE(c);
        // The cast answers with the condition itself: one object serves both as the test in the
        // client and as the source of the query.
        ASSERT_EQ(c.get(), c->cast(CAST_FILTER_QUERY));
        nv::message q = c->getFilterMessage();
        // The operator and one nested message that holds the whole value.
        EXPECT_EQ(2u, q.count());
        // 99 is the default for a missing entry, so a lost operator shows up as 99 in the failure.
        EXPECT_EQ(o.wire, q.getU32(kOp, 99));
        nv::message a = q.getMessage(nv::keyOf(0x10005, TAG_MESSAGE), nv::message());
        // Address, prefix, interface and table. No distinguisher was typed, so no entry is made
        // for one.
        EXPECT_EQ(4u, a.count());
        // The address is stored as its four bytes in network order. Copying them gives the
        // expected number on any host, where a literal 0x0A000000 would be right on big-endian
        // ones alone.
        const unsigned char ten[4] = {10, 0, 0, 0};
        uint32_t stored;
        memcpy(&stored, ten, 4);
        EXPECT_EQ(stored, a.getU32(nv::keyOf(ADDR_IPV4, TAG_U32), 0));
        EXPECT_EQ(8u, a.getU32(nv::keyOf(ADDR_PREFIX, TAG_U32), 0));
        EXPECT_EQ(2u, a.getU32(nv::keyOf(ADDR_IFACE, TAG_U32), 0));
        EXPECT_EQ(5u, a.getU32(nv::keyOf(ADDR_TABLE, TAG_U32), 0));
        // The condition still tests rows in the client.
        Row in = fx.row("10.9.0.0/16%ether2@vrf1"), out = fx.row("10.9.0.0/16%ether1@vrf1");
        if (o.op == FILTER_IN) {
            EXPECT_TRUE(c->matches(&in));
            EXPECT_FALSE(c->matches(&out));
        }
    }
    // Merged into the query itself with the id 0xFFFFFFFF; an IPv6 value as addr6.
    Reference<Packer> merged(createAddressPacker(kAddr, 0xFFFFFFFFu));
    Reference<IFilter> g(fx.filter(merged.get()));
    Reference<IFilterCondition> c(g->makeCondition(FILTER_CONTAINS, "2001:db8::1&100:1"));
    ASSERT_TRUE(c);
    nv::message q = c->getFilterMessage();
    // Operator, address, prefix and distinguisher now lie side by side, which makes 4 entries
    // where the nested form had 2.
    EXPECT_EQ(4u, q.count());
    EXPECT_EQ(QUERY_OP_CONTAINS, q.getU32(kOp, 99));
    IPv6Address want;
    ASSERT_TRUE(want.parse("2001:db8::1"));
    EXPECT_TRUE(want == q.getAddr6(nv::keyOf(ADDR_IPV6, TAG_ADDR6)));
    // No prefix was typed, yet one is sent: a single host goes out with its full length.
    EXPECT_EQ(128u, q.getU32(nv::keyOf(ADDR_PREFIX, TAG_U32), 0));
    EXPECT_STREQ("100:1", q.getString(nv::keyOf(ADDR_RD, TAG_STRING), string()).c_str());
    // Operators the hard filter does not offer leave the operator out.
    Reference<IFilterCondition> neg(g->makeCondition(FILTER_NOT_IN, "10.0.0.0/8"));
    ASSERT_TRUE(neg);
    EXPECT_FALSE(neg->getFilterMessage().hasU32(kOp));
}

// Keeps what a listener was told, in order. An event of another type is stored as 99, 99, so it
// spoils the comparison instead of going unnoticed.
struct Heard : EventListener {
    std::vector<std::pair<unsigned, unsigned>> events;  // type, value
    void onEvent(IEvent* e) override
    {
        IEnumEvent* ee = dynamic_cast<IEnumEvent*>(e);
        events.push_back(ee ? std::make_pair(unsigned(ee->getType()), ee->getValue())
                            : std::make_pair(99u, 99u));
    }
};

TEST(AddressScopeEnum, NamesValuesAndForwardedChanges)
{
    // The true marks a value as flagged. Interface 2 has no name: the scope still lists it among
    // the values but answers false when asked for its name.
    Reference<TestEnum> ifaces(new TestEnum({{1, "ether1", true}, {2, nullptr, false}}));
    Reference<TestEnum> tables(new TestEnum({{0, "main", false}, {5, "vrf1", true}}));
    EXPECT_EQ(nullptr, addressScopeEnum(nullptr, nullptr));
    Reference<IEnum> scope(addressScopeEnum(ifaces.get(), tables.get()));
    vector<unsigned int> values;
    scope->values(values);
    // Interfaces come first with their numbers unchanged, then tables with the top bit set: 0
    // becomes 0x80000000 and 5 becomes 0x80000005. The bit keeps a table and an interface of the
    // same number apart.
    EXPECT_EQ((std::vector<unsigned>{1, 2, 0x80000000u, 0x80000005u}),
              std::vector<unsigned>(values.begin(), values.end()));
    string name;
    EXPECT_TRUE(scope->name(1, &name));
    EXPECT_STREQ("%ether1", name.c_str());
    EXPECT_TRUE(scope->name(0x80000005u, &name));
    EXPECT_STREQ("@vrf1", name.c_str());
    EXPECT_FALSE(scope->name(2, &name));
    EXPECT_FALSE(scope->name(0x80000009u, &name));
    EXPECT_TRUE(scope->isValueFlagged(1));
    EXPECT_TRUE(scope->isValueFlagged(0x80000005u));
    // Without the top bit 5 means an interface, and there is none with that number; the flagged
    // table 5 is not found this way.
    EXPECT_FALSE(scope->isValueFlagged(5));

    // Tables keep their top bit even when there are no interfaces, so a value means the same
    // whichever sources are given.
    Reference<IEnum> onlyTables(addressScopeEnum(nullptr, tables.get()));
    EXPECT_FALSE(onlyTables->name(1, &name));
    EXPECT_TRUE(onlyTables->name(0x80000000u, &name));
    EXPECT_STREQ("@main", name.c_str());

    // Listeners hook the scope onto both sources; a table's value gets the top bit.
    IEventSource* source = scope->changeSource();
    ASSERT_EQ(static_cast<IEventSource*>(castTo<IEventSource>(scope.get(), CAST_EVENT_SOURCE)), source);
    Reference<Heard> a(new Heard), b(new Heard);
    source->addListener(a.get());
    source->addListener(b.get());
    // Two listeners share a single registration of the scope at each source; with two
    // registrations they would hear each event twice.
    EXPECT_EQ(1u, ifaces->source->listenerCount());
    EXPECT_EQ(1u, tables->source->listenerCount());
    Reference<IEnumEvent> renamed(createEnumEvent(IEnumEvent::VALUE_ADDED, 5, true));
    tables->source->fire(renamed.get());
    // 0xFFFFFFFF already has the top bit set, so it arrives as it was sent, although it comes from
    // the tables.
    Reference<IEnumEvent> all(createEnumEvent(IEnumEvent::ALL_CHANGED, 0xFFFFFFFFu, false));
    tables->source->fire(all.get());
    Reference<IEnumEvent> iface(createEnumEvent(IEnumEvent::VALUE_ADDED, 2, false));
    ifaces->source->fire(iface.get());
    const std::vector<std::pair<unsigned, unsigned>> want = {{IEnumEvent::VALUE_ADDED, 0x80000005u},
                                                             {IEnumEvent::ALL_CHANGED, 0xFFFFFFFFu},
                                                             {IEnumEvent::VALUE_ADDED, 2}};
    EXPECT_EQ(want, a->events);
    EXPECT_EQ(want, b->events);
    source->removeListener(a.get());
    // The scope stays hooked while b still listens; removing the last listener unhooks it from
    // both sources.
    EXPECT_EQ(1u, tables->source->listenerCount());
    source->removeListener(b.get());
    EXPECT_EQ(0u, ifaces->source->listenerCount());
    EXPECT_EQ(0u, tables->source->listenerCount());

    // A listener that removes itself while an event is passed on.
    struct Leaver : EventListener {
        IEventSource* from = nullptr;
        int n = 0;
        void onEvent(IEvent*) override
        {
            ++n;
            // As the last listener, this also unhooks the scope from the tables while they are
            // still firing, so both listener lists must bear a removal in the middle of a
            // delivery.
            from->removeListener(this);
        }
    };
    Reference<Leaver> leaver(new Leaver);
    // Must be set before the first event, since onEvent calls through this plain pointer.
    leaver->from = source;
    source->addListener(leaver.get());
    tables->source->fire(renamed.get());
    tables->source->fire(renamed.get());
    EXPECT_EQ(1, leaver->n);
    EXPECT_EQ(0u, tables->source->listenerCount());

    // The scope going while listeners remain unhooks it from the sources.
    {
        Reference<IEnum> shortLived(addressScopeEnum(ifaces.get(), tables.get()));
        // This listener is not removed by hand. The scope's end has to unhook it, or the sources
        // would go on calling a destroyed object.
        shortLived->changeSource()->addListener(a.get());
        EXPECT_EQ(1u, tables->source->listenerCount());
    }
    EXPECT_EQ(0u, tables->source->listenerCount());
    EXPECT_EQ(0u, ifaces->source->listenerCount());
}

}  // namespace
