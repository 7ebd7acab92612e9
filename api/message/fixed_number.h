#pragma once
// Fixed-size signed integers for the key agreement of the legacy session: a
// 1984-bit Diffie-Hellman group needs nothing more than these records, and
// they never touch the heap, so the exchange cannot fail half-way for memory.
#include <stdint.h>

struct FixedNumber {
    enum { kWords = 136, kFixedBytes = 248, kMaxModulusWords = 67 };

    uint32_t words[kWords];  // magnitude, least significant word first
    int32_t count;           // words in use; the word at count - 1 is not zero
    int32_t sign;            // 0 non-negative, 1 negative; zero is never negative

    FixedNumber();
    explicit FixedNumber(uint32_t value);

    // Big-endian bytes, leading zeros allowed; the result is non-negative.
    void fromBytes(const unsigned char* bytes, uint32_t n);
    uint32_t byteLength() const;
    uint32_t bitLength() const;
    // Minimal big-endian bytes right-aligned in 248 bytes; false when they do not fit.
    bool toFixedBytes(unsigned char* out) const;
    bool isZero() const { return count == 0; }
    void normalise();

    static int compareMagnitude(const FixedNumber& a, const FixedNumber& b);
    static void add(const FixedNumber& a, const FixedNumber& b, FixedNumber& out);
    static void subtract(const FixedNumber& a, const FixedNumber& b, FixedNumber& out);
    static void multiplyWord(const FixedNumber& a, uint32_t w, FixedNumber& out);
    static void multiply(const FixedNumber& a, const FixedNumber& b, FixedNumber& out);
    static void square(const FixedNumber& a, FixedNumber& out);
    static void shiftLeftWords(FixedNumber& a, uint32_t k);
    static void shiftRightWords(FixedNumber& a, uint32_t k);
    static void shiftLeftBits(const FixedNumber& a, uint32_t n, FixedNumber& out);
    static void shiftRightBits(const FixedNumber& a, uint32_t n, FixedNumber& out);
    // a mod m with m's sign; 1 (out untouched) when m is zero, else 0.
    static int remainder(const FixedNumber& a, const FixedNumber& m, FixedNumber& out);
    // t * 2^(-32k) mod m in place, k = m.count, for t < m * 2^(32k).
    static void montgomeryReduce(FixedNumber& t, const FixedNumber& m, uint32_t nPrime);
    // base^exponent mod m; 0 on success, 1 (out untouched) when m cannot be used
    // (even, not positive, or wider than kMaxModulusWords) or the exponent is negative.
    static int powMod(const FixedNumber& base, const FixedNumber& exponent, const FixedNumber& m,
                      FixedNumber& out);
};
