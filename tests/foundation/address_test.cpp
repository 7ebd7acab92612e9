/*
 * Holds the IPv4, IPv6, MAC and network types to fixed expectations for parsing, printing,
 * masking, ordering and prefix matching. Expected IPv6 values in the print and parse tables are
 * built from eight numbers, without the parser under test, while later tests take their addresses
 * from text and so lean on the parsing table. The table tests for parsing put a marker value in
 * the target first, which shows whether a rejected text left it alone. Outside Windows the same
 * IPv6 tables, and a long run of generated addresses, are compared with the C library as well.
 */
#include "foundation/address.h"

#include <gtest/gtest.h>

#include <cstring>

#include "foundation/stream.h"

#if defined(_WIN32)
#include <winsock2.h>
#include <ws2tcpip.h>
#else
#include <arpa/inet.h>
#include <netinet/in.h>
#endif

// One table per parser and printer; both builds run all of them, and the host build
// also holds the printer and parser against the C library's inet_ntop/inet_pton.

namespace {

// Stores each group high byte first, whatever the byte order of the machine: 0x2001 as g0 gives
// bytes[0] = 0x20 and bytes[1] = 0x01.
IPv6Address groups(uint16_t g0, uint16_t g1, uint16_t g2, uint16_t g3, uint16_t g4, uint16_t g5, uint16_t g6,
                   uint16_t g7)
{
    uint16_t g[8] = {g0, g1, g2, g3, g4, g5, g6, g7};
    IPv6Address a;
    for (int i = 0; i < 8; ++i) {
        a.bytes[2 * i] = static_cast<unsigned char>(g[i] >> 8);
        a.bytes[2 * i + 1] = static_cast<unsigned char>(g[i]);
    }
    return a;
}

// For text that is known to parse. The check is an EXPECT because the fatal ASSERT macros need a
// function that returns void; after a failure the test runs on with the address as the parser left
// it.
IPv6Address v6(const char* text)
{
    IPv6Address a;
    EXPECT_TRUE(a.parse(text, static_cast<uint32_t>(strlen(text)))) << text;
    return a;
}

// Gives the test framework a type it can compare with literals and print. The copy goes by length,
// so a stray NUL inside the text would still make a comparison fail.
std::string str(const string& s)
{
    return std::string(s.data(), s.size());
}

// ---- IPv6 printing ----

struct PrintCase {
    IPv6Address address;
    // What toString() gives. The two forms differ only in the rows for mapped addresses, where the
    // short one drops "::ffff:".
    const char* longForm;
    const char* shortForm;  // with the short IPv4 form
};

const PrintCase printCases[] = {
    {groups(0, 0, 0, 0, 0, 0xffff, 0xc0a8, 0x0101), "::ffff:192.168.1.1", "192.168.1.1"},
    {groups(0, 0, 0, 0, 0, 0xffff, 0, 0), "::ffff:0.0.0.0", "0.0.0.0"},
    {groups(0, 0, 0, 0, 0, 0, 0, 1), "::1", "::1"},
    {groups(0, 0, 0, 0, 0, 0, 0, 0), "::", "::"},
    {groups(1, 0, 0, 2, 0, 0, 0, 3), "1:0:0:2::3", "1:0:0:2::3"},      // the longest run
    {groups(1, 0, 0, 2, 0, 0, 3, 4), "1::2:0:0:3:4", "1::2:0:0:3:4"},  // the first of equal runs
    {groups(1, 0, 0, 0, 2, 0, 0, 0), "1::2:0:0:0", "1::2:0:0:0"},
    {groups(1, 0, 2, 3, 4, 5, 6, 7), "1:0:2:3:4:5:6:7", "1:0:2:3:4:5:6:7"},  // one zero group stays
    {groups(1, 2, 3, 4, 5, 6, 7, 0), "1:2:3:4:5:6:7:0", "1:2:3:4:5:6:7:0"},
    {groups(1, 2, 3, 4, 5, 6, 0, 0), "1:2:3:4:5:6::", "1:2:3:4:5:6::"},
    {groups(0, 0, 1, 2, 3, 4, 5, 6), "::1:2:3:4:5:6", "::1:2:3:4:5:6"},
    {groups(0, 0, 0, 0, 0, 0, 0x0102, 0x0304), "::1.2.3.4", "::1.2.3.4"},
    {groups(0, 0, 0, 0, 0, 0, 0, 0x0102), "::102", "::102"},
    {groups(0, 0, 0, 0, 0, 0xfffe, 0x0102, 0x0304), "::fffe:102:304", "::fffe:102:304"},
    {groups(0, 0, 0, 0, 1, 0xffff, 0x0102, 0x0304), "::1:ffff:102:304", "::1:ffff:102:304"},
    {groups(0xffff, 0, 0, 0, 0, 0, 0, 0), "ffff::", "ffff::"},
    {groups(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1), "2001:db8::1", "2001:db8::1"},
    {groups(0xABCD, 0xEF01, 0, 0, 0, 0, 0xffff, 1), "abcd:ef01::ffff:1", "abcd:ef01::ffff:1"},
    {groups(0xfe80, 0, 0, 0, 0x0200, 0x5eff, 0xfe00, 0x5301), "fe80::200:5eff:fe00:5301",
     "fe80::200:5eff:fe00:5301"},
};

TEST(Address, IPv6PrintingTableAndRoundTrip)
{
    for (const PrintCase& c : printCases) {
        EXPECT_EQ(c.longForm, str(c.address.toString())) << c.longForm;
        EXPECT_EQ(c.shortForm, str(c.address.toString(true))) << c.longForm;
        IPv6Address back;
        EXPECT_TRUE(back.parse(c.address.toString()));
        EXPECT_TRUE(back == c.address) << c.longForm;
    }
}

TEST(Address, IPv6StreamOutputIsTheLongForm)
{
    ostringstream out;
    // The mapped address tells the two forms apart; the short one would come out as 10.0.0.1.
    out << groups(0, 0, 0, 0, 0, 0xffff, 0x0a00, 0x0001) << " " << groups(0x2001, 0xdb8, 0, 0, 0, 0, 0, 1);
    EXPECT_EQ("::ffff:10.0.0.1 2001:db8::1", str(out.str()));
}

// ---- IPv6 parsing ----

struct ParseCase {
    const char* text;
    bool ok;
    // Not looked at when ok is false, hence the empty braces in those rows.
    IPv6Address expected;
};

const ParseCase parseCases[] = {
    {"1:2:3:4:5:6:1.2.3.4", true, groups(1, 2, 3, 4, 5, 6, 0x0102, 0x0304)},
    {"1:2:3:4:5:6:7:8", true, groups(1, 2, 3, 4, 5, 6, 7, 8)},
    {"::", true, groups(0, 0, 0, 0, 0, 0, 0, 0)},
    {"::1", true, groups(0, 0, 0, 0, 0, 0, 0, 1)},
    {"1::", true, groups(1, 0, 0, 0, 0, 0, 0, 0)},
    {"1::2", true, groups(1, 0, 0, 0, 0, 0, 0, 2)},
    {"00001::1", true, groups(1, 0, 0, 0, 0, 0, 0, 1)},  // leading zeros are not limited
    {"::1:2:3:4:5:6:7", true, groups(0, 1, 2, 3, 4, 5, 6, 7)},
    {"1:2:3:4:5:6:7::", true, groups(1, 2, 3, 4, 5, 6, 7, 0)},
    {"::ffff:10.0.0.1", true, groups(0, 0, 0, 0, 0, 0xffff, 0x0a00, 0x0001)},
    {"::1.2.3.4", true, groups(0, 0, 0, 0, 0, 0, 0x0102, 0x0304)},
    {"::10.1", true, groups(0, 0, 0, 0, 0, 0, 0x0a00, 0x0001)},  // the tail takes every IPv4 form
    {"ABCD:ef01::FFFF", true, groups(0xabcd, 0xef01, 0, 0, 0, 0, 0, 0xffff)},
    {"1:2:3:4:5:6:7:8:9", false, {}},
    {"1::2:3:4:5:6:7:8", false, {}},  // "::" standing for nothing
    {"1:2:3:4:5:6:7:8::", false, {}},
    {"1:2:3:4:5:6:7:1.2.3.4", false, {}},  // no room for the tail
    {"1:2:3:4:5:6:7", false, {}},
    {"1:::2", false, {}},
    {":::", false, {}},
    {":1::2", false, {}},
    {"1:2:", false, {}},
    {":", false, {}},
    {"", false, {}},
    {"1::2::3", false, {}},
    {"12345::1", false, {}},
    {"g::1", false, {}},
    {" ::1", false, {}},
    {"::1 ", false, {}},
    {"fe80::1%3", false, {}},
    {"1.2.3.4", false, {}},  // no bare IPv4 here
    {"::1.2.3.4.5", false, {}},
    {"::01.2.3.4", false, {}},
    {"::1.2.3.4:5", false, {}},
    {"::1.2.3", true, groups(0, 0, 0, 0, 0, 0, 0x0102, 0x0003)},
    {"::256.1.1.1", false, {}},
};

TEST(Address, IPv6ParsingTable)
{
    for (const ParseCase& c : parseCases) {
        // No row expects this value, so a parse that reports success without writing is caught
        // too, not only a failed one that writes half an address.
        IPv6Address a = groups(0xdead, 0xbeef, 1, 2, 3, 4, 5, 6);
        const IPv6Address before = a;
        bool ok = a.parse(c.text, static_cast<uint32_t>(strlen(c.text)));
        EXPECT_EQ(c.ok, ok) << c.text;
        if (c.ok)
            EXPECT_TRUE(a == c.expected) << c.text << " gave " << str(a.toString());
        else
            EXPECT_TRUE(a == before) << c.text << ": a failed parse changed the value";
    }
}

TEST(Address, ParsersStopAtTheLengthOrANul)
{
    IPv6Address a;
    // 11 counts the three characters, the NUL and the seven behind it, so it is the NUL that ends
    // the text here, not the length.
    EXPECT_TRUE(a.parse("::1\0garbage", 11));
    EXPECT_TRUE(a == groups(0, 0, 0, 0, 0, 0, 0, 1));
    EXPECT_FALSE(a.parse("1::2", 2));  // "1:" ends with a single ':'
    // Three characters are "1::"; the 2 is not part of the text.
    EXPECT_TRUE(a.parse("1::2", 3));
    EXPECT_TRUE(a == groups(1, 0, 0, 0, 0, 0, 0, 0));
    // An empty text is no address, whether the pointer is null or not.
    EXPECT_FALSE(a.parse(nullptr, 0));
    EXPECT_FALSE(a.parse("::1", 0));

    IPv4Address v4;
    EXPECT_TRUE(v4.parse("1.2.3.4xyz", 7));
    EXPECT_EQ("1.2.3.4", str(v4.toString()));

    MacAddress mac;
    // 17 characters are six pairs of digits and five separators. The whole text, with its seventh
    // group, is a failing row in the MAC table.
    EXPECT_TRUE(mac.parse("00:11:22:33:44:55:66", 17));
    EXPECT_EQ("00:11:22:33:44:55", str(mac.toString()));

    IPv6Network n;
    // 13 characters end after "/32"; a second slash within the length would be an error.
    EXPECT_TRUE(n.parse("2001:db8::/32/64", 13));
    EXPECT_EQ(32u, n.prefixLength);
    EXPECT_TRUE(n.parse(string("1::/8\0/99", 9)));  // the NUL ends it before the second '/'
    EXPECT_EQ(8u, n.prefixLength);
}

// ---- IPv4 ----

TEST(Address, IPv4ParsingTable)
{
    // With two or three numbers the last one goes to the last byte and zeros fill the gap: 10.1.2
    // is 10.1.0.2. A single number is refused. So are leading zeros, even in "00", although IPv6
    // groups may have them.
    struct {
        const char* text;
        const char* printed;  // null: fails
    } cases[] = {
        {"1.2.3.4", "1.2.3.4"},
        {"10.1", "10.0.0.1"},
        {"10.1.2", "10.1.0.2"},
        {"0.0.0.0", "0.0.0.0"},
        {"255.255.255.255", "255.255.255.255"},
        {"01.2.3.4", nullptr},
        {"1.2.3.4.5", nullptr},
        {"256.1.1.1", nullptr},
        {"1..2", nullptr},
        {"7", nullptr},
        {"", nullptr},
        {"1.2.3.", nullptr},
        {".1.2.3", nullptr},
        {"1.2.3.4 ", nullptr},
        {"1000.1.1.1", nullptr},
        {"0001.1.1.1", nullptr},
        {"1.2.3.-4", nullptr},
        {"1.2.3.00", nullptr},
        {"0x1.2.3.4", nullptr},
    };
    for (auto& c : cases) {
        IPv4Address a;
        // Shows a parser that writes as it reads: "1.2.3.4.5" has four good numbers before the
        // error, and they must not reach the address.
        a.bytes[0] = 99;
        bool ok = a.parse(c.text, static_cast<uint32_t>(strlen(c.text)));
        EXPECT_EQ(c.printed != nullptr, ok) << c.text;
        if (ok)
            EXPECT_EQ(c.printed, str(a.toString())) << c.text;
        else
            EXPECT_EQ(99, a.bytes[0]) << c.text;
    }
    EXPECT_EQ(0x04030201u, byteSwap32(0x01020304u));
}

// ---- MAC ----

TEST(Address, MacParsingTable)
{
    // Groups between colons may be short if there are few of them. Three groups get two bytes each
    // and two groups get three, with zero bytes put in front: 12:3456:78 gives 00 12, 34 56, 00
    // 78. In abc:def each group reads as AB 0C and DE 0F, then gets one zero byte. Two kinds of
    // separator in one text are refused, and the printed form has colons and capitals whatever was
    // read.
    struct {
        const char* text;
        const char* printed;  // null: fails
    } cases[] = {
        {"00:11:22:33:44:55", "00:11:22:33:44:55"},
        {"00-11-22-33-44-55", "00:11:22:33:44:55"},
        {"aa:bb:cc:DD:EE:ff", "AA:BB:CC:DD:EE:FF"},
        {"0:1:2:3:4:5", "00:01:02:03:04:05"},
        {"0011.2233.4455", "00:11:22:33:44:55"},
        {"001122.334455", "00:11:22:33:44:55"},
        {"00.11.22.33.44.55", "00:11:22:33:44:55"},
        {"001122:334455", "00:11:22:33:44:55"},
        {"001122-334455", "00:11:22:33:44:55"},
        {"1:2:3", "00:01:00:02:00:03"},  // each group padded to 2 bytes
        {"12:3456:78", "00:12:34:56:00:78"},
        {"001122334455", "00:11:22:33:44:55"},
        {"abc:def", "00:AB:0C:00:DE:0F"},  // an odd last digit is a byte of its own
        {"00:11:22:33:4455", "00:11:22:33:44:55"},
        {"00:11:22:33:44", nullptr},
        {"00:11-22:33:44:55", nullptr},
        {":00:11:22:33:44:55", nullptr},
        {"00:11:22:33:44:55:", nullptr},
        {"00::11:22:33:44:55", nullptr},
        {"00:11:22:33:44:55:66", nullptr},
        {"0:1:2:3:4:5:6", nullptr},
        {"0011.2233.445566", nullptr},  // a dotted group above its limit
        {"1.2.3", nullptr},             // dotted groups are not padded
        {"0011223344", nullptr},
        {"00112233445566", nullptr},
        {"0011223344556", nullptr},
        {"00:11:22:33:44:5g", nullptr},
        {"", nullptr},
        {":", nullptr},
        {"0000000000000000000000000000000000000000", nullptr},
    };
    // The long run of zeros must fail for its number of digits, since its value alone would fit.
    for (auto& c : cases) {
        MacAddress m;
        m.bytes[0] = 0x99;
        bool ok = m.parse(c.text, static_cast<uint32_t>(strlen(c.text)));
        EXPECT_EQ(c.printed != nullptr, ok) << c.text;
        if (ok)
            EXPECT_EQ(c.printed, str(m.toString())) << c.text;
        else
            EXPECT_EQ(0x99, m.bytes[0]) << c.text;
    }
}

TEST(Address, MacCompareAndZero)
{
    MacAddress a, b;
    // A new address is all zero, which the comparison below relies on.
    EXPECT_TRUE(a.isZero());
    EXPECT_EQ(0, a.compare(b));
    ASSERT_TRUE(b.parse("00:00:00:00:00:80", 17));
    EXPECT_FALSE(b.isZero());
    // 0x80 against 0: read as a signed byte it would be -128 and the order would turn round.
    EXPECT_EQ(-1, a.compare(b));
    EXPECT_EQ(1, b.compare(a));
    ASSERT_TRUE(a.parse("01:00:00:00:00:00", 17));
    EXPECT_EQ(1, a.compare(b));  // the first difference decides, unsigned
}

// ---- IPv6 predicates and masks ----

TEST(Address, MappedAnyAndMasks)
{
    IPv4Address v4;
    ASSERT_TRUE(v4.parse("192.168.7.9", 11));
    IPv6Address mapped(v4);
    EXPECT_TRUE(mapped.isV4Mapped());
    EXPECT_TRUE(mapped.v4() == v4);
    EXPECT_FALSE(mapped.isAny());
    EXPECT_TRUE(IPv6Address().isAny());
    // The IPv4 zero address counts as "any" in its mapped form too, though its bytes are not all
    // zero; do not replace isAny by a comparison with IPv6Address().
    EXPECT_TRUE(IPv6Address(IPv4Address()).isAny());
    EXPECT_FALSE(v6("::1").isAny());
    EXPECT_FALSE(v6("::1").isV4Mapped());
    // The 0xffff stands in the right group, but the first group is not zero.
    EXPECT_FALSE(v6("1::ffff:1.2.3.4").isV4Mapped());

    EXPECT_TRUE(IPv6Address::fromPrefixLength(0) == IPv6Address());
    // 12 bits are one full byte and the upper half of the next, ff f0.
    EXPECT_TRUE(IPv6Address::fromPrefixLength(12) == groups(0xfff0, 0, 0, 0, 0, 0, 0, 0));
    EXPECT_TRUE(IPv6Address::fromPrefixLength(127) ==
                groups(0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xffff, 0xfffe));
    // Lengths above 128 give the full mask.
    EXPECT_TRUE(IPv6Address::fromPrefixLength(128) == IPv6Address::fromPrefixLength(500));

    IPv6Address a = v6("2001:db8:abcd:1234::ffff");
    IPv6Address b = a;
    // 36 bits keep the first four bytes and the upper half of the fifth: 0xab becomes 0xa0, so the
    // group abcd turns into a000.
    b.applyPrefix(36);
    EXPECT_TRUE(b == v6("2001:db8:a000::"));
    EXPECT_TRUE(b == (a & IPv6Address::fromPrefixLength(36)));
    b = a;
    // The two ends of the range, where no byte is cut in part: 128 changes nothing and 0 clears
    // everything.
    b.applyPrefix(128);
    EXPECT_TRUE(b == a);
    b.applyPrefix(0);
    EXPECT_TRUE(b == IPv6Address());

    EXPECT_TRUE(v6("::1") < v6("::2"));
    // The order is decided from the first byte on, so a 1 in the first group outweighs 0xffff in
    // the last.
    EXPECT_TRUE(v6("::ffff") < v6("1::"));
    // Equal addresses are not less than each other, as sorted containers require.
    EXPECT_FALSE(v6("1::") < v6("1::"));
}

TEST(Address, FromSocketAddress)
{
    sockaddr_in in4;
    memset(&in4, 0, sizeof in4);
    in4.sin_family = AF_INET;
    // The port lies directly before the IPv4 address in the structure, so with a nonzero port a
    // copy that starts too early gives a wrong address.
    in4.sin_port = 0x6320;  // 8291, bytes swapped
    unsigned char ip4[4] = {10, 1, 2, 3};
    // Copied as bytes because the field is in network order; no swapping is needed on any machine.
    memcpy(&in4.sin_addr, ip4, 4);
    EXPECT_EQ("::ffff:10.1.2.3", str(IPv6Address(reinterpret_cast<const sockaddr*>(&in4)).toString()));

    sockaddr_in6 in6;
    memset(&in6, 0, sizeof in6);
    in6.sin6_family = AF_INET6;
    in6.sin6_port = 0x6320;
    in6.sin6_flowinfo = 0xFFFFFFFF;  // must not leak into the address
    IPv6Address expected = v6("fe80::1:2");
    memcpy(&in6.sin6_addr, expected.bytes, 16);
    EXPECT_TRUE(IPv6Address(reinterpret_cast<const sockaddr*>(&in6)) == expected);

    sockaddr_in6 other = in6;
    // The address bytes are still filled in, so the zero result shows that the family is looked at
    // before they are.
    other.sin6_family = 1;  // a local socket: no address
    EXPECT_TRUE(IPv6Address(reinterpret_cast<const sockaddr*>(&other)) == IPv6Address());
}

// ---- networks ----

TEST(Address, NetworkParsingTable)
{
    // A text without a slash means one host, /128, except for "::", which means /0. Leading zeros
    // in the length are accepted, signs and spaces are not.
    struct {
        const char* text;
        bool ok;
        const char* address;
        uint32_t length;
    } cases[] = {
        {"10.0.0.0/8", false, nullptr, 0},  // no IPv4 networks here
        {"::ffff:10.0.0.0/104", true, "::ffff:10.0.0.0", 104},
        {"2001:db8::/32", true, "2001:db8::", 32},
        {"2001:db8::1/32", true, "2001:db8::1", 32},  // host bits kept
        {"2001:db8::1", true, "2001:db8::1", 128},
        {"::", true, "::", 0},
        {"::/128", true, "::", 128},
        {"1::/0", true, "1::", 0},
        {"::/000128", true, "::", 128},
        {"2001:db8::/-1", false, nullptr, 0},
        {"2001:db8::/", false, nullptr, 0},
        {"2001:db8::/129", false, nullptr, 0},
        {"2001:db8::/3x", false, nullptr, 0},
        {"2001:db8::/+5", false, nullptr, 0},
        {"2001:db8::/ 5", false, nullptr, 0},
        {"2001:db8::/4294967328", false, nullptr, 0},  // 2^32 + 32 must not wrap to 32
        {"/64", false, nullptr, 0},
        {"/", false, nullptr, 0},
        {"", false, nullptr, 0},
        {"2001:db8::/32/", false, nullptr, 0},
    };
    for (auto& c : cases) {
        // Both fields carry a marker, because in a text like 2001:db8::/129 the address is good
        // and only the length fails; neither may be stored then.
        IPv6Network n(v6("9::9"), 99);
        bool ok = n.parse(c.text, static_cast<uint32_t>(strlen(c.text)));
        EXPECT_EQ(c.ok, ok) << c.text;
        if (ok) {
            EXPECT_EQ(c.address, str(n.address.toString())) << c.text;
            EXPECT_EQ(c.length, n.prefixLength) << c.text;
        } else {
            EXPECT_TRUE(n.address == v6("9::9") && n.prefixLength == 99) << c.text;
        }
    }
}

TEST(Address, NetworkPrintingTable)
{
    struct {
        const char* address;
        uint32_t length;
        const char* longForm;
        const char* shortForm;
    } cases[] = {
        {"2001:db8::1", 128, "2001:db8::1", "2001:db8::1"},
        {"::", 0, "::/0", "::/0"},
        {"::", 128, "::/128", "::/128"},
        {"2001:db8::", 32, "2001:db8::/32", "2001:db8::/32"},
        {"::ffff:10.0.0.0", 104, "::ffff:10.0.0.0/104", "10.0.0.0/8"},
        {"::ffff:10.0.0.1", 128, "::ffff:10.0.0.1", "10.0.0.1"},
        {"::ffff:0.0.0.0", 96, "::ffff:0.0.0.0/96", "0.0.0.0/0"},
        // Shorter than the IPv4 part: the short form would need a negative length.
        {"::ffff:0.0.0.0", 80, "::ffff:0.0.0.0/80", "::ffff:0.0.0.0/80"},
        {"::ffff:0.0.0.0", 0, "::ffff:0.0.0.0/0", "::ffff:0.0.0.0/0"},
        {"::ffff:0.0.0.0", 95, "::ffff:0.0.0.0/95", "::ffff:0.0.0.0/95"},
    };
    for (auto& c : cases) {
        IPv6Network n(v6(c.address), c.length);
        EXPECT_EQ(c.longForm, str(n.toString())) << c.longForm;
        EXPECT_EQ(c.shortForm, str(n.toString(true))) << c.longForm;
        IPv6Network back;
        ASSERT_TRUE(back.parse(n.toString())) << c.longForm;
        EXPECT_TRUE(back.address == n.address && back.prefixLength == n.prefixLength) << c.longForm;
    }
}

TEST(Address, NetworkMatchesAndContains)
{
    IPv6Network net(v6("2001:db8::"), 32);
    EXPECT_TRUE(net.matches(v6("2001:db8:1::5")));
    EXPECT_TRUE(net.matches(v6("2001:db8::")));
    // db8 and db9 differ in bit 32, the last one that a /32 compares.
    EXPECT_FALSE(net.matches(v6("2001:db9::")));
    // With length 0 no bit is compared, so everything matches.
    EXPECT_TRUE(IPv6Network(v6("::"), 0).matches(v6("ffff::1")));
    EXPECT_TRUE(IPv6Network(v6("::1"), 128).matches(v6("::1")));
    EXPECT_FALSE(IPv6Network(v6("::1"), 128).matches(v6("::3")));

    // A partial byte: /100 compares the top 4 bits of byte 12.
    IPv6Network v4net(v6("::ffff:16.0.0.0"), 100);
    // 16 to 31 are 0x10 to 0x1f and share their upper half; 32 is 0x20 and 15 is 0x0f, the nearest
    // values outside.
    EXPECT_TRUE(v4net.matches(v6("::ffff:31.1.2.3")));
    EXPECT_FALSE(v4net.matches(v6("::ffff:32.0.0.0")));
    EXPECT_FALSE(v4net.matches(v6("::ffff:15.255.255.255")));
    // Host bits set in the network's partial byte: it matches nothing there, not
    // even its own address.
    IPv6Network odd(v6("::ffff:17.0.0.0"), 100);
    // 17 is 0x11, and cut to its upper four bits it is 0x10, which differs from the stored 0x11.
    // Parsing keeps host bits, so a network read from text can be in this state until applyPrefix
    // clears them.
    EXPECT_FALSE(odd.matches(v6("::ffff:17.0.0.0")));

    // A network holds itself and longer prefixes within it; the /16 below is wider than the /32
    // and reaches outside it.
    EXPECT_TRUE(net.contains(IPv6Network(v6("2001:db8:1::"), 48)));
    EXPECT_TRUE(net.contains(net));
    EXPECT_FALSE(net.contains(IPv6Network(v6("2001::"), 16)));
    EXPECT_FALSE(net.contains(IPv6Network(v6("2001:db9::"), 48)));

    // A length that parse never gives counts as 128 instead of reading past the end.
    IPv6Network wild(v6("::1"), 4000);
    EXPECT_TRUE(wild.matches(v6("::1")));
    EXPECT_FALSE(wild.matches(v6("::2")));
}

#if !defined(_WIN32)
// The C library's own printer and parser as an outside check.

std::string ntop(const IPv6Address& a)
{
    // INET6_ADDRSTRLEN has room for the longest text and its NUL, so the call cannot fail for lack
    // of space. The result points into this buffer and is copied into the returned string.
    char buffer[INET6_ADDRSTRLEN];
    return inet_ntop(AF_INET6, a.bytes, buffer, sizeof buffer);
}

TEST(AddressLibc, PrintingAgreesWithInetNtop)
{
    for (const PrintCase& c : printCases)
        EXPECT_EQ(ntop(c.address), str(c.address.toString())) << c.longForm;

    // Addresses rich in zero groups, 0xffff and small values, so every run length,
    // position and tie and both dotted forms come up.
    uint32_t seed = 1;
    // A linear congruential generator with a fixed seed: each run sees the same addresses, so a
    // failure can be repeated. Unsigned overflow wraps by the language rules. The shift drops the
    // low bits, which repeat after short periods.
    auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    const uint16_t values[] = {0, 0, 0, 0, 1, 0xffff, 0x102, 0xfe80};
    for (int i = 0; i < 50000; ++i) {
        IPv6Address a;
        for (int g = 0; g < 8; ++g) {
            uint32_t r = next();
            // Bit 4 chooses between the table and a free value, and bits 0 to 2 pick the table
            // entry. r has 24 bits, so the free value lies between 0 and 0xfff; groups with four
            // digits come from the table.
            uint16_t v = (r & 0x10) ? values[r & 7] : static_cast<uint16_t>(r >> 12);
            a.bytes[2 * g] = static_cast<unsigned char>(v >> 8);
            a.bytes[2 * g + 1] = static_cast<unsigned char>(v);
        }
        std::string ours = str(a.toString());
        // Fatal, so one fault in the printer stops at the first address instead of being reported
        // thousands of times.
        ASSERT_EQ(ntop(a), ours);
        IPv6Address back;
        ASSERT_TRUE(back.parse(a.toString())) << ours;
        ASSERT_TRUE(back == a) << ours;
    }
}

TEST(AddressLibc, WhatInetPtonAcceptsWeAcceptAlike)
{
    // Our parser is wider (IPv4 short forms in the tail, leading zeros), never narrower.
    const char* texts[] = {"::",
                           "::1",
                           "1::",
                           "1:2:3:4:5:6:7:8",
                           "1:2:3:4:5:6:1.2.3.4",
                           "::ffff:1.2.3.4",
                           "fe80::1:2",
                           "1:0:0:2::3",
                           "::1:2:3:4:5:6:7",
                           "1:2:3:4:5:6:7::",
                           "0:0:0:0:0:0:0:0",
                           "ABCD::EF"};
    for (const char* t : texts) {
        unsigned char theirs[16];
        // Makes sure the library does take each of these texts, so that every entry is really
        // compared.
        ASSERT_EQ(1, inet_pton(AF_INET6, t, theirs)) << t;
        IPv6Address ours;
        ASSERT_TRUE(ours.parse(t, static_cast<uint32_t>(strlen(t)))) << t;
        EXPECT_EQ(0, memcmp(theirs, ours.bytes, 16)) << t;
    }
    for (const ParseCase& c : parseCases) {
        unsigned char theirs[16];
        // The check goes one way: what the library refuses is passed over, as "00001::1" may be
        // fine for our parser alone. What it accepts is held against the table row, and
        // IPv6ParsingTable holds our parser to the same row.
        if (inet_pton(AF_INET6, c.text, theirs) == 1) {
            EXPECT_TRUE(c.ok) << c.text;
            EXPECT_EQ(0, memcmp(theirs, c.expected.bytes, 16)) << c.text;
        }
    }
}
#endif

}  // namespace
