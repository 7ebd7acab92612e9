/*
 * Carries out residue arithmetic through the reducer each residue points to. ModNum's static
 * functions dispatch there for products and powers, while add and sub work on the modulus
 * directly. For 2^255 - 19, operands of up to 8 words are converted to Fe25519, and longer ones
 * take the BigNum path. Both power functions share one sliding-window template and differ in the
 * operations object they hand it.
 */
#include "crypto/modnum.h"

#include "crypto/fe25519.h"
#include "foundation/assert.h"

Reducer::~Reducer()
{}

void Reducer::multiply(ModNum& r, const ModNum& x, const ModNum& y)
{
    BigNum::mul(r.value, x.value, y.value);
    reduce(r.value);
    r.reducer = this;
}

// The cost grows with k: for x below the modulus, k = 8 takes at most 7 subtractions.
void Reducer::multiplySmall(ModNum& x, uint32_t k)
{
    BigNum::mulWord(x.value, k);
    while (!BigNum::lessThan(x.value, *modulus_))
        BigNum::sub(x.value, *modulus_);
}

void Reducer::square(ModNum& r, const ModNum& x)
{
    BigNum::sqr(r.value, x.value);
    reduce(r.value);
    r.reducer = this;
}

ModNum Reducer::toElement(const BigNum& value)
{
    return ModNum(value, this);
}

ModNum Reducer::toTemporary(const BigNum& value)
{
    return toElement(value);
}

BigNum Reducer::toInteger(ModNum& element)
{
    return static_cast<BigNum&&>(element.value);
}

const BigNum& p25519()
{
    static const unsigned char bytes[32] = {
        0x7f, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
        0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xed,
    };
    static const BigNum p = BigNum::fromBytes(bytes, 32);
    return p;
}

// Built with the other statics so that no curve ever meets a half-made modulus.
static const BigNum& p25519AtStartup = p25519();

P25519Reducer::P25519Reducer() : Reducer(&p25519())
{}

void P25519Reducer::reduce(BigNum& x)
{
    // x = low 256 bits + 38 * the rest, until at most 8 words remain.
    while (x.size() > 8) {
        const uint32_t n = x.size();
        uint32_t* w = x.begin();
        uint64_t carry = 0;
        for (uint32_t i = 0; i + 8 < n; ++i) {
            // Word i + 8 weighs 2^256 times word i, and 2^256 leaves 38. The carry never exceeds
            // 38, so the 64-bit sum cannot overflow.
            carry += uint64_t(w[i]) + uint64_t(w[i + 8]) * 38;
            w[i] = uint32_t(carry);
            carry >>= 32;
        }
        x.resize(8, 0);
        // The carry belongs just after the last word summed. For n = 9 only word 0 was summed, so
        // it goes to word 1; for n = 16 it goes to word 8, just past the eight kept.
        if (carry)
            BigNum::addWordAt(x, n - 8, uint32_t(carry));
        x.strip();
    }
    // x is now below 2^256 = 2p + 38, so two subtractions are enough.
    while (!BigNum::lessThan(x, *modulus_))
        BigNum::sub(x, *modulus_);
}

void P25519Reducer::multiply(ModNum& r, const ModNum& x, const ModNum& y)
{
    if (x.value.size() > 8 || y.value.size() > 8) {
        Reducer::multiply(r, x, y);
        return;
    }
    Fe25519 a, b, c;
    fe25519::fromBigNum(a, x.value);
    fe25519::fromBigNum(b, y.value);
    fe25519::mul(c, a, b);
    fe25519::toBigNum(r.value, c);
    r.reducer = this;
}

void P25519Reducer::square(ModNum& r, const ModNum& x)
{
    if (x.value.size() > 8) {
        Reducer::square(r, x);
        return;
    }
    Fe25519 a, c;
    fe25519::fromBigNum(a, x.value);
    fe25519::sqr(c, a);
    fe25519::toBigNum(r.value, c);
    r.reducer = this;
}

// The product may spill into a ninth word, which reduce() folds back, so unlike the base version
// the cost does not grow with k.
void P25519Reducer::multiplySmall(ModNum& x, uint32_t k)
{
    BigNum::mulWord(x.value, k);
    reduce(x.value);
}

// The static is created only in the body, so the base starts with a null modulus that is replaced
// here before anyone can read it.
PlainReducer::PlainReducer() : Reducer(nullptr)
{
    static const BigNum one(1);
    modulus_ = &one;
}

void PlainReducer::reduce(BigNum&)
{}

PlainReducer& PlainReducer::instance()
{
    static PlainReducer plain;
    return plain;
}

static PlainReducer& plainAtStartup = PlainReducer::instance();

ModNum::ModNum() : value(), reducer(&PlainReducer::instance())
{}

// Operands already below the modulus need at most one subtraction.
void ModNum::add(ModNum& x, const ModNum& y)
{
    ASSERT(x.reducer == y.reducer);
    const BigNum& m = x.reducer->modulus();
    BigNum::add(x.value, y.value);
    while (!BigNum::lessThan(x.value, m))
        BigNum::sub(x.value, m);
}

void ModNum::sub(ModNum& x, const ModNum& y)
{
    ASSERT(x.reducer == y.reducer);
    // Adding the modulus first keeps the difference from going below zero: modulo 13, 3 - 5
    // becomes 16 - 5 = 11.
    if (BigNum::lessThan(x.value, y.value))
        BigNum::add(x.value, x.reducer->modulus());
    BigNum::sub(x.value, y.value);
}

void ModNum::mul(ModNum& r, const ModNum& x, const ModNum& y)
{
    ASSERT(x.reducer == y.reducer);
    x.reducer->multiply(r, x, y);
}

