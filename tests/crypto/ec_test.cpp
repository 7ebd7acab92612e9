// The curve of Curve25519 in Weierstrass form: RFC 7748's X25519 vectors
// computed through the curve's own route (u and parity in, scalar
// multiplication, u out), small-order points, encodings and the group law.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

#include "crypto/ec.h"
#include "bignum_text.h"
#include "vectors.h"

using namespace testvectors;

namespace {

std::string hexOf(const vector<unsigned char>& v)
{
    return toHex(v.begin(), v.size());
}

// Affine (x, y) of a point as text, leaving the point itself intact.
std::string affine(Curve& curve, const ECPoint& p)
{
    if (p.isInfinity())
        return "infinity";
    ECPoint copy = p;
    BigNum x, y;
    curve.toAffine(copy, x, y);
    return text(x) + "," + text(y);
}

// RFC 7748 X25519 through the curve: the scalar clamped as the RFC does, both
// byte strings turned from little- to big-endian, u decoded with parity 0 (the
// u of k*P does not depend on it). Returns false when u is refused.
bool x25519(const Bytes& scalarLE, const Bytes& uLE, Bytes& outLE)
{
    Bytes k = scalarLE;
    k[0] &= 248;
    k[31] &= 127;
    k[31] |= 64;
    std::reverse(k.begin(), k.end());
    Bytes u = uLE;
    u[31] &= 127;
    std::reverse(u.begin(), u.end());
    u.push_back(0);
    Curve curve;
    ECPoint point = curve.decodePoint(u.data(), 33);
    if (!curve.isValidPoint(point))
        return false;
    ECPoint r = curve.scalarMultiply(BigNum::fromBytes(k.data(), 32), point);
    vector<unsigned char> x = curve.pointXBytes(r);
    outLE.assign(32 - x.size(), 0);
    outLE.insert(outLE.end(), x.begin(), x.end());
    std::reverse(outLE.begin(), outLE.end());
    return true;
}

// Right-to-left double-and-add, the plainest possible reference.
ECPoint doubleAndAdd(Curve& curve, const BigNum& k, const ECPoint& p)
{
    ModNum t[5];
    ECPoint r;  // infinity
    ECPoint d = p;
    for (uint32_t w = 0; w < k.size(); ++w)
        for (int b = 0; b < 32; ++b) {
            if ((k[w] >> b) & 1)
                curve.addPoint(r, d, t);
            curve.doublePoint(d, t);
        }
    return r;
}

BigNum aThird()
{
    BigNum inv = BigNum::modInverse(BigNum(3), p25519()), prod, r;
    BigNum::mul(prod, inv, BigNum(486662));
    BigNum::divMod(prod, p25519(), nullptr, &r);
    return r;
}

}  // namespace

TEST(Curve, Rfc7748VectorsThroughTheCurve)
{
    auto records = readRecords(cryptographyVectors("asymmetric/X25519/rfc7748.txt"));
    ASSERT_EQ(records.size(), 3u);
    for (const auto& r : records) {
        Bytes out;
        bool accepted = x25519(hex(r["INPUT_SCALAR"]), hex(r["INPUT_U"]), out);
        if (r["COUNT"] == "2") {
            // This u lies on the twist: there is no curve point to decode.
            EXPECT_FALSE(accepted);
        } else {
            ASSERT_TRUE(accepted) << r["COUNT"];
            EXPECT_EQ(toHex(out), r["OUTPUT_U"]) << r["COUNT"];
        }
    }
}

