// The 51-bit-limb field of 2^255 - 19 against the general big-number
// arithmetic: every operation on operands at the edges of the limb bounds
// (p - 1, 2^255 - 1, values at or above p below 2^256) and long chains that
// never bring their limbs back to canonical form in between.
#include <gtest/gtest.h>

#include <random>

#include "crypto/ec.h"
#include "crypto/fe25519.h"
#include "crypto/key_exchange.h"
#include "crypto/modnum.h"
#include "bignum_text.h"

using namespace testvectors;

namespace {

BigNum reduced(const BigNum& x)
{
    BigNum r;
    BigNum::divMod(x, p25519(), nullptr, &r);
    return r;
}

BigNum mulModP(const BigNum& a, const BigNum& b)
{
    BigNum r;
    BigNum::mul(r, a, b);
    return reduced(r);
}

BigNum addModP(const BigNum& a, const BigNum& b)
{
    BigNum r(a);
    BigNum::add(r, b);
    return reduced(r);
}

BigNum subModP(const BigNum& a, const BigNum& b)
{
    BigNum r(reduced(a));
    BigNum::add(r, p25519());
    BigNum::sub(r, reduced(b));
    return reduced(r);
}

BigNum big(const Fe25519& x)
{
    BigNum r;
    fe25519::toBigNum(r, x);
    return r;
}

Fe25519 fe(const BigNum& x)
{
    Fe25519 r;
    fe25519::fromBigNum(r, x);
    return r;
}

std::vector<BigNum> edgeValues()
{
    std::vector<BigNum> v;
    for (const char* h :
         {"0", "1", "2", "13", "26", "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffec",
          "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffed",
          "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffee",
          "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
          "8000000000000000000000000000000000000000000000000000000000000000",
          "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff", "7ffffffffffff",
          "8000000000000", "fffffffffffff0000000000000"})
        v.push_back(num(h));
    std::mt19937 rng(7);
    for (int i = 0; i < 40; ++i) {
        unsigned char b[32];
        for (unsigned char& c : b)
            c = (unsigned char)rng();
        v.push_back(BigNum::fromBytes(b, 32));
    }
    return v;
}

TEST(Field25519, OperationsMatchTheGeneralArithmetic)
{
    std::vector<BigNum> v = edgeValues();
    for (const BigNum& a : v) {
        EXPECT_EQ(text(big(fe(a))), text(reduced(a))) << text(a);
        Fe25519 r;
        fe25519::sqr(r, fe(a));
        EXPECT_EQ(text(big(r)), text(mulModP(a, a))) << text(a);
        fe25519::mulSmall(r, fe(a), 0xFFFFFFFFu);
        EXPECT_EQ(text(big(r)), text(mulModP(a, BigNum(0xFFFFFFFFu)))) << text(a);
        // Halving then doubling comes back; halving an odd residue adds p first.
        fe25519::halve(r, fe(a));
        EXPECT_EQ(text(addModP(big(r), big(r))), text(reduced(a))) << text(a);
        EXPECT_EQ(fe25519::isZero(fe(a)), reduced(a).isZero()) << text(a);
        for (const BigNum& b : v) {
            fe25519::mul(r, fe(a), fe(b));
            ASSERT_EQ(text(big(r)), text(mulModP(a, b))) << text(a) << " * " << text(b);
            fe25519::add(r, fe(a), fe(b));
            ASSERT_EQ(text(big(r)), text(addModP(a, b))) << text(a) << " + " << text(b);
            fe25519::sub(r, fe(a), fe(b));
            ASSERT_EQ(text(big(r)), text(subModP(a, b))) << text(a) << " - " << text(b);
        }
    }
}

TEST(Field25519, LongChainsStayWithinTheLimbBounds)
{
    // Results feed the next step unreduced, the way the point formulas use them.
    std::vector<BigNum> v = edgeValues();
    for (size_t start = 0; start < v.size(); start += 7) {
        Fe25519 x = fe(v[start]), y = fe(v[(start + 3) % v.size()]);
        BigNum bx = reduced(v[start]), by = reduced(v[(start + 3) % v.size()]);
        for (int i = 0; i < 300; ++i) {
            Fe25519 t;
            switch (i % 5) {
            case 0:
                fe25519::sub(t, x, y);
                bx = subModP(bx, by);
                break;
            case 1:
                fe25519::mul(t, x, y);
                bx = mulModP(bx, by);
                break;
            case 2:
                fe25519::add(t, x, x);
                bx = addModP(bx, bx);
                break;
            case 3:
                fe25519::sqr(t, x);
                bx = mulModP(bx, bx);
                break;
            default:
                fe25519::mulSmall(t, x, 486662);
                bx = mulModP(bx, BigNum(486662));
                break;
            }
            x = t;
            std::swap(x, y);
            std::swap(bx, by);
        }
        EXPECT_EQ(text(big(x)), text(bx));
        EXPECT_EQ(text(big(y)), text(by));
    }
}

TEST(Field25519, ProductsTakeUncarriedSums)
{
    // Sums of up to three results that were never carried, as the point
    // formulas feed them to products and squares.
    std::vector<BigNum> v = edgeValues();
    for (const BigNum& a : v)
        for (size_t j = 0; j < v.size(); j += 5) {
            const BigNum& b = v[j];
            Fe25519 x, y, r;
            fe25519::sqr(x, fe(a));  // a result, limbs just past 51 bits
            fe25519::sqr(y, fe(b));
            fe25519::addLazy(r, x, x);
            fe25519::addLazy(r, r, y);
            BigNum sum = addModP(addModP(mulModP(a, a), mulModP(a, a)), mulModP(b, b));
            Fe25519 p;
            fe25519::mul(p, r, r);
            ASSERT_EQ(text(big(p)), text(mulModP(sum, sum))) << text(a) << " " << text(b);
            fe25519::sqr(p, r);
            ASSERT_EQ(text(big(p)), text(mulModP(sum, sum))) << text(a) << " " << text(b);
            fe25519::mul(p, r, fe(b));
            ASSERT_EQ(text(big(p)), text(mulModP(sum, b))) << text(a) << " " << text(b);
        }
}

TEST(Field25519, ZeroScalarGivesInfinityOnTheCurvesField)
{
    Curve curve;
    ECPoint r = curve.scalarMultiply(BigNum(0), curve.basePoint());
    EXPECT_TRUE(r.isInfinity());
    EXPECT_NE(r.X.reducer, static_cast<Reducer*>(&PlainReducer::instance()));
    EXPECT_EQ(r.X.reducer, r.Z.reducer);
    // Encoding it stays inside the residues' own blocks.
    vector<unsigned char> bytes = curve.encodePoint(r);
    EXPECT_EQ(bytes.size(), 33u);
    // A login whose random bytes are all zero computes without touching
    // memory it does not own.
    unsigned char zeros[32] = {0};
    KeyExchange e = createKeyExchange("admin", "secret", zeros);
    EXPECT_EQ(keyExchangeHello(e).size() > 0, true);
}

}  // namespace
