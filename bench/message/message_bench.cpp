// A get-all reply of 10,000 objects of 20 fields each, written (flatten) and
// read (parse of the reply and of every object) beside two references measured
// in the same run: memcpy of the same bytes, and building the same data into
// std::unordered_map records. Then field get and set rates, and what a copy
// costs before and after a write (copy-on-write).
#include <stdint.h>
#include <stdio.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <vector>

#include "bench/timing.h"
#include "api/message/message.h"

using nv::bytes;
using nv::message;

namespace {

using benchtime::best;

// Each size, rate and ratio below derives from these two: the reply holds kObjects objects, and
// kRounds goes to best() with each measurement.
const int kObjects = 10000;
const int kRounds = 5;

// Results are folded into this volatile, so the compiler has to keep the work that produced them;
// without it a timed loop could be removed as dead code.
volatile uint64_t sink;

// The native data of one object: 20 fields as a router's interface list has them.
struct Native {
    uint32_t u32s[10];
    uint64_t bytesIn, bytesOut;
    bool flags[3];
    std::string name, comment, type;
    unsigned char mac[6];
};

// Every value is computed from the index, with no random source, so repeated runs measure
// identical data.
std::vector<Native> natives()
{
    std::vector<Native> v(kObjects);
    for (int i = 0; i < kObjects; i++) {
        Native& n = v[i];
        // The product wraps modulo 2^32 as unsigned arithmetic, and the shift reaches at most 27,
        // so it stays defined. For i = 1 and j = 9 the value is 2654435761 >> 27 = 19.
        for (int j = 0; j < 10; j++)
            n.u32s[j] = (uint32_t)(i * 2654435761u >> (j * 3));
        n.bytesIn = (uint64_t)i * 1000003;
        n.bytesOut = (uint64_t)i * 7919;
        n.flags[0] = i & 1;
        n.flags[1] = i & 2;
        n.flags[2] = i & 4;
        n.name = "ether" + std::to_string(i);
        // Only indexes divisible by 3 get the text, so two of three objects carry an empty comment
        // that is still set as a field.
        n.comment = i % 3 ? "" : "uplink to the building switch";
        n.type = "ether";
        // The cast keeps the low 8 bits of each shift: i = 300 gives 44, 150, 75, 37, 18, 9.
        for (int j = 0; j < 6; j++)
            n.mac[j] = (unsigned char)(i >> j);
    }
    return v;
}

// These are base keys: strings use kStr to kStr + 2 and 64-bit counters kU64 and kU64 + 1. build,
// buildMap and readAll must use the same keys, or the comparison no longer covers the same fields.
const uint32_t kStr = 0x20FE0010, kRaw = 0x30FE0030, kU64 = 0x10FE0040;

// Native holds 19 values (10 + 2 + 3 + 3 + 1); the id passed separately makes the twentieth field.
message build(const Native& n, int id)
{
    message m;
    m.setU32(TAG_U32 | STD_ID, (uint32_t)id);
    for (int j = 0; j < 10; j++)
        m.setU32(0x08010000u + j, n.u32s[j]);
    m.setU64(kU64, n.bytesIn);
    m.setU64(kU64 + 1, n.bytesOut);
    for (int j = 0; j < 3; j++)
        m.setBool(0x00010020u + j, n.flags[j]);
    m.setString(kStr, string(n.name.data(), (uint32_t)n.name.size()));
    m.setString(kStr + 1, string(n.comment.data(), (uint32_t)n.comment.size()));
    m.setString(kStr + 2, string(n.type.data(), (uint32_t)n.type.size()));
    m.setRaw(kRaw, bytes(n.mac, n.mac + 6));
    return m;
}

// Whatever its type, a value is kept as its raw bytes in a std::string, so the reference has one
// uniform record shape.
typedef std::unordered_map<uint32_t, std::string> MapRecord;

MapRecord buildMap(const Native& n, int id)
{
    MapRecord r;
    // operator[] creates the entry when the key is new, and assign copies exactly len bytes, so
    // zero bytes inside numbers or the MAC survive.
    auto put = [&](uint32_t key, const void* p, size_t len) { r[key].assign((const char*)p, len); };
    put(TAG_U32 | STD_ID, &id, 4);
    for (int j = 0; j < 10; j++)
        put(0x08010000u + j, &n.u32s[j], 4);
    put(kU64, &n.bytesIn, 8);
    put(kU64 + 1, &n.bytesOut, 8);
    for (int j = 0; j < 3; j++)
        put(0x00010020u + j, &n.flags[j], 1);
    put(kStr, n.name.data(), n.name.size());
    put(kStr + 1, n.comment.data(), n.comment.size());
    put(kStr + 2, n.type.data(), n.type.size());
    put(kRaw, n.mac, 6);
    return r;
}

// Values and lengths are added up so that each lookup contributes to a result the caller can put
// in sink. An absent field would add 0 through its default.
uint64_t readAll(const message& m)
{
    uint64_t s = m.getU32(TAG_U32 | STD_ID, 0);
    for (int j = 0; j < 10; j++)
        s += m.getU32(0x08010000u + j, 0);
    s += m.getU64(kU64, 0) + m.getU64(kU64 + 1, 0);
    for (int j = 0; j < 3; j++)
        s += m.getBool(0x00010020u + j, false);
    // One shared default avoids constructing an empty string on every call inside the timed loop.
    static const string none;
    s += m.getString(kStr, none).size() + m.getString(kStr + 1, none).size() +
         m.getString(kStr + 2, none).size();
    s += m.getRaw(kRaw, bytes()).size();
    return s;
}

// mb counts millions of bytes, not MiB. With mb = 2 and seconds = 0.004 the row shows 4.00 ms and
// 500.0 MB/s.
void line(const char* what, double seconds, double mb, const char* unit = "MB/s")
{
    printf("  %-52s %9.2f ms  %10.1f %s\n", what, seconds * 1e3, mb / seconds, unit);
}

}  // namespace

