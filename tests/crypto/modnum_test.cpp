// Residues modulo 2^255 - 19: the folding reduction, field operations and
// inverse. Modular powers are checked against Python in bignum_test.
#include <gtest/gtest.h>

#include "crypto/modnum.h"
#include "bignum_text.h"
#include "vectors.h"

using namespace testvectors;

namespace {

BigNum pMinus(uint32_t k)
{
    BigNum r(p25519());
    BigNum::sub(r, BigNum(k));
    return r;
}

}  // namespace

TEST(P25519Reducer, ReducesToTheCanonicalResidue)
{
    P25519Reducer reducer;
    const BigNum& p = p25519();
    EXPECT_EQ(text(p), "7f" + std::string(60, 'f') + "ed");
    BigNum twoPMinus1(p);
    BigNum::add(twoPMinus1, pMinus(1));
    BigNum pm1Squared;
    BigNum::sqr(pm1Squared, pMinus(1));
    BigNum two256(1), two511(1);
    BigNum::shiftLeft(two256, 256);
    BigNum::shiftLeft(two511, 511);
    struct Case {
        BigNum in;
        std::string out;
    } cases[] = {
        {p, "0"},
        {twoPMinus1, text(pMinus(1))},
        {num(std::string(64, 'f')), "25"},  // eight words, no folding: 37
        {pm1Squared, "1"},
        {two256, "26"},
        {two511, "2d2"},
        {num(std::string(128, 'f')), "5a3"},  // (2^512 - 1) mod p, from Python
        {BigNum(5), "5"},
    };
    for (auto& c : cases) {
        BigNum x = c.in;
        reducer.reduce(x);
        EXPECT_EQ(text(x), c.out) << text(c.in);
    }
}

TEST(ModNum, FieldOperations)
{
    P25519Reducer reducer;
    const BigNum& p = p25519();
    ModNum x = reducer.toElement(num("123456789abcdef0123456789abcdef"));
    ModNum negX = reducer.toElement(p);
    ModNum::sub(negX, x);  // p - x, taken on the integers as p is not reduced yet
    ModNum sum(x);
    ModNum::add(sum, negX);
    EXPECT_EQ(text(sum.value), "0");
    ModNum same(x);
    ModNum::sub(same, x);
    EXPECT_EQ(text(same.value), "0");
    ModNum zero = reducer.toElement(BigNum(0));
    ModNum::sub(zero, reducer.toElement(BigNum(1)));
    EXPECT_EQ(text(zero.value), text(pMinus(1)));

    ModNum big = reducer.toElement(pMinus(12345));
    ModNum small(big), viaMul;
    ModNum::mulSmall(small, 486662);
    ModNum::mul(viaMul, big, reducer.toElement(BigNum(486662)));
    EXPECT_EQ(text(small.value), text(viaMul.value));
    EXPECT_EQ(viaMul.reducer, &reducer);

    ModNum sq, mm;
    ModNum::sqr(sq, big);
    ModNum::mul(mm, big, big);
    EXPECT_EQ(text(sq.value), text(mm.value));
    // (p - 12345)^2 = 12345^2 mod p
    EXPECT_EQ(text(sq.value), text(BigNum(12345u * 12345u)));
}

TEST(ModNum, InverseAndPowerCornerCases)
{
    P25519Reducer reducer;
    ModNum three = reducer.toElement(BigNum(3));
    ModNum copy(three);
    ModNum inv = ModNum::inverse(copy);
    ModNum one;
    ModNum::mul(one, inv, three);
    EXPECT_EQ(text(one.value), "1");
    ModNum zero = reducer.toElement(BigNum(0));
    EXPECT_EQ(text(ModNum::inverse(zero).value), "0");

    // Exponent 0 gives 1; exponents of 1 to 3 bits, checked by hand.
    ModNum g = reducer.toElement(BigNum(7));
    EXPECT_EQ(text(ModNum::pow(g, BigNum(0), reducer).value), "1");
    EXPECT_EQ(text(ModNum::pow(g, BigNum(1), reducer).value), "7");
    EXPECT_EQ(text(ModNum::pow(g, BigNum(5), reducer).value), text(BigNum(16807)));
    // g^((p-5)/8) by plain square-and-multiply.
    BigNum e(p25519());
    BigNum::sub(e, BigNum(5));
    BigNum::shiftRight(e, 3);
    ModNum plain = reducer.toElement(BigNum(1));
    for (uint32_t w = e.size(); w-- > 0;)
        for (int b = 31; b >= 0; --b) {
            ModNum t;
            ModNum::sqr(t, plain);
            plain = t;
            if ((e[w] >> b) & 1) {
                ModNum::mul(t, plain, g);
                plain = t;
            }
        }
    EXPECT_EQ(text(ModNum::pow(g, e, reducer).value), text(plain.value));
}

TEST(ModNum, PlaceholderUntilGivenAField)
{
    ModNum empty;
    EXPECT_EQ(empty.reducer, &PlainReducer::instance());
    EXPECT_TRUE(empty.isZero());
    P25519Reducer reducer;
    ModNum a = reducer.toElement(BigNum(2)), b = reducer.toElement(BigNum(3));
    ModNum::mul(empty, a, b);
    EXPECT_EQ(empty.reducer, &reducer);
    EXPECT_EQ(text(empty.value), "6");
    // toInteger hands the value over and leaves the element empty.
    BigNum v = reducer.toInteger(empty);
    EXPECT_EQ(text(v), "6");
    EXPECT_TRUE(empty.value.empty());
}

// The stop logs "ASSERT in" on the log stream (standard output), which a death
// test does not see: it checks the stop itself.
TEST(ModNumDeathTest, ResiduesOfDifferentFieldsNeverMix)
{
    P25519Reducer reducer;
    ModNum a = reducer.toElement(BigNum(2));
    ModNum placeholder;
    EXPECT_DEATH(ModNum::add(a, placeholder), "");
    EXPECT_DEATH(ModNum::sub(a, placeholder), "");
    ModNum r;
    EXPECT_DEATH(ModNum::mul(r, a, placeholder), "");
}
