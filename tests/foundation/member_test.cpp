/*
 * Exercises the run-time description of a record's fields: a member pairs a byte offset with a
 * counted member_type, whose pack and unpack turn the field into bytes and back. Types are told
 * apart by address, so the generic type for a given size has to be one shared object, and
 * memberPtr can refuse a field whose type differs even when the size agrees. Each member holds one
 * count on its type, and several tests follow that count through init, copy, assign and destroy.
 * The byte formats are checked with input built by bytes() and output spelled out by hex().
 */
#include "foundation/member.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <string>

namespace {

// Takes ints so that values such as 0xff can be listed without a cast. Pushing them one by one
// keeps zero bytes, at which a plain C string would end.
string bytes(std::initializer_list<int> list)
{
    string s;
    for (int b : list)
        s.pushBack(static_cast<char>(b));
    return s;
}

std::string hex(const string& s)
{
    static const char digits[] = "0123456789abcdef";
    std::string out;
    for (uint32_t i = 0; i < s.size(); ++i) {
        // Made unsigned before it is split: a signed 0xff would shift to a negative index. For
        // 0x2c the two digits are '2' and 'c'.
        unsigned char c = static_cast<unsigned char>(s[i]);
        if (i)
            out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

// One field for each kind of codec. The blob has none of its own and falls back to the generic
// type of its size.
struct Record {
    uint32_t id;
    string name;
    NumberPair pair;
    vector<unsigned char> raw;
    vector<unsigned int> ids;
    vector<uint64_t> big;
    unsigned char flag;
    char blob[100];
};

TEST(Member, GenericTypesAreOnePerSizeForGood)
{
    EXPECT_EQ(mbr_type_generic(4), mbr_type_generic(4));
    EXPECT_EQ(mbr_type_generic(100), mbr_type_generic(100));
    EXPECT_EQ(mbr_type_generic(31), mbr_type_generic(31));  // last of the table
    EXPECT_EQ(mbr_type_generic(32), mbr_type_generic(32));  // first of the list
    EXPECT_NE(mbr_type_generic(4), mbr_type_generic(8));
    EXPECT_NE(mbr_type_generic(100), mbr_type_generic(101));
    EXPECT_EQ(100u, mbr_type_generic(100)->size);
    EXPECT_EQ(0u, mbr_type_generic(0)->size);
    // Not one of the static types, even where the sizes agree.
    EXPECT_NE(mbr_type_string, mbr_type_generic(sizeof(string)));
    EXPECT_NE(mbr_type_NumberPair, mbr_type_generic(8));
}

TEST(Member, LifeCycleKeepsCountsBalanced)
{
    // Counts are compared with their starting value, because the static types are shared by the
    // whole process and other members may hold them.
    int32_t before = mbr_type_string->count;
    member m;
    init(m, 8, mbr_type_string);
    EXPECT_EQ(before + 1, mbr_type_string->count);
    destroy(m);
    EXPECT_EQ(before, mbr_type_string->count);

    member_type* four = mbr_type_generic(4);
    int32_t fourBefore = four->count;
    {
        member a(0, four);
        member b(a);
        member c = mbr<uint32_t>(4);
        // One count each for a, its copy b, and c.
        EXPECT_EQ(fourBefore + 3, four->count);
        c = mbr<string>(8);  // retains the string type, releases the generic one
        EXPECT_EQ(fourBefore + 2, four->count);
        EXPECT_EQ(before + 1, mbr_type_string->count);
        // The base is subtracted from the offset, 8 - 8 = 0, and the result takes its own count on
        // the same type.
        member r = member::rebase(c, 8);
        EXPECT_EQ(0u, r.offset);
        EXPECT_EQ(mbr_type_string, r.type);
        EXPECT_EQ(before + 2, mbr_type_string->count);
    }
    // Leaving the block destroyed all four members, and each gave back its count.
    EXPECT_EQ(fourBefore, four->count);
    EXPECT_EQ(before, mbr_type_string->count);
}

int destroyed = 0;
// Only counts the call and frees nothing, as the type under test lives on the stack and is read
// again afterwards.
void countDestroy(member_type*)
{
    ++destroyed;
}

TEST(Member, HeapTypeGoesWhenItsCountReachesExactlyZero)
{
    destroyed = 0;
    member_type t = {0, 4, nullptr, nullptr, countDestroy};
    member m;
    // Takes the type's count from 0 to 1, making m its only holder.
    init(m, 0, &t);
    assign(m, m);  // retains first: the only reference survives
    EXPECT_EQ(0, destroyed);
    EXPECT_EQ(1, t.count);
    member other;
    // The null type also means that m's destructor has nothing left to release.
    assign(m, other);  // null in, the type's last reference out
    EXPECT_EQ(1, destroyed);
    EXPECT_EQ(nullptr, m.type);

    // Past zero nothing more happens: a static type released too often survives.
    releaseMemberType(&t);
    EXPECT_EQ(-1, t.count);
    EXPECT_EQ(1, destroyed);
    // Null is accepted by both, since a default member carries no type.
    retainMemberType(nullptr);
    releaseMemberType(nullptr);
}

TEST(Member, FixedSizeFieldsTakeExactlyTheirSize)
{
    uint32_t field = 0x11223344;
    member_type* t = mbr_type_generic(4);
    EXPECT_EQ("44 33 22 11", hex(t->pack(t, &field)));
    t->unpack(t, &field, bytes({1, 2, 3}));
    EXPECT_EQ(0x11223344u, field);  // 3 bytes: unchanged
    // Input that is too long is refused whole, not cut down to its first four bytes.
    t->unpack(t, &field, bytes({1, 2, 3, 4, 5}));
    EXPECT_EQ(0x11223344u, field);
    t->unpack(t, &field, bytes({1, 2, 3, 4}));
    EXPECT_EQ(0x04030201u, field);
}

TEST(Member, ArraysPackLittleEndianAndDropPartialElements)
{
    vector<unsigned int> v;
    v.push_back(1);
    v.push_back(258);
    // 258 is 0x0102, so its lowest byte 02 comes first, then 01. No element count is written; the
    // length of the bytes gives it.
    EXPECT_EQ("01 00 00 00 02 01 00 00", hex(packArray32(v)));
    EXPECT_EQ(packArray32(v), mbr_type_Array->pack(mbr_type_Array, &v));

    // Starts with more elements than the input holds, so leftovers would show. Nine bytes make two
    // whole elements of four.
    vector<unsigned int> target;
    for (unsigned i = 0; i < 5; ++i)
        target.push_back(i);
    mbr_type_Array->unpack(mbr_type_Array, &target, bytes({1, 0, 0, 0, 2, 1, 0, 0, 9}));
    ASSERT_EQ(2u, target.size());  // the old contents are gone, the 9th byte ignored
    EXPECT_EQ(1u, target[0]);
    EXPECT_EQ(258u, target[1]);
    EXPECT_EQ(0u, unpackArray32(bytes({1, 2, 3})).size());

    vector<unsigned int> fallback;
    fallback.push_back(7);
    // A null pointer means that no bytes were given, and only then is the fallback used; given
    // bytes are unpacked instead.
    EXPECT_EQ(fallback, unpackArray32Or(nullptr, fallback));
    string given = packArray32(v);
    EXPECT_EQ(v, unpackArray32Or(&given, fallback));

    vector<uint64_t> big;
    big.push_back(0x0102030405060708ull);
    string packed = mbr_type_BigArray->pack(mbr_type_BigArray, &big);
    EXPECT_EQ("08 07 06 05 04 03 02 01", hex(packed));
    // Makes 15 bytes: one element of eight and a tail one byte too short for a second, which is
    // dropped.
    packed.append(bytes({1, 2, 3, 4, 5, 6, 7}));
    vector<uint64_t> back;
    mbr_type_BigArray->unpack(mbr_type_BigArray, &back, packed);
    ASSERT_EQ(1u, back.size());
    EXPECT_EQ(0x0102030405060708ull, back[0]);
}

TEST(Member, StringsAndRawBytesKeepEveryByte)
{
    // The zero in the middle and the 0xff show that the length rules, not a terminator, and that
    // no byte is changed or added.
    string s = bytes({'a', 0, 'b', 0xff});
    string packed = mbr_type_string->pack(mbr_type_string, &s);
    EXPECT_EQ("61 00 62 ff", hex(packed));
    string into("old");
    mbr_type_string->unpack(mbr_type_string, &into, packed);
    EXPECT_TRUE(into == s);

    vector<unsigned char> raw;
    raw.push_back(9);
    mbr_type_Raw->unpack(mbr_type_Raw, &raw, bytes({0, 1, 2}));
    ASSERT_EQ(3u, raw.size());
    EXPECT_EQ("00 01 02", hex(mbr_type_Raw->pack(mbr_type_Raw, &raw)));
    // Empty input empties the vector, unlike a fixed-size field, which keeps its value when the
    // length is wrong.
    mbr_type_Raw->unpack(mbr_type_Raw, &raw, string());
    EXPECT_EQ(0u, raw.size());
}

TEST(Member, NumberPairFormat)
{
    // Packs to ten bytes: a 16-bit length of the first part (04 00), then four bytes for each
    // number.
    NumberPair p = {1, 2};
    string packed = mbr_type_NumberPair->pack(mbr_type_NumberPair, &p);
    EXPECT_EQ("04 00 01 00 00 00 02 00 00 00", hex(packed));

    // What unpacking really does, plain 4-byte values included: a value whose low 16
    // bits are 2 or less reads as a counted pair, not as (value, 0).
    struct {
        string in;
        uint32_t first, second;
    } cases[] = {
        {packed, 1, 2},
        {bytes({5, 0, 0, 0}), 5, 0},
        {bytes({3, 0, 0, 0}), 3, 0},  // 3 + 2 > 4: plain
        {bytes({0x78, 0x56, 0x34, 0x12}), 0x12345678, 0},
        {bytes({2, 0, 3, 0}), 3, 0},              // 0x00030002 reads as (3, 0)
        {bytes({1, 0, 0xaa, 0xbb}), 0xaa, 0xbb},  // 0xbbaa0001 reads as (0xaa, 0xbb)
        {bytes({0, 0, 7, 0}), 0, 7},              // 0x00070000 reads as (0, 7)
        {bytes({5, 0}), 5, 0},                    // 2 bytes or fewer: plain
        {string(), 0, 0},
        {bytes({8, 0, 1, 0, 0, 0, 9, 9, 9, 9, 2, 0, 0, 0, 7}), 1, 2},  // longer parts: their first 4 bytes
        {bytes({4, 0, 1, 0, 0, 0}), 1, 0},                             // no second part
        {bytes({0xff, 0xff, 1, 2, 3}), 0x0201ffff, 0},                 // a count beyond the bytes: plain
    };
    // The input is a pair when the leading 16-bit count plus 2 fits its length; otherwise its
    // first bytes are one plain value. For {2, 0, 3, 0}, 2 + 2 fits in 4: the first part is 03 00,
    // nothing is left, giving (3, 0). In the 15-byte case the count 8 takes 1, 0, 0, 0, 9, 9, 9,
    // 9, read as 1, and the rest starts with 2, 0, 0, 0.
    for (auto& c : cases) {
        // Preset to 99 so that a half left unwritten shows, even for empty input.
        NumberPair out = {99, 99};
        mbr_type_NumberPair->unpack(mbr_type_NumberPair, &out, c.in);
        EXPECT_EQ(c.first, out.first) << hex(c.in);
        EXPECT_EQ(c.second, out.second) << hex(c.in);
    }

    string first, second;
    // Only the first part has its length written; the second is whatever follows, which is how the
    // split finds the boundary.
    string joined = joinPairBytes(bytes({'a', 'b'}), bytes({'c'}));
    EXPECT_EQ("02 00 61 62 63", hex(joined));
    splitPairBytes(joined, first, second);
    EXPECT_EQ("61 62", hex(first));
    EXPECT_EQ("63", hex(second));
}

TEST(Member, MemberPtrAnswersOnlyForTheFieldsOwnCodec)
{
    Record r;
    member id = mbr<uint32_t>(offsetof(Record, id));
    member name = mbr<string>(offsetof(Record, name));
    member pair = mbr<NumberPair>(offsetof(Record, pair));
    member raw = mbr<vector<unsigned char>>(offsetof(Record, raw));
    member ids = mbr<vector<unsigned int>>(offsetof(Record, ids));
    member flag = mbr<unsigned char>(offsetof(Record, flag));
    member blob = mbr<char[100]>(offsetof(Record, blob));
    EXPECT_EQ(mbr_type_generic(100), blob.type);

    EXPECT_EQ(&r.id, memberPtr<uint32_t>(&r, id));
    EXPECT_EQ(&r.name, memberPtr<string>(&r, name));
    EXPECT_EQ(&r.pair, memberPtr<NumberPair>(&r, pair));
    EXPECT_EQ(&r.raw, memberPtr<vector<unsigned char>>(&r, raw));
    EXPECT_EQ(&r.ids, memberPtr<vector<unsigned int>>(&r, ids));
    EXPECT_EQ(&r.flag, memberPtr<unsigned char>(&r, flag));

    // Same offset as name, so only the type can make memberPtr refuse it.
    member eight(offsetof(Record, name), mbr_type_generic(8));
    EXPECT_EQ(nullptr, memberPtr<string>(&r, eight));  // both 8 bytes, not the same type
    // The pair fills eight bytes as a uint64_t does, but has its own type, so reading it as one
    // number is refused.
    EXPECT_EQ(nullptr, memberPtr<uint64_t>(&r, pair));
    EXPECT_EQ(nullptr, memberPtr<NumberPair>(&r, eight));
    // A default member has no type, so it matches no field.
    EXPECT_EQ(nullptr, memberPtr<uint32_t>(&r, member()));
    const Record& cr = r;
    EXPECT_EQ(&cr.name, memberPtr<string>(&cr, name));

    // A record round trip through its members.
    r.id = 42;
    r.name = "router";
    r.pair.first = 3, r.pair.second = 4;
    // Its numbers are zeroed and its name starts empty, so a field that the loop failed to carry
    // over would show.
    Record copy;
    copy.id = 0;
    copy.pair.first = copy.pair.second = 0;
    member all[] = {id, name, pair};
    // Offsets count bytes, hence the char pointers. Each field is packed from r and unpacked at
    // the same offset in copy, with no field named in the loop.
    for (member& m : all)
        m.type->unpack(m.type, reinterpret_cast<char*>(&copy) + m.offset,
                       m.type->pack(m.type, reinterpret_cast<char*>(&r) + m.offset));
    EXPECT_EQ(42u, copy.id);
    EXPECT_TRUE(copy.name == "router");
    EXPECT_EQ(3u, copy.pair.first);
    EXPECT_EQ(4u, copy.pair.second);
}

}  // namespace
