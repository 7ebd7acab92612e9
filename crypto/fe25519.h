#pragma once
// Elements of GF(2^255 - 19) in five 51-bit limbs with 128-bit products: the
// fast field under the curve and P25519Reducer. Internal to crypto/. Every
// operation is inline: the point formulas make thousands of calls per scalar
// multiplication.
//
// Limbs may run a few bits past 51 between operations; every operation but
// addLazy leaves them below 2^52. Products and squares take limbs up to 2^54,
// which keeps their sums of products inside 128 bits. Only canonical() and the conversions give the unique
// representative below p.
#include <stdint.h>

#include "crypto/bignum.h"

struct Fe25519 {
    uint64_t v[5];
};


namespace fe25519detail {

typedef unsigned __int128 u128;

constexpr uint64_t MASK51 = (uint64_t(1) << 51) - 1;

// Carries every limb into the next and the top one, times 19, into the first.
inline void carry(uint64_t* t)
{
    uint64_t c;
    c = t[0] >> 51;
    t[0] &= MASK51;
    t[1] += c;
    c = t[1] >> 51;
    t[1] &= MASK51;
    t[2] += c;
    c = t[2] >> 51;
    t[2] &= MASK51;
    t[3] += c;
    c = t[3] >> 51;
    t[3] &= MASK51;
    t[4] += c;
    c = t[4] >> 51;
    t[4] &= MASK51;
    t[0] += c * 19;
}

// The five 128-bit column sums of a product, carried down to limbs below 2^52.
inline void carryWide(Fe25519& r, u128 r0, u128 r1, u128 r2, u128 r3, u128 r4)
{
    r1 += uint64_t(r0 >> 51);
    uint64_t l0 = uint64_t(r0) & MASK51;
    r2 += uint64_t(r1 >> 51);
    uint64_t l1 = uint64_t(r1) & MASK51;
    r3 += uint64_t(r2 >> 51);
    uint64_t l2 = uint64_t(r2) & MASK51;
    r4 += uint64_t(r3 >> 51);
    uint64_t l3 = uint64_t(r3) & MASK51;
    // The top carry can pass 2^59 when the inputs ran up to 2^54 (sums that
    // were not carried): fold it in 128 bits.
    const u128 low = (u128)uint64_t(r4 >> 51) * 19 + l0;
    const uint64_t l4 = uint64_t(r4) & MASK51;
    l0 = uint64_t(low) & MASK51;
    l1 += uint64_t(low >> 51);
    r.v[0] = l0;
    r.v[1] = l1;
    r.v[2] = l2;
    r.v[3] = l3;
    r.v[4] = l4;
}

}  // namespace fe25519detail

