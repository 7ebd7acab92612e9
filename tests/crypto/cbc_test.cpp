// The record cipher (AES-128-CBC over plaintext, HMAC-SHA1 and padding), the
// CBC/CFB routines and HKDF. Bodies are built by hand with the CBC routines
// (checked against NIST in cipher_test) so that every rejection path is hit.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "crypto/aes.h"
#include "crypto/cbc.h"
#include "crypto/des.h"
#include "crypto/hmac.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"
#include "vectors.h"

using namespace testvectors;

namespace {

// The keys and the IV are shared by all helpers, so a body sealed by hand opens under any cipher
// from makeRecordCipher.
const Bytes AES_KEY = hex("2b3f4c92420bce57e3989dce43c2c7c5");
const Bytes MAC_KEY = hex("000102030405060708090a0b0c0d0e0f10111213");
const Bytes IV = hex("f0f1f2f3f4f5f6f7f8f9fafbfcfdfeff");

// The caller deletes the result. No IV is set here, so a test calls setIV, itself or through open,
// before it encrypts or decrypts.
RecordCipher* makeRecordCipher()
{
    return new RecordCipher(new AES128(AES_KEY.data()),
                            new HMACSHA1(MAC_KEY.data(), uint32_t(MAC_KEY.size())));
}

// Computes the MAC with a fresh object, apart from the record cipher, so the expected bodies do
// not depend on the code under test. It covers the plaintext alone, with no header or counter in
// front.
Bytes hmacSha1(const Bytes& data)
{
    HMACSHA1 mac(MAC_KEY.data(), uint32_t(MAC_KEY.size()));
    mac.update(data.data(), uint32_t(data.size()));
    Bytes out(20);
    mac.final(out.data());
    return out;
}

// Encrypts a hand-made body (whole blocks) under the record keys and IV.
Bytes seal(const Bytes& body)
{
    // cbcEncrypt moves the chain on as it works, so it gets a copy and the shared IV stays as it
    // is. A trailing partial block would be left unencrypted, which is why bodies must be whole
    // blocks.
    AES128 aes(AES_KEY.data());
    unsigned char chain[16];
    memcpy(chain, IV.data(), 16);
    Bytes out(body.size());
    cbcEncrypt(aes, chain, body.data(), uint32_t(body.size()), out.data());
    return out;
}

// Lays out plaintext, 20 MAC bytes and padCount bytes that each hold padCount - 1. With 21 bytes
// and a count of 7 that is 21 + 20 + 7 = 48 bytes ending in seven 6s. The caller picks a count
// from 1 to 256 that completes a block; this is not checked.
Bytes wellFormedBody(const Bytes& plain, unsigned padCount)
{
    Bytes body = plain;
    Bytes mac = hmacSha1(plain);
    body.insert(body.end(), mac.begin(), mac.end());
    body.insert(body.end(), padCount, (unsigned char)(padCount - 1));
    return body;
}

// Decrypts an encrypted body and returns the plaintext length, or 0xFFFFFFFF if it is refused.
// Setting the IV first makes each call independent of what the cipher did before.
uint32_t open(RecordCipher& rc, const Bytes& body, Bytes* plain = nullptr)
{
    rc.setIV(IV.data(), 16);
    // The spare byte keeps the buffer from being empty when the body is.
    Bytes out(body.size() + 1);
    uint32_t n = rc.decrypt(body.data(), uint32_t(body.size()), out.data());
    // On refusal the return value is no length, so it must not be used as one; plain then keeps
    // its old content.
    if (plain && n != 0xFFFFFFFFu)
        plain->assign(out.begin(), out.begin() + n);
    return n;
}

}  // namespace

TEST(RecordCipher, EncryptedLength)
{
    RecordCipher* rc = makeRecordCipher();
    // Plaintext, 20 MAC bytes and at least one padding byte, rounded up to 16. 11 + 21 is exactly
    // 32, while 12 + 21 = 33 goes to 48; 1000 + 21 = 1021 goes to 1024.
    const uint32_t cases[][2] = {{0, 32}, {11, 32}, {12, 48}, {27, 48}, {28, 64}, {1000, 1024}};
    for (const auto& c : cases)
        EXPECT_EQ(rc->encryptedLength(c[0]), c[1]) << c[0];
    delete rc;
}

