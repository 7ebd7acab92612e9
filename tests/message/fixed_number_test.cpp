// The legacy key agreement's fixed-size arithmetic, checked against Python's
// big integers (fixed_number_cases.inc, made by make_fixed_number_cases.py).
#include "api/message/fixed_number.h"

#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

namespace {

// Turns hex text into fixed-size numbers, runs the arithmetic on them and compares the results as
// hex text with values computed beforehand. A table drives the broad comparison, where each result
// is also checked for normal form, meaning no leading zero words, no negative zero and nothing
// left in unused words. The other tests fix single edges by hand: byte import and export, refused
// moduli, signs, shifts and the capacity limit.
struct Case {
    const char* base;
    const char* exponent;
    const char* modulus;
    const char* sum;
    const char* difference;
    const char* product;
    const char* residue;
    const char* power;
};

const Case kCases[] = {
#include "tests/message/fixed_number_cases.inc"
};

FixedNumber fromHex(const char* hex)
{
    bool negative = *hex == '-';
    if (negative)
        hex++;
    std::string h = hex;
    // Digits are taken in pairs, so an odd count gets a leading zero: "abc" becomes "0abc" and
    // then the bytes 0a and bc.
    if (h.size() % 2)
        h = "0" + h;
    std::vector<unsigned char> bytes;
    for (size_t i = 0; i < h.size(); i += 2)
        bytes.push_back((unsigned char)std::stoi(h.substr(i, 2), nullptr, 16));
    FixedNumber n;
    n.fromBytes(bytes.data(), (uint32_t)bytes.size());
    // The bytes give only the magnitude. The sign is set afterwards, and not for zero, because a
    // negative zero is not in normal form.
    n.sign = negative && n.count ? 1 : 0;
    return n;
}

std::string toHex(const FixedNumber& n)
{
    static const char digits[] = "0123456789abcdef";
    std::string s;
    // Word 0 is the least significant, so the walk starts at the top word and writes eight digits
    // for each, highest first.
    for (int i = n.count - 1; i >= 0; i--)
        for (int sh = 28; sh >= 0; sh -= 4)
            s += digits[(n.words[i] >> sh) & 15];
    size_t nz = s.find_first_not_of('0');
    // A number without any non-zero digit needs its own case, since substr throws when given npos.
    s = nz == std::string::npos ? "" : s.substr(nz);
    return (n.sign ? "-" : "") + s;
}

void expectNormal(const FixedNumber& n)
{
    if (n.count > 0) {
        EXPECT_NE(n.words[n.count - 1], 0u);
    } else {
        EXPECT_EQ(n.sign, 0);
    }
    // Stale words above count would not show in the hex text, which stops at count, but could
    // spoil a later operation.
    for (int i = n.count; i < FixedNumber::kWords; i++)
        ASSERT_EQ(n.words[i], 0u);
}

TEST(FixedNumber, MatchesPythonOnRandomOperands)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(std::string("base ") + c.base + " exp " + c.exponent + " mod " + c.modulus);
        FixedNumber b = fromHex(c.base), e = fromHex(c.exponent), m = fromHex(c.modulus), r;
        // A lone "-" marks a case without an expected sum, which is then skipped. The whole string
        // is compared, so a negative value such as "-5" is still tested.
        if (strcmp(c.sum, "-") != 0) {
            FixedNumber::add(b, e, r);
            EXPECT_EQ(toHex(r), c.sum);
            expectNormal(r);
        }
        // The same r takes one result after another, so each operation must replace both the
        // longer value and the sign left by the one before.
        FixedNumber::subtract(b, e, r);
        EXPECT_EQ(toHex(r), c.difference);
        expectNormal(r);
        if (strcmp(c.product, "-") != 0) {
            FixedNumber::multiply(b, e, r);
            EXPECT_EQ(toHex(r), c.product);
            expectNormal(r);
        }
        ASSERT_EQ(FixedNumber::remainder(b, m, r), 0);
        EXPECT_EQ(toHex(r), c.residue);
        FixedNumber out;
        // A return of 0 means success. The table's moduli must be odd, because powMod refuses even
        // ones.
        ASSERT_EQ(FixedNumber::powMod(b, e, m, out), 0);
        EXPECT_EQ(toHex(out), c.power);
        expectNormal(out);
        // The output may be one of the inputs.
        FixedNumber alias = b;
        ASSERT_EQ(FixedNumber::powMod(alias, e, m, alias), 0);
        EXPECT_EQ(toHex(alias), c.power);
    }
}

