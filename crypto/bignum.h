#pragma once
// Unsigned integers of any length: the arithmetic under the curve and the key
// exchange. Words are least significant first; every operation leaves its
// result in normal form (at least one word, no zero top word unless the value
// is 0), which the comparisons rely on. Operations work in place on their
// first argument.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/vector.h"

class RUVELO_EXPORT BigNum : public vector<uint32_t> {
public:
    BigNum();  // 0
    explicit BigNum(uint32_t word);
    BigNum(const BigNum& other);
    BigNum(BigNum&& other);  // leaves other empty (no words)
    BigNum& operator=(const BigNum& other);
    BigNum& operator=(BigNum&& other);

    // Big-endian bytes of any length; empty gives 0.
    static BigNum fromBytes(const unsigned char* bytes, uint32_t length);
    // Minimal big-endian bytes: no leading zero byte; 0 gives no bytes.
    static vector<unsigned char> toBytes(const BigNum& value);

    static bool lessThan(const BigNum& a, const BigNum& b);

    static void add(BigNum& a, const BigNum& b);
    static void addWord(BigNum& a, uint32_t w);
    static void addWordAt(BigNum& a, uint32_t index, uint32_t w);
    // Requires a >= b.
    static void sub(BigNum& a, const BigNum& b);
    static void mulWord(BigNum& a, uint32_t w);
    static void shiftLeft(BigNum& a, uint32_t bits);
    static void shiftRight(BigNum& a, uint32_t bits);
    static void shiftRightWords(BigNum& a, uint32_t words);
    static void halve(BigNum& a);

    // r = a * b and r = a * a; r must be a different object from the operands.
    static void mul(BigNum& r, const BigNum& a, const BigNum& b);
    static void sqr(BigNum& r, const BigNum& a);

    // d must not be 0; either output may be null.
    static void divMod(const BigNum& a, const BigNum& d, BigNum* quotient, BigNum* remainder);
    // The inverse of a modulo the odd m, in [0, m); 0 when a is 0 modulo m.
    static BigNum modInverse(const BigNum& a, const BigNum& m);

    bool isZero() const { return size() == 1 && (*this)[0] == 0; }
    bool isOdd() const { return size() > 0 && ((*this)[0] & 1); }
    // Drops zero top words while more than one word remains.
    void strip();
};