TEST(RecordCipher, BodyLayoutOfEmptyAndTwelveBytePlaintexts)
{
    RecordCipher* rc = makeRecordCipher();
    for (unsigned len : {0u, 12u}) {
        Bytes plain(len, 0x41);
        Bytes out(rc->encryptedLength(len));
        rc->setIV(IV.data(), 16);
        rc->encrypt(plain.data(), len, out.data());
        // 0 bytes: 20 MAC bytes and 12 of value 11; 12 bytes: a whole block of 15s.
        unsigned pad = len == 0 ? 12 : 16;
        EXPECT_EQ(out.size(), len == 0 ? 32u : 48u);
        EXPECT_EQ(toHex(out), toHex(seal(wellFormedBody(plain, pad))));
        Bytes back;
        // The object that encrypted can also decrypt here only because open puts the chain back to
        // the IV.
        EXPECT_EQ(open(*rc, out, &back), len);
        EXPECT_EQ(back, plain);
    }
    delete rc;
}

TEST(RecordCipher, RoundTripsEveryLengthBetweenTwoCiphers)
{
    RecordCipher* sender = makeRecordCipher();
    RecordCipher* receiver = makeRecordCipher();
    // The range passes many block boundaries, so each padding count from 1 to 16 comes up
    // repeatedly.
    for (unsigned len = 0; len <= 300; ++len) {
        Bytes plain(len);
        for (unsigned i = 0; i < len; ++i)
            plain[i] = (unsigned char)(i * 13 + len);
        Bytes body(sender->encryptedLength(len));
        sender->setIV(IV.data(), 16);
        sender->encrypt(plain.data(), len, body.data());
        // The count is what is missing to the next block, and a full block if nothing is: 11 bytes
        // give 16 - 15 = 1, 12 bytes give 16 - 0 = 16.
        ASSERT_EQ(toHex(body), toHex(seal(wellFormedBody(plain, 16 - (len + 20) % 16)))) << len;
        Bytes back;
        ASSERT_EQ(open(*receiver, body, &back), len);
        ASSERT_EQ(back, plain);
    }
    delete sender;
    delete receiver;
}

TEST(RecordCipher, RejectsBadLengthsAndKeepsTheChain)
{
    RecordCipher* rc = makeRecordCipher();
    Bytes good(rc->encryptedLength(5));
    rc->setIV(IV.data(), 16);
    rc->encrypt(reinterpret_cast<const unsigned char*>("hello"), 5, good.data());
    Bytes out(64);
    // 0 and 16 are whole blocks but too short for a MAC and a padding byte; the others are not
    // whole blocks. 33 is one more than good holds, so the length has to be refused before the
    // data is read.
    for (uint32_t n : {0u, 16u, 17u, 31u, 33u}) {
        // The successful decryption at the end of each pass moves the chain, so it is set again.
        rc->setIV(IV.data(), 16);
        EXPECT_EQ(rc->decrypt(good.data(), n, out.data()), 0xFFFFFFFFu) << n;
        // The rejected call left the chain on the IV: the good body still opens.
        EXPECT_EQ(rc->decrypt(good.data(), uint32_t(good.size()), out.data()), 5u) << n;
    }
    delete rc;
}