TEST(Curve, Rfc7748DiffieHellmanAndIteration)
{
    // Section 6.1: both sides' public keys and the shared secret.
    const Bytes alice = hex("77076d0a7318a57d3c16c17251b26645df4c2f87ebc0992ab177fba51db92c2a");
    const Bytes bob = hex("5dab087e624a8a4b79e17f8b83800ee66f3bb1292618b6fd1c2f8b27ff88e0eb");
    Bytes nine(32, 0);
    nine[0] = 9;
    Bytes alicePub, bobPub, s1, s2;
    ASSERT_TRUE(x25519(alice, nine, alicePub));
    ASSERT_TRUE(x25519(bob, nine, bobPub));
    EXPECT_EQ(toHex(alicePub), "8520f0098930a754748b7ddcb43ef75a0dbf3a0d26381af4eba4a98eaa9b4e6a");
    EXPECT_EQ(toHex(bobPub), "de9edb7d7b7dc1b4d35b61c2ece435373f8343c85b78674dadfc7e146f882b4f");
    ASSERT_TRUE(x25519(alice, bobPub, s1));
    ASSERT_TRUE(x25519(bob, alicePub, s2));
    EXPECT_EQ(toHex(s1), "4a5d9d5ba4ce2de1728e3bf480350f25e07e21c947d19e3376f09b3c1e161742");
    EXPECT_EQ(toHex(s2), toHex(s1));

    // Section 5.2's iteration: k and u both start at 9; after 1000 rounds.
    Bytes k = nine, u = nine;
    for (int i = 1; i <= 1000; ++i) {
        Bytes out;
        ASSERT_TRUE(x25519(k, u, out)) << i;
        u = k;
        k = out;
        if (i == 1) {
            EXPECT_EQ(toHex(k), "422c8e7a6227d7bca1350b3e2bb7279f7897b87bb6854b783c60e80311ae3079");
        }
    }
    EXPECT_EQ(toHex(k), "684cf59ba83309552800ef566f2f4d3c1c3887c49360e3875f2eb94d99532c51");
}

TEST(Curve, BasePointAndItsEncoding)
{
    Curve curve;
    ECPoint g = curve.basePoint();
    ASSERT_FALSE(g.isInfinity());
    EXPECT_TRUE(curve.isValidPoint(g));
    ECPoint copy = g;
    int parity = -1;
    BigNum u = curve.affineU(copy, &parity);
    EXPECT_EQ(text(u), "9");
    EXPECT_EQ(parity, 0);
    ECPoint again = g;
    vector<unsigned char> enc = curve.encodePoint(again);
    EXPECT_EQ(hexOf(enc), std::string(62, '0') + "09" + "00");
    ECPoint g2 = g;
    EXPECT_EQ(hexOf(curve.pointXBytes(g2)), "09");
    // The base point's order.
    EXPECT_EQ(text(Curve::order()), "1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3ed");
}

TEST(Curve, ScalarMultiplicationAgreesWithDoubleAndAdd)
{
    Curve curve;
    ECPoint g = curve.basePoint();
    EXPECT_EQ(affine(curve, curve.scalarMultiply(BigNum(1), g)), affine(curve, g));
    EXPECT_TRUE(curve.scalarMultiply(BigNum(0), g).isInfinity());
    EXPECT_TRUE(curve.scalarMultiply(Curve::order(), g).isInfinity());
    ECPoint three = g;
    ModNum t[5];
    for (int i = 0; i < 3; ++i)
        curve.doublePoint(three, t);
    EXPECT_EQ(affine(curve, curve.scalarMultiply(BigNum(8), g)), affine(curve, three));
    // Scalars of 1, 2, 3 and 8 words, with leading zero bits and trailing
    // partial windows of every length.
    const char* scalars[] = {
        "1",
        "2",
        "3",
        "5",
        "7",
        "f",
        "10",
        "11",
        "1f",
        "deadbeef",
        "80000001",
        "123456789",
        "fffffffffff",
        "1234567890abcdef1234",
        "ffffffffffffffffffffffff",
        "0fedcba9876543210fedcba9876543210fedcba9876543210fedcba98765432",
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
        "1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3ee",
    };
    for (const char* s : scalars) {
        BigNum k = num(s);
        EXPECT_EQ(affine(curve, curve.scalarMultiply(k, g)), affine(curve, doubleAndAdd(curve, k, g))) << s;
    }
}

