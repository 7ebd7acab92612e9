// The digests against NIST's SHA-1/SHA-256 response files (short, long and
// Monte Carlo) and RFC 1320's MD4 suite, plus the padding boundaries.
#include <gtest/gtest.h>

#include <cstring>

#include "crypto/md4.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"
#include "foundation/string.h"
#include "vectors.h"

using namespace testvectors;

namespace {

// Hashes the whole input with a single update, then hex-encodes as many bytes as digestSize
// reports. The 32-byte buffer fits the largest digest used here, SHA-256; MD4 fills 16 bytes of it
// and SHA-1 fills 20.
template <class H>
std::string digestHex(const unsigned char* data, size_t n)
{
    H h;
    h.update(data, uint32_t(n));
    unsigned char out[32];
    h.final(out);
    return toHex(out, h.digestSize());
}

template <class H>
void checkMessageFile(const std::string& path)
{
    auto records = readRecords(path);
    // A file that yields no records would otherwise pass, because the loop below would not run. A
    // failed ASSERT returns from this helper, not from the calling test.
    ASSERT_GT(records.size(), 10u) << path;
    for (const auto& r : records) {
        if (!r.has("Len"))
            continue;
        Bytes msg = hex(r["Msg"]);
        // Len counts bits, so Len=24 keeps 3 bytes. With Len=0 the resize drops whatever Msg
        // decoded to, which matters because the response files write an empty message as 00.
        msg.resize(std::stoul(r["Len"]) / 8);
        EXPECT_EQ(digestHex<H>(msg.data(), msg.size()), r["MD"]) << path << " Len=" << r["Len"];
    }
}

// The NIST Monte Carlo test: 100 checkpoints of 1000 chained digests each.
template <class H>
void checkMonte(const std::string& path)
{
    auto records = readRecords(path);
    std::string seedHex;
    // If several records carry a Seed, the last one wins.
    for (const auto& r : records)
        if (r.has("Seed"))
            seedHex = r["Seed"];
    ASSERT_FALSE(seedHex.empty()) << path;
    Bytes seed = hex(seedHex);
    // The seed is as long as one digest, so its size also serves as the digest size for the
    // buffers below.
    const size_t d = seed.size();
    int checked = 0;
    for (const auto& r : records) {
        if (!r.has("COUNT") || !r.has("MD"))
            continue;
        // A checkpoint starts with three copies of the current seed as the window of previous
        // digests.
        Bytes md[3] = {seed, seed, seed};
        Bytes next;
        // Running i from 3 to 1002 makes 1000 digests. Each hashes the three digests before it,
        // oldest first, and then the window slides by one.
        for (int i = 3; i < 1003; ++i) {
            H h;
            for (int k = 0; k < 3; ++k)
                h.update(md[k].data(), uint32_t(d));
            next.assign(d, 0);
            h.final(next.data());
            md[0] = md[1];
            md[1] = md[2];
            md[2] = next;
        }
        // The last digest seeds the next checkpoint, so the records must be handled in file order,
        // and one wrong digest also spoils the checkpoints after it.
        seed = md[2];
        EXPECT_EQ(toHex(seed), r["MD"]) << "COUNT=" << r["COUNT"];
        ++checked;
    }
    // Records without COUNT or MD are skipped silently, so the total shows that the full chain was
    // really run.
    EXPECT_EQ(checked, 100);
}

}  // namespace

TEST(Sha1, NistShortAndLongMessages)
{
    checkMessageFile<SHA1>(cryptographyVectors("hashes/SHA1/SHA1ShortMsg.rsp"));
    checkMessageFile<SHA1>(cryptographyVectors("hashes/SHA1/SHA1LongMsg.rsp"));
}

TEST(Sha1, NistMonteCarlo)
{
    checkMonte<SHA1>(cryptographyVectors("hashes/SHA1/SHA1Monte.rsp"));
}

TEST(Sha256, NistShortAndLongMessages)
{
    checkMessageFile<SHA256>(cryptographyVectors("hashes/SHA2/SHA256ShortMsg.rsp"));
    checkMessageFile<SHA256>(cryptographyVectors("hashes/SHA2/SHA256LongMsg.rsp"));
}

TEST(Sha256, NistMonteCarlo)
{
    checkMonte<SHA256>(cryptographyVectors("hashes/SHA2/SHA256Monte.rsp"));
}