TEST(RecordCipher, RejectsEveryFlippedBitBadPaddingAndOversizedCount)
{
    RecordCipher* rc = makeRecordCipher();
    Bytes plain(21, 0x5c);
    Bytes body = seal(wellFormedBody(plain, 7));
    ASSERT_EQ(open(*rc, body), 21u);
    // A flipped ciphertext bit garbles its own block and flips the same bit in the next one, so
    // across the 48 bytes the damage reaches plaintext, MAC and padding.
    for (size_t i = 0; i < body.size() * 8; ++i) {
        Bytes bad = body;
        bad[i / 8] ^= (unsigned char)(1 << (i % 8));
        EXPECT_EQ(open(*rc, bad), 0xFFFFFFFFu) << "bit " << i;
    }
    // A padding byte that differs from the count.
    Bytes wrongPad = wellFormedBody(plain, 7);
    // The padding is bytes 41 to 47, all 6. Byte 45 becomes 5 while the last byte still says 6, so
    // the count and the MAC stay right and only the padding check can refuse it.
    wrongPad[wrongPad.size() - 3] = 0x05;
    EXPECT_EQ(open(*rc, seal(wrongPad)), 0xFFFFFFFFu);
    // A count that does not fit in front of the MAC.
    Bytes tooLong = wellFormedBody(Bytes(), 12);
    // Twelve bytes of 13 claim 14 bytes of padding where only 12 follow the MAC's 20.
    for (size_t i = 20; i < 32; ++i)
        tooLong[i] = 0x0d;
    EXPECT_EQ(open(*rc, seal(tooLong)), 0xFFFFFFFFu);
    // A valid MAC with a count of 0 bytes' worth is not possible; a body of MAC
    // only with a last byte of 255 is refused as well.
    Bytes maxCount = wellFormedBody(Bytes(12, 1), 1);
    maxCount.back() = 0xff;
    // The 33-byte body grows to 48, so bytes 32 to 47 are all 0xff and claim 256 bytes of padding.
    maxCount.resize(48, 0xff);
    EXPECT_EQ(open(*rc, seal(maxCount)), 0xFFFFFFFFu);
    delete rc;
}

TEST(RecordCipher, AcceptsLongPaddingFromOtherSenders)
{
    RecordCipher* rc = makeRecordCipher();
    // 17 is the first count above those encrypt writes itself, and 256 the largest a single byte
    // can state, as 255.
    for (unsigned pad : {17u, 33u, 100u, 256u}) {
        // Chooses the plaintext length that completes a block: for 17, (20 + 17) % 16 is 5, so 11
        // bytes make 48 in all. The condition turns a result of 16 into 0.
        Bytes plain(16 - (20 + pad) % 16 == 16 ? 0 : 16 - (20 + pad) % 16, 0x33);
        Bytes body = wellFormedBody(plain, pad);
        ASSERT_EQ(body.size() % 16, 0u) << pad;
        Bytes back;
        EXPECT_EQ(open(*rc, seal(body), &back), plain.size()) << pad;
        EXPECT_EQ(back, plain);
    }
    delete rc;
}

TEST(RecordCipher, OpensEveryStandardPaddingCount)
{
    RecordCipher* rc = makeRecordCipher();
    for (unsigned pad = 1; pad <= 16; ++pad) {
        // 64-byte bodies: plaintext, 20 MAC bytes and pad bytes.
        Bytes plain(44 - pad);
        for (size_t i = 0; i < plain.size(); ++i)
            plain[i] = (unsigned char)(i + pad);
        Bytes back;
        EXPECT_EQ(open(*rc, seal(wellFormedBody(plain, pad)), &back), plain.size()) << pad;
        EXPECT_EQ(back, plain) << pad;
    }
    delete rc;
}

