// The byte forms: hand-built golden records for every value type, the legacy
// form, malformed input, and a round trip over random messages.
#include "api/message/message.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

#include "foundation/stream.h"

using nv::bytes;
using nv::message;

namespace {

// Checks the binary form of messages from three sides. Hand-written hex records are parsed,
// written again and compared byte for byte; broken or hostile input must be refused or absorbed
// without losing what was read before; and random messages must read back equal after a write. The
// records start either with the bytes 4D 32 or with a legacy record count, and the writer produces
// only the first form.
uint32_t tagOf(uint32_t key)
{
    return key & 0xF8000000u;
}

bytes hex(const std::string& text)
{
    // Anything that is not a hex digit is dropped, so the tables can group bytes with spaces.
    // Digits are then paired across the gaps, and an odd one at the end is ignored.
    bytes out;
    std::string digits;
    for (char c : text)
        if (isxdigit((unsigned char)c))
            digits += c;
    for (size_t i = 0; i + 1 < digits.size(); i += 2)
        out.push_back((unsigned char)strtoul(digits.substr(i, 2).c_str(), nullptr, 16));
    return out;
}

std::string toHex(const bytes& b)
{
    std::string s;
    char buf[4];
    // The bytes are unsigned, so EE prints as two digits and not as a sign-extended int. Comparing
    // text rather than bytes makes a failed test readable.
    for (unsigned char c : b) {
        snprintf(buf, sizeof buf, "%02X", c);
        s += buf;
    }
    return s;
}

std::string repeatHex(const char* byteHex, int n)
{
    std::string s;
    for (int i = 0; i < n; i++)
        s += byteHex;
    return s;
}

const char* const kAddr = "20010DB8000000000000000000000001";

struct Golden {
    const char* name;
    std::string input;
    std::string reencoded;  // empty: the input itself
};

// Each record written out by hand from the record table: key (little-endian,
// bit 24 flags a short form or a true bool), then the value.
std::vector<Golden> goldens()
{
    // Keys read backwards: 0600FF09 is 0x09FF0006, a u32 key with bit 24 set, so one value byte
    // follows; 0600FF08 has the bit clear and takes four. Strings and raw data use the same bit
    // for a length of one byte or two: 2C01 is 0x012C, or 300. Arrays have a 2-byte element count,
    // and their strings, messages and raw elements each have a 2-byte length.
    return {
        {"empty", "4D32", ""},
        {"bool true", "4D32 0500FF01", ""},
        {"bool false", "4D32 0500FF00", ""},
        {"u32 short", "4D32 0600FF09 07", ""},
        {"u32 255 short", "4D32 0600FF09 FF", ""},
        {"u32 long", "4D32 0600FF08 00010000", ""},
        {"u64", "4D32 0100FE10 EFCDAB8967452301", ""},
        {"addr6", std::string("4D32 0200FE18 ") + kAddr, ""},
        {"string short", "4D32 0900FF21 03 616263", ""},
        {"string 255", "4D32 0900FF21 FF" + repeatHex("78", 255), ""},
        {"string 256", "4D32 0900FF20 0001" + repeatHex("78", 256), ""},
        {"string 300", "4D32 0900FF20 2C01" + repeatHex("41", 300), ""},
        {"string empty", "4D32 0900FF21 00", ""},
        {"nested message", "4D32 0F00FE29 07 4D32 0600FF0907", ""},
        {"raw", "4D32 05000131 03 010203", ""},
        {"raw long", "4D32 05000130 0001" + repeatHex("EE", 256), ""},
        {"bool array", "4D32 0300FE80 0300 000100", ""},
        {"u32 array", "4D32 0100FF88 0200 00000000 05000000", ""},
        {"u32 array empty", "4D32 0100FF88 0000", ""},
        {"u64 array", "4D32 0400FE90 0100 0807060504030201", ""},
        {"addr6 array", std::string("4D32 0500FE98 0200 ") + kAddr + kAddr, ""},
        {"string array", "4D32 1C00FEA0 0200 0100 61 0000", ""},
        {"message array", "4D32 0200FEA8 0200 0700 4D320600FF0907 0200 4D32", ""},
        {"raw array", "4D32 0600FEB0 0100 0200 AABB", ""},
        // Arrays first with the paths leading, then bools, u32s and items.
        {"routing order",
         "4D32 0600FF09 07  0900FF21 01 65  0500FF01  0200FF88 0100 03000000  0300FE88 0100 09000000"
         "  0100FF88 0200 00000000 05000000",
         "4D32 0100FF88 0200 00000000 05000000  0200FF88 0100 03000000  0300FE88 0100 09000000"
         "  0500FF01  0600FF09 07  0900FF21 01 65"},
        // The short-form bit of a u64 key is not part of the field: cleared when stored.
        {"u64 with bit 24", "4D32 0100FE11 0100000000000000", "4D32 0100FE10 0100000000000000"},
        // bool[] elements read as 0 or 1.
        {"bool array non-zero", "4D32 0300FE80 0200 7F00", "4D32 0300FE80 0200 0100"},
        // Legacy: u32 SYS_REQID 7 and string SYS_ERRSTR "abc" with its terminator.
        {"legacy scalars", "0200 02 06000003 0100 0000 07000000  03 09000003 0100 0000 0400 61626300",
         "4D32 0600FF09 07 0900FF21 03 616263"},
        // Legacy arrays: string elements keep every byte; records append.
        {"legacy arrays",
         "0300 03 1C000001 0100 0000 0400 61626300  03 1D000001 0200 0000 0100 61 0200 6200"
         "  03 1D000001 0000 0000",
         "4D32 1D00FEA0 0200 0100 61 0200 6200 1C00FE21 03 616263"},
        {"legacy bool raw message",
         "0400 01 05000003 0100 0000 01  04 01000000 0100 0000 0200 AABB  05 0F000001 0100 0000 0200 4D32"
         "  02 07000002 0300 0000 01000000 02000000 03000000",
         "4D32 0700FD88 0300 01000000 02000000 03000000 0500FF01 0F00FE29 02 4D32 01000031 02 AABB"},
    };
}

TEST(MessageEncoding, GoldenRecordsDecodeAndReencodeByteExact)
{
    for (const Golden& g : goldens()) {
        SCOPED_TRACE(g.name);
        bytes in = hex(g.input);
        message m;
        // parse returns true only when the input is used up without a fault, so this also shows
        // that no bytes were left over.
        EXPECT_TRUE(m.parse(in.begin(), in.size()));
        bytes expect = g.reencoded.empty() ? in : hex(g.reencoded);
        EXPECT_EQ(toHex(nv::flatten(m)), toHex(expect));
        // sizeBound may be too high but never too low, since it is meant to limit the size of the
        // written form.
        EXPECT_LE(nv::flatten(m).size(), m.sizeBound());
    }
}

TEST(MessageEncoding, GoldenValuesReadAsWritten)
{
    message m;
    bytes in = hex("4D32 0600FF0907 0900FF2103616263 0100FE10EFCDAB8967452301 0500FF01");
    // Assigning bytes parses them, as the constructor from two pointers does further down.
    m = in;
    EXPECT_EQ(m.getU32(TAG_U32 | SYS_REQID, 0), 7u);
    EXPECT_EQ(m.getString(TAG_STRING | SYS_ERRSTR, string()), "abc");
    // The value is stored with its lowest byte first, so EF CD AB 89 67 45 23 01 reads as
    // 0x0123456789ABCDEF.
    EXPECT_EQ(m.getU64(0x10FE0001, 0), 0x0123456789ABCDEFull);
    EXPECT_TRUE(m.getBool(TAG_BOOL | SYS_REPLYEXP, false));
    // A short-form key is stored with bit 24 clear.
    EXPECT_TRUE(m.hasU32(0x08FF0006));
    // The input has 0x09FF0006, yet only 0x08FF0006 finds the field: lookups must use the key with
    // bit 24 clear.
    EXPECT_FALSE(m.hasU32(0x09FF0006));

    // The legacy form has a 2-byte record count, then for each record a kind byte, a 4-byte key, a
    // 4-byte element count and the values. The key 06000003 is 0x03000006; its top byte 03 becomes
    // FF in the second-highest byte and the kind supplies the tag, giving 0x08FF0006.
    bytes legacy = hex("0200 02 06000003 0100 0000 07000000  03 09000003 0100 0000 0400 61626300");
    message l(legacy.begin(), legacy.end());
    EXPECT_EQ(l.getString(TAG_STRING | SYS_ERRSTR, string()), "abc");
    // An element count of 2 turns the legacy string record into a string array. Its first element
    // keeps the terminator, so "abc" has size 4 here, while the single string above lost it.
    bytes arr = hex("0100 03 09000003 0200 0000 0400 61626300 0000");
    message la(arr.begin(), arr.end());
    ASSERT_EQ(la.countStringArray(TAG_STRING_ARRAY | SYS_ERRSTR), 2u);
    EXPECT_EQ(la.getStringArrayRef(TAG_STRING_ARRAY | SYS_ERRSTR)[0].size(), 4u);
}

TEST(MessageEncoding, WriterEdgeCases)
{
    message m;
    EXPECT_EQ(toHex(nv::flatten(m)), "4D32");
    // 256 is the smallest value that does not fit the one-byte form, so the key has bit 24 clear
    // and four bytes follow.
    m.setU32(TAG_U32 | SYS_REQID, 256);
    EXPECT_EQ(toHex(nv::flatten(m)), "4D320600FF0800010000");
    // A stored key with bit 24 set is written with its form's bit.
    message s;
    // A u64 has no short form, so the bit set in 0x11FE0001 must not reach the output: the key is
    // written as 0100FE10.
    s.setU64(0x11FE0001, 1);
    EXPECT_EQ(toHex(nv::flatten(s)), "4D320100FE100100000000000000");

    // Too long for the form: the field is left out, never written with a wrong length.
    message big;
    // Lengths and counts are 16-bit, so 70000 cannot be stated. The raw value, the array with one
    // oversized element and the array with too many elements are all left out whole; only the u32
    // with value 1 remains.
    big.setRaw(0x30000001, bytes(70000u));
    big.setU32(0x08000001, 1);
    big.editRawArray(0xB0000002).push_back(bytes(70000u));
    big.editU32Array(0x88000003).resize(70000, 1);
    EXPECT_EQ(toHex(nv::flatten(big)),
              "4D3201000009"
              "01");

    // A short buffer: a warning, nothing past the capacity, whole records only.
    message t;
    t.setString(0x20000001, string("hello"));
    unsigned char buf[16];
    memset(buf, 0xCC, sizeof buf);
    // The string record needs 4 bytes of key, 1 of length and 5 of text. After the 2-byte head
    // only 4 bytes are free, so it is not started, and the capacity comes back as 2, the bytes
    // really written.
    uint32_t cap = 6;
    EXPECT_EQ(t.flatten(buf, cap), 2u);
    EXPECT_EQ(cap, 2u);
    // The first byte past the capacity must still hold the filler.
    EXPECT_EQ(buf[6], 0xCC);
}

struct Malformed {
    const char* name;
    const char* input;
    // What parse must return. A few odd-looking inputs are valid: no bytes at all, a legacy count
    // of zero and a legacy string of length zero.
    bool ok;
};

TEST(MessageEncoding, ReaderRefusesMalformedInputAndKeepsWhatCameBefore)
{
    // Most inputs stop inside a key, a length or a value, or claim more than follows. The array of
    // 65535 u32s has bytes for just one, so the claim must be checked against the input and not
    // believed.
    const Malformed cases[] = {
        {"empty input", "", true},
        {"single byte", "4D", false},
        {"unknown head", "3412", false},
        {"legacy with no records", "0000", true},
        {"one byte after records", "4D32 0600FF0907 00", false},
        {"three bytes after records", "4D32 0600FF0907 000000", false},
        {"tag 0x38", "4D32 01000038", false},
        {"tag 0xF8", "4D320100 00F8", false},
        {"short u32 cut", "4D32 0600FF09", false},
        {"long u32 cut", "4D32 0600FF08 0100", false},
        {"u64 cut", "4D32 0100FE10 01020304050607", false},
        {"addr6 cut", "4D32 0200FE18 0102", false},
        {"string longer than input", "4D32 0900FF21 05 6162", false},
        {"string u16 length cut", "4D32 0900FF20 05", false},
        {"array count cut", "4D32 0100FF88 02", false},
        {"array claims 65535 u32s", "4D32 0100FF88 FFFF 00000000", false},
        {"string array element cut", "4D32 1C00FEA0 0200 0100 61 0500 6162", false},
        {"legacy record count beyond records", "0200 02 06000003 0100 0000 07000000", false},
        {"legacy short head", "0100 02 060000", false},
        {"legacy kind 6", "0100 06 06000003 0100 0000 07000000", false},
        {"legacy string cut", "0100 03 09000003 0100 0000 0900 6162", false},
        {"legacy u32 array cut", "0100 02 07000002 FFFF 0000 01000000", false},
        {"legacy empty string", "0100 03 09000003 0100 0000 0000", true},
    };
    for (const Malformed& c : cases) {
        SCOPED_TRACE(c.name);
        bytes in = hex(c.input);
        message m;
        // parse adds to the message instead of replacing it. This field, whose key is in none of
        // the inputs, must still be there after a failed parse.
        m.setU32(0x08000001, 5);
        EXPECT_EQ(m.parse(in.begin(), in.size()), c.ok);
        EXPECT_EQ(m.getU32(0x08000001, 0), 5u);  // nothing else disturbed
    }
    // The constructor returns no result, so a fault shows only in what was stored. The first
    // record is whole; the string claims 5 bytes and has 2.
    bytes in = hex("4D32 0600FF0907 0900FF21 05 6162");
    message m(in.begin(), in.end());
    EXPECT_EQ(m.getU32(TAG_U32 | SYS_REQID, 0), 7u);  // read before the fault
    EXPECT_TRUE(m.hasItem(TAG_STRING | SYS_ERRSTR));  // created before its bounds were checked
}

// Hostile inputs: huge counts with no bytes behind them, nested garbage.
TEST(MessageEncoding, HostileInputsStayHarmless)
{
    // Huge counts with nothing behind them, in both forms, and a nested message that is itself cut
    // short.
    const char* const cases[] = {
        "4D32 0000FF81 FFFF",
        "4D32 0000FFA1 FFFF 0000",
        "FF00 05 00000000 FFFF 0000",
        "0100 05 00000000 0000 0000",
        "4D32 0F00FE29 02 4D32 0F00FE29 03 4D3200",
    };
    for (const char* c : cases) {
        bytes in = hex(c);
        // The constructor is used because the outcome of the parse does not matter here, only that
        // the message stays usable.
        message m(in.begin(), in.end());
        bytes out = nv::flatten(m);
        message again(out.begin(), out.end());
        // Whatever was kept must be stable: written, read and written again, it gives the same
        // bytes.
        EXPECT_TRUE(nv::flatten(again) == out) << c;
        ostringstream log;
        // The dump has to get through the same leftovers; its text is not checked.
        m.dump(log, string(), 0);
    }
}

// Random messages of every type survive a write and a read.
struct Field {
    uint32_t key;
    std::vector<std::string> values;  // each element's bytes (scalars: one)
};

uint32_t randomKey(std::mt19937& rng, uint32_t tag)
{
    static const uint32_t ns[] = {0x00, 0x01, 0x06, 0xFD, 0xFE, 0xFF, 0x2C, 0x99};
    // The tag takes the top five bits, the table entry bits 16 to 23 and the random number the low
    // 16. Bits 25 and 26 are also random, to show that they survive. Bit 24 stays clear because it
    // marks the short form in the written key.
    return tag | (ns[rng() % 8] << 16) | (rng() & 0xFFFF) | ((rng() & 3) << 25);
}

std::string randomBytes(std::mt19937& rng, uint32_t maxLen)
{
    uint32_t pick = rng() % 10;
    // Six in ten lengths are below 20, three in ten below 300 and one in ten goes up to maxLen
    // itself. The middle range crosses from 255 to 256, where the length grows from one byte to
    // two.
    uint32_t n = pick < 6 ? rng() % 20 : pick < 9 ? rng() % 300 : rng() % (maxLen + 1);
    std::string s(n, '\0');
    for (char& c : s)
        c = (char)rng();
    return s;
}

TEST(MessageEncoding, RandomMessagesRoundTrip)
{
    // The fixed seed repeats the same messages on each run, so a failure can be reproduced.
    std::mt19937 rng(1234);
    for (int iter = 0; iter < 300; iter++) {
        message m;
        // These lists remember which keys were set. The checks take the expected values from m and
        // not from here, because a key drawn twice holds only its last value.
        std::vector<std::pair<uint32_t, uint64_t>> scalars;   // bool, u32, u64
        std::vector<std::pair<uint32_t, std::string>> blobs;  // addr6, string, message, raw
        std::vector<std::pair<uint32_t, std::vector<std::string>>> arrays;
        int fields = rng() % 30;
        for (int f = 0; f < fields; f++) {
            uint32_t t = rng() % 14;
            static const uint32_t tags[] = {
                TAG_BOOL,        TAG_U32,          TAG_U64,           TAG_ADDR6,     TAG_STRING,
                TAG_MESSAGE,     TAG_RAW,          TAG_BOOL_ARRAY,    TAG_U32_ARRAY, TAG_U64_ARRAY,
                TAG_ADDR6_ARRAY, TAG_STRING_ARRAY, TAG_MESSAGE_ARRAY, TAG_RAW_ARRAY};
            uint32_t key = randomKey(rng, tags[t]);
            // The random shift spreads the values over all sizes: a shift of 60 leaves at most 15,
            // which uses the one-byte u32 form, while small shifts fill all eight bytes.
            uint64_t v = ((uint64_t)rng() << 32 | rng()) >> (rng() % 64);
            switch (tags[t]) {
            case TAG_BOOL:
                m.setBool(key, v & 1);
                scalars.push_back({key, v & 1});
                break;
            case TAG_U32:
                m.setU32(key, (uint32_t)v);
                scalars.push_back({key, (uint32_t)v});
                break;
            case TAG_U64:
                m.setU64(key, v);
                scalars.push_back({key, v});
                break;
            case TAG_ADDR6: {
                std::string s(16, '\0');
                for (char& c : s)
                    c = (char)rng();
                IPv6Address a;
                memcpy(static_cast<void*>(&a), s.data(), 16);
                m.setAddr6(key, a);
                blobs.push_back({key, s});
                break;
            }
            case TAG_STRING: {
                std::string s = randomBytes(rng, 65535);
                // The bytes may include zeros, so the length is passed along instead of being
                // found from a terminator.
                m.setString(key, string(s.data(), s.size()));
                blobs.push_back({key, s});
                break;
            }
            case TAG_MESSAGE:
            case TAG_RAW: {
                std::string s = randomBytes(rng, 65535);
                // Random bytes are rarely a valid message. Storing them as one checks that a
                // nested message is carried as plain bytes and not parsed or rewritten on the way.
                bytes b((const unsigned char*)s.data(), (const unsigned char*)s.data() + s.size());
                if (tags[t] == TAG_RAW)
                    m.setRaw(key, b);
                else
                    m.setMessage(key, b);
                blobs.push_back({key, s});
                break;
            }
            default: {
                // One array in five may have up to 1999 elements, the others at most 5. Zero
                // occurs too: an empty array is still a field and has to survive.
                uint32_t n = rng() % 5 == 0 ? rng() % 2000 : rng() % 6;
                std::vector<std::string> elems;
                for (uint32_t i = 0; i < n; i++) {
                    std::string e;
                    uint32_t tag = tags[t];
                    // The element size in bytes for the fixed-size types; 0 marks strings,
                    // messages and raw data, whose elements get random lengths.
                    uint32_t size = tag == TAG_BOOL_ARRAY    ? 1
                                    : tag == TAG_U32_ARRAY   ? 4
                                    : tag == TAG_U64_ARRAY   ? 8
                                    : tag == TAG_ADDR6_ARRAY ? 16
                                                             : 0;
                    e = size ? std::string(size, '\0') : randomBytes(rng, 3000);
                    for (uint32_t j = 0; j < size; j++)
                        e[j] = (char)rng();
                    // The reader turns any non-zero bool element into 1, so a value such as 7F
                    // would not compare equal after the round trip.
                    if (tag == TAG_BOOL_ARRAY)
                        e[0] = e[0] & 1;
                    elems.push_back(e);
                }
                switch (tags[t]) {
                case TAG_BOOL_ARRAY: {
                    bytes& a = m.editBoolArray(key);
                    // The edit call returns the array already stored under this key, if there is
                    // one. Clearing it makes a repeated key replace the elements instead of adding
                    // to them; the other edit calls below do the same.
                    a.clear();
                    for (auto& e : elems)
                        a.push_back((unsigned char)e[0]);
                    break;
                }
                case TAG_U32_ARRAY: {
                    vector<unsigned int>& a = m.editU32Array(key);
                    a.clear();
                    for (auto& e : elems) {
                        uint32_t x;
                        // Copying the bytes avoids reading an integer through a char pointer that
                        // may not be aligned for it.
                        memcpy(&x, e.data(), 4);
                        a.push_back(x);
                    }
                    break;
                }
                case TAG_U64_ARRAY: {
                    vector<uint64_t>& a = m.editU64Array(key);
                    a.clear();
                    for (auto& e : elems) {
                        uint64_t x;
                        memcpy(&x, e.data(), 8);
                        a.push_back(x);
                    }
                    break;
                }
                case TAG_ADDR6_ARRAY: {
                    vector<IPv6Address>& a = m.editAddr6Array(key);
                    a.clear();
                    for (auto& e : elems) {
                        IPv6Address x;
                        memcpy(static_cast<void*>(&x), e.data(), 16);
                        a.push_back(x);
                    }
                    break;
                }
                case TAG_STRING_ARRAY: {
                    vector<string> a;
                    for (auto& e : elems)
                        a.push_back(string(e.data(), e.size()));
                    m.setStringArray(key, a);
                    break;
                }
                default: {
                    // Raw and message arrays both hold plain byte strings, so they are built alike
                    // and differ only in the call that stores them.
                    vector<bytes> a;
                    for (auto& e : elems)
                        a.push_back(
                            bytes((const unsigned char*)e.data(), (const unsigned char*)e.data() + e.size()));
                    if (tags[t] == TAG_RAW_ARRAY)
                        m.setRawArray(key, a);
                    else
                        m.setMessageArray(key, a);
                    break;
                }
                }
                arrays.push_back({key, elems});
                break;
            }
            }
        }
        bytes flat = nv::flatten(m);
        // The bound must hold for random mixtures as well, long and short forms together.
        ASSERT_LE(flat.size(), m.sizeBound());
        message r;
        ASSERT_TRUE(r.parse(flat.begin(), flat.size()));
        // Later sets of one key overwrite earlier ones: compare from the last.
        EXPECT_EQ(r.count(), m.count());
        for (auto it = scalars.rbegin(); it != scalars.rend(); ++it) {
            uint32_t key = it->first;
            // A missing scalar would read as the default given here and could pass for a stored 0
            // or false. The comparison of counts above is what catches a lost field.
            if (tagOf(key) == TAG_BOOL)
                EXPECT_EQ(r.getBool(key, false), m.getBool(key, false));
            else if (tagOf(key) == TAG_U32)
                EXPECT_EQ(r.getU32(key, 0), m.getU32(key, 0));
            else
                EXPECT_EQ(r.getU64(key, 0), m.getU64(key, 0));
        }
        for (auto& b : blobs) {
            uint32_t key = b.first;
            // Presence is checked first, since two missing values would both read as the same
            // default and compare equal.
            ASSERT_TRUE(r.hasItem(key));
            switch (tagOf(key)) {
            case TAG_ADDR6:
                EXPECT_TRUE(r.getAddr6(key) == m.getAddr6(key));
                break;
            case TAG_STRING:
                EXPECT_TRUE(r.getString(key, string()) == m.getString(key, string()));
                break;
            case TAG_RAW:
                EXPECT_TRUE(r.getRaw(key, bytes()) == m.getRaw(key, bytes()));
                break;
            default:
                EXPECT_TRUE(r.getMessage(key, bytes()) == m.getMessage(key, bytes()));
                break;
            }
        }
        for (auto& a : arrays) {
            uint32_t key = a.first;
            // An empty array must be found as a field too, which comparing the elements alone
            // might not show.
            ASSERT_TRUE(r.hasArray(key));
            switch (tagOf(key)) {
            case TAG_BOOL_ARRAY:
                EXPECT_TRUE(r.getBoolArrayRef(key) == m.getBoolArrayRef(key));
                break;
            case TAG_U32_ARRAY:
                EXPECT_TRUE(r.getU32ArrayRef(key) == m.getU32ArrayRef(key));
                break;
            case TAG_U64_ARRAY:
                EXPECT_TRUE(r.getU64ArrayRef(key) == m.getU64ArrayRef(key));
                break;
            case TAG_ADDR6_ARRAY:
                EXPECT_TRUE(r.getAddr6ArrayRef(key) == m.getAddr6ArrayRef(key));
                break;
            case TAG_STRING_ARRAY:
                EXPECT_TRUE(r.getStringArrayRef(key) == m.getStringArrayRef(key));
                break;
            case TAG_RAW_ARRAY:
                EXPECT_TRUE(r.getRawArrayRef(key) == m.getRawArrayRef(key));
                break;
            default:
                EXPECT_TRUE(r.getMessageArrayRef(key) == m.getMessageArrayRef(key));
                break;
            }
        }
        // And the second write is the same size: nothing lost or gained.
        EXPECT_EQ(nv::flatten(r).size(), flat.size());
    }
}

}  // namespace
