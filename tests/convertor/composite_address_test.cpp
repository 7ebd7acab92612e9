// The composite address convertor, both ways: texts read into AddressValue records and
// records written as texts, for the allow flags the routing and firewall slots use.
#include <gtest/gtest.h>
#include <string.h>

#include <string>

#include "foundation/listener.h"
#include "tests/convertor/test_enum.h"
#include "vuz/convertor/address_value.h"
#include "vuz/convertor/composite_address.h"

namespace {

const uint32_t V4 = ADDRESS_ALLOW_IPV4, V6 = ADDRESS_ALLOW_IPV6, TABLE = ADDRESS_ALLOW_TABLE,
               PREFIX = ADDRESS_ALLOW_PREFIX, IFACE = ADDRESS_ALLOW_IFACE, RD = ADDRESS_ALLOW_RD,
               HOST = ADDRESS_ALLOW_HOST, MAC = ADDRESS_ALLOW_MAC;

struct Names {
    Reference<TestEnum> ifaces{new TestEnum({{1, "ether1", false}, {2, "bridge", false}})};
    Reference<TestEnum> tables{new TestEnum({{0, "main", false}, {5, "vrf1", false}})};
    Reference<IConvertor> make(uint32_t flags) { return addressConvertor(flags, ifaces.get(), tables.get()); }
};

IPv6Address v6(const char* text)
{
    IPv6Address a;
    EXPECT_TRUE(a.parse(text)) << text;
    return a;
}

// What a text reads as; a field left at its reset value is not listed.
struct Read {
    uint32_t flags;
    const char* text;
    bool ok;
    const char* address = nullptr;  // null: all zero
    int prefix = -1, table = -1;
    uint32_t iface = 0xFFFFFFFFu;
    const char* rd = "";
    const char* host = "";
    const char* formatted = nullptr;  // the text the value formats back to (null: the text itself)
};

const uint32_t NO = 0xFFFFFFFFu;
const uint32_t ROUTE = V4 | PREFIX | IFACE | TABLE;

TEST(CompositeAddress, TextsReadAndWrittenBack)
{
    Names n;
    const Read cases[] = {
        // Every part of a routing address, by the names the enumerations know.
        {ROUTE, "10.0.0.0/24%ether1@vrf1", true, "::ffff:10.0.0.0", 24, 5, 1, "", "", nullptr},
        {ROUTE, "10.0.0.1", true, "::ffff:10.0.0.1", 32, -1, NO, "", "", "10.0.0.1/32"},
        {ROUTE, "10.0.0.1/0", true, "::ffff:10.0.0.1", 0, -1, NO, "", "", nullptr},
        {ROUTE, "10.0.0.1/", true, "::ffff:10.0.0.1", 0, -1, NO, "", "", "10.0.0.1/0"},
        {ROUTE, "10.0.0.1/33", false},
        {ROUTE, "10.0.0.1/24/25", false},
        {ROUTE, "10.0.0.1/2x", false},
        {ROUTE, "10.0.0.1/-1", false},
        {ROUTE, "10.0.0.1%eth9", false},
        {ROUTE, "10.0.0.1@nowhere", false},
        {ROUTE, "10.0.0.1%ether1%bridge", false},
        {ROUTE, "10.0.0.1@main@vrf1", false},
        {ROUTE, "@vrf1", true, nullptr, -1, 5, NO, "", "", "0.0.0.0@vrf1"},
        {ROUTE, "10.0.0.1^anything", true, "::ffff:10.0.0.1", 32, -1, NO, "", "", "10.0.0.1/32"},
        // Without its flag a part is refused.
        {V4, "10.0.0.1/8", false},
        {V4, "10.0.0.1%ether1", false},
        {V4 | PREFIX, "10.0.0.1&1:1", false},
        {V4, "10.0.0.1", true, "::ffff:10.0.0.1", -1, -1, NO, "", "", nullptr},
        {V4, "", true, nullptr, -1, -1, NO, "", "", nullptr},
        // IPv6, with and without the short IPv4 form.
        {V6 | PREFIX, "2001:db8::/32", true, "2001:db8::", 32, -1, NO, "", "", nullptr},
        {V6 | PREFIX, "2001:db8::1", true, "2001:db8::1", 128, -1, NO, "", "", "2001:db8::1/128"},
        {V6 | PREFIX, "2001:db8::/129", false},
        {V4 | V6 | PREFIX, "::ffff:1.2.3.4/100", false},
        {V4 | V6 | PREFIX, "1.2.3.4/24", true, "::ffff:1.2.3.4", 24, -1, NO, "", "", nullptr},
        // A mapped address is an IPv4 address: its prefix is at most 32.
        {V6 | PREFIX, "::ffff:1.2.3.4/120", false},
        {V6 | PREFIX, "::ffff:1.2.3.4/24", true, "::ffff:1.2.3.4", 24, -1, NO, "", "", nullptr},
        {V4 | V6 | PREFIX, "", true, nullptr, -1, -1, NO, "", "", nullptr},
        // The interface alone, as the first piece.
        {IFACE, "bridge", true, nullptr, -1, -1, 2, "", "", nullptr},
        {IFACE, "%bridge", true, nullptr, -1, -1, 2, "", "", "bridge"},
        {IFACE, "bridge%ether1", false},
        // Route distinguishers, alone and after an address.
        {RD, "100:100", true, nullptr, -1, -1, NO, "100:100", "", nullptr},
        {RD, "1.2.3.4:100", true, nullptr, -1, -1, NO, "1.2.3.4:100", "", nullptr},
        {RD, "100:100&100:101", false},
        {V4 | RD, "10.0.0.1&65536:100", true, "::ffff:10.0.0.1", -1, -1, NO, "65536:100", "", nullptr},
        {V4 | RD, "10.0.0.1&", false},
        // Host names take any text, with prefix 0 under the prefix flag.
        {HOST | V4 | PREFIX, "router.example", true, nullptr, 0, -1, NO, "", "router.example",
         "router.example/0"},
        {HOST | V4, "10.1.1.1", true, "::ffff:10.1.1.1", -1, -1, NO, "", "", nullptr},
        {HOST | V4 | PREFIX | TABLE, "@vrf1", true, nullptr, -1, 5, NO, "", "", "0.0.0.0@vrf1"},
    };
    for (const Read& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " flags " + std::to_string(c.flags));
        Reference<IConvertor> conv = n.make(c.flags);
        EXPECT_EQ(c.ok, conv->check(c.text));
        AddressValue v;
        v.prefix = 99;  // a failed parse leaves the value as it was
        conv->parse(&v, c.text);
        if (!c.ok) {
            EXPECT_EQ(99, v.prefix);
            continue;
        }
        EXPECT_TRUE(c.address ? v.address == v6(c.address) : v.address == IPv6Address());
        EXPECT_EQ(c.address != nullptr, v.hasAddress != 0);
        EXPECT_EQ(c.prefix, v.prefix);
        EXPECT_EQ(c.table, v.table);
        EXPECT_EQ(c.iface, v.iface);
        EXPECT_STREQ(c.rd, v.routeDistinguisher.c_str());
        EXPECT_STREQ(c.host, v.hostName.c_str());
        EXPECT_STREQ(c.formatted ? c.formatted : c.text, conv->format(&v).c_str());
    }
}