namespace {

// The hand-made bodies that must all be refused the same way, built from a
// 21-byte plaintext with 7 padding bytes (48 bytes in all).
std::vector<std::pair<std::string, Bytes>> rejectedBodies()
{
    const Bytes plain(21, 0x5c);
    const Bytes good = wellFormedBody(plain, 7);
    std::vector<std::pair<std::string, Bytes>> cases;
    // Padding bytes other than the last (which is the count itself).
    for (size_t i = good.size() - 7; i < good.size() - 1; ++i) {
        // These are bytes 41 to 46. Byte 47 is left alone because changing it would change the
        // count, which is a different case.
        Bytes b = good;
        b[i] ^= 0x10;
        cases.emplace_back("padding byte " + std::to_string(i), b);
    }
    for (size_t i = 21; i < 41; ++i) {
        Bytes b = good;
        b[i] ^= 0x01;
        cases.emplace_back("MAC byte " + std::to_string(i), b);
    }
    {
        Bytes b = good;
        b[0] ^= 0x80;
        cases.emplace_back("plaintext byte", b);
    }
    // A count one lower or higher moves the MAC the receiver looks at.
    for (unsigned char count : {5, 7}) {
        // Count 5 means 6 padding bytes, so the MAC is looked for at byte 22; count 7 means 8, so
        // it is looked for at byte 20. The real one starts at 21.
        Bytes b = good;
        b.back() = count;
        cases.emplace_back("count " + std::to_string(count), b);
    }
    // Counts that do not fit in front of the MAC: 28 bytes of room.
    for (unsigned char count : {28, 29, 100, 255}) {
        // Filling everything from byte 20 makes all visible padding agree with the count, so only
        // its size is wrong: a count of 28 needs 29 bytes and there are 28.
        Bytes b = good;
        for (size_t i = 20; i < b.size(); ++i)
            b[i] = count;
        cases.emplace_back("count past the body " + std::to_string(count), b);
    }
    // All of the room is padding (count 27) but the MAC is that of 21 bytes.
    {
        // Count 27 means 28 bytes, which just fits, and the padding is consistent. The MAC is then
        // looked for in bytes 0 to 19, which hold plaintext, so the MAC comparison alone must
        // refuse it.
        Bytes b = good;
        for (size_t i = 20; i < b.size(); ++i)
            b[i] = 27;
        cases.emplace_back("empty plaintext, wrong MAC", b);
    }
    return cases;
}

}  // namespace

TEST(RecordCipher, EveryKindOfRejectionGivesTheOneAnswer)
{
    RecordCipher* rc = makeRecordCipher();
    // The unchanged body must open first; otherwise the refusals below would prove nothing about
    // the changes made.
    ASSERT_EQ(open(*rc, seal(wellFormedBody(Bytes(21, 0x5c), 7))), 21u);
    for (const auto& c : rejectedBodies())
        EXPECT_EQ(open(*rc, seal(c.second)), 0xFFFFFFFFu) << c.first;
    // Lengths: none, under a MAC and a byte, not whole blocks.
    Bytes good = seal(wellFormedBody(Bytes(21, 0x5c), 7));
    for (uint32_t n : {0u, 16u, 20u, 47u, 49u}) {
        Bytes out(64);
        rc->setIV(IV.data(), 16);
        EXPECT_EQ(rc->decrypt(good.data(), n, out.data()), 0xFFFFFFFFu) << "length " << n;
    }
    delete rc;
}

namespace {

// SHA-1 that counts its compressions, burnt ones included: the work a
// record's MAC costs.
class CountingSHA1 : public SHA1 {
public:
    // Points to the test's own counter. It must be set before the first compression, because the
    // overrides write through it without a check.
    uint32_t* counter = nullptr;
    void compress() override
    {
        ++*counter;
        SHA1::compress();
    }
    // Burnt blocks do not affect a digest but cost the same work, so they count like real ones.
    void burnBlocks(uint32_t blocks) override
    {
        *counter += blocks;
        SHA1::burnBlocks(blocks);
    }

protected:
    void compressBlocks(const unsigned char* data, uint32_t blocks) override
    {
        *counter += blocks;
        SHA1::compressBlocks(data, blocks);
    }
};

class CountingHMACSHA1 : public HMAC {
public:
    // The base class is built before the member sha1_, so at that point it can be given only the
    // address. The key is set in the body, once sha1_ exists.
    CountingHMACSHA1(const void* key, uint32_t keyLength, uint32_t* counter) : HMAC(&sha1_)
    {
        // Has to come before setKey, since any compression done for the key already writes through
        // the counter.
        sha1_.counter = counter;
        setKey(key, keyLength);
    }

private:
    CountingSHA1 sha1_;
};

}  // namespace

