#include "crypto/ec.h"

#include "crypto/fe25519.h"

namespace {

const unsigned char WEIERSTRASS_A[32] = {
    0x2a, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa,
    0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0xaa, 0x98, 0x49, 0x14, 0xa1, 0x44,
};

const unsigned char ORDER[32] = {
    0x10, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    0x14, 0xde, 0xf9, 0xde, 0xa2, 0xf7, 0x9c, 0xd6, 0x58, 0x12, 0x63, 0x1a, 0x5c, 0xf5, 0xd3, 0xed,
};

const uint32_t MONTGOMERY_A = 486662;

}  // namespace

namespace {

// -a of the Weierstrass form and A / 3 of the Montgomery form, worked out once.
struct CurveConstants {
    BigNum minusA;
    BigNum aThird;
    CurveConstants()
    {
        const BigNum& p = p25519();
        minusA = p;
        BigNum::sub(minusA, BigNum::fromBytes(WEIERSTRASS_A, 32));
        BigNum t;
        BigNum::mul(t, BigNum::modInverse(BigNum(3), p), BigNum(MONTGOMERY_A));
        BigNum::divMod(t, p, nullptr, &aThird);
    }
};

const CurveConstants& constants()
{
    static const CurveConstants c;
    return c;
}

}  // namespace

Curve::Curve() : p_(p25519()), reducer_(new P25519Reducer)
{
    minusA_ = reducer_->toElement(constants().minusA);
    aThird_ = reducer_->toElement(constants().aThird);
}

Curve::~Curve()
{
    delete reducer_;
}

BigNum Curve::order()
{
    return BigNum::fromBytes(ORDER, 32);
}

void Curve::halve(ModNum& h)
{
    if (h.value.isOdd())
        BigNum::add(h.value, p_);
    BigNum::shiftRight(h.value, 1);
}

ECPoint Curve::liftX(const BigNum& u, int parity)
{
    ModNum x = reducer_->toElement(u);
    // g = u^3 + A u^2 + u
    ModNum t(x), x2, s, g;
    ModNum::mulSmall(t, MONTGOMERY_A);
    ModNum::sqr(x2, x);
    ModNum::add(t, x2);
    ModNum::add(t, reducer_->toTemporary(BigNum(1)));
    ModNum::mul(g, t, x);
    if (g.isZero())
        return ECPoint();

    // Square root for p = 5 (mod 8) (Atkin): c = 2g, v = c^((p-5)/8),
    // y = g v (c v^2 - 1).
    ModNum c(g);
    ModNum::add(c, g);
    BigNum e(p_);
    BigNum::sub(e, BigNum(5));
    BigNum::shiftRight(e, 3);
    ModNum v = ModNum::pow(c, e, *reducer_);
    ModNum v2, i, y;
    ModNum::sqr(v2, v);
    ModNum::mul(i, c, v2);
    ModNum::sub(i, reducer_->toTemporary(BigNum(1)));
    ModNum::mul(s, i, v);
    ModNum::mul(y, s, g);
    ModNum check;
    ModNum::sqr(check, y);
    if (check.value != g.value)
        return ECPoint();

    BigNum n = reducer_->toInteger(y);
    if (int(n[0] & 1) != parity) {
        BigNum flipped(p_);
        BigNum::sub(flipped, n);
        n = static_cast<BigNum&&>(flipped);
    }
    ECPoint point;
    point.X = x;
    ModNum::add(point.X, aThird_);
    point.Y = reducer_->toElement(n);
    point.Z = reducer_->toElement(BigNum(1));
    return point;
}

ECPoint Curve::decodePoint(const unsigned char* bytes, uint32_t length)
{
    if (length != 33)
        return ECPoint();
    return liftX(BigNum::fromBytes(bytes, 32), bytes[32]);
}

BigNum Curve::affineU(ECPoint& point, int* parity)
{
    ModNum zi = ModNum::inverse(point.Z);
    ModNum zi2, x;
    ModNum::sqr(zi2, zi);
    ModNum::mul(x, point.X, zi2);
    ModNum::sub(x, aThird_);
    if (parity) {
        ModNum zi3, y;
        ModNum::mul(zi3, zi2, zi);
        ModNum::mul(y, point.Y, zi3);
        *parity = int(y.value[0] & 1);
    }
    return reducer_->toInteger(x);
}

