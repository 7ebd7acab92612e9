// Settings records: the file form and the buffer form, byte for byte, damaged
// input, the entries neither form can hold, and what the log may show.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "tests/gdi/log_capture.h"
#include "tests/persist/scratch_stream.h"
#include "vuz/persist/message.h"
#include "vuz/persist/pack.h"

namespace {

typedef std::vector<unsigned char> Bytes;

// Passes the length explicitly, so that zero bytes inside a value are kept.
string S(std::string const& s)
{
    return string(s.data(), (uint32_t)s.size());
}

std::string str(string const* s)
{
    return s ? std::string(s->data(), s->size()) : std::string("<none>");
}

// A temporary stream holding the bytes, at their start.
FILE* streamOf(Bytes const& b)
{
    FILE* f = scratchStream();
    if (!b.empty())
        fwrite(b.data(), 1, b.size(), f);
    // The write leaves the position at the end, where a read would find nothing.
    rewind(f);
    return f;
}

// Returns the bytes that write put on the stream. Their number comes from the stream position, not
// from write's own result, so a test can check one against the other.
Bytes written(IMessage* m, unsigned* result = nullptr)
{
    FILE* f = scratchStream();
    unsigned r = m->write(f);
    if (result)
        *result = r;
    Bytes out((size_t)ftell(f));
    rewind(f);
    if (!out.empty()) {
        EXPECT_EQ(fread(out.data(), 1, out.size(), f), out.size());
    }
    fclose(f);
    return out;
}

// One file-form entry.
Bytes entry(std::string const& key, std::string const& value)
{
    // The length covers the key-length byte, the key and the value, but not its own two bytes. For
    // "b" and "22" it is 4, stored low byte first, and the whole entry takes 6 bytes.
    unsigned len = (unsigned)(key.size() + value.size() + 1);
    Bytes b = {(unsigned char)len, (unsigned char)(len >> 8), (unsigned char)key.size()};
    b.insert(b.end(), key.begin(), key.end());
    b.insert(b.end(), value.begin(), value.end());
    return b;
}

Bytes cat(std::vector<Bytes> const& parts)
{
    Bytes out;
    for (auto const& p : parts)
        out.insert(out.end(), p.begin(), p.end());
    return out;
}

// An entry length of 0 ends a record. A real entry is never that short, since its key-length byte
// already counts as 1.
const Bytes END = {0, 0};

TEST(MessageFile, EmptyRecordIsJustTheTerminator)
{
    Reference<IMessage> m(createMessage());
    unsigned r = 0;
    EXPECT_EQ(written(m, &r), END);
    EXPECT_EQ(r, 2u);
    Reference<IMessage> back(createMessage());
    FILE* f = streamOf(END);
    // An empty record reads as 2, the size of its terminator, which sets it apart from the 0 given
    // at the end of the stream.
    EXPECT_EQ(back->read(f), 2u);
    EXPECT_EQ(back->read(f), 0u) << "end of stream right after a record";
    fclose(f);
}

TEST(MessageFile, WritesEntriesInKeyOrderAndReadsThemBack)
{
    Reference<IMessage> m(createMessage());
    m->set("b", "22");
    m->set("a", "1");
    m->set("e", "");       // entry length = key length + 1
    m->set("\xe9", "hi");  // a high byte sorts before ASCII
    unsigned r = 0;
    Bytes b = written(m, &r);
    Bytes expect = cat({entry("\xe9", "hi"), entry("a", "1"), entry("b", "22"), entry("e", ""), END});
    EXPECT_EQ(b, expect);
    EXPECT_EQ(r, expect.size());
    Reference<IMessage> back(createMessage());
    FILE* f = streamOf(b);
    EXPECT_EQ(back->read(f), expect.size());
    fclose(f);
    EXPECT_EQ(str(back->get("b")), "22");
    // An empty value is an entry of its own, not an absent one, so the pointer is checked before
    // the size.
    ASSERT_TRUE(back->get("e"));
    EXPECT_EQ(back->get("e")->size(), 0u);
    EXPECT_EQ(str(back->get("\xe9")), "hi");
}

TEST(MessageFile, AddKeepsAndSetReplaces)
{
    Reference<IMessage> m(createMessage());
    m->add("k", "old");
    m->add("k", "new");
    EXPECT_EQ(str(m->get("k")), "old");
    m->set("k", "new");
    EXPECT_EQ(str(m->get("k")), "new");
    m->remove("k");
    // Removing a key that is not there must do no harm.
    m->remove("absent");
    EXPECT_EQ(m->get("k"), nullptr);
}

TEST(MessageFile, DamagedInput)
{
    // The result counts the bytes of well-formed entries and of the terminator. entry("a", "1")
    // takes 5 bytes, so a cut after it gives 5. With a bad entry skipped in front and a terminator
    // behind, the result is 5 + 2 = 7, without the skipped bytes. A repeated key still counts: 5 +
    // 5 + 2 = 12.
    struct Case {
        const char* name;
        Bytes bytes;
        unsigned result;
        std::vector<std::string> keys;  // present after the read
        const char* log;                // expected in the log, or "" for a silent read
    } cases[] = {
        {"zero-length file", {}, 0, {}, ""},
        {"one byte", {5}, 0, {}, ""},
        {"entry length only", {5, 0}, 0, {}, "keyLen read failed"},
        {"key cut short", cat({entry("a", "1"), {9, 0, 4, 'k', 'e'}}), 5, {"a"}, "key read failed"},
        {"value cut short", cat({entry("a", "1"), {9, 0, 1, 'k', 'v', 'v'}}), 5, {"a"}, "value read failed"},
        {"key length past the entry",
         cat({{3, 0, 7, 'x', 'y'}, entry("a", "1"), END}),
         7,
         {"a"},
         "bad record - skipping"},
        {"key length equal to the entry",
         cat({{2, 0, 2, 'x'}, entry("a", "1"), END}),
         7,
         {"a"},
         "bad record - skipping"},
        {"skip past the end", {200, 0, 250, 1, 2}, 0, {}, "bad record - skipping"},
        {"repeated key keeps the first", cat({entry("a", "1"), entry("a", "2"), END}), 12, {"a"}, ""},
    };
    for (Case const& c : cases) {
        Reference<IMessage> m(createMessage());
        FILE* f = streamOf(c.bytes);
        LogCapture log;
        EXPECT_EQ(m->read(f), c.result) << c.name;
        // After damage or a complete record, the second read on the same stream must find nothing
        // left.
        EXPECT_EQ(m->read(f), 0u) << c.name << ": nothing more";
        fclose(f);
        for (auto const& k : c.keys)
            EXPECT_NE(m->get(S(k)), nullptr) << c.name << ": " << k;
        // For a silent case only the word "failed" is looked for, so other log text would not
        // break the test.
        if (*c.log) {
            EXPECT_NE(log.text().find(c.log), std::string::npos) << c.name << ": " << log.text();
        } else {
            EXPECT_EQ(log.text().find("failed"), std::string::npos) << c.name << ": " << log.text();
        }
    }
    // The table checks only that keys are present, so the repeated key is read again here to see
    // which value was kept.
    Reference<IMessage> m(createMessage());
    FILE* f = streamOf(cat({entry("a", "1"), entry("a", "2"), END}));
    m->read(f);
    fclose(f);
    EXPECT_EQ(str(m->get("a")), "1");
}

TEST(MessageFile, RecordsFollowOneAnother)
{
    Bytes two = cat({entry("a", "1"), END, entry("b", "2"), END});
    FILE* f = streamOf(two);
    Reference<IMessage> first(createMessage()), second(createMessage()), third(createMessage());
    // Each record is one 5-byte entry and a 2-byte terminator. A read has to stop at its own
    // terminator, or the second record would lose its start.
    EXPECT_EQ(first->read(f), 7u);
    EXPECT_EQ(second->read(f), 7u);
    EXPECT_EQ(third->read(f), 0u);
    fclose(f);
    EXPECT_EQ(first->get("b"), nullptr);
    EXPECT_EQ(str(second->get("b")), "2");
}

TEST(MessageFile, EntriesTooLongForTheFormAreSkippedNotCut)
{
    Reference<IMessage> m(createMessage());
    m->set("a", "1");
    // The key length is stored in one byte, which ends at 255, so a key of 256 cannot be written.
    m->set(S(std::string(256, 'k')), "key too long");
    m->set("big", S(std::string(65535 - 3, 'v')));   // 3 + 65532 + 1 = 65536: one too many
    m->set("fits", S(std::string(65535 - 5, 'w')));  // exactly 65535
    m->set("z", "last");
    LogCapture log;
    unsigned r = 0;
    Bytes b = written(m, &r);
    // The result has to match the bytes really written, so skipped entries must not be counted.
    EXPECT_EQ(r, b.size());
    EXPECT_NE(log.text().find("too long"), std::string::npos);
    EXPECT_EQ(log.text().find("vvvv"), std::string::npos) << "no value in the log";
    Reference<IMessage> back(createMessage());
    FILE* f = streamOf(b);
    // Reading back the full size shows that the skipped entries left no stray bytes behind.
    EXPECT_EQ(back->read(f), b.size());
    fclose(f);
    EXPECT_EQ(str(back->get("a")), "1");
    EXPECT_EQ(back->get("big"), nullptr);
    EXPECT_EQ(back->get(S(std::string(256, 'k'))), nullptr);
    ASSERT_TRUE(back->get("fits"));
    EXPECT_EQ(back->get("fits")->size(), 65530u);
    EXPECT_EQ(str(back->get("z")), "last") << "later entries stay readable";
}

TEST(MessageFile, FailedWriteGivesZero)
{
    Reference<IMessage> m(createMessage());
    m->set("a", "1");
    // A stream open for reading only: every write fails.
    FILE* ro = fopen(
#ifdef _WIN32
        "NUL",
#else
        "/dev/null",
#endif
        "rb");
    ASSERT_TRUE(ro);
    // The record has an entry and a terminator to write, and the failure must show as 0 rather
    // than as a partial count.
    EXPECT_EQ(m->write(ro), 0u);
    fclose(ro);
}

TEST(MessageBuffer, PackAndUnpack)
{
    Reference<IMessage> m(createMessage());
    m->set("b", "22");
    m->set("a", "");
    unsigned char buf[64];
    // The buffer form differs from the file form: a key-length byte, the key, a two-byte value
    // length with the high byte first, then the value. There is no terminator, so the reader
    // depends on the size it is given.
    Bytes expect = {1, 'a', 0, 0, 1, 'b', 0, 2, '2', '2'};
    EXPECT_EQ(m->pack(buf, sizeof buf), expect.size());
    EXPECT_EQ(Bytes(buf, buf + expect.size()), expect);
    {
        LogCapture log;
        // Packing needs one byte more than it fills: these 10 bytes fail in a buffer of 10 and fit
        // in one of 11. In the same way an empty record is given 1 byte and fills 0.
        EXPECT_EQ(m->pack(buf, (unsigned)expect.size()), MESSAGE_PACK_FAILED) << "an exact fit fails";
        EXPECT_NE(log.text().find("does not fit"), std::string::npos);
    }
    EXPECT_EQ(m->pack(buf, (unsigned)expect.size() + 1), expect.size()) << "one byte more fits";
    Reference<IMessage> empty(createMessage());
    EXPECT_EQ(empty->pack(buf, 1), 0u);

    Reference<IMessage> back(createMessage());
    EXPECT_TRUE(back->unpack(expect.data(), (unsigned)expect.size()));
    EXPECT_EQ(str(back->get("b")), "22");
    EXPECT_FALSE(back->unpack(buf, 0)) << "empty buffer";
    Reference<IMessage> cut(createMessage());
    // Without the last byte, "b" announces 2 value bytes and only 1 is left.
    EXPECT_FALSE(cut->unpack(expect.data(), (unsigned)expect.size() - 1));
    EXPECT_NE(cut->get("a"), nullptr) << "entries before the cut stay";
    EXPECT_EQ(cut->get("b"), nullptr);
    // Here the later value wins, while a read of the file form keeps the first.
    Bytes twice = {1, 'k', 0, 1, 'x', 1, 'k', 0, 1, 'y'};
    Reference<IMessage> rep(createMessage());
    EXPECT_TRUE(rep->unpack(twice.data(), (unsigned)twice.size()));
    EXPECT_EQ(str(rep->get("k")), "y") << "a repeated key takes the later value";
    // A key length of 9 with a single byte behind it must be refused before the key is read.
    Bytes keyPastEnd = {9, 'k'};
    EXPECT_FALSE(rep->unpack(keyPastEnd.data(), (unsigned)keyPastEnd.size()));
    // The value length of 65535 runs far past the one byte that follows.
    Bytes valuePastEnd = {1, 'k', 0xFF, 0xFF, 'x'};
    EXPECT_FALSE(rep->unpack(valuePastEnd.data(), (unsigned)valuePastEnd.size()));
}

TEST(MessageBuffer, OverLongEntriesAreSkippedAndSecretsStayOutOfTheLog)
{
    Reference<IMessage> m(createMessage());
    m->set("a", "1");
    // The two-byte value length ends at 65535, so 65536 is one too many.
    m->set("huge", S(std::string(65536, 'v')));
    m->set(S(std::string(300, 'k')), "x");
    // The buffer has room for the long value, so it is left out because of its length field and
    // not for lack of space.
    std::vector<unsigned char> buf(70000);
    LogCapture log;
    unsigned n = m->pack(buf.data(), (unsigned)buf.size());
    // Only "a" is packed: 1 + 1 + 2 + 1 bytes.
    EXPECT_EQ(n, 5u);
    Reference<IMessage> back(createMessage());
    EXPECT_TRUE(back->unpack(buf.data(), n));
    EXPECT_EQ(back->get("huge"), nullptr);

    Reference<IMessage> secret(createMessage());
    secret->set("password", "hunter2");
    LogCapture overflow;
    // This entry needs 1 + 8 + 2 + 7 = 18 bytes, so 5 are too few. The failure and the dump may
    // name the key but must not show the value.
    EXPECT_EQ(secret->pack(buf.data(), 5), MESSAGE_PACK_FAILED);
    secret->dump(cout);
    EXPECT_EQ(overflow.text().find("hunter2"), std::string::npos) << overflow.text();
    EXPECT_NE(overflow.text().find("password"), std::string::npos);
}

TEST(MessageDump, KeysAndLengthsOnly)
{
    Reference<IMessage> m(createMessage());
    m->set("k", S(std::string("\x01\x02\xff", 3)));
    m->set("long", S(std::string(40, 'x')));
    LogCapture log;
    m->dump(cout);
    // The dump gives a length in place of each value, so control bytes cannot reach the log
    // either.
    EXPECT_EQ(log.text(), "k=#3\nlong=#40\n");
}

TEST(Pack, ValueConventions)
{
    // Numbers are stored with the low byte first, so 0x04030201 becomes the bytes 1, 2, 3, 4.
    string four = packData(0x04030201u);
    EXPECT_EQ(std::string(four.data(), four.size()), "\x01\x02\x03\x04");
    unsigned n = 0;
    EXPECT_TRUE(unpackData(&four, n));
    EXPECT_EQ(n, 0x04030201u);
    string two("ab");
    // The preset 7 shows that a value of the wrong size leaves the target as it was.
    n = 7;
    EXPECT_FALSE(unpackData(&two, n));
    EXPECT_EQ(n, 7u);
    string out("kept");
    EXPECT_FALSE(unpackData(nullptr, out));
    EXPECT_EQ(str(&out), "kept");

    vector<unsigned> v;
    // Wider than either array form, so it is cut to its low bits: 0x2345 in 16 bits and 0x45 in 8.
    v.push_back(0x12345);
    v.push_back(7);
    string a16 = packArray16(v);
    EXPECT_EQ(std::string(a16.data(), a16.size()), std::string("\x45\x23\x07\x00", 4));
    a16.pushBack('\x09');  // a trailing odd byte is ignored
    vector<unsigned> back;
    // The 99 put in beforehand must be gone afterwards: unpacking replaces the contents instead of
    // adding to them.
    back.push_back(99);
    EXPECT_TRUE(unpackArray16(&a16, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], 0x2345u);
    string a8 = packArray8(v);
    EXPECT_TRUE(unpackArray8(&a8, back));
    ASSERT_EQ(back.size(), 2u);
    EXPECT_EQ(back[0], 0x45u);
    EXPECT_FALSE(unpackArray8(nullptr, back));

    Rect r;
    r.left = -5;
    // Each side takes 16 signed bits, so -5 keeps its sign and 70000 wraps to 4464.
    r.top = 70000;  // cut to 16 bits: 70000 - 65536
    r.right = 300;
    r.bottom = -32768;
    string packed = packRect(r);
    ASSERT_EQ(packed.size(), 8u);
    Rect got;
    EXPECT_TRUE(unpackRect(&packed, got));
    EXPECT_EQ(got.left, -5);
    EXPECT_EQ(got.top, 70000 - 65536);
    EXPECT_EQ(got.right, 300);
    EXPECT_EQ(got.bottom, -32768);
    // Six bytes are short of the 8 a rectangle needs, and the failed unpack must not change the
    // target.
    string six("123456");
    Rect same = got;
    EXPECT_FALSE(unpackRect(&six, same));
    EXPECT_EQ(same, got);
    EXPECT_FALSE(unpackRect(nullptr, same));
}

}  // namespace
