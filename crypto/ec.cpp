#include "crypto/ec.h"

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

Curve::Curve() : p_(p25519()), reducer_(new P25519Reducer)
{
    BigNum minusA(p_);
    BigNum::sub(minusA, BigNum::fromBytes(WEIERSTRASS_A, 32));
    minusA_ = reducer_->toElement(minusA);
    ModNum third = reducer_->toElement(BigNum::modInverse(BigNum(3), p_));
    ModNum a = reducer_->toElement(BigNum(MONTGOMERY_A));
    reducer_->multiply(aThird_, third, a);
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

ECPoint Curve::scalarMultiply(const BigNum& k, const ECPoint& P)
{
    // Left-to-right sliding window of width 4 over the table (8 + i) P.
    ModNum t[5];
    ECPoint table[8];
    table[0] = P;
    for (int i = 0; i < 3; ++i)
        doublePoint(table[0], t);
    for (int i = 1; i < 8; ++i) {
        table[i] = table[i - 1];
        addPoint(table[i], P, t);
    }

    ECPoint R;
    bool haveR = false;
    uint32_t windowBits = 0, window = 0;
    for (uint32_t wi = k.size(); wi-- > 0;) {
        for (int b = 31; b >= 0; --b) {
            const uint32_t bit = (k[wi] >> b) & 1;
            if (windowBits) {
                window = (window << 1) | bit;
                ++windowBits;
            } else if (bit) {
                window = 1;
                windowBits = 1;
            } else {
                if (haveR)
                    doublePoint(R, t);
                continue;
            }
            if (windowBits == 4) {
                if (!haveR) {
                    R = table[window - 8];
                    haveR = true;
                } else {
                    for (int s = 0; s < 4; ++s)
                        doublePoint(R, t);
                    addPoint(R, table[window - 8], t);
                }
                windowBits = 0;
            }
        }
    }
    // A window cut short by the end of k: finish it bit by bit.
    for (uint32_t i = windowBits; i-- > 0;) {
        const bool bit = (window >> i) & 1;
        if (haveR) {
            doublePoint(R, t);
            if (bit)
                addPoint(R, P, t);
        } else if (bit) {
            R = P;
            haveR = true;
        }
    }
    return R;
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