TEST(RecordCipher, MacWorkDoesNotDependOnPaddingOrOutcome)
{
    // Declared before the cipher so that it outlives it; the hash inside keeps a pointer to it.
    uint32_t compressions = 0;
    RecordCipher rc(new AES128(AES_KEY.data()),
                    new CountingHMACSHA1(MAC_KEY.data(), uint32_t(MAC_KEY.size()), &compressions));
    // 80 bytes: 60 of room, so the plaintexts of counts 1..16 (44..59 bytes)
    // straddle the point where the MAC's length field needs another block.
    for (uint32_t length : {32u, 48u, 80u, 128u, 320u}) {
        const uint32_t room = length - 20;
        std::vector<std::pair<std::string, Bytes>> bodies;
        // Tries each count that fits behind the MAC, up to the limit of 256. A 32-byte body has
        // room for 12, while a 320-byte one has room for 300 and stops at the limit.
        for (uint32_t pad = 1; pad <= room && pad <= 256; ++pad) {
            Bytes plain(room - pad, (unsigned char)pad);
            Bytes body = wellFormedBody(plain, pad);
            bodies.emplace_back("good, count " + std::to_string(pad), body);
            Bytes badMac = body;
            // This is the first MAC byte, which directly follows the plaintext.
            badMac[plain.size()] ^= 1;
            bodies.emplace_back("bad MAC, count " + std::to_string(pad), badMac);
            // With a count of 1 the only padding byte is the count itself, and flipping it would
            // claim a second byte instead of spoiling the padding.
            if (pad > 1) {
                Bytes badPad = body;
                badPad[length - pad] ^= 1;
                bodies.emplace_back("bad padding, count " + std::to_string(pad), badPad);
            }
        }
        // States 256 bytes of padding: too many for the four shorter lengths, but within the 300
        // bytes of room at 320, where the MAC has to refuse it.
        Bytes allFF(length, 0xff);
        bodies.emplace_back("all 0xff", allFF);

        uint32_t expected = 0;
        for (const auto& c : bodies) {
            // Reset for each body, which also leaves out the compressions spent on setting the
            // key.
            compressions = 0;
            uint32_t result = open(rc, seal(c.second));
            const bool good = c.first.compare(0, 4, "good") == 0;
            ASSERT_EQ(result != 0xFFFFFFFFu, good) << length << ": " << c.first;
            // The first body, a good one with count 1, sets the figure for its length, and all
            // others of that length must match it.
            if (!expected)
                expected = compressions;
            // Taken alone, a 55-byte plaintext with SHA-1's 9 bytes of ending fills one 64-byte
            // block and a 56-byte one needs a second. Equal totals show that such differences are
            // made up for.
            EXPECT_EQ(compressions, expected) << length << ": " << c.first;
        }
    }
}

TEST(RecordCipher, ShortIvIsZeroPadded)
{
    RecordCipher* a = makeRecordCipher();
    RecordCipher* b = makeRecordCipher();
    const unsigned char shortIv[4] = {1, 2, 3, 4};
    // The language sets the twelve elements not listed to zero, which is the padding the short IV
    // is expected to get.
    const unsigned char longIv[16] = {1, 2, 3, 4};
    Bytes x(32), y(32);
    a->setIV(shortIv, 4);
    a->encrypt(reinterpret_cast<const unsigned char*>("abc"), 3, x.data());
    b->setIV(longIv, 16);
    b->encrypt(reinterpret_cast<const unsigned char*>("abc"), 3, y.data());
    EXPECT_EQ(x, y);
    delete a;
    delete b;
}

TEST(Cbc, PartialBlockIsLeftAloneAndCallsContinueTheChain)
{
    AES128 aes(AES_KEY.data());
    Bytes data(40, 0x77);
    // Filled with 0xee so that bytes the calls do not write can be recognised.
    Bytes whole(48, 0xee), split(48, 0xee);
    unsigned char c1[16], c2[16];
    memcpy(c1, IV.data(), 16);
    memcpy(c2, IV.data(), 16);
    cbcEncrypt(aes, c1, data.data(), 40, whole.data());
    EXPECT_EQ(whole[32], 0xee);  // the 8 trailing bytes are not processed
    cbcEncrypt(aes, c2, data.data(), 16, split.data());
    // Takes one more whole block and the same 8 trailing bytes as the single call. It can only
    // match if c2 now holds the first ciphertext block.
    cbcEncrypt(aes, c2, data.data() + 16, 24, split.data() + 16);
    EXPECT_EQ(whole, split);
    EXPECT_EQ(toHex(c1, 16), toHex(c2, 16));
}

