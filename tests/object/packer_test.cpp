// Packers: every kind read from a message (absent, present, of the wrong type),
// written back, asked whether the message carries it, and cleared; the record
// packer's two lists.
#include <gtest/gtest.h>

#include <stddef.h>

#include <functional>
#include <string>

#include "api/packer/packer_group.h"
#include "api/packer/packers.h"

namespace {

using nv::bytes;
using nv::message;

// One record with a field of every native kind.
struct Rec {
    unsigned char flag;
    uint32_t u32;
    uint64_t u64;
    NumberPair pair;
    string text;
    IPv6Address addr;
    bytes raw;
    vector<unsigned int> list;
    vector<uint64_t> list64;
    vector<string> strings;
    vector<IPv6Address> addrs;
    vector<bytes> raws;
    VectorPair<unsigned int> lists;
    VectorPair<unsigned char> rawPair;
    VectorPair<bytes> rawLists;
    Addr6Iface addrIface;
    vector<AddressPrefix> prefixes;
};

// Describes a field by its offset in Rec and a descriptor for its size. The packers get the record
// as a bare pointer and find the field through this, so the type given must be the field's own.
#define FIELD(type, name) member(offsetof(Rec, name), mbr_type_generic(sizeof(type)))
member flagM()
{
    return FIELD(unsigned char, flag);
}
member u32M()
{
    return FIELD(uint32_t, u32);
}
member u64M()
{
    return FIELD(uint64_t, u64);
}
// Pairs, texts, raw bytes and lists use descriptors of their own; FIELD would describe them by
// size alone.
member pairM()
{
    return member(offsetof(Rec, pair), mbr_type_NumberPair);
}
member textM()
{
    return member(offsetof(Rec, text), mbr_type_string);
}
member addrM()
{
    return FIELD(IPv6Address, addr);
}
member rawM()
{
    return member(offsetof(Rec, raw), mbr_type_Raw);
}
member listM()
{
    return member(offsetof(Rec, list), mbr_type_Array);
}

const uint32_t kId = 0x00FE1001;  // tag bits are the packer's to choose
const uint32_t kSecond = 0x00FE1002;
const uint32_t kPresence = 0x00FE1003;

// The key joins the id with a type tag, so one id under two tags makes two separate fields. The
// wrong-type cases rest on this.
uint32_t u32Key(uint32_t id)
{
    return nv::keyOf(id, TAG_U32);
}

// The keys a message names as unset, in the order they were added. Repeats are kept, so a
// comparison also shows how often a field was cleared.
vector<unsigned int> unsetList(const message& m)
{
    return m.getU32Array(SYS_UNSET_KEY);
}

vector<unsigned int> V(std::initializer_list<unsigned int> l)
{
    return vector<unsigned int>(l.begin(), l.end());
}

IPv6Address ip(const char* text)
{
    IPv6Address a;
    a.parse(string(text));
    return a;
}

// A table of flag kinds: message value in, flag out, flag in, value out.
struct FlagCase {
    const char* name;
    std::function<Packer*()> make;
    uint32_t key;  // the full key the kind uses
    std::function<void(message&)> give;
    // The opposite of afterUnpack, except in the "keeps" cases, where unpack must leave the flag
    // alone. A packer that does nothing therefore fails the other cases.
    unsigned char before;       // record flag before unpack
    unsigned char afterUnpack;  // expected
    unsigned char packFrom;     // flag to pack
    // Checks what pack() wrote. The fallback given to each getter differs from the expected value,
    // so a field that was not written fails as well.
    std::function<bool(const message&)> packed;
};

TEST(Packers, FlagKinds)
{
    const uint32_t b = nv::keyOf(kId, TAG_BOOL), u = u32Key(kId);
    // Some values traced: 0x5 contains the bit 0x4, so the bitmask flag becomes 1, while 0x1 lacks
    // it and the inverted flag becomes 1. For "u32 equals" a flag of 1 packs as 3 and a flag of 0
    // as the number 0, not as a missing field.
    std::vector<FlagCase> cases = {
        {"bool as u32 present", [] { return createBoolAsU32Packer(flagM(), kId); }, u,
         [&](message& m) { m.setU32(u, 7); }, 0, 1, 0, [&](const message& m) { return m.getU32(u, 9) == 0; }},
        {"bool as u32 absent keeps", [] { return createBoolAsU32Packer(flagM(), kId); }, u, [](message&) {},
         1, 1, 1, [&](const message& m) { return m.getU32(u, 9) == 1; }},
        {"bool as u32 wrong type keeps", [] { return createBoolAsU32Packer(flagM(), kId); }, u,
         [&](message& m) { m.setBool(b, false); }, 1, 1, 1,
         [&](const message& m) { return m.getU32(u, 0) == 1; }},
        {"bool", [] { return createBoolPacker(flagM(), kId); }, b, [&](message& m) { m.setBool(b, true); }, 0,
         1, 0, [&](const message& m) { return m.hasBool(b) && !m.getBool(b, true); }},
        {"inverted bool", [] { return createInvertedBoolPacker(flagM(), kId); }, b,
         [&](message& m) { m.setBool(b, true); }, 1, 0, 1,
         [&](const message& m) { return !m.getBool(b, true); }},
        {"bool or false: absent reads false", [] { return createBoolOrFalsePacker(flagM(), kId); }, b,
         [](message&) {}, 1, 0, 1, [&](const message& m) { return m.getBool(b, false); }},
        {"u32 equals", [] { return createU32EqualsPacker(flagM(), kId, 3); }, u,
         [&](message& m) { m.setU32(u, 3); }, 0, 1, 1, [&](const message& m) { return m.getU32(u, 0) == 3; }},
        {"u32 equals other value", [] { return createU32EqualsPacker(flagM(), kId, 3); }, u,
         [&](message& m) { m.setU32(u, 4); }, 1, 0, 0, [&](const message& m) { return m.getU32(u, 9) == 0; }},
        {"bitmask", [] { return createBitmaskPacker(flagM(), kId, 0x4); }, u,
         [&](message& m) { m.setU32(u, 0x5); }, 0, 1, 1,
         [&](const message& m) { return m.getU32(u, 0) == 0x4; }},
        {"inverted bitmask", [] { return createInvertedBitmaskPacker(flagM(), kId, 0x4); }, u,
         [&](message& m) { m.setU32(u, 0x1); }, 0, 1, 1,
         [&](const message& m) { return m.getU32(u, 9) == 0; }},
    };
    for (FlagCase& c : cases) {
        SCOPED_TRACE(c.name);
        Reference<Packer> p(c.make());
        Rec r;
        r.flag = c.before;
        message in;
        c.give(in);
        p->unpack(in, &r);
        EXPECT_EQ(c.afterUnpack, r.flag);
        // A fresh message, so that the bitmask kinds, which keep the other bits of a field already
        // present, start from nothing.
        message out;
        r.flag = c.packFrom;
        p->pack(out, &r);
        EXPECT_TRUE(c.packed(out));
        EXPECT_TRUE(p->isIn(out));
        // Clearing has two effects: the field leaves the message, and its full key, type tag
        // included, goes on the unset list.
        p->clear(out);
        EXPECT_FALSE(p->isIn(out));
        EXPECT_EQ(V({c.key}), unsetList(out));
    }
}

TEST(Packers, BitmaskFlagsShareOneFieldAndAClearedFlagClearsItsBit)
{
    Reference<Packer> one(createBitmaskPacker(flagM(), kId, 0x1));
    Reference<Packer> four(createBitmaskPacker(member(offsetof(Rec, u32), mbr_type_generic(1)), kId, 0x4));
    Rec r;
    r.flag = 1;
    r.u32 = 1;  // the second flag lives in the low byte of u32
    message m;
    // Each packer changes its own bit and leaves the rest, so 0x1 and then 0x4 add up to 0x5. A
    // packer that wrote the whole number would lose the other flag.
    one->pack(m, &r);
    four->pack(m, &r);
    EXPECT_EQ(0x5u, m.getU32(u32Key(kId), 0));
    // The router sent 0x5 and the user cleared the second flag: the bit goes.
    message fromRouter;
    // The bit 0x100 belongs to neither packer and must survive: 0x105 without 0x4 leaves 0x101.
    fromRouter.setU32(u32Key(kId), 0x5 | 0x100);
    r.u32 = 0;
    one->pack(fromRouter, &r);
    four->pack(fromRouter, &r);
    EXPECT_EQ(0x101u, fromRouter.getU32(u32Key(kId), 0));
    // The inverted form likewise: a set flag clears the bit, a cleared flag sets it.
    Reference<Packer> inv(createInvertedBitmaskPacker(flagM(), kId, 0x2));
    message m2;
    // Flag 1 takes 0x2 out of 0x3 and leaves 0x1; flag 0 puts it back. The bit 0x1 is not this
    // packer's and stays throughout.
    m2.setU32(u32Key(kId), 0x3);
    r.flag = 1;
    inv->pack(m2, &r);
    EXPECT_EQ(0x1u, m2.getU32(u32Key(kId), 0));
    r.flag = 0;
    inv->pack(m2, &r);
    EXPECT_EQ(0x3u, m2.getU32(u32Key(kId), 0));
}

TEST(Packers, OptionalBoolPacksFalseAsUnset)
{
    Reference<Packer> p(createOptionalBoolPacker(flagM(), kId));
    const uint32_t b = nv::keyOf(kId, TAG_BOOL);
    Rec r;
    r.flag = 1;
    message empty;
    p->unpack(empty, &r);
    EXPECT_EQ(0, r.flag);  // absent reads false
    message m;
    m.setBool(b, true);
    r.flag = 0;
    // The message already holds true. Packing false removes that field and lists its key as unset,
    // where the plain bool kind would write a false.
    p->pack(m, &r);
    EXPECT_FALSE(m.hasBool(b));
    EXPECT_EQ(V({b}), unsetList(m));
    message f;
    f.setBool(b, false);
    // For this kind a stored false counts as absent, in line with how it packs one.
    EXPECT_FALSE(p->isIn(f));
    r.flag = 1;
    p->pack(f, &r);
    EXPECT_TRUE(p->isIn(f));
}

TEST(Packers, NumberKinds)
{
    const uint32_t u = u32Key(kId);
    Rec r;
    r.u32 = 42;
    Reference<Packer> plain(createU32Packer(u32M(), kId));
    message none;
    plain->unpack(none, &r);
    EXPECT_EQ(42u, r.u32);  // absent: unchanged
    message wrong;
    wrong.setU64(nv::keyOf(kId, TAG_U64), 5);
    plain->unpack(wrong, &r);
    EXPECT_EQ(42u, r.u32);  // another type: unchanged
    message m;
    m.setU32(u, 7);
    plain->unpack(m, &r);
    EXPECT_EQ(7u, r.u32);

    // Unlike the plain kind, which left 42 alone, this one overwrites the record with its preset
    // when the field is absent.
    Reference<Packer> preset(createU32DefaultPacker(u32M(), kId, 99));
    preset->unpack(none, &r);
    EXPECT_EQ(99u, r.u32);

    Reference<Packer> scaled(createScaledU32Packer(u32M(), kId, 1000));
    r.u32 = 2500;
    // Packing divides and drops the remainder: 2500 / 1000 goes out as 2. Unpacking multiplies, so
    // 3 comes back as 3000. A record value that is no multiple of the scale does not survive the
    // round trip.
    message s;
    scaled->pack(s, &r);
    EXPECT_EQ(2u, s.getU32(u, 0));
    s.setU32(u, 3);
    scaled->unpack(s, &r);
    EXPECT_EQ(3000u, r.u32);
    // A scale of 0 from a descriptor reads as 1 rather than dividing by zero.
    Reference<Packer> zero(createScaledU32Packer(u32M(), kId, 0));
    r.u32 = 17;
    message z;
    zero->pack(z, &r);
    EXPECT_EQ(17u, z.getU32(u, 0));

    // The number shrinks to zero or not zero: true reads as 1, and 5 packs as true, so the 5
    // itself is lost on the way.
    Reference<Packer> asBool(createU32AsBoolPacker(u32M(), kId));
    message bm;
    bm.setBool(nv::keyOf(kId, TAG_BOOL), true);
    r.u32 = 0;
    asBool->unpack(bm, &r);
    EXPECT_EQ(1u, r.u32);
    r.u32 = 5;
    message bo;
    asBool->pack(bo, &r);
    EXPECT_TRUE(bo.getBool(nv::keyOf(kId, TAG_BOOL), false));

    Reference<Packer> big(createU64Packer(u64M(), kId));
    message q;
    q.setU64(nv::keyOf(kId, TAG_U64), 1ull << 40);
    big->unpack(q, &r);
    EXPECT_EQ(1ull << 40, r.u64);
    EXPECT_TRUE(big->isIn(q));

    // One number carried as an array field with a single element. Packing 9 over the empty array
    // leaves a count of 1, and unpacking takes the 9 back out.
    Reference<Packer> asArray(createU64AsArrayPacker(u64M(), kId));
    message qa;
    EXPECT_FALSE(asArray->isIn(qa));
    qa.setU64Array(nv::keyOf(kId, TAG_U64_ARRAY), vector<uint64_t>());
    EXPECT_FALSE(asArray->isIn(qa));  // an empty array does not count
    r.u64 = 9;
    asArray->pack(qa, &r);
    EXPECT_EQ(1u, qa.countU64Array(nv::keyOf(kId, TAG_U64_ARRAY)));
    r.u64 = 0;
    asArray->unpack(qa, &r);
    EXPECT_EQ(9u, r.u64);
}

TEST(Packers, PairKinds)
{
    Rec r;
    // With no second field, the second number becomes the bitwise complement of the first: ~5 is
    // 0xFFFFFFFA.
    Reference<Packer> noSecond(createU32PairPacker(pairM(), kId, kNoField, kNoField));
    message m;
    m.setU32(u32Key(kId), 5);
    noSecond->unpack(m, &r);
    EXPECT_EQ(5u, r.pair.first);
    EXPECT_EQ(0xFFFFFFFAu, r.pair.second);

    Reference<Packer> both(createU32PairPacker(pairM(), kId, kSecond, kPresence));
    // A presence field of false outweighs the number beside it: the 8 is ignored and both halves
    // become 0.
    message off;
    off.setBool(nv::keyOf(kPresence, TAG_BOOL), false);
    off.setU32(u32Key(kId), 8);
    both->unpack(off, &r);
    EXPECT_EQ(0u, r.pair.first);
    EXPECT_EQ(0u, r.pair.second);
    r.pair = NumberPair{3, 4};
    message out;
    both->pack(out, &r);
    EXPECT_EQ(3u, out.getU32(u32Key(kId), 0));
    EXPECT_EQ(4u, out.getU32(u32Key(kSecond), 0));
    EXPECT_TRUE(out.getBool(nv::keyOf(kPresence, TAG_BOOL), false));
    EXPECT_TRUE(both->isIn(out));
    // Clear lists both fields, main first, every time; the presence field stays.
    both->clear(out);
    both->clear(out);
    EXPECT_EQ(V({u32Key(kId), u32Key(kSecond), u32Key(kId), u32Key(kSecond)}), unsetList(out));
    EXPECT_TRUE(out.hasBool(nv::keyOf(kPresence, TAG_BOOL)));
    // The presence field is still true here, so isIn goes by the number fields for this kind.
    EXPECT_FALSE(both->isIn(out));

    Reference<Packer> arr(createU32PairArrayPacker(pairM(), kId));
    const uint32_t ak = nv::keyOf(kId, TAG_U32_ARRAY);
    // An empty array leaves the pair at {3, 4}, a single 7 fills both halves, and of three
    // elements the first two count and the third is ignored.
    struct {
        vector<unsigned int> in;
        NumberPair want;
    } rows[] = {{V({}), {3, 4}}, {V({7}), {7, 7}}, {V({1, 2, 3}), {1, 2}}};
    for (auto& row : rows) {
        r.pair = NumberPair{3, 4};
        message a;
        a.setU32Array(ak, row.in);
        arr->unpack(a, &r);
        EXPECT_EQ(row.want.first, r.pair.first);
        EXPECT_EQ(row.want.second, r.pair.second);
    }

    // Bit 3 read as true gives 1 << 3 = 8 as the first number and its complement as the second.
    Reference<Packer> bit(createPairBitPacker(pairM(), kId, 3));
    r.pair = NumberPair{0, 0};
    message bm;
    bm.setBool(nv::keyOf(kId, TAG_BOOL), true);
    bit->unpack(bm, &r);
    EXPECT_EQ(8u, r.pair.first);
    EXPECT_EQ(~8u, r.pair.second);
}

TEST(Packers, TextRawAndAddressKinds)
{
    Rec r;
    r.text = "keep";
    Reference<Packer> s(createStringPacker(textM(), kId));
    message none;
    s->unpack(none, &r);
    EXPECT_EQ("keep", r.text);
    // The plain kind kept the old text when the field was absent; this one empties it.
    Reference<Packer> se(createStringOrEmptyPacker(textM(), kId));
    se->unpack(none, &r);
    EXPECT_EQ("", r.text);
    message empty;
    s->pack(empty, &r);  // an empty text is written
    EXPECT_TRUE(s->isIn(empty));

    Reference<Packer> raw(createRawPacker(rawM(), kId));
    // Empty bytes are written too: the field is present with no content, which differs from no
    // field.
    r.raw = bytes();
    message rm;
    raw->pack(rm, &r);
    EXPECT_TRUE(raw->isIn(rm));

    Reference<Packer> a6(createAddr6Packer(addrM(), kId));
    message am;
    am.setAddr6(nv::keyOf(kId, TAG_ADDR6), ip("2001:db8::1"));
    a6->unpack(am, &r);
    EXPECT_TRUE(r.addr == ip("2001:db8::1"));

    Reference<Packer> iface(
        createAddr6IfacePacker(member(offsetof(Rec, addrIface), mbr_type_generic(20)), kId, kSecond));
    message im;
    im.setAddr6(nv::keyOf(kId, TAG_ADDR6), ip("fe80::1"));
    im.setU32(u32Key(kSecond), 0xFFFFFFFF);
    // Starts at 5, so the 0 expected below can come from unpack alone.
    r.addrIface.iface = 5;
    iface->unpack(im, &r);
    EXPECT_EQ(0u, r.addrIface.iface);  // a stored "none" reads as 0
    iface->clear(im);
    EXPECT_EQ(V({nv::keyOf(kId, TAG_ADDR6)}), unsetList(im));  // the interface stays
    EXPECT_TRUE(im.hasU32(u32Key(kSecond)));
}

TEST(Packers, ListKinds)
{
    Rec r;
    const uint32_t ak = nv::keyOf(kId, TAG_U32_ARRAY);
    const uint32_t pk = nv::keyOf(kPresence, TAG_BOOL);
    // The last argument governs empty lists. With true, packing an empty list leaves the array
    // out, lists its key as unset and writes false to the presence field; unpacking a message
    // without the array empties the record's list.
    Reference<Packer> unsetEmpty(createU32ArrayPacker(listM(), kId, kPresence, true));
    message m;
    unsetEmpty->pack(m, &r);
    EXPECT_FALSE(m.hasArray(ak));
    EXPECT_FALSE(m.getBool(pk, true));
    EXPECT_EQ(V({ak}), unsetList(m));
    EXPECT_TRUE(unsetEmpty->isIn(m));  // the presence field says so
    r.list = V({1, 2});
    message absent;
    unsetEmpty->unpack(absent, &r);
    EXPECT_TRUE(r.list.empty());  // absent with the flag: emptied

    // The same kind with false: an absent array leaves the record as it was, and an empty list is
    // written as an array of length 0.
    Reference<Packer> keep(createU32ArrayPacker(listM(), kId, kNoField, false));
    r.list = V({1, 2});
    keep->unpack(absent, &r);
    EXPECT_EQ(V({1, 2}), r.list);
    message with;
    keep->pack(with, &r);
    EXPECT_EQ(V({1, 2}), with.getU32Array(ak));
    r.list = V({});
    keep->pack(with, &r);  // empty is written without the flag
    EXPECT_TRUE(with.hasArray(ak));
    EXPECT_EQ(0u, with.countU32Array(ak));

    // The array is read two elements at a time, the start into the first list and the end into the
    // second. From {1, 5, 10} comes the range 1 to 5; the 10 has no partner and is dropped.
    Reference<Packer> range(
        createU32RangeListPacker(member(offsetof(Rec, lists), mbr_type_generic(32)), kId));
    message rl;
    rl.setU32Array(ak, V({1, 5, 10}));
    range->unpack(rl, &r);
    EXPECT_EQ(V({1}), r.lists.first);
    EXPECT_EQ(V({5}), r.lists.second);

    // The booleans land in a list of numbers, one 0 or 1 for each element.
    Reference<Packer> boolList(createBoolArrayPacker(listM(), kId));
    message bl;
    const unsigned char tf[] = {1, 0, 1};
    bl.setBoolArray(nv::keyOf(kId, TAG_BOOL_ARRAY), tf, tf + 3);
    boolList->unpack(bl, &r);
    EXPECT_EQ(V({1, 0, 1}), r.list);

    // Addresses and prefix lengths travel in two arrays matched by index. Here three addresses
    // meet a single length: the first gets 64, and those past the end of the shorter array get
    // 128, the full length of an IPv6 address.
    Reference<Packer> prefixes(createAddr6PrefixArrayPacker(
        member(offsetof(Rec, prefixes), mbr_type_generic(16)), kId, kSecond, kNoField));
    message pm;
    vector<IPv6Address> three;
    three.push_back(ip("::1"));
    three.push_back(ip("::2"));
    three.push_back(ip("::3"));
    pm.setAddr6Array(nv::keyOf(kId, TAG_ADDR6_ARRAY), three);
    pm.setU32Array(nv::keyOf(kSecond, TAG_U32_ARRAY), V({64}));
    prefixes->unpack(pm, &r);
    ASSERT_EQ(3u, r.prefixes.size());
    EXPECT_EQ(64u, r.prefixes[0].prefix);
    EXPECT_EQ(128u, r.prefixes[2].prefix);
    // Packing extends arrays already in the message.
    prefixes->pack(pm, &r);
    // The three already in pm and the three packed make six. To send just the record's values,
    // start from a message without these arrays.
    EXPECT_EQ(6u, pm.countAddr6Array(nv::keyOf(kId, TAG_ADDR6_ARRAY)));

    // The two lists still hold {1} and {5} from the range packer above, so finding them empty
    // shows that a false presence field clears both, although the message carries a {4}.
    Reference<Packer> pair(createU32ArrayPairPacker(member(offsetof(Rec, lists), mbr_type_generic(32)), kId,
                                                    kSecond, kPresence));
    message off;
    off.setBool(pk, false);
    off.setU32Array(ak, V({4}));
    pair->unpack(off, &r);
    EXPECT_TRUE(r.lists.first.empty());
    EXPECT_TRUE(r.lists.second.empty());

    Reference<Packer> strings(
        createStringArrayPacker(member(offsetof(Rec, strings), mbr_type_generic(16)), kId, kNoField, false));
    message sm;
    vector<string> two;
    two.push_back(string("a"));
    two.push_back(string("b"));
    sm.setStringArray(nv::keyOf(kId, TAG_STRING_ARRAY), two);
    strings->unpack(sm, &r);
    EXPECT_EQ(2u, r.strings.size());
}

TEST(Packers, WrappersAndValues)
{
    Rec r;
    r.u32 = 0;
    r.flag = 0;
    Reference<Packer> inner(createU32Packer(u32M(), kId));
    // Wraps another packer and ties it to a flag in the record. Unpacking a present field sets the
    // flag, packing with the flag at 0 writes nothing, and setValue sets the flag along with the
    // value.
    Reference<Packer> opt(createOptionalPacker(flagM(), inner));
    message m;
    m.setU32(u32Key(kId), 6);
    opt->unpack(m, &r);
    EXPECT_EQ(1, r.flag);
    EXPECT_EQ(6u, r.u32);
    r.flag = 0;
    message out;
    opt->pack(out, &r);
    EXPECT_FALSE(out.hasU32(u32Key(kId)));
    uint32_t v = 11;
    opt->setValue(&r, &v);
    EXPECT_EQ(1, r.flag);
    EXPECT_EQ(11u, r.u32);

    // The first id stands for the highest bit: 0x10 is bit 2, 0x11 bit 1 and 0x12 bit 0. Two true
    // fields give 0x4 and 0x1, and the 0x2 already in the record makes 0x7. These ids serve as
    // whole keys, without keyOf.
    const uint32_t ids[] = {0x10, 0x11, 0x12};
    Reference<Packer> bits(createBitsFromBoolsPacker(u32M(), ids, 3));
    message bm;
    bm.setBool(0x10, true);  // bit 2
    bm.setBool(0x12, true);  // bit 0
    r.u32 = 0x2;
    bits->unpack(bm, &r);
    EXPECT_EQ(0x7u, r.u32);  // bit 1 kept: its field is absent
    // All three keys are listed as unset, including 0x11, which the message never held.
    bits->clear(bm);
    EXPECT_EQ(V({0x10, 0x11, 0x12}), unsetList(bm));

    // setValue and getValue copy whole values.
    Reference<Packer> list(createU32ArrayPacker(listM(), kId, kNoField, false));
    vector<unsigned int> in = V({1, 2, 3}), back;
    list->setValue(&r, &in);
    // The source grows after setValue; if the record shared its storage, the 4 would show up in
    // the value read back.
    in.push_back(4);
    list->getValue(&r, &back);
    EXPECT_EQ(V({1, 2, 3}), back);
}

TEST(Packers, GroupReadsEveryEntryAndWritesOnlyTheWritable)
{
    // The numbers 1 and 2 are the group's own field numbers, used by hasField, getValue and
    // setValue. They are separate from the ids that name the fields in a message.
    Reference<IPacker> g(createPacker());
    g->add(createU32Packer(u32M(), kId), 1);
    g->addReadOnly(createStringPacker(textM(), kSecond), 2);
    EXPECT_TRUE(g->hasField(1));
    EXPECT_TRUE(g->hasField(2));
    EXPECT_TRUE(g->isPacked(1));
    EXPECT_FALSE(g->isPacked(2));
    message m;
    m.setU32(u32Key(kId), 4);
    m.setString(nv::keyOf(kSecond, TAG_STRING), string("x"));
    Rec r;
    g->unpack(m, &r);
    EXPECT_EQ(4u, r.u32);
    EXPECT_EQ("x", r.text);
    message out;
    // Unpacking filled both fields, but packing skips the read-only one, so a value that came from
    // the router is not sent back.
    g->pack(out, &r);
    EXPECT_TRUE(out.hasU32(u32Key(kId)));
    EXPECT_FALSE(out.hasItem(nv::keyOf(kSecond, TAG_STRING)));
    string t;
    EXPECT_TRUE(g->getValue(2, &r, &t));
    EXPECT_EQ("x", t);
    EXPECT_FALSE(g->getValue(3, &r, &t));
    uint32_t v = 9;
    EXPECT_FALSE(g->setValue(3, &r, &v));
    // An unknown field number makes setValue return false and touch nothing: the record still has
    // the 4 from the message, not the 9.
    EXPECT_EQ(4u, r.u32);
}

}  // namespace
