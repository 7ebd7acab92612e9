// BigNum against Python's integers (bignum_fixture.txt, written by
// gen_bignum_fixture.py), plus the edge cases of the word-level operations.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <sstream>

#include "crypto/bignum.h"
#include "crypto/modnum.h"
#include "bignum_text.h"
#include "vectors.h"

using namespace testvectors;

namespace {

// Normal form: at least one word, no zero top word unless the value is 0.
bool normal(const BigNum& n)
{
    // The size test comes first, so a number with no words at all, such as a moved-from one, fails
    // without being indexed. A single zero word passes, while two words with a zero on top fail.
    return n.size() >= 1 && (n.size() == 1 || n[n.size() - 1] != 0);
}

struct FixtureLine {
    std::string op;
    std::vector<std::string> args;
    // Counted over blank and comment lines too, so a failure trace gives the real position in the
    // fixture file.
    int line;
};

std::vector<FixtureLine> fixture()
{
    // A file that cannot be opened gives an empty list, not an error; the size check in the test
    // catches that.
    std::vector<FixtureLine> lines;
    std::ifstream in(BIGNUM_FIXTURE);
    std::string l;
    int n = 0;
    while (std::getline(in, l)) {
        ++n;
        if (l.empty() || l[0] == '#')
            continue;
        std::istringstream ss(l);
        FixtureLine f;
        f.line = n;
        ss >> f.op;
        std::string a;
        // The arguments stay text because their meaning depends on the operation: hex for numbers,
        // decimal for shift counts. Their number is not checked here, so each operation relies on
        // the fixture giving it enough.
        while (ss >> a)
            f.args.push_back(a);
        lines.push_back(f);
    }
    return lines;
}

}  // namespace

TEST(BigNum, AgreesWithPythonIntegers)
{
    auto lines = fixture();
    // Stops at once and prints the path, since an empty list would run the loop below over
    // nothing.
    ASSERT_GT(lines.size(), 2000u) << BIGNUM_FIXTURE;
    std::map<std::string, int> counts;
    P25519Reducer reducer;
    for (const auto& f : lines) {
        const auto& a = f.args;
        SCOPED_TRACE("fixture line " + std::to_string(f.line) + " " + f.op);
        if (f.op == "mul") {
            BigNum r;
            BigNum::mul(r, num(a[0]), num(a[1]));
            EXPECT_EQ(text(r), a[2]);
            // text() strips leading zeros, so a zero word left on top would not show in the
            // comparison above and needs its own check.
            EXPECT_TRUE(normal(r));
        } else if (f.op == "sqr") {
            BigNum r;
            BigNum::sqr(r, num(a[0]));
            EXPECT_EQ(text(r), a[1]);
            EXPECT_TRUE(normal(r));
        } else if (f.op == "div") {
            BigNum q, r;
            BigNum::divMod(num(a[0]), num(a[1]), &q, &r);
            EXPECT_EQ(text(q), a[2]);
            EXPECT_EQ(text(r), a[3]);
            EXPECT_TRUE(normal(q) && normal(r));
        } else if (f.op == "inv") {
            BigNum r = BigNum::modInverse(num(a[0]), num(a[1]));
            EXPECT_EQ(text(r), a[2]);
        } else if (f.op == "add") {
            BigNum r = num(a[0]);
            BigNum::add(r, num(a[1]));
            EXPECT_EQ(text(r), a[2]);
        } else if (f.op == "sub") {
            BigNum r = num(a[0]);
            BigNum::sub(r, num(a[1]));
            EXPECT_EQ(text(r), a[2]);
            EXPECT_TRUE(normal(r));
        } else if (f.op == "shl") {
            BigNum r = num(a[0]);
            // The count is read as decimal, unlike the operands, which num() reads as hex.
            BigNum::shiftLeft(r, uint32_t(std::stoul(a[1])));
            EXPECT_EQ(text(r), a[2]);
        } else if (f.op == "shr") {
            BigNum r = num(a[0]);
            BigNum::shiftRight(r, uint32_t(std::stoul(a[1])));
            EXPECT_EQ(text(r), a[2]);
            EXPECT_TRUE(normal(r));
        } else if (f.op == "pow") {
            // Only the base is turned into a field element; the exponent stays a plain number,
            // because it is not to be reduced by the field's modulus.
            ModNum base = reducer.toElement(num(a[0]));
            ModNum r = ModNum::pow(base, num(a[1]), reducer);
            EXPECT_EQ(text(r.value), a[2]);
        } else {
            ADD_FAILURE() << "unknown operation";
        }
        ++counts[f.op];
    }
    // An operation missing from the fixture reads as 0 here and fails, so coverage cannot shrink
    // unnoticed.
    for (const char* op : {"mul", "sqr", "div", "inv", "add", "sub", "shl", "shr", "pow"})
        EXPECT_GT(counts[op], 50) << op;
}

