// Every editable convertor's check and parse on arbitrary text, and the accepted
// texts' round trip: what check accepts, parse must read, and the value must format
// without fault. The first byte picks the convertor.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include "foundation/address.h"
#include "foundation/member.h"
#include "foundation/vector.h"
#include "vuz/convertor/address.h"
#include "vuz/convertor/number.h"
#include "vuz/convertor/text.h"
#include "vuz/convertor/time.h"

namespace {

// Room for any field kind the convertors below use, each constructed in place.
struct AnyValue {
    // Thirty-two bytes for the kind 0 entries, which get the address of the first word and no type
    // information.
    uint64_t words[4];
    string text;
    vector<unsigned char> bytes[2];
    vector<unsigned int> lists[2];
    IPv6Network network;
};

// The result is an untyped pointer, so nothing catches a wrong kind: a convertor given the wrong
// member would write its value over an object of another type. Kinds 2 and 3 yield the first of
// two adjacent vectors, leaving room for a convertor that fills a pair.
void* fieldFor(AnyValue& v, int kind)
{
    switch (kind) {
    case 1:
        return &v.text;
    case 2:
        return v.bytes;
    case 3:
        return v.lists;
    case 4:
        return &v.network;
    default:
        return v.words;
    }
}

struct Entry {
    IConvertor* (*make)();
    int kind;  // which field of AnyValue
};

// The position in this table is what an input's first byte selects, modulo the 31 entries: byte 33
// gives 33 % 31 = 2, the unitConvertor entry. Inserting or reordering entries changes which
// convertor a saved input reaches.
const Entry entries[] = {
    {[] { return integerConvertor(INT32_MIN, INT32_MAX, 0, 0); }, 0},
    {[] { return numberConvertor(16, 0, 0xFFFFFFFFu, 0, 0); }, 0},
    {[] { return unitConvertor(0, 0xFFFFFFFFu); }, 0},
    {[] { return bigUnitConvertor(0, UINT64_MAX); }, 0},
    {[] { return bigNumberConvertor(0, UINT64_MAX, 0); }, 0},
    {[] { return fixedPointConvertor(1000, INT32_MIN, INT32_MAX, 1); }, 0},
    {[] { return numberRangeConvertor(10, 0, 0, 1); }, 0},
    {[] { return integerRangeConvertor(INT32_MIN, INT32_MAX); }, 0},
    {[] { return intervalConvertor(0, 0xFFFFFFFFu, 100); }, 0},
    {[] { return dateConvertor(); }, 0},
    {[] { return dateAndTimeConvertor(1, 100, 1); }, 0},
    {[] { return clockDateConvertor(); }, 0},
    {[] { return clockTimeConvertor(); }, 0},
    {[] { return timezoneConvertor(); }, 0},
    {[] { return ipConvertor(1); }, 0},
    {[] { return ip6Convertor(1, 1); }, 0},
    {[] { return netmaskConvertor(1); }, 0},
    {[] { return networkConvertor(1, 0); }, 0},
    {[] { return network6Convertor(1, 1); }, 4},
    {[] { return ipRangeConvertor(); }, 0},
    {[] { return macConvertor(1); }, 2},
    {[] { return macNetworkConvertor(); }, 2},
    {[] { return asDotConvertor(); }, 0},
    {[] { return communityConvertor(nullptr); }, 0},
    {[] { return rawConvertor(); }, 2},
    {[] { return textConvertor(0, 0xFFFFFFFFu, true); }, 1},
    {[] { return versionConvertor(); }, 1},
    {[] { return numberListConvertor(10, 0, 0xFFFFFFFFu); }, 3},
    {[] { return uintListConvertor(0, 0xFFFFFFFFu, 16, 0, 0xFFFFFFFFu); }, 3},
    {[] { return intListConvertor(1, 8, 10, INT32_MIN, INT32_MAX); }, 3},
    {[] { return rangeListConvertor(10, 0, 0xFFFFFFFFu, 1, 5, nullptr); }, 3},
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    const Entry& e = entries[data[0] % (sizeof entries / sizeof entries[0])];
    // The length is passed because the input has no terminator; a one-byte input gives empty text.
    string text(reinterpret_cast<const char*>(data + 1), static_cast<uint32_t>(size - 1));
    Reference<IConvertor> c(e.make());
    AnyValue v = {};
    void* field = fieldFor(v, e.kind);
    // These two run on rejected text as well, and their results are ignored: only a fault counts.
    c->hint(text);
    versionNumber(text);
    // The field holds a parsed value only past this test, so format, less and category stay inside
    // it and read what parse has just written.
    if (c->check(text)) {
        c->parse(field, text);
        string shown = c->format(field);
        c->less(field, field);
        c->category(field);
    }
    return 0;
}