TEST(CompositeAddress, MacAddressesAndTheirText)
{
    Names n;
    Reference<IConvertor> conv = n.make(MAC | V4);
    AddressValue v;
    ASSERT_TRUE(conv->check("00:11:22:aa:bb:cc"));
    conv->parse(&v, "00:11:22:aa:bb:cc");
    EXPECT_EQ(1, v.hasMac);
    EXPECT_EQ(0, v.hasAddress);
    EXPECT_STREQ("00:11:22:AA:BB:CC", conv->format(&v).c_str());
    EXPECT_TRUE(conv->isSet(&v));
    // An IPv4 text is read as the address first.
    conv->parse(&v, "10.0.0.1");
    EXPECT_EQ(0, v.hasMac);
    EXPECT_STREQ("10.0.0.1", conv->format(&v).c_str());
}

// Values the router sent, shown as text: names the enumerations lack.
TEST(CompositeAddress, UnknownNamesShowInFormsCheckRefuses)
{
    Names n;
    struct Shown {
        uint32_t flags;
        int table;
        uint32_t iface;
        const char* text;
        bool accepted;
    };
    const Shown cases[] = {
        {ROUTE, -1, 9, "0.0.0.0/32%*9", false},
        {IFACE, -1, 9, "*9", false},
        {IFACE, -1, 2, "bridge", true},
        {TABLE, 5, NO, "@vrf1", true},
        // The main table reads as "@main" even before the tables are loaded.
        {TABLE, 0, NO, "@main", true},
        // A table the enumeration does not name (yet) must not read back as the main
        // table: its text is one check refuses, so a commit cannot move the object.
        {TABLE, 7, NO, "@*7", false},
        {ROUTE, 7, NO, "0.0.0.0/32@*7", false},
    };
    for (const Shown& c : cases) {
        SCOPED_TRACE(c.text);
        Reference<IConvertor> conv = n.make(c.flags);
        AddressValue v;
        if (c.flags & PREFIX) {
            v.address = v6("::ffff:0.0.0.0");
            v.prefix = 32;
        }
        v.table = int16_t(c.table);
        v.iface = c.iface;
        string text = conv->format(&v);
        EXPECT_STREQ(c.text, text.c_str());
        EXPECT_EQ(c.accepted, conv->check(text));
    }
    // Without a table enumeration at all, the main table still shows as "@main".
    Reference<IConvertor> bare = addressConvertor(TABLE, nullptr, nullptr);
    AddressValue v;
    v.table = 0;
    EXPECT_STREQ("@main", bare->format(&v).c_str());
    v.table = 3;
    EXPECT_STREQ("@*3", bare->format(&v).c_str());
    EXPECT_FALSE(bare->check("@main"));
}