void ModNum::mulSmall(ModNum& x, uint32_t k)
{
    x.reducer->multiplySmall(x, k);
}

void ModNum::sqr(ModNum& r, const ModNum& x)
{
    x.reducer->square(r, x);
}

ModNum ModNum::inverse(ModNum& x)
{
    Reducer* reducer = x.reducer;
    BigNum v = reducer->toInteger(x);
    BigNum w = BigNum::modInverse(v, reducer->modulus());
    return reducer->toElement(w);
}

namespace {

// Needs at least one word and a nonzero top word, since only the top word is scanned. The words
// {0, 5}, lowest first, give 32 + 3 = 35.
uint32_t bitLength(const BigNum& e)
{
    uint32_t top = e[e.size() - 1];
    uint32_t bits = 32 * (e.size() - 1);
    while (top) {
        ++bits;
        top >>= 1;
    }
    return bits;
}

// Left-to-right sliding window power over any representation: Ops gives
// one(), square(r) and multiply(r, y) in place, and mul(r, x, y).
template <class T, class Ops>
T slidingPower(const T& base, const BigNum& e, Ops& ops)
{
    // The width follows the exponent's length.
    const uint32_t length = bitLength(e);
    // A wider window saves multiplications but needs a larger table, so it pays only for long
    // exponents. A 255-bit exponent gets k = 5.
    uint32_t k;
    if (length <= 23)
        k = 1;
    else if (length <= 79)
        k = 3;
    else if (length <= 239)
        k = 4;
    else if (length <= 671)
        k = 5;
    else
        k = 6;

    vector<T> table;
    table.resize(1u << k);
    table[1] = base;
    // A window always starts with a 1 bit, so only the upper half of the table is filled: for k =
    // 5, entry 16 by four squarings and 17 to 31 by one multiplication each. Entry 1 serves the
    // leftover bits.
    if (k > 1) {
        const uint32_t half = 1u << (k - 1);
        table[half] = base;
        for (uint32_t i = 1; i < k; ++i)
            ops.square(table[half]);
        for (uint32_t j = half + 1; j < (1u << k); ++j)
            ops.mul(table[j], table[j - 1], base);
    }

    T r = ops.one();
    bool started = false;
    uint32_t windowBits = 0, window = 0;
    for (uint32_t wi = e.size(); wi-- > 0;) {
        for (int b = 31; b >= 0; --b) {
            const uint32_t bit = (e[wi] >> b) & 1;
            if (windowBits) {
                window = (window << 1) | bit;
                ++windowBits;
            } else if (bit) {
                started = true;
                window = 1;
                windowBits = 1;
            } else {
                // Squaring is skipped until the first 1 bit, as r is still one.
                if (started)
                    ops.square(r);
                continue;
            }
            if (windowBits == k) {
                // The squarings of a window are held back until it is full. With k = 3, the bits
                // 10110 first give window 101 and r = base^5; the leftover 10 then gives powers
                // 10, 11 and 22.
                for (uint32_t s = 0; s < k; ++s)
                    ops.square(r);
                ops.multiply(r, table[window]);
                windowBits = 0;
            }
        }
    }
    // An unfilled window at the end: finish it bit by bit.
    for (uint32_t i = windowBits; i-- > 0;) {
        ops.square(r);
        if ((window >> i) & 1)
            ops.multiply(r, table[1]);
    }
    return r;
}

// Residues through their reducer; destinations of mul and sqr must differ
// from their operands, hence the temporary.
struct ResidueOps {
    explicit ResidueOps(Reducer& reducer) : reducer(reducer) {}
    ModNum one() { return reducer.toElement(BigNum(1)); }
    void square(ModNum& r)
    {
        ModNum::sqr(tmp, r);
        // Only the values are swapped; r keeps the reducer it got from one().
        r.value.swap(tmp.value);
    }
    void multiply(ModNum& r, const ModNum& y)
    {
        ModNum::mul(tmp, r, y);
        r.value.swap(tmp.value);
    }
    void mul(ModNum& r, const ModNum& x, const ModNum& y) { ModNum::mul(r, x, y); }

    Reducer& reducer;
    ModNum tmp;
};

// These calls pass r as source and destination at once, so the fe25519 functions have to allow
// that overlap.
struct FieldOps {
    Fe25519 one()
    {
        Fe25519 r;
        fe25519::setSmall(r, 1);
        return r;
    }
    void square(Fe25519& r) { fe25519::sqr(r, r); }
    void multiply(Fe25519& r, const Fe25519& y) { fe25519::mul(r, r, y); }
    void mul(Fe25519& r, const Fe25519& x, const Fe25519& y) { fe25519::mul(r, x, y); }
};

}  // namespace

// base must already refer to this reducer, because ModNum::mul asserts that both operands share
// one and r starts with this one.
ModNum Reducer::power(const ModNum& base, const BigNum& e)
{
    ResidueOps ops(*this);
    return slidingPower(base, e, ops);
}

ModNum P25519Reducer::power(const ModNum& base, const BigNum& e)
{
    if (base.value.size() > 8)
        return Reducer::power(base, e);
    // The base is converted once and the result once, so the steps between them run without any
    // BigNum work.
    Fe25519 b;
    fe25519::fromBigNum(b, base.value);
    FieldOps ops;
    Fe25519 r = slidingPower(b, e, ops);
    ModNum result;
    fe25519::toBigNum(result.value, r);
    result.reducer = this;
    return result;
}

ModNum ModNum::pow(const ModNum& base, const BigNum& e, Reducer& reducer)
{
    return reducer.power(base, e);
}
