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

using namespace fe25519;

// (A - 2) / 4 of the Montgomery form, the constant of the ladder's doubling.
const uint32_t LADDER_A24 = (MONTGOMERY_A - 2) / 4;

// Swaps a and b when mask is all ones, leaves them when it is zero, with the
// same instructions and memory accesses either way.
void conditionalSwap(Fe25519& a, Fe25519& b, uint64_t mask)
{
    for (int i = 0; i < 5; ++i) {
        const uint64_t t = (a.v[i] ^ b.v[i]) & mask;
        a.v[i] ^= t;
        b.v[i] ^= t;
    }
}

// r = b where mask is all ones, r unchanged where it is zero.
void conditionalMove(Fe25519& r, const Fe25519& b, uint64_t mask)
{
    for (int i = 0; i < 5; ++i)
        r.v[i] ^= (r.v[i] ^ b.v[i]) & mask;
}

// All ones when a is zero modulo p, zero otherwise, without a branch.
uint64_t zeroMask(const Fe25519& a)
{
    Fe25519 c;
    canonical(c, a);
    const uint64_t any = c.v[0] | c.v[1] | c.v[2] | c.v[3] | c.v[4];
    // any is below 2^51: any - 1 borrows into the top bit only when any is 0.
    return 0 - ((any - 1) >> 63);
}

// The Montgomery ladder on u coordinates: leaves (x2 : z2) = k P and
// (x3 : z3) = (k + 1) P for P = (u, .). Every step runs the same operations
// whatever the bit, and the bit only steers a masked swap: the time does not
// depend on k beyond its number of words.
void ladder(Fe25519& x2, Fe25519& z2, Fe25519& x3, Fe25519& z3, const BigNum& k, const Fe25519& u)
{
    setSmall(x2, 1);
    setSmall(z2, 0);
    x3 = u;
    setSmall(z3, 1);
    const uint32_t words = k.size() > 8 ? k.size() : 8;
    uint64_t swap = 0;
    Fe25519 a, aa, b, bb, e, c, d, da, cb;
    for (uint32_t i = 32 * words; i-- > 0;) {
        const uint32_t word = i / 32 < k.size() ? k[i / 32] : 0;
        const uint64_t bit = 0 - uint64_t((word >> (i % 32)) & 1);
        conditionalSwap(x2, x3, swap ^ bit);
        conditionalSwap(z2, z3, swap ^ bit);
        swap = bit;

        addLazy(a, x2, z2);
        sqr(aa, a);
        sub(b, x2, z2);
        sqr(bb, b);
        sub(e, aa, bb);
        addLazy(c, x3, z3);
        sub(d, x3, z3);
        mul(da, d, a);
        mul(cb, c, b);
        addLazy(x3, da, cb);
        sqr(x3, x3);
        sub(z3, da, cb);
        sqr(z3, z3);
        mul(z3, z3, u);
        mul(x2, aa, bb);
        mulSmall(z2, e, LADDER_A24);
        add(z2, z2, aa);
        mul(z2, z2, e);
    }
    conditionalSwap(x2, x3, swap);
    conditionalSwap(z2, z3, swap);
}

// The v coordinate of Q = k P from the ladder's two results, for
// P = (u, v): Q = (x2 : z2), Q + P = (x3 : z3). Gives Q as (X : Y : Z) with
// u = X / Z, v = Y / Z; Z = 0 when Q is infinity. Q + P at infinity (Q = -P)
// makes Z zero too: the caller settles that case.
void recoverY(Fe25519& X, Fe25519& Y, Fe25519& Z, const Fe25519& u, const Fe25519& v, const Fe25519& x2,
              const Fe25519& z2, const Fe25519& x3, const Fe25519& z3)
{
    Fe25519 t1, t2, t3, t4;
    mul(t1, u, z2);
    add(t2, x2, t1);
    sub(t3, x2, t1);
    sqr(t3, t3);
    mul(t3, t3, x3);  // (x2 - u z2)^2 x3
    mulSmall(t1, z2, 2 * MONTGOMERY_A);
    add(t2, t2, t1);
    mul(t4, u, x2);
    add(t4, t4, z2);
    mul(t2, t2, t4);  // (x2 + u z2 + 2 A z2) (u x2 + z2)
    mul(t1, t1, z2);
    sub(t2, t2, t1);
    mul(t2, t2, z3);
    sub(Y, t2, t3);
    add(t1, v, v);
    mul(t1, t1, z2);
    mul(t1, t1, z3);  // 2 v z2 z3
    mul(X, t1, x2);
    mul(Z, t1, z2);
}

}  // namespace

ECPoint Curve::scalarMultiply(const BigNum& k, const ECPoint& P)
{
    ECPoint result;
    result.X.reducer = result.Y.reducer = result.Z.reducer = reducer_;
    Fe25519 X, Y, Z;
    setSmall(X, 1);
    setSmall(Y, 1);
    setSmall(Z, 0);
    if (!P.isInfinity()) {
        // The ladder takes P in affine form: Montgomery u = x - A/3 and v = y.
        Fe25519 u, v, aThird;
        fromBigNum(u, P.X.value);
        fromBigNum(v, P.Y.value);
        if (!(P.Z.value.size() == 1 && P.Z.value[0] == 1)) {
            BigNum e(p_);
            BigNum::sub(e, BigNum(2));
            Fe25519 zi, zi2;
            fromBigNum(zi, ModNum::pow(P.Z, e, *reducer_).value);
            sqr(zi2, zi);
            mul(u, u, zi2);
            mul(zi2, zi2, zi);
            mul(v, v, zi2);
        }
        fromBigNum(aThird, aThird_.value);
        sub(u, u, aThird);

        if (isZero(v)) {
            // (0, 0), the point of order two, where the ladder's differential
            // addition breaks down: k P is P for an odd k, infinity otherwise.
            const uint64_t odd = 0 - uint64_t(k.size() ? k[0] & 1 : 0);
            Fe25519 one;
            setSmall(one, 1);
            conditionalMove(X, u, odd);
            conditionalMove(Y, v, odd);
            conditionalMove(Z, one, odd);
        } else {
            Fe25519 x2, z2, x3, z3;
            ladder(x2, z2, x3, z3, k, u);
            recoverY(X, Y, Z, u, v, x2, z2, x3, z3);
            // (k + 1) P at infinity means k P = -P = (u, -v).
            Fe25519 zero, minusV, one;
            setSmall(zero, 0);
            setSmall(one, 1);
            sub(minusV, zero, v);
            const uint64_t minusP = zeroMask(z3);
            conditionalMove(X, u, minusP);
            conditionalMove(Y, minusV, minusP);
            conditionalMove(Z, one, minusP);
        }
        // (X : Y : Z) to this curve's Jacobian form: x = X Z / Z^2 + A/3 and
        // y = Y Z^2 / Z^3, with no inversion.
        Fe25519 zz, t;
        sqr(zz, Z);
        mul(t, aThird, zz);
        mul(X, X, Z);
        add(X, X, t);
        mul(Y, Y, zz);
        // Infinity the way a zero scalar gives it.
        Fe25519 one;
        setSmall(one, 1);
        const uint64_t infinity = zeroMask(Z);
        conditionalMove(X, one, infinity);
        conditionalMove(Y, one, infinity);
    }
    toBigNum(result.X.value, X);
    toBigNum(result.Y.value, Y);
    toBigNum(result.Z.value, Z);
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