TEST(CompositeAddress, RouteDistinguisherForms)
{
    const struct {
        const char* text;
        bool ok;
    } cases[] = {
        {"100:100", true},
        {"1.2.3.4:100", true},
        {"65536:100", true},
        {"1.2.3.4:65536", false},
        {"65536:65536", false},
        {"100L:65536", false},
        {"100L:65535", true},
        {"100:4294967295", true},
        {"100:4294967296", false},
        {"0x10:0xffffffff", true},
        {"0x10000:0x10000", false},
        {"100", false},
        {":100", false},
        {"100:", false},
        {"a:1", false},
        {"1.2.3.4:0x10", true},
        {"100:1:2", false},
        {"4294967296:1", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.ok, checkRouteDistinguisher(c.text)) << c.text;
}

TEST(CompositeAddress, RouteDistinguisherWrittenWithItsSeparator)
{
    Names n;
    AddressValue v;
    v.routeDistinguisher = "100:7";
    EXPECT_STREQ("100:7", n.make(RD)->format(&v).c_str());
    EXPECT_STREQ("&100:7", n.make(RD | IFACE)->format(&v).c_str());
    v.address = v6("::ffff:10.0.0.1");
    EXPECT_STREQ("10.0.0.1&100:7", n.make(RD | V4)->format(&v).c_str());
}

TEST(CompositeAddress, SetDefaultOrderAndChanges)
{
    Names n;
    Reference<IConvertor> conv = n.make(ROUTE | RD | HOST);
    AddressValue v;
    conv->parse(&v, "10.0.0.0/8%ether1@vrf1");
    EXPECT_TRUE(conv->isSet(&v));
    conv->setDefault(&v);
    EXPECT_FALSE(conv->isSet(&v));
    EXPECT_EQ(-1, v.prefix);
    EXPECT_EQ(-1, v.table);
    EXPECT_EQ(NO, v.iface);
    EXPECT_STREQ("address", conv->describe().c_str());

    // Ordered by address, then host name, prefix, table, interface (none last), distinguisher.
    const char* sorted[] = {"a.example",
                            "b.example",
                            "10.0.0.0/8",
                            "10.0.0.0/16",
                            "10.0.0.0/16@main",
                            "10.0.0.0/16%ether1@vrf1",
                            "10.0.0.0/16%bridge@vrf1",
                            "10.0.0.0/16@vrf1",
                            "10.0.0.1/32"};
    const uint32_t count = sizeof sorted / sizeof *sorted;
    AddressValue values[count];
    for (uint32_t i = 0; i < count; ++i) {
        ASSERT_TRUE(conv->check(sorted[i])) << sorted[i];
        conv->parse(&values[i], sorted[i]);
    }
    for (uint32_t i = 0; i < count; ++i)
        for (uint32_t j = 0; j < count; ++j)
            EXPECT_EQ(i < j, conv->less(&values[i], &values[j])) << sorted[i] << " < " << sorted[j];

    // The change source joins the two enumerations'.
    Reference<IEventSource> both(conv->changeSource());
    ASSERT_TRUE(both);
    struct Count : EventListener {
        int n = 0;
        void onEvent(IEvent*) override { ++n; }
    };
    Reference<Count> heard(new Count);
    both->addListener(heard.get());
    n.ifaces->source->fire(nullptr);
    n.tables->source->fire(nullptr);
    EXPECT_EQ(2, heard->n);
    both->removeListener(heard.get());
    Reference<IConvertor> plain = addressConvertor(V4, nullptr, nullptr);
    EXPECT_EQ(nullptr, plain->changeSource());
}

// Random values format to a text that reads back to the same value.
TEST(CompositeAddress, RandomValuesRoundTrip)
{
    Names n;
    Reference<IConvertor> conv = n.make(ROUTE | RD);
    uint32_t seed = 21;
    auto next = [&seed] { return seed = seed * 1103515245u + 12345u, seed >> 8; };
    for (int i = 0; i < 500; ++i) {
        AddressValue v;
        v.hasAddress = 1;
        IPv4Address a;
        uint32_t bits = next();
        memcpy(a.bytes, &bits, 4);
        v.address = IPv6Address(a);
        v.prefix = int16_t(next() % 33);
        if (next() % 2)
            v.iface = 1 + next() % 2;
        if (next() % 2)
            v.table = next() % 2 ? 0 : 5;
        if (next() % 3 == 0)
            v.routeDistinguisher = (std::to_string(next() % 65536) + ":" + std::to_string(next())).c_str();
        string text = conv->format(&v);
        ASSERT_TRUE(conv->check(text)) << text.c_str();
        AddressValue back;
        conv->parse(&back, text);
        EXPECT_FALSE(conv->less(&v, &back) || conv->less(&back, &v)) << text.c_str();
        EXPECT_STREQ(text.c_str(), conv->format(&back).c_str());
    }
}

}  // namespace