// Read literally, the 8-word paths add the middle products into words 4-12
// and stop the carry at word 12; a carry into a word 12 of all ones was lost.
// These operands (runs of one bits) hit exactly that; products from Python.
TEST(BigNum, EightWordPathsCarryThroughTheTopWords)
{
    BigNum a = num("7fffffffffffffffffffffffffffffff00000000000000000000000000000000");
    BigNum b = num("1000000000000000000000000ffffffffffffffffffffffffffffffff");
    // Both operands must fill eight words, or the product would not be of the size this test is
    // about.
    ASSERT_EQ(a.size(), 8u);
    ASSERT_EQ(b.size(), 8u);
    BigNum r;
    BigNum::mul(r, a, b);
    EXPECT_EQ(text(r),
              "8000000000000000000000007ffffffefffffffffffffffffffffffe80000000000000000000000000000001"
              "00000000000000000000000000000000");
    BigNum x = num("fc000000000000000000ffffffffffffffffffffffffffffffffffffffffffff");
    BigNum s;
    BigNum::sqr(s, x);
    EXPECT_EQ(text(s),
              "f8100000000000000001f8000000000000000000fffffffffffffffffffffffe07ffffffffffffffff"
              "fe00000000000000000000000000000000000000000001");
    // And the square of 2^256 - 1 through both paths.
    BigNum ones = num(std::string(64, 'f'));
    BigNum viaSqr, viaMul;
    BigNum::sqr(viaSqr, ones);
    BigNum::mul(viaMul, ones, ones);
    // (2^256 - 1)^2 is 2^512 - 2^257 + 1: the upper half is 2^256 - 2, which is 63 f's and an e,
    // and the lower half is 1.
    std::string expected = std::string(63, 'f') + "e" + std::string(63, '0') + "1";
    EXPECT_EQ(text(viaSqr), expected);
    EXPECT_EQ(text(viaMul), expected);
}

TEST(BigNum, BytesConversion)
{
    const unsigned char five[] = {1, 2, 3, 4, 5};
    BigNum n = BigNum::fromBytes(five, 5);
    ASSERT_EQ(n.size(), 2u);
    // The bytes are big-endian and the words little-endian: the last four bytes form word 0, and
    // the first byte is left alone in word 1.
    EXPECT_EQ(n[0], 0x02030405u);
    EXPECT_EQ(n[1], 0x01u);
    const unsigned char one[] = {0, 0, 0, 1};
    BigNum o = BigNum::fromBytes(one, 4);
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0], 1u);
    // Zero has one word but no bytes, so toBytes gives an empty vector and text() has to supply
    // the "0" itself.
    BigNum z = BigNum::fromBytes(nullptr, 0);
    EXPECT_TRUE(z.isZero());
    EXPECT_TRUE(BigNum::toBytes(z).empty());
    // Leading zero bytes are dropped both ways.
    const unsigned char padded[] = {0, 0, 0, 0, 0, 1, 2};
    vector<unsigned char> b = BigNum::toBytes(BigNum::fromBytes(padded, 7));
    ASSERT_EQ(b.size(), 2u);
    EXPECT_EQ(b[0], 1);
    EXPECT_EQ(b[1], 2);
    BigNum p = BigNum::fromBytes(padded, 7);
    EXPECT_EQ(p.size(), 1u);
    // The lengths run through each way of filling the top word, up to ten words. The first byte is
    // 0x80, so no leading zero is dropped and the length must come back unchanged.
    for (uint32_t len = 1; len <= 40; ++len) {
        Bytes bytes(len);
        for (uint32_t i = 0; i < len; ++i)
            bytes[i] = (unsigned char)(0x80 + i);
        vector<unsigned char> back = BigNum::toBytes(BigNum::fromBytes(bytes.data(), len));
        EXPECT_EQ(toHex(back.begin(), back.size()), toHex(bytes)) << len;
    }
}