vector<unsigned char> Curve::encodePoint(ECPoint& point)
{
    int parity = 0;
    BigNum u = affineU(point, &parity);
    vector<unsigned char> bytes = BigNum::toBytes(u);
    if (bytes.size() < 32)
        bytes.insert(bytes.begin(), 32 - bytes.size(), 0);
    bytes.push_back((unsigned char)parity);
    return bytes;
}

vector<unsigned char> Curve::pointXBytes(ECPoint& point)
{
    BigNum u = affineU(point, nullptr);
    return BigNum::toBytes(u);
}

void Curve::toAffine(ECPoint& point, BigNum& x, BigNum& y)
{
    ModNum zi = ModNum::inverse(point.Z);
    ModNum zi2, zi3, ax, ay;
    ModNum::sqr(zi2, zi);
    ModNum::mul(zi3, zi2, zi);
    ModNum::mul(ax, point.X, zi2);
    ModNum::mul(ay, point.Y, zi3);
    x = reducer_->toInteger(ax);
    y = reducer_->toInteger(ay);
}

ECPoint Curve::fromAffine(const BigNum& x, const BigNum& y)
{
    ECPoint point;
    point.X = reducer_->toElement(x);
    point.Y = reducer_->toElement(y);
    point.Z = reducer_->toElement(BigNum(1));
    return point;
}

ECPoint Curve::negatePoint(ECPoint& point)
{
    ECPoint source;
    if (point.Z.value.size() == 1 && point.Z.value[0] == 1) {
        source = point;
    } else {
        BigNum x, y;
        toAffine(point, x, y);
        source = fromAffine(x, y);
    }
    BigNum negY(p_);
    BigNum::sub(negY, source.Y.value);
    // p - 0 is p itself; keep the residue canonical.
    if (!BigNum::lessThan(negY, p_))
        BigNum::sub(negY, p_);
    source.Y = reducer_->toElement(negY);
    return source;
}

void Curve::doublePoint(ECPoint& P, ModNum* t)
{
    // IEEE P1363 A.10.4, for a general a.
    ModNum::sqr(t[3], P.Z);
    ModNum::sqr(t[4], t[3]);
    ModNum::mul(t[0], t[4], minusA_);
    ModNum::sqr(t[2], P.X);
    ModNum::mulSmall(t[2], 3);
    ModNum::sub(t[2], t[0]);  // M = 3 X^2 + a Z^4

    t[3] = P.Z;
    ModNum::mul(P.Z, t[3], P.Y);
    ModNum::add(P.Z, P.Z);  // Z' = 2 Y Z

    ModNum::add(P.Y, P.Y);
    ModNum::sqr(t[0], P.Y);   // 4 Y^2
    ModNum::sqr(t[1], t[0]);  // 16 Y^4
    halve(t[1]);              // 8 Y^4

    ModNum::mul(t[3], t[0], P.X);  // S = 4 X Y^2

    ModNum::sqr(P.X, t[2]);
    ModNum::sub(P.X, t[3]);
    ModNum::sub(P.X, t[3]);  // X' = M^2 - 2 S

    ModNum::sub(t[3], P.X);
    ModNum::mul(P.Y, t[3], t[2]);
    ModNum::sub(P.Y, t[1]);  // Y' = M (S - X') - 8 Y^4
}