TEST(Md4, Rfc1320Suite)
{
    struct Case {
        const char* text;
        const char* digest;
    } cases[] = {
        {"", "31d6cfe0d16ae931b73c59d7e0c089c0"},
        {"a", "bde52cb31de33e46245e05fbdbd6fb24"},
        {"abc", "a448017aaf21d8525fc10ae87aa6729d"},
        {"message digest", "d9130a8164549fe818874806e1c7014b"},
        {"abcdefghijklmnopqrstuvwxyz", "d79e1c308aa5bbcdeea8ed63df412da9"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789",
         "043f8582f241db351ce627e153e7f0e4"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "e33b4ddc9c38f2199c3e7b164fcc0536"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(digestHex<MD4>(reinterpret_cast<const unsigned char*>(c.text), strlen(c.text)), c.digest)
            << c.text;
        // The one-call form must agree with the update and final form on the same text.
        string d = md4Digest(c.text, uint32_t(strlen(c.text)));
        ASSERT_EQ(d.length(), 16u);
        EXPECT_EQ(toHex(reinterpret_cast<const unsigned char*>(d.data()), 16), c.digest);
    }
}

// Every digest: the empty message with and without an empty update, the
// lengths around the padding boundary fed whole and byte by byte, and reuse of
// one object after final.
template <class H>
void checkBoundaries(const char* emptyDigest)
{
    {
        H fresh;
        unsigned char out[32];
        fresh.final(out);
        EXPECT_EQ(toHex(out, fresh.digestSize()), emptyDigest);
        H updated;
        updated.update("", 0);
        updated.final(out);
        EXPECT_EQ(toHex(out, updated.digestSize()), emptyDigest);
    }
    unsigned char msg[200];
    // The factor 7 is odd and there are fewer than 256 entries, so no value repeats. A lost,
    // doubled or swapped byte therefore changes the message.
    for (int i = 0; i < 200; ++i)
        msg[i] = (unsigned char)(i * 7 + 1);
    // Lives across all the lengths, so state left behind by one final would show up in the next
    // digest.
    H reused;
    // Padding needs one marker byte and an 8-byte length, so 55 bytes still fit a 64-byte block
    // while 56 spill into a second. 119 and 120 are the same edge one block later.
    for (size_t n : {1u, 55u, 56u, 57u, 63u, 64u, 65u, 119u, 120u, 128u, 129u, 200u}) {
        H whole;
        whole.update(msg, uint32_t(n));
        unsigned char a[32], b[32], c[32];
        whole.final(a);
        H bytewise;
        for (size_t i = 0; i < n; ++i)
            bytewise.update(msg + i, 1);
        bytewise.final(b);
        // The split feeds uneven pieces: n = 1 gives 0 and 1 bytes, while n = 200 gives 66 and
        // 134, so the second piece starts with 2 bytes already pending.
        reused.update(msg, uint32_t(n / 3));
        reused.update(msg + n / 3, uint32_t(n - n / 3));
        reused.final(c);
        // These lines prove agreement between the ways of feeding, not correctness; known digests
        // are checked elsewhere.
        EXPECT_EQ(toHex(a, whole.digestSize()), toHex(b, whole.digestSize())) << n;
        EXPECT_EQ(toHex(a, whole.digestSize()), toHex(c, whole.digestSize())) << n;
    }
}

TEST(Digests, PaddingBoundariesAndReuse)
{
    checkBoundaries<MD4>("31d6cfe0d16ae931b73c59d7e0c089c0");
    checkBoundaries<SHA1>("da39a3ee5e6b4b0d3255bfef95601890afd80709");
    checkBoundaries<SHA256>("e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    // The padding boundaries themselves against published values (FIPS 180
    // examples of 56 bytes, and a million 'a's crossing many blocks).
    const char* abc56 = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
    EXPECT_EQ(digestHex<SHA1>(reinterpret_cast<const unsigned char*>(abc56), 56),
              "84983e441c3bd26ebaae4aa1f95129e5e54670f1");
    EXPECT_EQ(digestHex<SHA256>(reinterpret_cast<const unsigned char*>(abc56), 56),
              "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
    // A million bytes are exactly 15625 blocks of 64, so the padding gets a block to itself.
    std::vector<unsigned char> million(1000000, 'a');
    EXPECT_EQ(digestHex<SHA1>(million.data(), million.size()), "34aa973cd4c4daa4f61eeb2bdbad27316534016f");
    EXPECT_EQ(digestHex<SHA256>(million.data(), million.size()),
              "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

TEST(Digests, DigestStringKeepsZeroBytes)
{
    // SHA-1 of "abc" as raw bytes; the string holds all 20 including any zero.
    SHA1 sha;
    sha.update("abc", 3);
    string d = digestString(sha);
    // Stops here on a short string, since the comparison below reads 20 bytes.
    ASSERT_EQ(d.length(), 20u);
    EXPECT_EQ(toHex(reinterpret_cast<const unsigned char*>(d.data()), 20),
              "a9993e364706816aba3e25717850c26c9cd0d89d");
    // Digests with a zero byte inside are carried whole, not cut at the 0.
    int withZero = 0;
    for (int i = 0; i < 64; ++i) {
        unsigned char b = (unsigned char)i, raw[20];
        SHA1 other;
        other.update(&b, 1);
        other.final(raw);
        // The same object goes on after digestString, which must therefore leave it ready for a
        // new message.
        sha.update(&b, 1);
        string s = digestString(sha);
        ASSERT_EQ(s.length(), 20u);
        EXPECT_EQ(memcmp(s.data(), raw, 20), 0);
        // The search leaves out the last byte, so a zero counted here has at least one digest byte
        // after it.
        withZero += memchr(raw, 0, 19) != nullptr;
    }
    // Without a digest that holds an inner zero, the loop would prove nothing about cutting.
    EXPECT_GT(withZero, 0);
}
