// Every packer kind on whatever message the bytes give: unpacking must never
// crash or read outside the message; all kinds together read and write one
// record; and each kind alone settles on what it packs within two round trips.
#include <stddef.h>
#include <stdint.h>

#include <vector>

#include "api/packer/packer_group.h"
#include "api/packer/packers.h"

namespace {

struct Rec {
    unsigned char flags[8];
    uint32_t numbers[4];
    uint64_t big;
    NumberPair pairs[3];
    string text;
    IPv6Address addr;
    nv::bytes raw;
    vector<unsigned int> list;
    vector<uint64_t> list64;
    vector<string> strings;
    vector<IPv6Address> addrs;
    vector<nv::bytes> raws;
    vector<nv::bytes> messages;
    VectorPair<unsigned int> lists;
    VectorPair<unsigned char> rawPair;
    VectorPair<nv::bytes> rawLists;
    Addr6Iface addrIface;
    vector<AddressPrefix> prefixes;
    VectorPair<unsigned int> ranges;
};

#define AT(field, size) member(offsetof(Rec, field), mbr_type_generic(size))

std::vector<Reference<Packer>> makeKinds()
{
    // Ids 1 to 3 in every type: small ids so that fuzzed keys meet them.
    std::vector<Reference<Packer>> out;
    auto add = [&](Packer* p) { out.push_back(Reference<Packer>(p)); };
    add(createBoolAsU32Packer(AT(flags[0], 1), 1));
    add(createBoolPacker(AT(flags[1], 1), 1));
    add(createInvertedBoolPacker(AT(flags[2], 1), 2));
    add(createOptionalBoolPacker(AT(flags[3], 1), 3));
    add(createBitmaskPacker(AT(flags[4], 1), 2, 0x4));
    add(createInvertedBitmaskPacker(AT(flags[5], 1), 2, 0x10));
    add(createU32EqualsPacker(AT(flags[6], 1), 3, 7));
    add(createU32Packer(AT(numbers[0], 4), 1));
    add(createU32AsBoolPacker(AT(numbers[1], 4), 2));
    add(createScaledU32Packer(AT(numbers[2], 4), 3, 1000));
    add(createU64Packer(AT(big, 8), 1));
    add(createU64AsArrayPacker(AT(big, 8), 2));
    add(createStringPacker(member(offsetof(Rec, text), mbr_type_string), 1));
    add(createAddr6Packer(AT(addr, 16), 1));
    add(createRawPacker(member(offsetof(Rec, raw), mbr_type_Raw), 1));
    add(createU32PairPacker(member(offsetof(Rec, pairs[0]), mbr_type_NumberPair), 1, 2, 3));
    add(createU32PairArrayPacker(member(offsetof(Rec, pairs[1]), mbr_type_NumberPair), 1));
    add(createPairBitPacker(member(offsetof(Rec, pairs[2]), mbr_type_NumberPair), 3, 5));
    add(createU32ArrayPacker(member(offsetof(Rec, list), mbr_type_Array), 2, 1, true));
    add(createBoolArrayPacker(member(offsetof(Rec, list), mbr_type_Array), 1));
    add(createU64ArrayPacker(member(offsetof(Rec, list64), mbr_type_BigArray), 1));
    add(createStringArrayPacker(AT(strings, 16), 1, 2, false));
    add(createAddr6ArrayPacker(AT(addrs, 16), 1));
    add(createRawArrayPacker(AT(raws, 16), 1));
    add(createMessageArrayPacker(AT(messages, 16), 1));
    add(createU32ArrayPairPacker(AT(lists, 32), 3, 1, 2));
    add(createRawPairPacker(AT(rawPair, 32), 2, 3));
    add(createRawArrayPairPacker(AT(rawLists, 32), 2, 3, 1));
    add(createAddr6IfacePacker(AT(addrIface, 20), 2, 1));
    add(createAddr6PrefixArrayPacker(AT(prefixes, 16), 2, 3, 3));
    add(createU32RangeListPacker(AT(ranges, 32), 3));
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0x10000)
        return 0;
    static std::vector<Reference<Packer>> kinds = makeKinds();
    static Reference<IPacker> group = [] {
        IPacker* g = createPacker();
        for (uint32_t i = 0; i < kinds.size(); i++)
            g->add(kinds[i], i + 1);
        return g;
    }();
    nv::message in;
    in.parse(data, (uint32_t)size);
    Rec r = Rec();
    group->unpack(in, &r);
    nv::message all;
    group->pack(all, &r);
    nv::flatten(all);

    // A kind may drop a part on the first way back (masks without values, a
    // presence that says empty), but what it writes then is its fixed point.
    for (Reference<Packer>& p : kinds) {
        nv::message m = in;
        nv::bytes previous;
        for (int round = 0; round < 3; round++) {
            Rec a = Rec();
            p->unpack(m, &a);
            nv::message out;
            p->pack(out, &a);
            nv::bytes flat = nv::flatten(out);
            if (round == 2 && flat != previous)
                __builtin_trap();
            previous = flat;
            m = out;
        }
    }
    return 0;
}
