// The shell's small stores: key-value records, cipher files, one-line text files,
// the error texts and the hand-off stream a child reads its start message from.
#include <gtest/gtest.h>

#include <stdio.h>

#include <string>
#include <vector>

#include "api/connection/link_ids.h"
#include "app/cipher_file.h"
#include "app/error_text.h"
#include "app/handoff.h"
#include "app/key_value_record.h"
#include "app/session_files.h"
#include "app/start_ids.h"
#include "tests/app/shell_fixture.h"
#include "tests/persist/scratch_stream.h"

namespace {


// Gives the whole content of a stream that was just written to: pending output is flushed, the
// position goes back to byte 0 and everything up to the end is read. The stream stays open with
// its position at the end, so a caller that wants to read it again must rewind first.
std::vector<uint8_t> fileBytes(FILE* f)
{
    std::vector<uint8_t> out;
    fflush(f);
    rewind(f);
    // Must be an int: in a char, a stored 0xFF byte could compare equal to EOF and end the loop
    // early.
    int c;
    while ((c = fgetc(f)) != EOF)
        out.push_back((uint8_t)c);
    return out;
}

// Builds a scratch stream that is ready to be read from byte 0. The caller owns it and closes it.
// An empty vector skips the write, since its data pointer may be null.
FILE* fileOf(const std::vector<uint8_t>& bytes)
{
    FILE* f = scratchStream();
    if (!bytes.empty())
        fwrite(bytes.data(), 1, bytes.size(), f);
    rewind(f);
    return f;
}

TEST(KeyValueRecord, WrittenInKeyOrderByteForByte)
{
    KeyValueRecord r;
    EXPECT_TRUE(r.set(string("type"), string("rvx")));
    EXPECT_TRUE(r.set(string("host"), string("10.0.0.1")));
    EXPECT_TRUE(r.setBool(string("keep"), true));
    // An empty value is still a stored pair, which the has() check below confirms after the round
    // trip. The key is also a prefix of "host" and must sort before it.
    EXPECT_TRUE(r.set(string("ho"), string()));
    // Signed bytes: 0xE9 sorts before every ASCII byte.
    EXPECT_TRUE(r.set(string("\xe9"), string("x")));
    FILE* f = scratchStream();
    uint32_t n = writeKeyValueRecord(f, r);
    std::vector<uint8_t> bytes = fileBytes(f);
    fclose(f);
    const std::vector<uint8_t> expected = {3,   0,   1,   0xE9, 'x', 3,   0,   2,   'h', 'o', 13,  0,
                                           4,   'h', 'o', 's',  't', '1', '0', '.', '0', '.', '0', '.',
                                           '1', 6,   0,   4,    'k', 'e', 'e', 'p', 1,   8,   0,   4,
                                           't', 'y', 'p', 'e',  'r', 'v', 'x', 0,   0};
    EXPECT_EQ(expected, bytes);
    // The returned count includes the two closing zero bytes; the read below counts them as well.
    EXPECT_EQ(expected.size(), n);

    FILE* in = fileOf(bytes);
    KeyValueRecord back;
    EXPECT_EQ(expected.size(), readKeyValueRecord(in, back));
    fclose(in);
    EXPECT_EQ(5u, back.size());
    EXPECT_EQ("10.0.0.1", str(back.get(string("host"), string())));
    EXPECT_TRUE(back.getBool(string("keep"), false));
    EXPECT_TRUE(back.has(string("ho")));
    EXPECT_EQ("dflt", str(back.get(string("gone"), string("dflt"))));
}

// A value of exactly one byte decides the result, zero for false and any other tested value for
// true. A value of another length counts as no answer, so the caller's default comes back, just as
// for a missing key.
TEST(KeyValueRecord, BoolsTakeOnlyOneByteValues)
{
    KeyValueRecord r;
    r.set(string("two"), string("\x01\x01", 2));
    r.set(string("seven"), string("\x07"));
    // The explicit length keeps the zero byte as a one-byte value; measured as C text it would be
    // empty.
    r.set(string("zero"), string("\x00", 1));
    EXPECT_TRUE(r.getBool(string("two"), true));
    EXPECT_FALSE(r.getBool(string("two"), false));
    EXPECT_TRUE(r.getBool(string("seven"), false));
    EXPECT_FALSE(r.getBool(string("zero"), true));
    EXPECT_TRUE(r.getBool(string("none"), true));
}

// The limits follow from the layout: the key length has one byte, so 255 is the longest key, and
// the total has 16 bits. With a one-byte key, a value of 65533 gives 1 + 1 + 65533 = 65535, which
// just fits; one byte more would overflow.
TEST(KeyValueRecord, PairsThatCannotBeWrittenAreRefused)
{
    KeyValueRecord r;
    EXPECT_TRUE(r.set(string(255, 'k'), string()));
    EXPECT_FALSE(r.set(string(256, 'k'), string()));
    EXPECT_TRUE(r.set(string("v"), string(65533, 'x')));
    EXPECT_FALSE(r.set(string("w"), string(65534, 'x')));
    // Only the two accepted pairs are in the record; a refused set() adds nothing.
    EXPECT_EQ(2u, r.size());
}

TEST(KeyValueRecord, BadAndShortRecords)
{
    // A key length not below its total is skipped; the next pair is still read.
    std::vector<uint8_t> bad = {3, 0, 5, 'a', 'b', 3, 0, 1, 'k', 'v', 0, 0};
    FILE* f = fileOf(bad);
    KeyValueRecord r;
    // The skipped pair's bytes count as read too, so the result covers all 12 bytes.
    EXPECT_EQ(bad.size(), readKeyValueRecord(f, r));
    fclose(f);
    EXPECT_EQ(1u, r.size());
    EXPECT_EQ("v", str(r.get(string("k"), string())));

    // Every cut of a good record keeps the pairs complete before the cut and
    // never more.
    std::vector<uint8_t> good = {3, 0, 1, 'a', '1', 4, 0, 1, 'b', '2', '2', 0, 0};
    for (size_t cut = 0; cut < good.size(); ++cut) {
        std::vector<uint8_t> part(good.begin(), good.begin() + cut);
        FILE* p = fileOf(part);
        KeyValueRecord q;
        uint32_t n = readKeyValueRecord(p, q);
        fclose(p);
        // The first pair fills bytes 0 to 4 and the second bytes 5 to 10. Cuts of 0 to 4 therefore
        // give no pair, 5 to 10 give one, and 11 or 12 give both, although the end mark is missing
        // or halved.
        uint32_t pairs = cut >= 11 ? 2 : cut >= 5 ? 1 : 0;
        EXPECT_EQ(pairs, q.size()) << cut;
        // The count stops at the last complete pair: a cut at 8 returns 5, and a cut at 12 returns
        // 11, leaving out the lone zero byte.
        EXPECT_EQ(pairs == 2 ? 11u : pairs == 1 ? 5u : 0u, n) << cut;
    }
}

TEST(CipherFile, WritesACipheredCopyAndReadsItBack)
{
    const unsigned char key[] = {1, 2, 3, 4, 5};
    RC4 w;
    w.setKey(key, sizeof key);
    FILE* f = scratchStream();
    CipherFileWriter writer(f, &w);
    unsigned char plain[] = "address list";
    EXPECT_TRUE(writer.write(plain, 12));
    EXPECT_EQ(0, memcmp(plain, "address list", 12)) << "the caller's bytes changed";
    std::vector<uint8_t> stored = fileBytes(f);
    ASSERT_EQ(12u, stored.size());
    EXPECT_NE(0, memcmp(stored.data(), plain, 12));
    rewind(f);
    // RC4 is a running stream, and w has already moved on by 12 bytes. Reading from the start of
    // the file needs a fresh state with the same key.
    RC4 r;
    r.setKey(key, sizeof key);
    CipherFileReader reader(f, &r);
    unsigned char back[12];
    EXPECT_TRUE(reader.read(back, 12));
    EXPECT_EQ(0, memcmp(back, plain, 12));
    EXPECT_FALSE(reader.read(back, 1));
    fclose(f);
}

// Blanks around the first line are cut off, a long line is kept to 259 characters, and an empty
// file and a missing one both give an empty string.
TEST(FirstLine, TrimmedFirstLineOrNothing)
{
    const char* path = "ruvelo_first_line.txt";
    FILE* f = fopen(path, "w");
    ASSERT_NE(nullptr, f);
    fputs("  C:\\a \nsecond line\n", f);
    fclose(f);
    EXPECT_EQ("C:\\a", str(readFirstLine(string(path))));
    f = fopen(path, "w");
    fclose(f);
    EXPECT_EQ("", str(readFirstLine(string(path))));
    f = fopen(path, "w");
    fputs(std::string(300, 'x').c_str(), f);
    fclose(f);
    EXPECT_EQ(259u, readFirstLine(string(path)).length());
    remove(path);
    EXPECT_EQ("", str(readFirstLine(string(path))));
}


// Several codes share one text, and a code without its own text, such as 7, falls back to "action
// failed". A text supplied with the error wins over the one for the code. The shown line is the
// caller's words, a dash, the description and a number in parentheses.
TEST(ErrorText, DescriptionsAndTheShownLine)
{
    const struct {
        uint32_t code;
        const char* text;
    } table[] = {
        {ERROR_BRKPATH, "feature is not implemented"},
        {ERROR_NOTIMP, "feature is not implemented"},
        {ERROR_UNKNOWNID, "object doesn't exist"},
        {ERROR_EXISTS, "object already exists"},
        {ERROR_NOTALLOWED, "not permitted"},
        {ERROR_UNKNOWNNEXTID, "object doesn't exist"},
        {ERROR_BUSY, "busy"},
        {ERROR_TIMEOUT, "timeout"},
        {ERROR_UNKNOWN, "action failed"},
        {ERROR_FAILED, "action failed"},
        {0xFE0008, "action failed"},
        {ERROR_TOOMUCH, "action failed"},
        {7, "action failed"},
    };
    for (auto& t : table)
        EXPECT_EQ(t.text, str(getErrorDescription(t.code, string()))) << std::hex << t.code;
    EXPECT_EQ("disk full", str(getErrorDescription(ERROR_TIMEOUT, string("disk full"))));

    string text("untouched");
    EXPECT_TRUE(formatErrorText(string("Could not Undo"), errorReply(ERROR_TIMEOUT, nullptr), &text));
    EXPECT_EQ("Could not Undo - timeout (13)", str(text));
    EXPECT_TRUE(formatErrorText(string("Could not set"), errorReply(ERROR_FAILED, "no space"), &text));
    EXPECT_EQ("Could not set - no space (6)", str(text));
    EXPECT_TRUE(formatErrorText(string("X"), errorReply(ERROR_FAILED, nullptr), &text));
    EXPECT_EQ("X - action failed (6)", str(text));
    // At most 511 characters, however long the router's text.
    EXPECT_TRUE(formatErrorText(string("Y"), errorReply(1, std::string(2000, 'z').c_str()), &text));
    EXPECT_EQ(511u, text.length());

    // A reply with an OK status, or with no status at all, is no error: the call returns false and
    // must leave the output text alone.
    nv::message ok;
    ok.setU32(linkid::key(SYS_STATUS, TAG_U32), STATUS_OK);
    text = "untouched";
    EXPECT_FALSE(formatErrorText(string("Z"), ok, &text));
    EXPECT_FALSE(formatErrorText(string("Z"), nv::message(), &text));
    EXPECT_EQ("untouched", str(text));
}

// A stream handed out in pieces of at most `piece` bytes, with an optional failure.
struct PieceInput : IHandoffInput {
    // Running out of bytes is not a failure: the call then returns true with a count of zero. Only
    // failAt makes it return false, and such calls are not counted in reads.
    bool read(void* buffer, uint32_t length, uint32_t* got, uint32_t* error) override
    {
        // Tested before copying, so a read that starts below failAt succeeds in full even if it
        // runs past it.
        if (failAt != SIZE_MAX && pos >= failAt) {
            *error = 109;
            return false;
        }
        size_t n = std::min<size_t>({length, piece, bytes.size() - pos});
        if (n)
            memcpy(buffer, bytes.data() + pos, n);
        pos += n;
        *got = (uint32_t)n;
        ++reads;
        return true;
    }
    std::vector<uint8_t> bytes;
    size_t pos = 0;
    size_t piece = 4096;
    size_t failAt = SIZE_MAX;
    int reads = 0;
};

// Puts the flattened message behind its length as four little-endian bytes; a length of 1000 would
// be E8 03 00 00.
std::vector<uint8_t> streamOf(const nv::message& m)
{
    nv::bytes flat = nv::flatten(m);
    uint32_t n = (uint32_t)flat.size();
    std::vector<uint8_t> out = {(uint8_t)n, (uint8_t)(n >> 8), (uint8_t)(n >> 16), (uint8_t)(n >> 24)};
    out.insert(out.end(), flat.begin(), flat.end());
    return out;
}

TEST(HandoffStream, ALargeMessageArrivesWholeFromManyPieces)
{
    nv::message m;
    m.setString(START_CONNECT_TO, string("10.0.0.1"));
    m.setString(START_LOGIN, string("admin"));
    m.setString(START_PASSWORD, string());
    // One value holds at most 65535 bytes; the message as a whole is far larger.
    nv::bytes big(60000);
    for (size_t i = 0; i < big.size(); ++i)
        big[i] = (unsigned char)(i * 7);
    // The pattern repeats every 256 bytes and 4093 is no multiple of that, so a lost or doubled
    // piece would shift the bytes and fail the comparison.
    m.setRaw(START_PACKAGE_INDEX, big);
    m.setRaw(START_SKIN, big);
    m.setString(START_NOTE, string(60000, 'n'));
    PieceInput in;
    in.bytes = streamOf(m);
    in.piece = 4093;
    nv::message got = readHandoffFrom(in);
    EXPECT_GT(in.bytes.size(), 180000u);
    // More than 180000 bytes at 4093 a read take at least 44 reads.
    EXPECT_GT(in.reads, 40);
    EXPECT_EQ(6u, got.count());
    EXPECT_EQ("admin", str(got.getString(START_LOGIN, string())));
    EXPECT_TRUE(got.hasItem(START_PASSWORD));
    EXPECT_TRUE(got.getRaw(START_PACKAGE_INDEX, nv::bytes()) == big);
    EXPECT_TRUE(got.getRaw(START_SKIN, nv::bytes()) == big);
    EXPECT_EQ(60000u, got.getString(START_NOTE, string()).length());

    // Three bytes at a time through the length too.
    PieceInput small;
    small.bytes = streamOf(m);
    small.piece = 3;
    EXPECT_EQ(6u, readHandoffFrom(small).count());
}

// Whatever goes wrong, the reader hands back an empty message, not a partly filled one.
TEST(HandoffStream, FailuresGiveAnEmptyMessage)
{
    nv::message m;
    m.setString(START_CONNECT_TO, string("10.0.0.1"));
    std::vector<uint8_t> good = streamOf(m);

    PieceInput empty;  // standard input at its end
    EXPECT_TRUE(readHandoffFrom(empty).empty());
    PieceInput shortLen;
    shortLen.bytes = {5, 0};
    EXPECT_TRUE(readHandoffFrom(shortLen).empty());
    PieceInput trimmed;  // announces 1000, ends after 10
    // The length is 0xE8 + 3 * 256 = 1000.
    trimmed.bytes = {0xE8, 3, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_TRUE(readHandoffFrom(trimmed).empty());
    PieceInput failing;
    failing.bytes = good;
    // The four length bytes can still arrive; a read starting at the body fails.
    failing.failAt = 4;
    EXPECT_TRUE(readHandoffFrom(failing).empty());
    PieceInput huge;  // refused before anything is allocated for it
    huge.bytes = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(readHandoffFrom(huge).empty());
    PieceInput garbage;
    // The length is right and all four bytes arrive, but they do not form a message.
    garbage.bytes = {4, 0, 0, 0, 0x4D, 0x32, 0xFF, 0xFF};
    EXPECT_TRUE(readHandoffFrom(garbage).empty());
    PieceInput zero;
    zero.bytes = {0, 0, 0, 0};
    EXPECT_TRUE(readHandoffFrom(zero).empty());
    // The same bytes as in the failing case, now without the failure, so the empty result there
    // came from the read error.
    PieceInput fine;
    fine.bytes = good;
    EXPECT_EQ("10.0.0.1", str(readHandoffFrom(fine).getString(START_CONNECT_TO, string())));
}

}  // namespace
