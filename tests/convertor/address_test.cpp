/*
 * Checks the convertors between texts and stored addresses: IPv4, IPv6, masks, networks, ranges,
 * MACs, AS numbers, communities and raw bytes. The usual path is that check accepts or refuses a
 * text, parse fills a value laid out by the test, and format, hint or less is compared with a
 * literal or an oracle table. Convertors work through untyped pointers, so the small structs here
 * must match the layout they write. Value types used in round trips get their equality here, from
 * operator== or a sameValue specialization.
 */
#include "vuz/convertor/address.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <string.h>

#include "foundation/vector.h"
#include "tests/convertor/oracle_cases.h"
#include "tests/convertor/round_trip.h"
#include "vuz/convertor/text_util.h"

typedef vector<unsigned char> Bytes;

// Sizes are compared first, as memcmp over a.size() bytes could otherwise read past the end of b.
// Empty vectors skip memcmp, because their data pointer may be null.
template <>
bool sameValue(const Bytes& a, const Bytes& b)
{
    return a.size() == b.size() && (a.empty() || memcmp(a.data(), b.data(), a.size()) == 0);
}
// The length counts as well: 2001:db8::/32 and 2001:db8::/48 share an address and are still
// different.
template <>
bool sameValue(const IPv6Network& a, const IPv6Network& b)
{
    return a.address == b.address && a.prefixLength == b.prefixLength;
}