void Curve::addPoint(ECPoint& P, const ECPoint& Q, ModNum* t)
{
    // IEEE P1363 A.10.5.
    if (Q.isInfinity())
        return;
    if (P.isInfinity()) {
        P = Q;
        return;
    }
    ModNum::sqr(t[2], Q.Z);
    ModNum::mul(t[4], P.X, t[2]);  // U1
    ModNum::mul(t[0], t[2], Q.Z);
    ModNum::mul(t[3], P.Y, t[0]);  // S1
    ModNum::sqr(t[1], P.Z);
    ModNum::mul(t[2], Q.X, t[1]);  // U2
    ModNum::mul(t[0], P.Z, t[1]);
    ModNum::mul(t[1], Q.Y, t[0]);  // S2

    ModNum::sub(t[3], t[1]);  // R = S1 - S2
    ModNum::add(t[1], t[1]);
    ModNum::add(t[1], t[3]);  // M = S1 + S2
    ModNum::sub(t[4], t[2]);  // W = U1 - U2
    ModNum::add(t[2], t[2]);
    ModNum::add(t[2], t[4]);  // T = U1 + U2

    if (t[4].isZero() && t[3].isZero()) {
        doublePoint(P, t);
        return;
    }
    ModNum::mul(t[0], Q.Z, P.Z);
    ModNum::mul(P.Z, t[0], t[4]);

    ModNum::mul(t[0], t[1], t[4]);  // M W
    ModNum::sqr(P.X, t[4]);         // W^2
    ModNum::mul(t[1], t[0], P.X);   // M W^3
    ModNum::mul(t[0], t[2], P.X);   // T W^2

    ModNum::sqr(P.X, t[3]);
    ModNum::sub(P.X, t[0]);  // X3 = R^2 - T W^2
    ModNum::sub(t[0], P.X);
    ModNum::sub(t[0], P.X);  // V = T W^2 - 2 X3

    ModNum::mul(P.Y, t[3], t[0]);
    ModNum::sub(P.Y, t[1]);
    halve(P.Y);  // Y3 = (V R - M W^3) / 2
}

namespace {

// The scalar multiplication runs on the 51-bit-limb field with the same
// formulas as doublePoint and addPoint; only its input and result are residues.
struct FePoint {
    Fe25519 X, Y, Z;
};

using namespace fe25519;

void feDouble(FePoint& P, const Fe25519& minusA)
{
    // The same point as doublePoint, by the cheaper route of squares:
    // S = 2 ((X + Y^2)^2 - X^2 - Y^4) = 4 X Y^2 and Z' = (Y + Z)^2 - Y^2 - Z^2 = 2 Y Z.
    Fe25519 xx, yy, yyyy, zz, s, m, t;
    sqr(xx, P.X);
    sqr(yy, P.Y);
    sqr(yyyy, yy);
    sqr(zz, P.Z);

    addLazy(t, P.X, yy);
    sqr(s, t);
    sub(s, s, xx);
    sub(s, s, yyyy);
    add(s, s, s);  // S = 4 X Y^2

    sqr(t, zz);
    mul(t, t, minusA);
    mulSmall(m, xx, 3);
    sub(m, m, t);  // M = 3 X^2 + a Z^4

    addLazy(t, P.Y, P.Z);
    sqr(P.Z, t);
    sub(P.Z, P.Z, yy);
    sub(P.Z, P.Z, zz);  // Z' = 2 Y Z

    sqr(P.X, m);
    sub(P.X, P.X, s);
    sub(P.X, P.X, s);  // X' = M^2 - 2 S

    mulSmall(yyyy, yyyy, 8);
    sub(t, s, P.X);
    mul(P.Y, t, m);
    sub(P.Y, P.Y, yyyy);  // Y' = M (S - X') - 8 Y^4
}

void feAdd(FePoint& P, const FePoint& Q, const Fe25519& minusA)
{
    if (isZero(Q.Z))
        return;
    if (isZero(P.Z)) {
        P = Q;
        return;
    }
    Fe25519 t0, t1, t2, t3, t4;
    sqr(t2, Q.Z);
    mul(t4, P.X, t2);  // U1
    mul(t0, t2, Q.Z);
    mul(t3, P.Y, t0);  // S1
    sqr(t1, P.Z);
    mul(t2, Q.X, t1);  // U2
    mul(t0, P.Z, t1);
    mul(t1, Q.Y, t0);  // S2

    sub(t3, t3, t1);  // R = S1 - S2
    addLazy(t1, t1, t1);
    addLazy(t1, t1, t3);  // M = S1 + S2, taken only by a product
    sub(t4, t4, t2);      // W = U1 - U2
    addLazy(t2, t2, t2);
    addLazy(t2, t2, t4);  // T = U1 + U2, taken only by a product

    if (isZero(t4) && isZero(t3)) {
        feDouble(P, minusA);
        return;
    }
    mul(t0, Q.Z, P.Z);
    mul(P.Z, t0, t4);

    Fe25519 w2;
    mul(t0, t1, t4);  // M W
    sqr(w2, t4);      // W^2
    mul(t1, t0, w2);  // M W^3
    mul(t0, t2, w2);  // T W^2

    sqr(P.X, t3);
    sub(P.X, P.X, t0);  // X3 = R^2 - T W^2
    sub(t0, t0, P.X);
    sub(t0, t0, P.X);  // V = T W^2 - 2 X3

    mul(P.Y, t3, t0);
    sub(P.Y, P.Y, t1);
    halve(P.Y, P.Y);  // Y3 = (V R - M W^3) / 2
}

}  // namespace