TEST(Cfb, NistCfb128Files)
{
    int checked = 0;
    for (const char* kind : {"GFSbox", "KeySbox", "VarKey", "VarTxt", "MMT"}) {
        for (int bits : {128, 192, 256}) {
            std::string path = cryptographyVectors("ciphers/AES/CFB/CFB128" + std::string(kind) +
                                                   std::to_string(bits) + ".rsp");
            auto records = readRecords(path);
            ASSERT_GT(records.size(), 5u) << path;
            for (const auto& r : records) {
                Bytes key = hex(r["KEY"]);
                // The casts give the three branches one common type, which the conditional needs.
                AES* aes = key.size() == 16   ? static_cast<AES*>(new AES128(key.data()))
                           : key.size() == 24 ? static_cast<AES*>(new AES192(key.data()))
                                              : static_cast<AES*>(new AES256(key.data()));
                Bytes pt = hex(r["PLAINTEXT"]), ct = hex(r["CIPHERTEXT"]);
                Bytes out(pt.size());
                unsigned char chain[16];
                memcpy(chain, hex(r["IV"]).data(), 16);
                if (r.section == "ENCRYPT") {
                    cfbEncrypt(*aes, chain, pt.data(), uint32_t(pt.size()), out.data());
                    EXPECT_EQ(toHex(out), toHex(ct)) << path << " " << r["COUNT"];
                } else {
                    // In place, to show that decryption reads each block before writing it.
                    out = ct;
                    // Each ciphertext block is also the next chain value, so it must be saved
                    // before the plaintext overwrites it.
                    cfbDecrypt(*aes, chain, out.data(), uint32_t(out.size()), out.data());
                    EXPECT_EQ(toHex(out), toHex(pt)) << path << " " << r["COUNT"];
                }
                delete aes;
                ++checked;
            }
        }
    }
    // Guards against a run that passes because few records were read.
    EXPECT_GT(checked, 1000);
}

TEST(Cfb, FinalPartialBlockDoesNotMoveTheChain)
{
    AES128 aes(AES_KEY.data());
    Bytes data(37);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = (unsigned char)i;
    Bytes ct(37), back(37);
    unsigned char chain[16];
    memcpy(chain, IV.data(), 16);
    cfbEncrypt(aes, chain, data.data(), 37, ct.data());
    // 37 bytes are two whole blocks and 5 more. The chain must hold the second ciphertext block,
    // bytes 16 to 31, and nothing of the last 5.
    EXPECT_EQ(toHex(chain, 16), toHex(ct.data() + 16, 16));
    // Encryption has moved the chain, and decryption has to start from the same IV.
    memcpy(chain, IV.data(), 16);
    cfbDecrypt(aes, chain, ct.data(), 37, back.data());
    EXPECT_EQ(back, data);
}

TEST(CfbDeathTest, OnlyForSixteenByteBlocks)
{
    // DES has 8-byte blocks, so both calls must end the process instead of working with the wrong
    // block size.
    DES des(hex("0123456789abcdef").data());
    unsigned char chain[16] = {0}, buf[16] = {0};
    EXPECT_DEATH(cfbEncrypt(des, chain, buf, 16, buf), "");
    EXPECT_DEATH(cfbDecrypt(des, chain, buf, 16, buf), "");
}

namespace {

// Converts from the tests' byte type to the vector type hkdf takes; an empty input gives two equal
// pointers and so an empty vector.
vector<unsigned char> bytesOf(const Bytes& b)
{
    return vector<unsigned char>(b.data(), b.data() + b.size());
}

std::string hexOf(const vector<unsigned char>& v)
{
    return toHex(v.begin(), v.size());
}

}  // namespace

