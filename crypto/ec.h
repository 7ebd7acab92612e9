#pragma once
// The curve of Curve25519 in short Weierstrass form over GF(2^255 - 19), with
// points in Jacobian coordinates. On the wire a point is its Montgomery u
// coordinate (32 bytes big-endian) and the parity of y. A Curve lives for one
// operation of the key exchange.
#include <stdint.h>

#include "crypto/bignum.h"
#include "crypto/modnum.h"
#include "foundation/export.h"
#include "foundation/vector.h"

// Affine x = X / Z^2, y = Y / Z^3; Z = 0 is the point at infinity. A default
// point (all zero, no field) is what a failed decoding gives.
struct RUVELO_EXPORT ECPoint {
    ModNum X;
    ModNum Y;
    ModNum Z;

    bool isInfinity() const { return Z.isZero(); }
};

class RUVELO_EXPORT Curve {
public:
    Curve();
    ~Curve();

    // The point with Montgomery coordinate u (any value below 2^256, taken
    // modulo p) whose y has the given parity; a parity other than 0 or 1 gives
    // p minus the root found. The zero point when there is none.
    ECPoint liftX(const BigNum& u, int parity);
    // Exactly 33 bytes: u big-endian, then the parity byte.
    ECPoint decodePoint(const unsigned char* bytes, uint32_t length);
    ECPoint decodePoint(const vector<unsigned char>& bytes)
    {
        return decodePoint(bytes.begin(), bytes.size());
    }
    // The next four use up the point's Z; callers discard the point afterwards.
    vector<unsigned char> encodePoint(ECPoint& point);
    vector<unsigned char> pointXBytes(ECPoint& point);
    BigNum affineU(ECPoint& point, int* parity);
    void toAffine(ECPoint& point, BigNum& x, BigNum& y);
    ECPoint fromAffine(const BigNum& x, const BigNum& y);
    ECPoint negatePoint(ECPoint& point);

    // scratch is five residues the caller keeps for a run of point operations.
    void doublePoint(ECPoint& p, ModNum* scratch);
    // p += q; q is left as it was (and may be p itself).
    void addPoint(ECPoint& p, const ECPoint& q, ModNum* scratch);
    // k * p with k used as given (no reduction, no bits forced). The time
    // depends on p and on k's number of words beyond eight, never on k's bits.
    ECPoint scalarMultiply(const BigNum& k, const ECPoint& p);
    // Not infinity and not of order dividing 8.
    bool isValidPoint(const ECPoint& p);

    // The order of the base point.
    static BigNum order();
    // The base point (u = 9, even y).
    ECPoint basePoint() { return liftX(BigNum(9), 0); }

private:
    Curve(const Curve&) = delete;
    Curve& operator=(const Curve&) = delete;
    void halve(ModNum& h);

    BigNum p_;
    P25519Reducer* reducer_;
    ModNum minusA_;
    ModNum aThird_;
};
