/*
 * Checks how many bits of an address a prefix covers, and then network containment, against an
 * oracle table and for single hosts. IPv4 is tested in its mapped IPv6 form.
 */
#include "vuz/convertor/address_match.h"

#include <gtest/gtest.h>
#include <string.h>

#include "tests/convertor/filter_oracle_cases.h"

namespace {

// Writes IPv4 as two 0xFF bytes and the four address bytes at the end, relying on a new
// IPv6Address to start with zeros before them.
IPv6Address address(const char* text, bool ipv4)
{
    IPv6Address a;
    if (ipv4) {
        IPv4Address v4;
        EXPECT_TRUE(v4.parse(text)) << text;
        a.bytes[10] = a.bytes[11] = 0xFF;
        memcpy(a.bytes + 12, v4.bytes, 4);
    } else {
        EXPECT_TRUE(a.parse(text)) << text;
    }
    return a;
}

TEST(AddressMatch, PrefixBitsNeverPastTheAddress)
{
    // IPv4 prefixes count after the 96 mapped bits, so 24 gives 96 + 24 = 120. Negative and
    // oversized lengths give 128.
    const struct {
        int32_t prefix;
        bool ipv4;
        uint32_t bits;
    } cases[] = {{-1, true, 128}, {32, true, 128},   {24, true, 120},  {0, true, 96},
                 {33, true, 128}, {200, true, 128},  {-1, false, 128}, {128, false, 128},
                 {0, false, 0},   {129, false, 128}, {-7, false, 128}};
    for (const auto& c : cases)
        EXPECT_EQ(addressPrefixBits(c.prefix, c.ipv4), c.bits) << c.prefix << (c.ipv4 ? " v4" : " v6");
}

TEST(AddressMatch, ContainmentAgreesWithPythonIpaddress)
{
    for (const AddressContainsOracle& k : addressContainsOracle) {
        EXPECT_EQ(
            addressNetworkContains(address(k.x, k.ipv4), k.xPrefix, address(k.y, k.ipv4), k.yPrefix, k.ipv4),
            k.contains)
            << k.x << "/" << k.xPrefix << " contains " << k.y << "/" << k.yPrefix;
    }
}

TEST(AddressMatch, HostPrefixIsTheWholeAddress)
{
    // -1 is a single host: it holds itself and nothing wider.
    IPv6Address host = address("10.1.2.3", true), net = address("10.1.2.0", true);
    EXPECT_TRUE(addressNetworkContains(host, -1, host, -1, true));
    EXPECT_TRUE(addressNetworkContains(net, 24, host, -1, true));
    EXPECT_FALSE(addressNetworkContains(host, -1, net, 24, true));
    IPv6Address six = address("2001:db8::1", false);
    EXPECT_TRUE(addressNetworkContains(six, -1, six, 128, false));
    // The /127 covers both :: and ::1 at its end, more than the single host ::1.
    EXPECT_FALSE(addressNetworkContains(six, -1, address("2001:db8::", false), 127, false));
}

}  // namespace