// The ladder meets its awkward cases where k P or (k + 1) P is infinity,
// where P has small order or a Z other than 1, and on scalars of every length:
// each is checked against the plain double-and-add.
TEST(Curve, ScalarMultiplicationAgreesWithDoubleAndAddOnEdgesAndRandomScalars)
{
    Curve curve;
    ECPoint g = curve.basePoint();
    std::vector<std::pair<std::string, ECPoint>> points;
    points.push_back({"G", g});
    points.push_back({"77 G (Z not 1)", curve.scalarMultiply(BigNum(77), g)});
    points.push_back({"order 2", curve.fromAffine(aThird(), BigNum(0))});
    points.push_back({"order 4", curve.liftX(BigNum(1), 1)});
    ECPoint eight = curve.liftX(num("b8495f16056286fdb1329ceb8d09da6ac49ff1fae35616aeb8413b7c7aebe0"), 0);
    points.push_back({"order 8", eight});
    ECPoint mixed = g;
    ModNum t[5];
    curve.addPoint(mixed, eight, t);
    points.push_back({"G + order 8 (Z not 1)", mixed});

    std::vector<std::string> scalars = {
        "0",
        "1",
        "2",
        "3",
        "6",
        "7",
        "8",
        "9",
        "1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3eb",  // order - 2
        "1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3ec",  // order - 1
        "1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3ed",  // order
        "1000000000000000000000000000000014def9dea2f79cd65812631a5cf5d3ef",  // order + 2
        "2000000000000000000000000000000029bdf3bd45ef39acb024c634b9eba7da",  // 2 order
        "8000000000000000000000000000000000000000000000000000000000000000",
        "7fffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
        "ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",
        "ffffffff00000000ffffffff00000000ffffffff00000000ffffffff00000000",
        "00000000ffffffffffffffffffffffffffffffffffffffffffffffff00000001",
        "fffffffffffffffffffffffffffffffe",
        "1ffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffffff",  // nine words
    };
    auto check = [&](const std::pair<std::string, ECPoint>& point, const std::string& s) {
        BigNum k = num(s);
        EXPECT_EQ(affine(curve, curve.scalarMultiply(k, point.second)),
                  affine(curve, doubleAndAdd(curve, k, point.second)))
            << point.first << " times " << s;
    };
    for (const auto& point : points)
        for (const std::string& s : scalars)
            check(point, s);
    // Random scalars on a point of large order, with Z 1 and not; the plain
    // reference is slow, so not on every point.
    std::mt19937 random(20261215);
    for (int i = 0; i < 24; ++i) {
        std::string s;
        for (int j = 0; j < 64; ++j)
            s += "0123456789abcdef"[random() % 16];
        check(points[0], s);
        check(points.back(), s);
    }
}

TEST(Curve, DecodingRefusals)
{
    Curve curve;
    Bytes enc(33, 0);
    enc[31] = 9;
    EXPECT_FALSE(curve.decodePoint(enc.data(), 33).isInfinity());
    EXPECT_TRUE(curve.decodePoint(enc.data(), 32).isInfinity());
    Bytes longer = enc;
    longer.push_back(0);
    EXPECT_TRUE(curve.decodePoint(longer.data(), 34).isInfinity());
    // u = 0: g(u) = 0, refused.
    Bytes zero(33, 0);
    EXPECT_TRUE(curve.decodePoint(zero.data(), 33).isInfinity());
    // u = 2 is on the twist (no square root of u^3 + A u^2 + u).
    Bytes two(33, 0);
    two[31] = 2;
    EXPECT_TRUE(curve.decodePoint(two.data(), 33).isInfinity());
    EXPECT_FALSE(curve.isValidPoint(curve.decodePoint(two.data(), 33)));
}

TEST(Curve, EncodeDecodeRoundTripAndParity)
{
    Curve curve;
    ECPoint g = curve.basePoint();
    for (uint32_t k : {2u, 3u, 1000u, 123456789u}) {
        ECPoint p = curve.scalarMultiply(BigNum(k), g);
        std::string expected = affine(curve, p);
        ECPoint copy = p;
        vector<unsigned char> enc = curve.encodePoint(copy);
        ASSERT_EQ(enc.size(), 33u);
        ECPoint back = curve.decodePoint(enc);
        EXPECT_EQ(affine(curve, back), expected) << k;
        // Any parity byte other than 0 and 1 gives p minus the root that the
        // square-root step finds (g v (c v^2 - 1), c = 2g, v = c^((p-5)/8)),
        // whichever parity that root has.
        BigNum u = BigNum::fromBytes(enc.begin(), 32);
        P25519Reducer reducer;
        ModNum x = reducer.toElement(u), x2, g, t(x), c, v2, cv2, s, root;
        ModNum::mulSmall(t, 486662);
        ModNum::sqr(x2, x);
        ModNum::add(t, x2);
        ModNum::add(t, reducer.toElement(BigNum(1)));
        ModNum::mul(g, t, x);
        c = g;
        ModNum::add(c, g);
        BigNum e(p25519());
        BigNum::sub(e, BigNum(5));
        BigNum::shiftRight(e, 3);
        ModNum v = ModNum::pow(c, e, reducer);
        ModNum::sqr(v2, v);
        ModNum::mul(cv2, c, v2);
        ModNum::sub(cv2, reducer.toElement(BigNum(1)));
        ModNum::mul(s, cv2, v);
        ModNum::mul(root, s, g);
        BigNum expectedY(p25519());
        BigNum::sub(expectedY, root.value);
        for (unsigned char bad : {2, 7, 255}) {
            enc[32] = bad;
            ECPoint other = curve.decodePoint(enc);
            BigNum ox, oy;
            curve.toAffine(other, ox, oy);
            EXPECT_EQ(text(oy), text(expectedY)) << k << " parity byte " << int(bad);
        }
    }
}