namespace fe25519 {

using namespace fe25519detail;

inline void fromBigNum(Fe25519& r, const BigNum& x)
{
    uint64_t w[4] = {0, 0, 0, 0};
    const uint32_t n = x.size() < 8 ? x.size() : 8;
    for (uint32_t i = 0; i < n; ++i)
        w[i / 2] |= uint64_t(x[i]) << (32 * (i % 2));
    r.v[0] = w[0] & MASK51;
    r.v[1] = ((w[0] >> 51) | (w[1] << 13)) & MASK51;
    r.v[2] = ((w[1] >> 38) | (w[2] << 26)) & MASK51;
    r.v[3] = ((w[2] >> 25) | (w[3] << 39)) & MASK51;
    r.v[4] = (w[3] >> 12) & MASK51;
    // Bit 255 is worth 19.
    r.v[0] += (w[3] >> 63) * 19;
}

inline void canonical(Fe25519& r, const Fe25519& a)
{
    uint64_t t[5] = {a.v[0], a.v[1], a.v[2], a.v[3], a.v[4]};
    carry(t);
    carry(t);
    // Now t < 2^255 + a little, so below 2p: subtract p once when t + 19
    // reaches 2^255.
    uint64_t u[5] = {t[0] + 19, t[1], t[2], t[3], t[4]};
    for (int i = 0; i < 4; ++i) {
        u[i + 1] += u[i] >> 51;
        u[i] &= MASK51;
    }
    const uint64_t over = u[4] >> 51;
    u[4] &= MASK51;
    const uint64_t keep = over - 1;  // all ones when t < p
    for (int i = 0; i < 5; ++i)
        r.v[i] = (t[i] & keep) | (u[i] & ~keep);
}

inline void toBigNum(BigNum& r, const Fe25519& x)
{
    Fe25519 c;
    canonical(c, x);
    uint64_t w[4];
    w[0] = c.v[0] | (c.v[1] << 51);
    w[1] = (c.v[1] >> 13) | (c.v[2] << 38);
    w[2] = (c.v[2] >> 26) | (c.v[3] << 25);
    w[3] = (c.v[3] >> 39) | (c.v[4] << 12);
    r.resize(8, 0);
    for (uint32_t i = 0; i < 8; ++i)
        r[i] = uint32_t(w[i / 2] >> (32 * (i % 2)));
    r.strip();
}

inline void setSmall(Fe25519& r, uint32_t value)
{
    r.v[0] = value;
    r.v[1] = r.v[2] = r.v[3] = r.v[4] = 0;
}

inline void add(Fe25519& r, const Fe25519& a, const Fe25519& b)
{
    uint64_t t[5];
    for (int i = 0; i < 5; ++i)
        t[i] = a.v[i] + b.v[i];
    carry(t);
    for (int i = 0; i < 5; ++i)
        r.v[i] = t[i];
}

// a + b without carrying: for a sum that only a product or a square takes next,
// which accept limbs up to 2^54.
inline void addLazy(Fe25519& r, const Fe25519& a, const Fe25519& b)
{
    for (int i = 0; i < 5; ++i)
        r.v[i] = a.v[i] + b.v[i];
}

inline void sub(Fe25519& r, const Fe25519& a, const Fe25519& b)
{
    // a + 4p - b: 4p's limbs exceed any limb below 2^53, so nothing goes negative.
    static const uint64_t P4_0 = 0x1FFFFFFFFFFFB4ull;  // 4 * (2^51 - 19)
    static const uint64_t P4_N = 0x1FFFFFFFFFFFFCull;  // 4 * (2^51 - 1)
    uint64_t t[5];
    t[0] = a.v[0] + P4_0 - b.v[0];
    for (int i = 1; i < 5; ++i)
        t[i] = a.v[i] + P4_N - b.v[i];
    carry(t);
    for (int i = 0; i < 5; ++i)
        r.v[i] = t[i];
}

inline void mul(Fe25519& r, const Fe25519& a, const Fe25519& b)
{
    const uint64_t a0 = a.v[0], a1 = a.v[1], a2 = a.v[2], a3 = a.v[3], a4 = a.v[4];
    const uint64_t b0 = b.v[0], b1 = b.v[1], b2 = b.v[2], b3 = b.v[3], b4 = b.v[4];
    const uint64_t b1_19 = b1 * 19, b2_19 = b2 * 19, b3_19 = b3 * 19, b4_19 = b4 * 19;
    u128 r0 = (u128)a0 * b0 + (u128)a1 * b4_19 + (u128)a2 * b3_19 + (u128)a3 * b2_19 + (u128)a4 * b1_19;
    u128 r1 = (u128)a0 * b1 + (u128)a1 * b0 + (u128)a2 * b4_19 + (u128)a3 * b3_19 + (u128)a4 * b2_19;
    u128 r2 = (u128)a0 * b2 + (u128)a1 * b1 + (u128)a2 * b0 + (u128)a3 * b4_19 + (u128)a4 * b3_19;
    u128 r3 = (u128)a0 * b3 + (u128)a1 * b2 + (u128)a2 * b1 + (u128)a3 * b0 + (u128)a4 * b4_19;
    u128 r4 = (u128)a0 * b4 + (u128)a1 * b3 + (u128)a2 * b2 + (u128)a3 * b1 + (u128)a4 * b0;
    carryWide(r, r0, r1, r2, r3, r4);
}

inline void sqr(Fe25519& r, const Fe25519& a)
{
    const uint64_t a0 = a.v[0], a1 = a.v[1], a2 = a.v[2], a3 = a.v[3], a4 = a.v[4];
    const uint64_t d0 = a0 * 2, d1 = a1 * 2, d2 = a2 * 2;
    const uint64_t a3_19 = a3 * 19, a4_19 = a4 * 19;
    u128 r0 = (u128)a0 * a0 + (u128)d1 * a4_19 + (u128)d2 * a3_19;
    u128 r1 = (u128)d0 * a1 + (u128)d2 * a4_19 + (u128)a3 * a3_19;
    u128 r2 = (u128)d0 * a2 + (u128)a1 * a1 + (u128)(a3 * 2) * a4_19;
    u128 r3 = (u128)d0 * a3 + (u128)d1 * a2 + (u128)a4 * a4_19;
    u128 r4 = (u128)d0 * a4 + (u128)d1 * a3 + (u128)a2 * a2;
    carryWide(r, r0, r1, r2, r3, r4);
}

inline void mulSmall(Fe25519& r, const Fe25519& a, uint32_t k)
{
    u128 t[5];
    for (int i = 0; i < 5; ++i)
        t[i] = (u128)a.v[i] * k;
    carryWide(r, t[0], t[1], t[2], t[3], t[4]);
}

inline void halve(Fe25519& r, const Fe25519& a)
{
    // An odd residue becomes even by adding p; then shift the whole value (the
    // low bit of a limb is worth 2^50 in the limb below).
    Fe25519 c;
    canonical(c, a);
    const uint64_t odd = 0 - (c.v[0] & 1);
    c.v[0] += (MASK51 - 18) & odd;
    for (int i = 1; i < 5; ++i)
        c.v[i] += MASK51 & odd;
    for (int i = 0; i < 4; ++i)
        r.v[i] = (c.v[i] >> 1) + ((c.v[i + 1] & 1) << 50);
    r.v[4] = c.v[4] >> 1;
    carry(r.v);
}

inline bool isZero(const Fe25519& a)
{
    Fe25519 c;
    canonical(c, a);
    return (c.v[0] | c.v[1] | c.v[2] | c.v[3] | c.v[4]) == 0;
}

}  // namespace fe25519
