// nv::message as a value: typed fields, hash tables, lists, copy-on-write and merge.
#include "api/message/message.h"

#include <gtest/gtest.h>

#include <string.h>

#include <utility>
#include <vector>

using nv::bytes;
using nv::message;

namespace {

// The top byte of a key is the type tag, 0x08 for u32; the low 24 bits are the id.
const uint32_t kU32 = 0x08FE0001;

bytes B(std::initializer_list<unsigned char> l)
{
    return bytes(l.begin(), l.end());
}

// Reads and misses must not give the message a body of its own: after all the lookups it still
// sits on the shared empty one, and so does a copy.
TEST(MessageValue, DefaultMessageHasNothingAndStaysOnTheSharedBody)
{
    message m;
    EXPECT_FALSE(m.hasBool(0x00FF0005));
    EXPECT_FALSE(m.hasU32(kU32));
    EXPECT_FALSE(m.hasItem(0x20FF0009));
    EXPECT_FALSE(m.hasArray(0x88FF0001));
    EXPECT_EQ(m.getU32(kU32, 42), 42u);
    EXPECT_TRUE(m.getBool(0x5, true));
    EXPECT_EQ(m.getU64(0x10000001, 9), 9u);
    EXPECT_EQ(m.getString(0x20000001, string("d")), "d");
    EXPECT_TRUE(m.getAddr6(0x18000001) == IPv6Address());
    EXPECT_EQ(m.countU32Array(0x88FF0001), 0u);
    EXPECT_EQ(m.getU32ArrayRef(0x88FF0001).size(), 0u);  // absent: an empty array, no stray read
    EXPECT_EQ(m.count(), 0u);
    EXPECT_TRUE(m.isOnSharedEmptyBody());
    message copy = m;
    EXPECT_TRUE(copy.isOnSharedEmptyBody());
}

TEST(MessageValue, EveryScalarTypeStoresAndReads)
{
    message m;
    IPv6Address a;
    memset(static_cast<void*>(&a), 0x11, sizeof a);
    m.setBool(0x00FE0001, true);
    m.setU32(0x08FE0001, 0xDEADBEEF);
    m.setU64(0x10FE0001, 0x0123456789ABCDEFull);
    m.setAddr6(0x18FE0001, a);
    m.setString(0x20FE0001, string("text"));
    m.setMessage(0x28FE0001, B({0x4D, 0x32}));
    m.setRaw(0x30FE0001, B({1, 2, 3}));
    EXPECT_TRUE(m.getBool(0x00FE0001, false));
    EXPECT_EQ(m.getU32(0x08FE0001, 0), 0xDEADBEEFu);
    EXPECT_EQ(m.getU64(0x10FE0001, 0), 0x0123456789ABCDEFull);
    EXPECT_TRUE(m.getAddr6(0x18FE0001) == a);
    EXPECT_EQ(m.getString(0x20FE0001, string()), "text");
    EXPECT_TRUE(m.getMessage(0x28FE0001, bytes()) == B({0x4D, 0x32}));
    EXPECT_TRUE(m.getRaw(0x30FE0001, bytes()) == B({1, 2, 3}));
    EXPECT_EQ(m.count(), 7u);
    // The same id under two tags names two fields; removing one keeps the other.
    m.setU32(0x08FE0009, 1);
    m.setString(0x20FE0009, string("x"));
    m.removeItem(0x20FE0009);
    EXPECT_FALSE(m.hasItem(0x20FE0009));
    EXPECT_EQ(m.getU32(0x08FE0009, 0), 1u);
    m.removeItem(0x30FE0001);
    m.removeU32(0x08FE0001);
    m.removeBool(0x00FE0001);
    // Seven fields, plus the u32 and the string at id 0xFE0009, less the four removed.
    EXPECT_EQ(m.count(), 5u);
}

TEST(MessageValue, ArraysOfEveryType)
{
    message m;
    vector<unsigned int> u32s;
    u32s.push_back(0);
    u32s.push_back(5);
    m.setU32Array(0x88FF0001, u32s);
    EXPECT_TRUE(m.getU32Array(0x88FF0001) == u32s);
    EXPECT_EQ(m.countU32Array(0x88FF0001), 2u);
    vector<string> strings;
    strings.push_back(string("a"));
    strings.push_back(string());
    m.setStringArray(0xA0FE001C, strings);
    EXPECT_EQ(m.getStringArray(0xA0FE001C).size(), 2u);
    EXPECT_EQ(m.getStringArray(0xA0FE0099, strings).size(), 2u);  // default when absent
    EXPECT_EQ(m.getStringArrayRef(0xA0FE001C)[0], "a");
    // An edit call on an absent array creates it empty and returns a reference to fill in place.
    m.editBoolArray(0x80FE0001).push_back(1);
    m.editU64Array(0x90FE0001).push_back(7);
    m.editAddr6Array(0x98FE0001).push_back(IPv6Address());
    m.editMessageArray(0xA8FE0002).push_back(B({0x4D, 0x32}));
    m.editRawArray(0xB0FE0001).push_back(B({9}));
    EXPECT_EQ(m.countBoolArray(0x80FE0001) + m.countU64Array(0x90FE0001) + m.countAddr6Array(0x98FE0001) +
                  m.countMessageArray(0xA8FE0002) + m.countRawArray(0xB0FE0001),
              5u);
    EXPECT_EQ(m.count(), 7u);
    // Replacing from a range inside the stored array itself.
    const vector<unsigned int>& stored = m.getU32ArrayRef(0x88FF0001);
    // The iterators point into the array being replaced, so the setter has to take the new
    // elements before it drops the old ones; {0, 5} becomes {5}.
    m.setU32Array(0x88FF0001, stored.begin() + 1, stored.end());
    EXPECT_EQ(m.countU32Array(0x88FF0001), 1u);
    EXPECT_EQ(m.getU32ArrayRef(0x88FF0001)[0], 5u);
    m.removeArray(0x88FF0001);
    EXPECT_FALSE(m.hasArray(0x88FF0001));
}

TEST(MessageValue, TypedIdsForceTheirTag)
{
    message m;
    m.set(nv::u32_id(0x08FF0007), 3);
    // The id type overwrites the tag of the key it is given, so 0x00FF0007 and 0x20FF0007 both
    // reach the field stored under 0x08FF0007.
    EXPECT_EQ(m.get(nv::u32_id(0x00FF0007), 0), 3u);
    EXPECT_EQ(m.get(nv::u32_id(0x20FF0007), 0), 3u);
    EXPECT_TRUE(m.has(nv::u32_id(SYS_CMD)));
    m.set(nv::bool_id(SYS_REPLYEXP), true);
    EXPECT_TRUE(m.get(nv::bool_id(SYS_REPLYEXP), false));
    vector<unsigned int> path;
    path.push_back(1);
    m.set(nv::u32_array_id(SYS_TO), path);
    EXPECT_TRUE(m.has(nv::u32_array_id(SYS_TO)));
    EXPECT_EQ(m.get(nv::u32_array_id(SYS_TO))[0], 1u);
    EXPECT_TRUE(m.hasArray(0x88FF0001));
    m.setString(TAG_STRING | SYS_ERRSTR, string("e"));
    EXPECT_TRUE(m.has(nv::string_id(SYS_ERRSTR)));
    m.remove(nv::u32_id(SYS_CMD));
    m.remove(nv::u32_array_id(SYS_TO));
    EXPECT_FALSE(m.has(nv::u32_id(SYS_CMD)));
    EXPECT_FALSE(m.has(nv::u32_array_id(SYS_TO)));
    EXPECT_FALSE(m.has(nv::raw_id(1)) || m.has(nv::raw_array_id(1)) || m.has(nv::addr6_array_id(1)));
}

TEST(MessageValue, CopiesShareUntilWritten)
{
    message a;
    message before = a;
    // The first write gives a its own body; before stays on the empty one.
    a.setU32(kU32, 5);
    EXPECT_FALSE(a.isOnSharedEmptyBody());
    EXPECT_FALSE(before.hasU32(kU32));
    message b = a;
    EXPECT_TRUE(a.sharesBodyWith(b));
    b.setU32(kU32, 6);
    EXPECT_FALSE(a.sharesBodyWith(b));
    EXPECT_EQ(a.getU32(kU32, 0), 5u);
    EXPECT_EQ(b.getU32(kU32, 0), 6u);
    message c;
    c = a;
    EXPECT_TRUE(c.sharesBodyWith(a));
    // Self-assignment must not release the body before taking it again.
    c = c;
    EXPECT_EQ(c.getU32(kU32, 0), 5u);
    a.removeU32(kU32);  // a remove also unshares
    EXPECT_EQ(c.getU32(kU32, 0), 5u);
}

// editU32 returns a live reference into the body. If that body were then shared, a write through
// the reference would also change the copy, so copying or assigning from an edited message makes a
// separate body.
TEST(MessageValue, EditMakesTheBodyUnshareable)
{
    message a;
    uint32_t& ref = a.editU32(kU32);
    message copy = a;
    EXPECT_FALSE(copy.sharesBodyWith(a));
    ref = 9;
    EXPECT_EQ(a.getU32(kU32, 0), 9u);
    // The copy was taken before the 9 was written. It reads 0, not the default 1, because editU32
    // had already created the field with zero.
    EXPECT_EQ(copy.getU32(kU32, 1), 0u);
    message assigned;
    assigned = a;
    EXPECT_FALSE(assigned.sharesBodyWith(a));
    // The copy itself is an ordinary body again.
    message second = copy;
    EXPECT_TRUE(second.sharesBodyWith(copy));
}

TEST(MessageValue, U32TableGrowsBeforeLookingAndReusesDeletedSlots)
{
    message m;
    // Five keys fill a table of 11; the sixth set, of a present key, grows it.
    for (uint32_t i = 0; i < 5; i++)
        m.setU32(0x08000000 + i, i);
    m.setU32(0x08000000, 100);  // the sixth set grows even though the key is present
    for (uint32_t i = 1; i < 5; i++)
        EXPECT_EQ(m.getU32(0x08000000 + i, 99), i);
    EXPECT_EQ(m.getU32(0x08000000, 0), 100u);

    message p;
    // Keys probe from key % 11. 0x08000000 % 11 is 7, so base is 0x08000004, a multiple of 11, and
    // base plus multiples of 11 all start at slot 0. The outer % 11 keeps the step at 0 where the
    // remainder is already 0.
    const uint32_t base = 0x08000000u + (11 - 0x08000000u % 11) % 11;  // probe start 0
    p.setU32(base + 11 * 1, 1);
    p.setU32(base + 11 * 2, 2);
    p.setU32(base + 11 * 3, 3);
    // Removal has to leave a mark in the slot: a plain empty slot would end the probe for the
    // third key too early.
    p.removeU32(base + 11 * 1);
    EXPECT_EQ(p.getU32(base + 11 * 3, 0), 3u);  // found past the deleted slot
    p.setU32(base + 11 * 4, 4);                 // lands in the deleted slot
    EXPECT_EQ(p.getU32(base + 11 * 4, 0), 4u);
    EXPECT_EQ(p.count(), 3u);
    bytes flat = nv::flatten(p);
    // Two header bytes, then five per record: four for the key and one for these small values. The
    // values thus sit at offsets 6, 11 and 16.
    ASSERT_EQ(flat.size(), 2u + 3 * 5);
    EXPECT_EQ(flat[2 + 4], 4);  // slot 0 first: the reused deleted slot
    EXPECT_EQ(flat[7 + 4], 2);
    EXPECT_EQ(flat[12 + 4], 3);
    for (uint32_t i = 0; i < 200; i++)
        p.setU32(0x08000100 + i * 7, i);
    for (uint32_t i = 0; i < 200; i++)
        ASSERT_EQ(p.getU32(0x08000100 + i * 7, 0xFFFF), i);
    // The new keys start at 0x08000100, above the three already there, so none of those is
    // overwritten: 200 + 3.
    EXPECT_EQ(p.count(), 203u);
}

// The order of u32 records in the byte form is the table's slot order, so it
// shows when the table grew: five keys keep 11 slots, the sixth set of a key
// already present doubles them before it looks.
std::vector<uint32_t> u32Order(const message& m)
{
    bytes flat = nv::flatten(m);
    std::vector<uint32_t> keys;
    // Skips the two header bytes and steps by whole records. The step of 5 holds only while the
    // message carries nothing but u32 fields with one-byte values, as in the test below.
    for (uint32_t i = 2; i + 5 <= flat.size(); i += 5) {
        uint32_t k = flat[i] | flat[i + 1] << 8 | flat[i + 2] << 16 | (uint32_t)flat[i + 3] << 24;
        keys.push_back(k & 0x00FFFFFF);
    }
    return keys;
}

TEST(MessageValue, U32SlotOrderShowsGrowthAtTheThreshold)
{
    message m;
    for (uint32_t i = 11; i < 16; i++)
        m.setU32(0x08000000 + i, 1);
    // 0x08000000 % 11 is 7, so ids 11 to 14 land in slots 7 to 10 and id 15 wraps to slot 0, ahead
    // of them.
    EXPECT_EQ(u32Order(m), (std::vector<uint32_t>{15, 11, 12, 13, 14}));
    m.setU32(0x08000000 + 13, 2);
    // With 22 slots the remainder is 18, so ids 11 to 15 take slots 7 to 11 and come out in
    // ascending order. An update without growth would have kept 15 first.
    EXPECT_EQ(u32Order(m), (std::vector<uint32_t>{11, 12, 13, 14, 15}));
}

TEST(MessageValue, SecondBoolMovesBothIntoATable)
{
    message m;
    m.setBool(0x00FE0001, true);
    m.setBool(0x00FE0002, false);
    EXPECT_TRUE(m.getBool(0x00FE0001, false));
    EXPECT_FALSE(m.getBool(0x00FE0002, true));
    m.removeBool(0x00FE0001);
    EXPECT_FALSE(m.hasBool(0x00FE0001));
    EXPECT_TRUE(m.hasBool(0x00FE0002));
    m.setBool(0x00FE0003, true);
    EXPECT_EQ(m.count(), 2u);
    for (uint32_t i = 0; i < 40; i++)
        m.setBool(0x00FD0000 + i, i & 1);
    // The default passed is the opposite of the expected value, so a lost field fails instead of
    // passing by chance.
    for (uint32_t i = 0; i < 40; i++)
        ASSERT_EQ(m.getBool(0x00FD0000 + i, !(i & 1)), (bool)(i & 1));
}

TEST(MessageValue, MergeOverwritesAndKeeps)
{
    message a, b;
    b.setU32(kU32, 1);
    a.merge(b);
    EXPECT_TRUE(a.sharesBodyWith(b));  // onto an empty message: the body is shared
    message c;
    c.setU32(kU32, 2);
    c.setString(0x20000001, string("mine"));
    c.setBool(0x1, true);
    message d;
    d.setU32(kU32, 3);
    d.setBool(0x2, true);
    d.setBool(0x3, false);
    d.setString(0x20000001, string("theirs"));
    d.editStringArray(0xA0000001).push_back(string("s"));
    // The merge takes the value from d where both have the field and keeps what only c has. c ends
    // with its own three fields plus bools 2 and 3 and the array, six in all; d stays at five.
    c.merge(d);
    EXPECT_EQ(c.getU32(kU32, 0), 3u);
    EXPECT_EQ(c.getString(0x20000001, string()), "theirs");
    EXPECT_TRUE(c.getBool(0x1, false));
    EXPECT_TRUE(c.getBool(0x2, false));
    EXPECT_TRUE(c.hasBool(0x3));
    EXPECT_EQ(c.countStringArray(0xA0000001), 1u);
    EXPECT_EQ(c.count(), 6u);
    EXPECT_EQ(d.count(), 5u);
    // Merging a message into itself reads and writes the same fields, and must not add any of them
    // a second time.
    c.merge(c);
    EXPECT_EQ(c.count(), 6u);
}

TEST(MessageValue, NestedMessageHelpers)
{
    message inner;
    inner.setU32(kU32, 77);
    message outer;
    outer.setMessage(TAG_MESSAGE | STD_PAGE, inner);
    message back = outer.getMessage(TAG_MESSAGE | STD_PAGE, message());
    EXPECT_EQ(back.getU32(kU32, 0), 77u);
    message def;
    def.setU32(kU32, 1);
    // Nothing is stored under id 0x55, so the default comes back with its own fields.
    EXPECT_EQ(outer.getMessage(TAG_MESSAGE | 0x55, def).getU32(kU32, 0), 1u);
}

TEST(MessageValue, SetStringWithItsOwnValueKeepsIt)
{
    message m;
    string& s = m.editString(0x20000001);
    s = "same";
    // s refers to the string stored under the same key, so the setter must not free or clear it
    // before reading the new value.
    m.setString(0x20000001, s);
    EXPECT_EQ(m.getString(0x20000001, string()), "same");
}

TEST(MessageValue, MovesLeaveTheSourceEmpty)
{
    message a;
    a.setU32(kU32, 1);
    message b(std::move(a));
    // A moved-from message goes back to the shared empty body, so it can still be asked and
    // counted.
    EXPECT_TRUE(a.isOnSharedEmptyBody());
    EXPECT_EQ(b.getU32(kU32, 0), 1u);
    message c;
    c = std::move(b);
    EXPECT_EQ(c.getU32(kU32, 0), 1u);
    EXPECT_EQ(b.count(), 0u);
}

// An edit reference stays valid until its field is removed or replaced, however
// many fields are added after it.
TEST(MessageValue, EditReferencesSurviveLaterFields)
{
    message m;
    uint32_t& first = m.editU32(kU32);
    first = 7;
    for (uint32_t i = 2; i < 200; i++)
        m.setU32(0x08FE0000 | i, i);  // grows the table many times over
    uint32_t& other = m.editU32(0x08FE1000);
    first = 8;  // a write through the first reference must land in the message
    other = 9;
    EXPECT_EQ(m.getU32(kU32, 0), 8u);
    EXPECT_EQ(m.getU32(0x08FE1000, 0), 9u);
    for (uint32_t i = 2; i < 200; i++)
        ASSERT_EQ(m.getU32(0x08FE0000 | i, 0), i);
    m.removeU32(0x08FE0005);
    EXPECT_FALSE(m.hasU32(0x08FE0005));
    // The first field, 198 from the loop and 0x08FE1000 make 200; the removal leaves 199.
    EXPECT_EQ(m.count(), 199u);
    // The byte form and a copy carry every field once.
    message back(nv::flatten(m).begin(), nv::flatten(m).size());
    EXPECT_EQ(back.count(), 199u);
    EXPECT_EQ(back.getU32(kU32, 0), 8u);
    message copy = m;
    // m has handed out references, so copy has a body of its own; this write adds its 200th field.
    copy.setU32(0x08FE2000, 1);
    EXPECT_EQ(copy.getU32(kU32, 0), 8u);
    EXPECT_EQ(copy.count(), 200u);

    message b;
    bool& flag = b.editBool(0x00FE0001);
    flag = true;
    bool& second = b.editBool(0x00FE0002);  // a second bool used to detach the first
    for (uint32_t i = 3; i < 40; i++)
        b.setBool(0x00FE0000 | i, true);
    flag = false;
    second = true;
    EXPECT_FALSE(b.getBool(0x00FE0001, true));
    EXPECT_TRUE(b.getBool(0x00FE0002, false));
    EXPECT_EQ(b.count(), 39u);
    // Both flatten results are temporaries that end with this declaration, so bb must take in the
    // bytes while it is constructed.
    message bb(nv::flatten(b).begin(), nv::flatten(b).size());
    EXPECT_EQ(bb.count(), 39u);
    EXPECT_FALSE(bb.getBool(0x00FE0001, true));
    b.removeBool(0x00FE0001);
    EXPECT_FALSE(b.hasBool(0x00FE0001));
    EXPECT_TRUE(b.hasBool(0x00FE0002));
}

}  // namespace