TEST(Curve, SmallOrderPointsAreNotValid)
{
    Curve curve;
    EXPECT_FALSE(curve.isValidPoint(ECPoint()));
    EXPECT_FALSE(curve.isValidPoint(curve.scalarMultiply(BigNum(0), curve.basePoint())));
    // Order 2: (u, v) = (0, 0), in Weierstrass form (A/3, 0).
    ECPoint two = curve.fromAffine(aThird(), BigNum(0));
    EXPECT_FALSE(two.isInfinity());
    EXPECT_FALSE(curve.isValidPoint(two));
    // Order 4 (u = 1) and order 8 (two u values; orders checked in Python).
    const char* us[] = {"1", "b8495f16056286fdb1329ceb8d09da6ac49ff1fae35616aeb8413b7c7aebe0",
                        "57119fd0dd4e22d8868e1c58c45c44045bef839c55b1d0b1248c50a3bc959c5f"};
    for (const char* u : us) {
        for (int parity : {0, 1}) {
            ECPoint p = curve.liftX(num(u), parity);
            ASSERT_FALSE(p.isInfinity()) << u;
            EXPECT_FALSE(curve.isValidPoint(p)) << u;
            ECPoint four = p;
            ModNum t[5];
            curve.doublePoint(four, t);
            curve.doublePoint(four, t);
            EXPECT_EQ(four.isInfinity(), std::string(u) == "1") << u;
        }
    }
    // A point of large order plus one of order 8 is valid again.
    ECPoint mixed = curve.basePoint();
    ModNum t[5];
    curve.addPoint(mixed, curve.liftX(num(us[1]), 0), t);
    EXPECT_TRUE(curve.isValidPoint(mixed));
}

TEST(Curve, GroupLaw)
{
    Curve curve;
    ModNum t[5];
    ECPoint g = curve.basePoint();
    ECPoint p = curve.scalarMultiply(BigNum(77), g);
    ECPoint p2 = p;  // Z is not 1 here: negation goes through affine form
    ECPoint neg = curve.negatePoint(p2);
    ECPoint sum = p;
    curve.addPoint(sum, neg, t);
    EXPECT_TRUE(sum.isInfinity());
    ECPoint dbl = p;
    curve.addPoint(dbl, p, t);
    EXPECT_EQ(affine(curve, dbl), affine(curve, curve.scalarMultiply(BigNum(154), g)));
    ECPoint self = p;
    curve.addPoint(self, self, t);
    EXPECT_EQ(affine(curve, self), affine(curve, dbl));
    ECPoint inf;
    ECPoint withInf = p;
    curve.addPoint(withInf, inf, t);
    EXPECT_EQ(affine(curve, withInf), affine(curve, p));
    ECPoint fromInf;
    curve.addPoint(fromInf, p, t);
    EXPECT_EQ(affine(curve, fromInf), affine(curve, p));
    // Negation of a Z = 1 point works on the integers.
    ECPoint negG = curve.negatePoint(g);
    ECPoint back = g;
    curve.addPoint(back, negG, t);
    EXPECT_TRUE(back.isInfinity());
    EXPECT_EQ(affine(curve, curve.negatePoint(negG)), affine(curve, g));
}

TEST(Curve, ShortUCoordinates)
{
    Curve curve;
    ECPoint g = curve.basePoint();
    // Search a few multiples for one whose u has a zero top byte.
    for (uint32_t k = 2; k < 2000; ++k) {
        ECPoint p = curve.scalarMultiply(BigNum(k), g);
        ECPoint a = p, b = p;
        vector<unsigned char> x = curve.pointXBytes(a);
        if (x.size() >= 32)
            continue;
        vector<unsigned char> enc = curve.encodePoint(b);
        EXPECT_EQ(enc.size(), 33u);
        EXPECT_EQ(enc[0], 0);
        EXPECT_EQ(hexOf(enc).substr(2 * (32 - x.size()), 2 * x.size()), hexOf(x));
        return;
    }
    FAIL() << "no short u among the first multiples";
}