TEST(BigNum, ComparisonAndSmallOperations)
{
    BigNum a = num("123456789abcdef"), b = num("123456789abcdef");
    EXPECT_FALSE(BigNum::lessThan(a, b));
    EXPECT_FALSE(BigNum::lessThan(b, a));
    EXPECT_TRUE(BigNum::lessThan(num("ffffffff"), num("100000000")));

    // Doubling through add of itself, and a carry out of the top word.
    BigNum d = num("80000000ffffffff");
    // Both arguments are the same object, so each word must be read before it is overwritten. The
    // low words give 1fffffffe, and the carry makes the top 100000001.
    BigNum::add(d, d);
    EXPECT_EQ(text(d), "100000001fffffffe");
    BigNum top = num(std::string(64, 'f'));
    // The carry runs through all eight words and has to add a ninth.
    BigNum::add(top, BigNum(1));
    EXPECT_EQ(top.size(), 9u);
    EXPECT_EQ(text(top), "1" + std::string(64, '0'));
    BigNum w = num(std::string(16, 'f'));
    BigNum::addWord(w, 1);
    EXPECT_EQ(text(w), "1" + std::string(16, '0'));
    BigNum at(5);
    // Adds 7 at word 3, that is 7 * 2^96, to a one-word number; words 1 and 2 must be filled with
    // zeros on the way.
    BigNum::addWordAt(at, 3, 7);
    EXPECT_EQ(text(at), "7" + std::string(23, '0') + "5");

    BigNum s = num("fedcba9876543210");
    BigNum::sub(s, num("fedcba9876543210"));
    EXPECT_TRUE(s.isZero());
    EXPECT_EQ(s.size(), 1u);
    BigNum borrow = num("1000000000000000000000000");
    // 2^96 has four words. The borrow passes three zero words and clears the top one, which must
    // then be dropped.
    BigNum::sub(borrow, BigNum(1));
    EXPECT_EQ(text(borrow), std::string(24, 'f'));
    EXPECT_EQ(borrow.size(), 3u);

    BigNum m = num("ffffffffffffffff");
    BigNum::mulWord(m, 486662);
    EXPECT_EQ(text(m), "76d05fffffffffff892fa");

    BigNum r = num("123456789abcdef0123");
    // The number has three words, so this shift removes exactly all of them and the next one asks
    // for more than there are.
    BigNum::shiftRightWords(r, 3);
    EXPECT_TRUE(r.isZero());
    BigNum r2 = num("123456789abcdef0123");
    BigNum::shiftRightWords(r2, 10);
    EXPECT_TRUE(r2.isZero());
    BigNum one(1);
    BigNum::shiftRight(one, 1);
    EXPECT_TRUE(one.isZero());
    BigNum h = num("3");
    BigNum::halve(h);
    EXPECT_EQ(text(h), "1");
    BigNum zero;
    // Shifting zero must not add words, or the result would break the normal form.
    BigNum::shiftLeft(zero, 100);
    EXPECT_TRUE(zero.isZero());
    EXPECT_EQ(zero.size(), 1u);
}

TEST(BigNum, DivisionEdgeCases)
{
    BigNum q, r;
    BigNum::divMod(num("5"), num("7"), &q, &r);
    EXPECT_EQ(text(q), "0");
    EXPECT_EQ(text(r), "5");
    BigNum::divMod(num("abcdef0123456789"), num("abcdef0123456789"), &q, &r);
    EXPECT_EQ(text(q), "1");
    EXPECT_EQ(text(r), "0");
    // Either output may be left out.
    BigNum onlyR;
    BigNum::divMod(num("64"), num("7"), nullptr, &onlyR);
    EXPECT_EQ(text(onlyR), "2");
    BigNum onlyQ;
    BigNum::divMod(num("64"), num("7"), &onlyQ, nullptr);
    EXPECT_EQ(text(onlyQ), "e");
    // A quotient digit whose estimate is one too large even after the two-word
    // test, so the multiple must be added back (values from Python).
    BigNum a = num("800000000000000000000003"), d = num("200000000000000000000001");
    // The leading digits suggest 8 / 2 = 4, but 4 * d ends in 4 and exceeds a by one; the digit
    // must drop to 3, leaving 2 * 2^92.
    BigNum::divMod(a, d, &q, &r);
    EXPECT_EQ(text(q), "3");
    EXPECT_EQ(text(r), "200000000000000000000000");
}

TEST(BigNum, ModularInverse)
{
    BigNum p = p25519();
    BigNum inv = BigNum::modInverse(BigNum(3), p);
    BigNum prod, rem;
    BigNum::mul(prod, inv, BigNum(3));
    BigNum::divMod(prod, p, nullptr, &rem);
    EXPECT_EQ(text(rem), "1");
    // Zero is the answer when there is no inverse. The modulus and twice the modulus are both 0
    // after reduction, so they must give it too.
    EXPECT_TRUE(BigNum::modInverse(BigNum(0), p).isZero());
    EXPECT_TRUE(BigNum::modInverse(p, p).isZero());
    BigNum twoP(p);
    BigNum::add(twoP, p);
    EXPECT_TRUE(BigNum::modInverse(twoP, p).isZero());
    // a above the modulus is reduced first.
    BigNum a(p);
    BigNum::add(a, BigNum(3));
    EXPECT_EQ(text(BigNum::modInverse(a, p)), text(inv));
}

TEST(BigNum, CopyAndMove)
{
    BigNum a = num("123456789abcdef0");
    BigNum b(a);
    EXPECT_EQ(text(b), text(a));
    BigNum c(static_cast<BigNum&&>(a));
    // A moved-from number has no words, unlike zero, which has one. The assignment below must make
    // it usable again.
    EXPECT_TRUE(a.empty());
    EXPECT_EQ(text(c), text(b));
    a = c;
    EXPECT_EQ(text(a), text(c));
    a = a;
    EXPECT_EQ(text(a), text(c));
}

TEST(BigNumDeathTest, DivisionByZeroIsAProgrammingError)
{
    BigNum q, r;
    // The empty pattern matches any output, so only the process ending counts.
    EXPECT_DEATH(BigNum::divMod(BigNum(5), BigNum(0), &q, &r), "");
}
