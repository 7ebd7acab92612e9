#pragma once
// Residues modulo a field prime, and the Reducer strategy that tells a residue
// how to reduce, multiply and square. P25519Reducer serves 2^255 - 19;
// PlainReducer is the process-wide placeholder of residues that have no field
// yet and never reduces.
#include <stdint.h>

#include "crypto/bignum.h"
#include "foundation/export.h"

class ModNum;

class RUVELO_EXPORT Reducer {
public:
    explicit Reducer(const BigNum* modulus) : modulus_(modulus) {}

    virtual void reduce(BigNum& x) = 0;
    // r = x * y reduced; r takes this reducer.
    virtual void multiply(ModNum& r, const ModNum& x, const ModNum& y);
    virtual void multiplySmall(ModNum& x, uint32_t k);
    // r = x^2 reduced; r takes this reducer.
    virtual void square(ModNum& r, const ModNum& x);
    virtual ~Reducer();
    virtual ModNum toElement(const BigNum& value);
    // For temporaries; same result as toElement.
    virtual ModNum toTemporary(const BigNum& value);
    // Hands the element's value over; the element is left empty and may only be
    // destroyed afterwards.
    virtual BigNum toInteger(ModNum& element);
    // base^e; ModNum::pow goes through here so a field can run it its own way.
    virtual ModNum power(const ModNum& base, const BigNum& e);

    const BigNum& modulus() const { return *modulus_; }

protected:
    const BigNum* modulus_;

private:
    Reducer(const Reducer&) = delete;
    Reducer& operator=(const Reducer&) = delete;
};

// 2^255 - 19, folding with 38 = 2^256 mod p. Products of operands below 2^256
// go through the 51-bit-limb field; longer ones through the general path.
class RUVELO_EXPORT P25519Reducer : public Reducer {
public:
    P25519Reducer();
    void reduce(BigNum& x) override;
    void multiply(ModNum& r, const ModNum& x, const ModNum& y) override;
    void multiplySmall(ModNum& x, uint32_t k) override;
    void square(ModNum& r, const ModNum& x) override;
    ModNum power(const ModNum& base, const BigNum& e) override;
};

class RUVELO_EXPORT PlainReducer : public Reducer {
public:
    PlainReducer();
    void reduce(BigNum& x) override;
    // The placeholder every value-less residue refers to.
    static PlainReducer& instance();
};

// The process-wide 2^255 - 19.
RUVELO_EXPORT const BigNum& p25519();

class RUVELO_EXPORT ModNum {
public:
    ModNum();  // 0 with the placeholder reducer
    ModNum(const BigNum& v, Reducer* r) : value(v), reducer(r) {}
    ModNum(BigNum&& v, Reducer* r) : value(static_cast<BigNum&&>(v)), reducer(r) {}

    // x and y share one reducer; destinations of mul and sqr are distinct
    // objects from their operands.
    static void add(ModNum& x, const ModNum& y);
    static void sub(ModNum& x, const ModNum& y);
    static void mul(ModNum& r, const ModNum& x, const ModNum& y);
    static void mulSmall(ModNum& x, uint32_t k);
    static void sqr(ModNum& r, const ModNum& x);
    // Consumes x. The inverse of 0 is 0.
    static ModNum inverse(ModNum& x);
    static ModNum pow(const ModNum& base, const BigNum& e, Reducer& reducer);

    bool isZero() const { return value.isZero(); }

    BigNum value;
    Reducer* reducer;
};