TEST(Hkdf, Rfc5869Files)
{
    for (const char* name : {"KDF/rfc-5869-HKDF-SHA1.txt", "KDF/rfc-5869-HKDF-SHA256.txt"}) {
        auto records = readRecords(cryptographyVectors(name));
        ASSERT_GE(records.size(), 3u) << name;
        for (const auto& r : records) {
            SHA1 sha1;
            SHA256 sha256;
            // Names other than SHA-1 fall to SHA-256, which suits the two files read here. Both
            // hashes are made anew for each record.
            Hash& h = r["Hash"] == "SHA-1" ? static_cast<Hash&>(sha1) : static_cast<Hash&>(sha256);
            vector<unsigned char> out;
            ASSERT_TRUE(hkdf(out, h, bytesOf(hex(r["salt"])), bytesOf(hex(r["info"])), bytesOf(hex(r["IKM"])),
                             uint32_t(std::stoul(r["L"]))));
            EXPECT_EQ(hexOf(out), r["OKM"]) << name << " " << r["COUNT"];
        }
    }
}

TEST(Hkdf, WycheproofSha1IncludingOversizedRequests)
{
    Json doc = readJson(wycheproof("hkdf_sha1_test.json"));
    // Stops if the document is not an object, since the lookups below depend on that.
    ASSERT_EQ(doc.kind, Json::Object);
    int checked = 0;
    for (const WycheproofCase& wc : casesOf(doc)) {
        const Json& c = *wc.test;
        SHA1 sha1;
        vector<unsigned char> out;
        bool ok = hkdf(out, sha1, bytesOf(hex(c["salt"].text)), bytesOf(hex(c["info"].text)),
                       bytesOf(hex(c["ikm"].text)), uint32_t(c["size"].number));
        if (c["result"].text == "valid") {
            EXPECT_TRUE(ok) << c["tcId"].number;
            EXPECT_EQ(hexOf(out), c["okm"].text) << c["tcId"].number;
        } else {
            // Beyond 255 blocks the counter byte would repeat.
            EXPECT_FALSE(ok) << c["tcId"].number;
            EXPECT_TRUE(out.empty());
        }
        ++checked;
    }
    // Compares with the file's own total, so cases skipped while reading would be noticed.
    EXPECT_EQ(checked, int(doc["numberOfTests"].number));
}

TEST(Hkdf, SessionKeyBlockCutsTheLastBlock)
{
    // 36 bytes of SHA-1 output: two blocks, the second cut to 16 bytes; the
    // first 20 bytes equal a 20-byte request.
    SHA1 sha1;
    vector<unsigned char> salt, info, key(bytesOf(hex("0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c0c")));
    vector<unsigned char> a, b;
    ASSERT_TRUE(hkdf(a, sha1, salt, info, key, 36));
    // The same hash object serves all three calls, so each must start it afresh.
    ASSERT_TRUE(hkdf(b, sha1, salt, info, key, 20));
    EXPECT_EQ(a.size(), 36u);
    // 20 bytes are 40 hex digits. The prefix can agree only if the requested length does not enter
    // the output.
    EXPECT_EQ(hexOf(a).substr(0, 40), hexOf(b));
    vector<unsigned char> maxOut;
    // 255 blocks of 20 bytes, 5100 in all, is the largest request that must still succeed.
    EXPECT_TRUE(hkdf(maxOut, sha1, salt, info, key, 255 * 20));
    EXPECT_EQ(maxOut.size(), 255u * 20);
}

TEST(RecordCipher, ArbitraryBodiesAreRejected)
{
    RecordCipher* rc = makeRecordCipher();
    // A fixed seed gives the same bodies in each run, so a failing index can be repeated.
    unsigned seed = 99;
    for (int i = 0; i < 2000; ++i) {
        // Lengths go from 16 to 128 bytes. The 16-byte ones are refused for their length, the
        // others for what they decrypt to.
        Bytes body(16 * (1 + i % 8));
        for (auto& b : body) {
            // Unsigned arithmetic wraps around by definition. The byte is taken from bit 16 up
            // because the low bits of such a generator repeat after a short period.
            seed = seed * 1103515245u + 12345u;
            b = (unsigned char)(seed >> 16);
        }
        EXPECT_EQ(open(*rc, body), 0xFFFFFFFFu) << i;
    }
    delete rc;
}