namespace {

// k in width-5 non-adjacent form, least significant digit first: every digit
// is 0 or odd in -15..15, and a nonzero digit is followed by at least four
// zeros, so about one bit in six costs an addition.
vector<signed char> wnaf5(const BigNum& k)
{
    vector<uint32_t> w;
    for (uint32_t i = 0; i < k.size(); ++i)
        w.push_back(k[i]);
    w.push_back(0);  // room for the carry of a negative digit
    vector<signed char> digits;
    auto isZero = [&w] {
        for (uint32_t i = 0; i < w.size(); ++i)
            if (w[i])
                return false;
        return true;
    };
    while (!isZero()) {
        int d = 0;
        if (w[0] & 1) {
            d = int(w[0] & 31);
            if (d >= 16)
                d -= 32;
            if (d > 0) {
                w[0] -= uint32_t(d);  // clears the low bits, no borrow
            } else {
                // Adding -d clears the low five bits and carries upwards.
                uint64_t carry = uint64_t(-d);
                for (uint32_t i = 0; i < w.size() && carry; ++i) {
                    carry += w[i];
                    w[i] = uint32_t(carry);
                    carry >>= 32;
                }
            }
        }
        digits.push_back((signed char)d);
        for (uint32_t i = 0; i < w.size(); ++i)
            w[i] = (w[i] >> 1) | (i + 1 < w.size() ? w[i + 1] << 31 : 0);
    }
    return digits;
}

}  // namespace

ECPoint Curve::scalarMultiply(const BigNum& k, const ECPoint& P)
{
    Fe25519 minusA;
    fromBigNum(minusA, minusA_.value);
    FePoint p;
    fromBigNum(p.X, P.X.value);
    fromBigNum(p.Y, P.Y.value);
    fromBigNum(p.Z, P.Z.value);

    // The odd multiples P, 3P, ..., 15P; a negative digit uses the negation.
    FePoint table[8];
    table[0] = p;
    FePoint twice = p;
    feDouble(twice, minusA);
    for (int i = 1; i < 8; ++i) {
        table[i] = table[i - 1];
        feAdd(table[i], twice, minusA);
    }

    const vector<signed char> digits = wnaf5(k);
    FePoint R;
    bool haveR = false;
    for (uint32_t i = digits.size(); i-- > 0;) {
        if (haveR)
            feDouble(R, minusA);
        const int d = digits[i];
        if (d == 0)
            continue;
        FePoint q = table[(d < 0 ? -d : d) / 2];
        if (d < 0) {
            Fe25519 zero;
            setSmall(zero, 0);
            sub(q.Y, zero, q.Y);
        }
        if (haveR) {
            feAdd(R, q, minusA);
        } else {
            R = q;
            haveR = true;
        }
    }
    // A zero scalar gives the point at infinity, on this curve's field like
    // every other result.
    if (!haveR) {
        setSmall(R.X, 1);
        setSmall(R.Y, 1);
        setSmall(R.Z, 0);
    }
    ECPoint result;
    toBigNum(result.X.value, R.X);
    toBigNum(result.Y.value, R.Y);
    toBigNum(result.Z.value, R.Z);
    result.X.reducer = result.Y.reducer = result.Z.reducer = reducer_;
    return result;
}

bool Curve::isValidPoint(const ECPoint& p)
{
    if (p.isInfinity())
        return false;
    ModNum t[5];
    ECPoint q = p;
    for (int i = 0; i < 3; ++i)
        doublePoint(q, t);
    return !q.isInfinity();
}