int main()
{
    std::vector<Native> data = natives();

    // The reply as the router sends it.
    std::vector<message> objects;
    for (int i = 0; i < kObjects; i++)
        objects.push_back(build(data[i], i));
    message reply;
    // objs refers into the body reply has now, so it is used only until reply is assigned again
    // below.
    vector<bytes>& objs = reply.editMessageArray(TAG_MESSAGE_ARRAY | STD_OBJS);
    for (const message& o : objects)
        objs.push_back(nv::flatten(o));
    reply = message(reply);  // drop the edit mark: an ordinary body again
    reply.setU32(TAG_U32 | SYS_TYPE, TYPE_REPLY);
    vector<unsigned int> to;
    to.push_back(5);
    reply.setU32Array(TAG_U32_ARRAY | SYS_TO, to);
    bytes wire = nv::flatten(reply);
    double mb = wire.size() / 1e6;
    printf("get-all reply: %d objects x 20 fields, %u bytes\n", kObjects, wire.size());

    // References.
    std::vector<unsigned char> dst(wire.size());
    double tMemcpy = best(kRounds,
                          [&] {
                              // Ten copies per round lengthen the timed interval, and the division
                              // by 10 below brings it back to one copy. Reading a different byte
                              // after each copy makes its result observable.
                              for (int r = 0; r < 10; r++) {
                                  memcpy(dst.data(), wire.data(), wire.size());
                                  sink = sink + dst[r];
                              }
                          }) /
                     10;
    double tMap = best(kRounds, [&] {
        // The records are destroyed when the lambda returns, so freeing them is part of its work;
        // reserve keeps vector regrowth out of it.
        std::vector<MapRecord> records;
        records.reserve(kObjects);
        for (int i = 0; i < kObjects; i++)
            records.push_back(buildMap(data[i], i));
        sink = sink + records.size();
    });

    // Writing: the objects' fields set from native data, each flattened, then the reply.
    double tBuild = best(kRounds, [&] {
        // Only the setting of fields happens here; flattening is measured by the next two lambdas.
        std::vector<message> built;
        built.reserve(kObjects);
        for (int i = 0; i < kObjects; i++)
            built.push_back(build(data[i], i));
        sink = sink + built.size();
    });
    double tEncode = best(kRounds, [&] {
        message out;
        // Unlike reply, out carries just the object array, without type and destination fields.
        vector<bytes>& arr = out.editMessageArray(TAG_MESSAGE_ARRAY | STD_OBJS);
        for (const message& o : objects)
            arr.push_back(nv::flatten(o));
        bytes flat = nv::flatten(out);
        sink = sink + flat.size();
    });
    double tFlattenReply = best(kRounds, [&] {
        bytes flat = nv::flatten(reply);
        sink = sink + flat.size();
    });
    // Reading: the reply, then every object, then all its fields.
    double tDecode = best(kRounds, [&] {
        message in(wire.begin(), wire.end());
        // arr points into in, which therefore has to outlive the loop. Its elements are still flat
        // bytes, and each is parsed only when a message is constructed from it.
        const vector<bytes>& arr = in.getMessageArrayRef(TAG_MESSAGE_ARRAY | STD_OBJS);
        uint64_t s = 0;
        for (const bytes& e : arr)
            s += message(e.begin(), e.end()).count();
        sink = sink + s;
    });
    double tDecodeRead = best(kRounds, [&] {
        message in(wire.begin(), wire.end());
        const vector<bytes>& arr = in.getMessageArrayRef(TAG_MESSAGE_ARRAY | STD_OBJS);
        uint64_t s = 0;
        // Same parsing as in tDecode plus readAll, so the difference between the two times is
        // roughly the cost of reading the fields.
        for (const bytes& e : arr)
            s += readAll(message(e.begin(), e.end()));
        sink = sink + s;
    });
    double tParseReply = best(kRounds, [&] {
        message in(wire.begin(), wire.end());
        sink = sink + in.count();
    });

    printf("throughput over the reply's bytes (best of %d):\n", kRounds);
    line("reference: memcpy of the same bytes", tMemcpy, mb);
    line("reference: std::unordered_map records of the same data", tMap, mb);
    line("build: 10,000 messages from native data", tBuild, mb);
    line("encode: flatten every object, then the reply", tEncode, mb);
    line("encode: flatten the reply (objects already flat)", tFlattenReply, mb);
    line("decode: parse the reply and every object", tDecode, mb);
    line("decode: parse the reply and every object, read all fields", tDecodeRead, mb);
    line("decode: parse the reply only (objects stay flat)", tParseReply, mb);
    printf("  decode vs unordered_map build: %.2fx its time; vs memcpy: %.1fx\n", tDecode / tMap,
           tDecode / tMemcpy);

    // Field rates on one 20-field object.
    const int kOps = 2000000;
    message one = objects[1234];
    // Gives one its own body before timing starts, so the setU32 loop neither pays for a
    // first-write copy nor touches objects[1234].
    one.unshare();
    double tGet = best(kRounds, [&] {
        uint64_t s = 0;
        for (int i = 0; i < kOps; i++)
            s += one.getU32(0x08010000u + (i % 10), 0);
        sink = sink + s;
    });
    double tSet = best(kRounds, [&] {
        // The ten keys already exist, so this measures overwriting and never inserting.
        for (int i = 0; i < kOps; i++)
            one.setU32(0x08010000u + (i % 10), (uint32_t)i);
    });
    double tGetStr = best(kRounds, [&] {
        uint64_t s = 0;
        static const string none;
        for (int i = 0; i < kOps; i++)
            s += one.hasItem(kStr + (i % 3));
        sink = sink + s;
    });
    MapRecord rec = buildMap(data[1234], 1234);
    double tMapGet = best(kRounds, [&] {
        uint64_t s = 0;
        // find is dereferenced without a check against end(), which holds because buildMap stored
        // all ten of these keys.
        for (int i = 0; i < kOps; i++)
            s += rec.find(0x08010000u + (i % 10))->second.size();
        sink = sink + s;
    });
    double tMapSet = best(kRounds, [&] {
        for (int i = 0; i < kOps; i++)
            rec[0x08010000u + (i % 10)].assign((const char*)&i, 4);
    });
    printf("field rates on a 20-field object (million operations per second):\n");
    // Operations over seconds, scaled to millions: 2,000,000 gets in 0.02 s print as 100.0.
    printf("  %-52s %9.1f\n", "getU32", kOps / tGet / 1e6);
    printf("  %-52s %9.1f\n", "setU32 (present key)", kOps / tSet / 1e6);
    printf("  %-52s %9.1f\n", "hasItem (string, list walk)", kOps / tGetStr / 1e6);
    printf("  %-52s %9.1f\n", "reference: unordered_map find", kOps / tMapGet / 1e6);
    printf("  %-52s %9.1f\n", "reference: unordered_map assign", kOps / tMapSet / 1e6);

    // Copy-on-write: a copy costs the same for 20 fields and for the whole
    // reply; the first write after it pays for the deep copy.
    const int kCopies = 1000000;
    double tCopySmall = best(kRounds, [&] {
        // c is destroyed in each pass, so the time covers both taking and releasing a share of the
        // body.
        for (int i = 0; i < kCopies; i++) {
            message c = one;
            sink = sink + c.sharesBodyWith(one);
        }
    });
    double tCopyBig = best(kRounds, [&] {
        for (int i = 0; i < kCopies; i++) {
            message c = reply;
            sink = sink + c.sharesBodyWith(reply);
        }
    });
    double tCopyWriteSmall = best(kRounds,
                                  [&] {
                                      // one keeps its body throughout, so every new c starts out
                                      // shared and its first write pays for a copy again.
                                      for (int i = 0; i < 10000; i++) {
                                          message c = one;
                                          c.setU32(TAG_U32 | STD_ID, 1);
                                      }
                                  }) /
                             10000;
    double tCopyWriteBig = best(kRounds, [&] {
        message c = reply;
        // No id was set on reply, so this write adds a field to the copy, whereas the small case
        // overwrites one.
        c.setU32(TAG_U32 | STD_ID, 1);
    });
    printf("copies (nanoseconds each):\n");
    printf("  %-52s %9.1f\n", "copy of a 20-field object", tCopySmall / kCopies * 1e9);
    printf("  %-52s %9.1f\n", "copy of the whole reply (10,000 objects)", tCopyBig / kCopies * 1e9);
    // This time was already divided by 10000 and the whole-reply one covers a single copy, so both
    // need only the scaling to nanoseconds.
    printf("  %-52s %9.1f\n", "copy + first write, 20-field object", tCopyWriteSmall * 1e9);
    printf("  %-52s %9.1f\n", "copy + first write, whole reply (deep copy)", tCopyWriteBig * 1e9);
    return 0;
}