TEST(FixedNumber, ByteImportAndFixedExport)
{
    unsigned char zeros[248] = {};
    FixedNumber z;
    z.fromBytes(zeros, sizeof zeros);
    EXPECT_EQ(z.count, 0);
    EXPECT_EQ(z.byteLength(), 0u);
    // Bytes are read with the most significant first, and leading zeros add no words: 00 00 01 is
    // the one-word number 1.
    const unsigned char one[] = {0, 0, 1};
    FixedNumber n;
    n.fromBytes(one, 3);
    EXPECT_EQ(n.count, 1);
    EXPECT_EQ(n.words[0], 1u);
    EXPECT_EQ(n.bitLength(), 1u);

    unsigned char out[248];
    // The filler shows that the export writes all 248 bytes, leading zeros included, and not just
    // the last one.
    memset(out, 0xAA, sizeof out);
    ASSERT_TRUE(n.toFixedBytes(out));
    for (int i = 0; i < 247; i++)
        ASSERT_EQ(out[i], 0) << i;
    EXPECT_EQ(out[247], 1);

    // One byte more than the export holds: 249 bytes need a 63rd word, while 248 fill exactly 62.
    unsigned char big[249];
    memset(big, 0x5C, sizeof big);
    FixedNumber wide;
    wide.fromBytes(big, sizeof big);
    EXPECT_EQ(wide.byteLength(), 249u);
    memset(out, 0xAA, sizeof out);
    EXPECT_FALSE(wide.toFixedBytes(out));
    // Importing into the same number must also clear the 63rd word, or the export would refuse
    // again.
    wide.fromBytes(big, 248);
    ASSERT_TRUE(wide.toFixedBytes(out));
    EXPECT_EQ(memcmp(out, big, 248), 0);
}

TEST(FixedNumber, PowModRefusesUnusableModulusAndLeavesOutput)
{
    // The 77 is a marker: each refusal below returns 1 and must leave it in place.
    FixedNumber base(5), exponent(3), out(77);
    FixedNumber even(10);
    EXPECT_EQ(FixedNumber::powMod(base, exponent, even, out), 1);
    EXPECT_EQ(out.words[0], 77u);
    FixedNumber negExp(3);
    negExp.sign = 1;
    EXPECT_EQ(FixedNumber::powMod(base, negExp, FixedNumber(11), out), 1);
    EXPECT_EQ(out.words[0], 77u);
    // Wider than the Montgomery products can hold: refused, not miscomputed.
    FixedNumber wide;
    wide.words[67] = 1;
    // The low word keeps the modulus odd, so its width is the only reason left to refuse it.
    wide.words[0] = 1;
    wide.count = 68;
    EXPECT_EQ(FixedNumber::powMod(base, exponent, wide, out), 1);
    EXPECT_EQ(out.words[0], 77u);
    FixedNumber zero;
    EXPECT_EQ(FixedNumber::remainder(base, zero, out), 1);
    EXPECT_EQ(out.words[0], 77u);
}

TEST(FixedNumber, SmallPowersAndNegativeBase)
{
    FixedNumber m(1000003), out;
    ASSERT_EQ(FixedNumber::powMod(FixedNumber(5), FixedNumber(0u), m, out), 0);
    EXPECT_EQ(toHex(out), "1");
    ASSERT_EQ(FixedNumber::powMod(FixedNumber(5), FixedNumber(1), m, out), 0);
    EXPECT_EQ(toHex(out), "5");
    // (-2)^3 is -8, which is brought into the range of the modulus as 1000003 - 8 = 999995.
    FixedNumber neg(2);
    neg.sign = 1;
    ASSERT_EQ(FixedNumber::powMod(neg, FixedNumber(3), m, out), 0);
    EXPECT_EQ(out.words[0], 1000003u - 8u);
}

TEST(FixedNumber, SignedRemainderTakesModulusSign)
{
    FixedNumber a(17), m(5), r;
    a.sign = 1;
    ASSERT_EQ(FixedNumber::remainder(a, m, r), 0);  // -17 mod 5 = 3
    EXPECT_EQ(toHex(r), "3");
    FixedNumber small(3);
    ASSERT_EQ(FixedNumber::remainder(small, m, r), 0);
    EXPECT_EQ(toHex(r), "3");
}

TEST(FixedNumber, ShiftsAndCapacity)
{
    FixedNumber a(0x80000001u), r;
    // 33 bits are one whole word and one bit: 80000001 doubled is 100000002, followed by a word of
    // zeros.
    FixedNumber::shiftLeftBits(a, 33, r);
    EXPECT_EQ(toHex(r),
              "100000002"
              "00000000");
    // Input and output are the same number here. Two bits more than a word are removed, so
    // 100000002 becomes 40000000 and the low bit is lost.
    FixedNumber::shiftRightBits(r, 34, r);
    EXPECT_EQ(toHex(r), "40000000");
    // The single word moves from index 0 to index 135, the last one there is, so count becomes
    // 136.
    FixedNumber::shiftLeftWords(a, 135);
    EXPECT_EQ(a.count, 136);
    FixedNumber::shiftLeftWords(a, 1);  // the top word falls off
    EXPECT_EQ(a.count, 0);
    FixedNumber b(7);
    FixedNumber::shiftRightWords(b, 1);
    EXPECT_EQ(b.count, 0);
    // (2^32 - 1)^2 is 2^64 - 2^33 + 1, the largest product of two words, which tests the carry
    // into the second word.
    FixedNumber::multiplyWord(FixedNumber(0xFFFFFFFFu), 0xFFFFFFFFu, r);
    EXPECT_EQ(toHex(r), "fffffffe00000001");
    FixedNumber sq;
    FixedNumber::square(r, sq);
    EXPECT_EQ(toHex(sq), "fffffffc00000005fffffffc00000001");
}

}  // namespace