namespace {

// Copies the bytes as they lie, so the number is in network order in memory and its numeric value
// depends on the host.
uint32_t v4(const unsigned char* b)
{
    uint32_t out;
    memcpy(&out, b, 4);
    return out;
}
uint32_t v4(unsigned a, unsigned b, unsigned c, unsigned d)
{
    unsigned char bytes[4] = {static_cast<unsigned char>(a), static_cast<unsigned char>(b),
                              static_cast<unsigned char>(c), static_cast<unsigned char>(d)};
    return v4(bytes);
}
IPv6Address v6(const unsigned char* b)
{
    IPv6Address a;
    memcpy(a.bytes, b, 16);
    return a;
}
Bytes mac(std::initializer_list<unsigned> b)
{
    Bytes out;
    for (unsigned x : b)
        out.push_back(static_cast<unsigned char>(x));
    return out;
}

// The network convertor fills this through a raw pointer, address first and mask second, so the
// fields must keep their order.
struct Net4 {
    uint32_t address, mask;
    bool operator==(const Net4& o) const { return address == o.address && mask == o.mask; }
};
// The same layout rule as for Net4, with byte vectors compared by content.
struct MacNet {
    Bytes address, mask;
    bool operator==(const MacNet& o) const
    {
        return sameValue(address, o.address) && sameValue(mask, o.mask);
    }
};


TEST(Ipv4Reader, InetAtonForms)
{
    for (const Ip4Case& k : ip4Cases) {
        uint32_t a = 0;
        EXPECT_TRUE(readIPv4(k.text, &a)) << k.text;
        EXPECT_EQ(v4(k.bytes), a) << k.text;
        EXPECT_TRUE(roundTrips<uint32_t>(ipConvertor(1), v4(k.bytes))) << k.text;
    }
    // One part alone is too few and five are too many. A trailing space or an empty part also
    // fails, so a good beginning is not enough.
    for (const char* bad : {"10", "1.2.3.4.5", "1.2.3.256", "", "1..2", "1.2.", "0x.1", "1.2.3.4 ", "a.b"}) {
        // Starts at 7 to show that a refused text leaves the output as it was.
        uint32_t a = 7;
        EXPECT_FALSE(readIPv4(bad, &a)) << bad;
        EXPECT_EQ(7u, a);
    }
    Reference<IConvertor> c(ipConvertor(0));
    EXPECT_FALSE(c->check("0.0.0.0"));
    EXPECT_EQ(string("non zero ip address"), c->describe());
    uint32_t a = v4(10, 0, 0, 2), b = v4(9, 0, 0, 3);
    EXPECT_TRUE(c->less(&b, &a));  // host order, not stored order
}

// Each dotted part is read as strtoul with base 0 reads it: compared with the C
// library itself over every short part made of the characters that matter.
TEST(Ipv4Reader, PartsAsStrtoulReadsThem)
{
    // Characters that change the reading: 0 and x choose the base, 8 is no octal digit, letters
    // lie within and beyond the hex range, and signs and a space may lead.
    const char alphabet[] = "0178aAfgxX+- ";
    // Without the terminating zero there are 13 characters, so length 4 alone gives 13^4 = 28561
    // parts.
    const int n = sizeof alphabet - 1;
    char part[5];
    for (int length = 0; length <= 4; ++length) {
        int total = 1;
        for (int i = 0; i < length; ++i)
            total *= n;
        for (int k = 0; k < total; ++k) {
            // k is taken as a number in base n whose digits pick the characters, lowest first, so
            // each k spells a different part. With length 2, k = 14 gives 14 % 13 = 1 and then 1,
            // which is "11".
            int x = k;
            for (int i = 0; i < length; ++i, x /= n)
                part[i] = alphabet[x % n];
            part[length] = 0;
            char* end = nullptr;
            unsigned long long v = strtoull(part, &end, 0);
            bool digit = strpbrk(part, "0123456789") != nullptr;
            // The whole part must be consumed: "08" stops at the 8 and fails, "0x1f" is 31. A
            // minus wraps around in unsigned arithmetic, so "-1" is far above 255, while "-0" is 0
            // and passes.
            bool ok = length > 0 && digit && *end == 0 && v <= 255;
            uint32_t a = 0;
            // With two parts the second one fills the last byte, giving 9.0.0.v. Above 255 it is
            // refused and not spread over the three lower bytes.
            string text = concat("9.", part);
            ASSERT_EQ(ok, readIPv4(text, &a)) << part;
            if (ok) {
                ASSERT_EQ(v4(9, 0, 0, static_cast<unsigned>(v)), a) << part;
            }
        }
    }
}

TEST(Ip6Convertor, AgreesWithIpaddress)
{
    Reference<IConvertor> c(ip6Convertor(1, 0));
    for (const Ip6Case& k : ip6Cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(c->check(k.text));
        IPv6Address a;
        c->parse(&a, k.text);
        EXPECT_TRUE(a == v6(k.bytes));
        // For the other texts the table's compressed form is not what format gives, so they are
        // checked by value and round trip alone.
        if (k.plainText) {
            EXPECT_EQ(string(k.compressed), c->format(&a));
        }
        EXPECT_TRUE(roundTrips<IPv6Address>(ip6Convertor(1, 0), a));
        EXPECT_TRUE(roundTrips<IPv6Address>(ip6Convertor(1, 1), a));
    }
    Reference<IConvertor> nonZero(ip6Convertor(0, 1));
    EXPECT_FALSE(nonZero->check("::"));
    // Zero is judged by the IPv4 part: the mapped form is refused although its two 0xFF bytes are
    // not zero.
    EXPECT_FALSE(nonZero->check("::ffff:0.0.0.0"));
    ASSERT_TRUE(nonZero->check("10.1.2.3"));  // IPv4 kept mapped
    IPv6Address a;
    nonZero->parse(&a, "10.1.2.3");
    EXPECT_TRUE(a.isV4Mapped());
    EXPECT_EQ(string("10.1.2.3"), nonZero->format(&a));
}

TEST(NetmaskConvertor, LengthsAndOtherMasks)
{
    Reference<IConvertor> c(netmaskConvertor(1));
    uint32_t m = 0;
    ASSERT_TRUE(c->check("24"));
    c->parse(&m, "24");
    EXPECT_EQ(v4(255, 255, 255, 0), m);
    EXPECT_EQ(string("24"), c->format(&m));
    ASSERT_TRUE(c->check("255.0.255.0"));
    c->parse(&m, "255.0.255.0");
    // The ones in this mask have a gap, so no length describes it. It is accepted and stored, but
    // shown as an empty text.
    EXPECT_EQ(string(""), c->format(&m));
    EXPECT_FALSE(c->check("33"));
    for (uint32_t n = 0; n <= 32; ++n) {
        // Length 0 is handled apart because shifting a 32-bit value by 32 is undefined. For n = 24
        // the shift is 8 and h is 0xFFFFFF00, which v4 then takes byte by byte from the top.
        uint32_t h = n ? ~0u << (32 - n) : 0;
        EXPECT_TRUE(
            roundTrips<uint32_t>(netmaskConvertor(1), v4(h >> 24, (h >> 16) & 255, (h >> 8) & 255, h & 255)))
            << n;
    }
    EXPECT_FALSE(Reference<IConvertor>(netmaskConvertor(0))->check("0"));
}

TEST(NetworkConvertor, StrictHintsAndIpaddressRanges)
{
    Reference<IConvertor> strict(networkConvertor(1, 1)), loose(networkConvertor(1, 0));
    EXPECT_TRUE(strict->check("10.0.0.0/8"));
    EXPECT_FALSE(strict->check("10.0.0.1/8"));
    EXPECT_TRUE(loose->check("10.0.0.1/8"));
    EXPECT_FALSE(loose->check("10.0.0.1/"));
    EXPECT_EQ(string("10.0.0.0 - 10.255.255.255"), loose->hint("10.0.0.1/8"));
    // Without a prefix there is no range to show.
    EXPECT_EQ(string(""), loose->hint("10.0.0.1"));
    for (const Net4Case& k : net4Cases) {
        SCOPED_TRACE(k.text);
        string expected = concat(ipv4Text(v4(k.first)), " - ", ipv4Text(v4(k.last)));
        EXPECT_EQ(expected, loose->hint(k.text));
        Net4 n = {};
        loose->parse(&n, k.text);
        EXPECT_TRUE(roundTrips<Net4>(networkConvertor(1, 0), n));
    }
    // A full mask means a single host, which is shown without "/32".
    Net4 n = {v4(10, 0, 0, 1), 0xFFFFFFFFu};
    EXPECT_EQ(string("10.0.0.1"), loose->format(&n));
    EXPECT_FALSE(Reference<IConvertor>(networkConvertor(0, 0))->check("0.0.0.0/0"));
}

TEST(Network6Convertor, AgreesWithIpaddress)
{
    Reference<IConvertor> strict(network6Convertor(1, 1)), loose(network6Convertor(1, 0));
    // The two ends stand on separate lines here, where the IPv4 hint joins them with a dash.
    EXPECT_EQ(string("2001:db8::\n2001:db8:ffff:ffff:ffff:ffff:ffff:ffff"), loose->hint("2001:db8::/32"));
    for (const Net6Case& k : net6Cases) {
        SCOPED_TRACE(k.text);
        EXPECT_TRUE(loose->check(k.text));
        EXPECT_EQ(k.strict, strict->check(k.text));
        string hint = loose->hint(k.text);
        EXPECT_EQ(concat(v6(k.first).toString(), "\n", v6(k.last).toString()), hint);
        IPv6Network n;
        loose->parse(&n, k.text);
        EXPECT_TRUE(roundTrips<IPv6Network>(network6Convertor(1, 0), n));
    }
    EXPECT_EQ(string(""), loose->hint("2001:db8::1"));
}

TEST(IpRangeConvertor, BlocksRangesAndHints)
{
    Reference<IConvertor> c(ipRangeConvertor());
    struct {
        const char* text;
        uint32_t first, last;
        const char* shown;
    } cases[] = {
        {"10.0.0.0-10.0.0.255", v4(10, 0, 0, 0), v4(10, 0, 0, 255), "10.0.0.0/24"},
        {"10.0.0.1-10.0.0.2", v4(10, 0, 0, 1), v4(10, 0, 0, 2), "10.0.0.1-10.0.0.2"},
        {"10.0.0.5", v4(10, 0, 0, 5), v4(10, 0, 0, 5), "10.0.0.5"},
        {"10.0.0.9/8", v4(10, 0, 0, 0), v4(10, 255, 255, 255), "10.0.0.0/8"},
        // The whole space: an aligned block of 2^32, with no 32-bit shift by 32.
        {"0.0.0.0-255.255.255.255", 0, 0xFFFFFFFFu, "0.0.0.0/0"},
        {"10.0.0.9-10.0.0.1", v4(10, 0, 0, 9), v4(10, 0, 0, 1), "10.0.0.9-10.0.0.1"},
    };
    struct Range {
        uint32_t first, last;
        bool operator==(const Range& o) const { return first == o.first && last == o.last; }
    };
    for (auto& k : cases) {
        SCOPED_TRACE(k.text);
        ASSERT_TRUE(c->check(k.text));
        Range r = {};
        c->parse(&r, k.text);
        EXPECT_EQ(k.first, r.first);
        EXPECT_EQ(k.last, r.last);
        EXPECT_EQ(string(k.shown), c->format(&r));
        EXPECT_TRUE(roundTrips<Range>(ipRangeConvertor(), r));
    }
    EXPECT_FALSE(c->check("10.0.0.1-"));
    // An address inside the block still gives the ends of the whole block.
    EXPECT_EQ(string("10.0.0.0 - 10.0.0.255"), c->hint("10.0.0.7/24"));
    EXPECT_EQ(string(""), c->hint("10.0.0.7"));
    EXPECT_EQ(string("10.0.0.1-10.0.0.3"), c->hint("10.0.0.1-10.0.0.3"));
}

TEST(IpPortConvertor, DisplayOnly)
{
    Reference<IConvertor> c(ipPortConvertor());
    // Two adjacent numbers, the address in network order and the port as a plain number. Port 0
    // means none and is left out of the text.
    uint32_t v[2] = {v4(1, 2, 3, 4), 80};
    EXPECT_EQ(string("1.2.3.4:80"), c->format(v));
    v[1] = 0;
    EXPECT_EQ(string("1.2.3.4"), c->format(v));
    EXPECT_FALSE(c->check("1.2.3.4:80"));
    EXPECT_EQ(string("network flow"), c->describe());
}

TEST(MacConvertor, ReaderForms)
{
    Reference<IConvertor> c(macConvertor(1)), nonZero(macConvertor(0));
    // With separators a byte may have a single digit; without them twelve digits are read in
    // pairs. A doubled or leading separator fails, and so does any count but six. An empty text
    // reads as six zero bytes, which is why the non-zero convertor refuses it below.
    static const ReadCase<Bytes> reads[] = {
        {"0:1:2:3:4:5", true, mac({0, 1, 2, 3, 4, 5})},
        {"00-11-22-33-44-55", true, mac({0, 0x11, 0x22, 0x33, 0x44, 0x55})},
        {"001122334455", true, mac({0, 0x11, 0x22, 0x33, 0x44, 0x55})},
        {"00 11 22 33 44 55", true, mac({0, 0x11, 0x22, 0x33, 0x44, 0x55})},
        {"", true, mac({0, 0, 0, 0, 0, 0})},
        {"aA:bB:cc:DD:ee:FF", true, mac({0xAA, 0xBB, 0xCC, 0xDD, 0xEE, 0xFF})},
        {"00::11:22:33:44:55", false, Bytes()},
        {":00:11:22:33:44:55", false, Bytes()},
        {"00:11:22:33:44", false, Bytes()},
        {"00:11:22:33:44:55:66", false, Bytes()},
        {"00:11:22:33:44:5g", false, Bytes()},
    };
    expectReads(c.get(), reads);
    EXPECT_FALSE(nonZero->check(""));
    Bytes b = mac({0, 0x11, 0x22, 0x33, 0x44, 0x55});
    EXPECT_EQ(string("00:11:22:33:44:55"), c->format(&b));
    // The category is made of the first three bytes, 00:11:22 as the number 0x001122, and its name
    // shows the same three.
    EXPECT_EQ(string("00:11:22..."), c->categoryName(&b));
    EXPECT_EQ(0x001122, c->category(&b));
    // A vector without bytes is a valid value with a placeholder text, and it sorts before a real
    // address.
    Bytes empty;
    EXPECT_EQ(string("XX:XX:XX:XX:XX:XX"), c->format(&empty));
    EXPECT_TRUE(c->less(&empty, &b));
    EXPECT_FALSE(c->less(&b, &empty));
    EXPECT_TRUE(roundTrips<Bytes>(macConvertor(1), b));
}

TEST(MacNetworkConvertor, AddressAndMask)
{
    Reference<IConvertor> c(macNetworkConvertor());
    MacNet n;
    ASSERT_TRUE(c->check("00:11:22:00:00:00/ff:ff:ff:00:00:00"));
    c->parse(&n, "00:11:22:00:00:00/ff:ff:ff:00:00:00");
    EXPECT_EQ(string("00:11:22:00:00:00/FF:FF:FF:00:00:00"), c->format(&n));
    // Parsed into the same n, so the earlier mask has to be replaced: a text without a mask is
    // shown again as the address alone.
    c->parse(&n, "00:11:22:33:44:55");
    EXPECT_EQ(string("00:11:22:33:44:55"), c->format(&n));
    EXPECT_FALSE(c->check("00:11:22:33:44:55/"));
    EXPECT_TRUE(roundTrips<MacNet>(macNetworkConvertor(), n));
}

TEST(AsDotConvertor, Forms)
{
    // 1.10 is 1 * 65536 + 10 = 65546. Both halves must stay below 65536, and nothing after the dot
    // counts as 0, so "1." is 65536. A number without a dot may use the full 32 bits.
    static const ReadCase<uint32_t> reads[] = {
        {"100", true, 100},
        {"1.10", true, 65546},
        {"65536.1", false, 0},
        {"1.65536", false, 0},
        {"1.", true, 65536},
        {"1.x", false, 0},
        {"4294967295", true, 0xFFFFFFFFu},
        {"4294967296", false, 0},
    };
    Reference<IConvertor> c(asDotConvertor());
    expectReads(c.get(), reads);
    // The router's own spelling, kept.
    EXPECT_EQ(string("AS number or 2 numbers seperated with dot"), c->describe());
}

// Offers the oracle's table as an enumeration. name accepts a null text, for a caller that just
// wants to know whether the value exists.
class WellKnown : public IEnum {
public:
    void values(vector<unsigned int>& out) override
    {
        for (const CommunityCase& k : wellKnownCommunities)
            out.push_back(k.value);
    }
    bool name(unsigned value, string* text) override
    {
        for (const CommunityCase& k : wellKnownCommunities) {
            if (k.value == value) {
                if (text)
                    *text = k.name;
                return true;
            }
        }
        return false;
    }
};

TEST(CommunityConvertor, NamesAndPairs)
{
    Reference<WellKnown> names(new WellKnown);
    Reference<IConvertor> c(communityConvertor(names));
    for (const CommunityCase& k : wellKnownCommunities) {
        SCOPED_TRACE(k.name);
        ASSERT_TRUE(c->check(k.name));
        // Starts at 1 and 1, so the 0 expected in second must have been written by parse.
        NumberPair p = {1, 1};
        c->parse(&p, k.name);
        EXPECT_EQ(k.value, p.first);
        EXPECT_EQ(0u, p.second);
        p.second = 77;  // the name shows whatever the second number is
        EXPECT_EQ(string(k.name), c->format(&p));
    }
    // Both numbers are required, must fit in 16 bits and allow no space before the colon. Names
    // are matched by case, so the capitals fail.
    static const ReadCase<NumberPair> reads[] = {
        {"100:200", true, {100, 200}}, {"65536:1", false, {0, 0}}, {"1:65536", false, {0, 0}},
        {"1:", false, {0, 0}},         {":1", false, {0, 0}},      {"1 :2", false, {0, 0}},
        {"NO-EXPORT", false, {0, 0}},
    };
    expectReads(communityConvertor(names), reads);
    EXPECT_TRUE(roundTrips<NumberPair>(communityConvertor(nullptr), NumberPair{65535, 65535}));
    // The enumeration is held: it outlives the caller's reference.
    Reference<IConvertor> held(communityConvertor(new WellKnown));
    NumberPair p = {0xFFFFFF02u, 0};
    EXPECT_EQ(string("no-advertise"), held->format(&p));
}

TEST(RawConvertor, Hex)
{
    Reference<IConvertor> c(rawConvertor());
    // Two digits make a byte, so an odd number of them is refused.
    EXPECT_FALSE(c->check("abc"));
    ASSERT_TRUE(c->check("0A0b"));
    // Starts with one byte to show that parse replaces the content: the result is 0a 0b, without
    // the old 01 in front.
    Bytes b = mac({1});
    c->parse(&b, "0A0b");
    EXPECT_EQ(string("0a0b"), c->format(&b));
    c->parse(&b, "abc");  // odd length leaves the value as it was
    EXPECT_EQ(string("0a0b"), c->format(&b));
    // The shorter value is the beginning of the longer one and therefore sorts first.
    Bytes shortOne = mac({0x0a}), x = mac({0x0a, 0x0b});
    EXPECT_TRUE(c->less(&shortOne, &x));
    EXPECT_TRUE(roundTrips<Bytes>(rawConvertor(), mac({0, 0xff, 0x10})));
    EXPECT_TRUE(roundTrips<Bytes>(rawConvertor(), Bytes(), mac({1})));
}

}  // namespace
