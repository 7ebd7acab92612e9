// The composite address packer: an AddressValue to and from the address sub-fields of
// a nested message, or of the object's own message, field by field.
#include <gtest/gtest.h>
#include <stddef.h>
#include <string.h>

#include "api/message/ids.h"
#include "api/packer/packers.h"

namespace {

// Checks the packer that createAddressPacker builds for an AddressValue inside a plain record.
// Some tests write a message by hand, unpack it and compare the record; others pack a record,
// inspect the sub-fields and unpack them again. The key passed at creation decides the layout:
// kSlot puts the sub-fields in a nested message, 0xFFFFFFFF puts them directly into the object's
// message. The last test copies values in and out without a message.
struct Rec {
    // Moves addr away from offset 0, so a packer that ignored the member's offset would read and
    // write the wrong bytes.
    uint32_t before;
    AddressValue addr;
};

const uint32_t kSlot = 0x10020;
const uint32_t kNested = nv::keyOf(kSlot, TAG_MESSAGE);
const uint32_t kV4 = nv::keyOf(ADDR_IPV4, TAG_U32), kV6 = nv::keyOf(ADDR_IPV6, TAG_ADDR6),
               kIface = nv::keyOf(ADDR_IFACE, TAG_U32), kTable = nv::keyOf(ADDR_TABLE, TAG_U32),
               kPrefix = nv::keyOf(ADDR_PREFIX, TAG_U32), kHost = nv::keyOf(ADDR_HOST, TAG_STRING),
               kRd = nv::keyOf(ADDR_RD, TAG_STRING), kMac = nv::keyOf(ADDR_MAC, TAG_RAW);

member field()
{
    return member(offsetof(Rec, addr), mbr_type_generic(sizeof(AddressValue)));
}

uint32_t stored(unsigned a, unsigned b, unsigned c, unsigned d)
{
    unsigned char x[4] = {(unsigned char)a, (unsigned char)b, (unsigned char)c, (unsigned char)d};
    uint32_t v;
    memcpy(&v, x, 4);
    return v;
}

// A failed parse marks the test as failed and shows the text, but the test goes on with whatever
// the address then holds.
IPv6Address v6(const char* text)
{
    IPv6Address a;
    EXPECT_TRUE(a.parse(text)) << text;
    return a;
}

TEST(AddressPacker, UnpacksEverySubField)
{
    Reference<Packer> p(createAddressPacker(field(), kSlot));
    nv::message sub;
    sub.setU32(kV4, stored(10, 1, 2, 0));
    sub.setU32(kPrefix, 24);
    sub.setU32(kTable, 5);
    sub.setU32(kIface, 7);
    sub.setString(kRd, "100:1");
    sub.setString(kHost, "gw.example");
    const unsigned char mac[6] = {0, 0x11, 0x22, 0x33, 0x44, 0x55};
    sub.setRaw(kMac, nv::bytes(mac, mac + 6));
    nv::message m;
    m.setMessage(kNested, sub);
    EXPECT_TRUE(p->isIn(m));
    Rec r{};
    p->unpack(m, &r);
    // An IPv4 sub-field is held in the record as an IPv4-mapped IPv6 address.
    EXPECT_TRUE(r.addr.address == v6("::ffff:10.1.2.0"));
    EXPECT_EQ(1, r.addr.hasAddress);
    EXPECT_EQ(1, r.addr.hasMac);
    EXPECT_EQ(0, memcmp(mac, r.addr.mac.bytes, 6));
    EXPECT_EQ(24, r.addr.prefix);
    EXPECT_EQ(5, r.addr.table);
    EXPECT_EQ(7u, r.addr.iface);
    EXPECT_STREQ("100:1", r.addr.routeDistinguisher.c_str());
    EXPECT_STREQ("gw.example", r.addr.hostName.c_str());

    // An IPv6 sub-field wins over the IPv4 one; absent sub-fields reset their parts;
    // a MAC that is not 6 bytes reads as a zero MAC that is there.
    nv::message sub2;
    sub2.setAddr6(kV6, v6("2001:db8::1"));
    sub2.setU32(kV4, stored(1, 2, 3, 4));
    sub2.setU32(kTable, 0xFFFF);  // 16 bits: -1
    const unsigned char four[4] = {1, 2, 3, 4};
    sub2.setRaw(kMac, nv::bytes(four, four + 4));
    m.setMessage(kNested, sub2);
    // Unpacks into the same record on purpose: prefix 24, interface 7 and both strings are left
    // from the first message and must be reset to -1, 0xFFFFFFFF and empty.
    p->unpack(m, &r);
    EXPECT_TRUE(r.addr.address == v6("2001:db8::1"));
    EXPECT_EQ(1, r.addr.hasMac);
    EXPECT_TRUE(r.addr.mac.isZero());
    EXPECT_EQ(-1, r.addr.prefix);
    EXPECT_EQ(-1, r.addr.table);
    EXPECT_EQ(0xFFFFFFFFu, r.addr.iface);
    EXPECT_EQ(0u, r.addr.routeDistinguisher.size());
    EXPECT_EQ(0u, r.addr.hostName.size());

    // Without the nested message the record keeps its value.
    nv::message none;
    EXPECT_FALSE(p->isIn(none));
    // A missing nested message differs from an empty one: here nothing in the record is touched,
    // while the empty one below resets the address and MAC flags.
    p->unpack(none, &r);
    EXPECT_TRUE(r.addr.address == v6("2001:db8::1"));
    // An empty nested message: nothing is there.
    none.setMessage(kNested, nv::message());
    p->unpack(none, &r);
    EXPECT_EQ(0, r.addr.hasAddress);
    EXPECT_EQ(0, r.addr.hasMac);
    EXPECT_TRUE(r.addr.address == IPv6Address());
}

TEST(AddressPacker, PacksOnlyThePartsThatAreThere)
{
    Reference<Packer> p(createAddressPacker(field(), kSlot));
    Rec r{};
    r.addr.address = v6("::ffff:192.168.1.0");
    r.addr.hasAddress = 1;
    r.addr.prefix = 24;
    r.addr.table = -2;  // sign-extended
    nv::message m;
    // An unrelated field, there to show that packing leaves the rest of the message alone.
    m.setU32(nv::keyOf(1, TAG_U32), 9);
    p->pack(m, &r);
    EXPECT_EQ(9u, m.getU32(nv::keyOf(1, TAG_U32), 0));
    nv::message sub = m.getMessage(kNested, nv::message());
    // The three are IPv4 address, prefix and table. The interface, MAC and both strings are not
    // set, so they are not written.
    EXPECT_EQ(3u, sub.count());
    EXPECT_EQ(stored(192, 168, 1, 0), sub.getU32(kV4, 0));
    EXPECT_EQ(24u, sub.getU32(kPrefix, 0));
    // The table is 16 bits wide in the record and 32 in the message: -2 must become 0xFFFFFFFE,
    // not 0x0000FFFE.
    EXPECT_EQ(0xFFFFFFFEu, sub.getU32(kTable, 0));

    // IPv6 goes as addr6; an address without hasAddress is not written; a MAC is.
    r.addr.address = v6("2001:db8::7");
    // Packing into the same message replaces the nested one as a whole, so the IPv4 sub-field of
    // the first pack is gone.
    p->pack(m, &r);
    EXPECT_TRUE(v6("2001:db8::7") == m.getMessage(kNested, nv::message()).getAddr6(kV6));
    EXPECT_FALSE(m.getMessage(kNested, nv::message()).hasU32(kV4));
    r.addr.hasAddress = 0;
    r.addr.hasMac = 1;
    r.addr.mac.bytes[5] = 9;
    // -1 marks prefix and table as not there. That leaves MAC, interface and host name as the
    // three sub-fields counted below.
    r.addr.prefix = -1;
    r.addr.table = -1;
    r.addr.iface = 3;
    r.addr.hostName = "h";
    p->pack(m, &r);
    sub = m.getMessage(kNested, nv::message());
    EXPECT_EQ(3u, sub.count());
    EXPECT_EQ(6u, sub.getRaw(kMac, nv::bytes()).size());
    EXPECT_EQ(3u, sub.getU32(kIface, 0));
    EXPECT_STREQ("h", sub.getString(kHost, string()).c_str());

    // Unpacking what was packed gives the value back.
    Rec back{};
    p->unpack(m, &back);
    EXPECT_EQ(0, back.addr.hasAddress);
    EXPECT_EQ(1, back.addr.hasMac);
    EXPECT_EQ(9, back.addr.mac.bytes[5]);
    EXPECT_EQ(3u, back.addr.iface);
    EXPECT_STREQ("h", back.addr.hostName.c_str());

    // Clear removes the nested message and lists its key.
    p->clear(m);
    EXPECT_FALSE(p->isIn(m));
    // The list of unset keys tells the receiver to drop the field; for the nested layout one key
    // covers all sub-fields.
    vector<unsigned int> unset = m.getU32Array(SYS_UNSET_KEY);
    ASSERT_EQ(1u, unset.size());
    EXPECT_EQ(kNested, unset[0]);
}

TEST(AddressPacker, MergedIntoTheObjectsMessage)
{
    Reference<Packer> p(createAddressPacker(field(), 0xFFFFFFFFu));
    Rec r{};
    r.addr.address = v6("::ffff:10.0.0.0");
    r.addr.hasAddress = 1;
    r.addr.prefix = 8;
    nv::message m;
    m.setU32(kIface, 4);  // a stale sub-field stays: merging only replaces
    m.setU32(kPrefix, 30);
    p->pack(m, &r);
    // The interface stays, the prefix goes from 30 to 8 and the IPv4 address is new, which makes
    // three.
    EXPECT_EQ(3u, m.count());
    EXPECT_EQ(8u, m.getU32(kPrefix, 0));
    EXPECT_EQ(stored(10, 0, 0, 0), m.getU32(kV4, 0));
    EXPECT_TRUE(p->isIn(m));
    Rec back{};
    p->unpack(m, &back);
    EXPECT_TRUE(back.addr.address == r.addr.address);
    EXPECT_EQ(8, back.addr.prefix);
    // The stale interface comes back as part of the address, since the packer cannot tell who
    // wrote a sub-field.
    EXPECT_EQ(4u, back.addr.iface);
    // Clear takes the sub-fields out and lists each.
    p->clear(m);
    EXPECT_FALSE(p->isIn(m));
    // Only the sub-fields that were in the message are listed, the IPv4 key first.
    EXPECT_EQ(3u, m.countU32Array(SYS_UNSET_KEY));
    EXPECT_EQ(kV4, m.getU32Array(SYS_UNSET_KEY)[0]);
}

TEST(AddressPacker, SetAndGetCopyTheWholeValue)
{
    Reference<Packer> p(createAddressPacker(field(), kSlot));
    AddressValue v;
    v.hostName = "x.example";
    // 0 is a real prefix length and must survive the copy; only -1 means that there is none.
    v.prefix = 0;
    Rec r{};
    p->setValue(&r, &v);
    // Changing the source afterwards shows that the record holds its own copy of the string.
    v.hostName = "changed";
    EXPECT_STREQ("x.example", r.addr.hostName.c_str());
    AddressValue out;
    p->getValue(&r, &out);
    EXPECT_STREQ("x.example", out.hostName.c_str());
    EXPECT_EQ(0, out.prefix);
}

}  // namespace
