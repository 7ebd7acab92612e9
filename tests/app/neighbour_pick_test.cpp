// Picking a neighbour: the records come from the discovery parser itself, from the
// answers a router sends.
#include <gtest/gtest.h>
#include <string.h>

#include <string>
#include <vector>

#include "api/connection/discovery.h"
#include "app/connect/neighbour_pick.h"
#include "tests/app/shell_fixture.h"

namespace {

// Builds router answers byte by byte, runs them through the real discovery parser and checks which
// connect text and note the pick functions derive from the resulting record. Both builder methods
// append in place and return the same object, so calls chain in wire order. The relay test skips
// the parser and fills its record by hand.
struct Answer {
    // Four zero bytes stand ahead of the first TLV, so even an answer without TLVs has them.
    std::vector<uint8_t> bytes{0, 0, 0, 0};
    Answer& tlv(uint16_t type, const std::vector<uint8_t>& v)
    {
        // Type and length go out high byte first, two bytes each: text(5, "gw") appends 00 05 00
        // 02 67 77.
        bytes.push_back((uint8_t)(type >> 8));
        bytes.push_back((uint8_t)type);
        bytes.push_back((uint8_t)(v.size() >> 8));
        bytes.push_back((uint8_t)v.size());
        bytes.insert(bytes.end(), v.begin(), v.end());
        return *this;
    }
    Answer& text(uint16_t type, const char* t) { return tlv(type, std::vector<uint8_t>(t, t + strlen(t))); }
};

// A refused answer marks the test failed but does not stop it; the record is still returned.
nv::message record(const Answer& a, const IPv6Address& from, uint32_t scope, bool v6)
{
    nv::message r;
    EXPECT_TRUE(Discovery::parseAnswer(a.bytes.data(), (uint32_t)a.bytes.size(), from, scope, v6, r));
    return r;
}

IPv6Address address(const char* text)
{
    IPv6Address a;
    EXPECT_TRUE(a.parse(string(text)));
    return a;
}

TEST(NeighbourPick, TheClickedColumnAndTheAddressDecideTheConnectText)
{
    // Shared by all the cases; the switch case extends a copy, because tlv() would change this
    // one.
    Answer gw = Answer().tlv(1, {0x4c, 0x5e, 0x0c, 0xab, 0x0d, 0x01}).text(5, "gw");
    struct Case {
        const char* name;
        nv::message record;
        bool macColumn;
        const char* expected;
    } cases[] = {
        {"IPv4, any cell but the first", record(gw, address("::ffff:10.0.0.1"), 0, false), false, "10.0.0.1"},
        {"IPv4, the MAC Address cell", record(gw, address("::ffff:10.0.0.1"), 0, false), true,
         "4C:5E:0C:AB:0D:01"},
        {"IPv6 link-local on interface 12", record(gw, address("fe80::4e5e:cff:feab:d01"), 12, true), false,
         "[fe80::4e5e:cff:feab:d01%12]"},
        {"unspecified address", record(gw, address("::"), 0, false), false, "4C:5E:0C:AB:0D:01"},
        {"unspecified mapped address", record(gw, address("::ffff:0.0.0.0"), 0, false), false,
         "4C:5E:0C:AB:0D:01"},
        {"switch system: its web page", record(Answer(gw).tlv(13, {}), address("::ffff:10.0.0.7"), 0, false), true,
         "http://10.0.0.7/"},
    };
    for (const Case& c : cases) {
        // Names the case in a failure, since all of them share the same two checks.
        SCOPED_TRACE(c.name);
        NeighbourPick p = pickNeighbour(c.record, c.macColumn);
        EXPECT_EQ(c.expected, str(p.connectTo));
        EXPECT_EQ("gw", str(p.note));
    }
}

TEST(NeighbourPick, AReLVONeighbourIsReachedByItsMac)
{
    // The MAC is stored as six raw bytes, and zero-padded upper-case hex is expected back.
    nv::message r;
    const unsigned char mac[] = {0, 0x0c, 0x42, 1, 2, 0xfe};
    r.setRaw(0x30000001, nv::bytes(mac, mac + 6));
    r.setString(0x20000006, string("far-ap"));
    NeighbourPick p = pickRelayNeighbour(r);
    EXPECT_EQ("00:0C:42:01:02:FE", str(p.connectTo));
    EXPECT_EQ("far-ap", str(p.note));
    // A MAC of another length gives no text rather than a wrong one.
    r.setRaw(0x30000001, nv::bytes(mac, mac + 5));
    EXPECT_EQ("", str(pickRelayNeighbour(r).connectTo));
}

}  // namespace
