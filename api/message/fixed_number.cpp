/*
 * Does sign-and-magnitude arithmetic on 32-bit words in fixed arrays, up to modular exponentiation
 * by Montgomery reduction. File-local helpers work on bare magnitudes; the public operations
 * choose the sign and then normalise. Between calls the words at and above count are zero, which
 * the helpers rely on. powMod ties the parts together: multiply and remainder bring the base into
 * Montgomery form, a table of its powers is built, and squarings and products then run through
 * montgomeryReduce.
 */
#include "api/message/fixed_number.h"

#include <string.h>

namespace {

const int kW = FixedNumber::kWords;

// Magnitude helpers on raw word arrays. Results longer than the record are cut
// at kWords, as the record has no room for more.

void setZero(FixedNumber& n)
{
    // Clears the whole array, not just the words in use, because addMagnitude and
    // subtractMagnitude read the shorter operand above its count.
    memset(n.words, 0, sizeof n.words);
    n.count = 0;
    n.sign = 0;
}

// |a| + |b| into out (out may alias either).
void addMagnitude(const FixedNumber& a, const FixedNumber& b, FixedNumber& out)
{
    int n = a.count > b.count ? a.count : b.count;
    uint64_t carry = 0;
    uint32_t r[kW];
    for (int i = 0; i < n; i++) {
        carry += (uint64_t)a.words[i] + b.words[i];
        r[i] = (uint32_t)carry;
        carry >>= 32;
    }
    if (carry && n < kW)
        r[n++] = (uint32_t)carry;
    memcpy(out.words, r, n * sizeof(uint32_t));
    memset(out.words + n, 0, (kW - n) * sizeof(uint32_t));
    out.count = n;
}

// |a| - |b| into out, |a| >= |b| (out may alias either).
void subtractMagnitude(const FixedNumber& a, const FixedNumber& b, FixedNumber& out)
{
    int n = a.count;
    int64_t borrow = 0;
    uint32_t r[kW];
    for (int i = 0; i < n; i++) {
        // A negative difference wraps in the cast and borrows from the next word: 3 - 5 stores
        // 0xFFFFFFFE with borrow 1.
        int64_t d = (int64_t)a.words[i] - b.words[i] - borrow;
        borrow = d < 0;
        r[i] = (uint32_t)d;
    }
    memcpy(out.words, r, n * sizeof(uint32_t));
    memset(out.words + n, 0, (kW - n) * sizeof(uint32_t));
    out.count = n;
}

int bitLengthOfWord(uint32_t w)
{
    int n = 0;
    while (w) {
        n++;
        w >>= 1;
    }
    return n;
}

// Remainder of the magnitude a[0..an) by d[0..dn), dn >= 1, d[dn-1] != 0, into
// rem[0..dn). Long division with the divisor normalised so its top bit is set;
// the scratch has room for the extra word the normalising shift may need.
void remainderWords(const uint32_t* a, int an, const uint32_t* d, int dn, uint32_t* rem)
{
    // The long division below reads vn[dn - 2], so one word needs its own path. Here r stays below
    // d[0], so r << 32 fits in 64 bits.
    if (dn == 1) {
        uint64_t r = 0;
        for (int i = an - 1; i >= 0; i--)
            r = ((r << 32) | a[i]) % d[0];
        rem[0] = (uint32_t)r;
        return;
    }
    // Brings the divisor's top bit to bit 31; a top word of 1 gives s = 31. With s = 0 the
    // neighbour's bits are left out, since shifting a 32-bit value by 32 is undefined.
    int s = 32 - bitLengthOfWord(d[dn - 1]);
    uint32_t vn[kW];
    uint32_t un[kW + 2];
    for (int i = dn - 1; i > 0; i--)
        vn[i] = s ? (d[i] << s) | (d[i - 1] >> (32 - s)) : d[i];
    vn[0] = d[0] << s;
    un[an] = s ? a[an - 1] >> (32 - s) : 0;
    for (int i = an - 1; i > 0; i--)
        un[i] = s ? (a[i] << s) | (a[i - 1] >> (32 - s)) : a[i];
    un[0] = a[0] << s;
    const uint64_t base = (uint64_t)1 << 32;
    for (int j = an - dn; j >= 0; j--) {
        uint64_t num = ((uint64_t)un[j + dn] << 32) | un[j + dn - 1];
        uint64_t qhat = num / vn[dn - 1];
        uint64_t rhat = num % vn[dn - 1];
        // The estimate from the two leading words can be too large, so the next divisor word is
        // used to lower it. Once rhat reaches 2^32 the test has to stop, as rhat << 32 would
        // overflow.
        while (qhat >= base || qhat * vn[dn - 2] > ((rhat << 32) | un[j + dn - 2])) {
            qhat--;
            rhat += vn[dn - 1];
            if (rhat >= base)
                break;
        }
        int64_t t;
        uint64_t k = 0;
        // Subtracts qhat times the divisor in place. k carries the high half of each product plus
        // the borrow: t >> 32 is negative after a borrow, so subtracting it raises k.
        for (int i = 0; i < dn; i++) {
            uint64_t p = qhat * vn[i];
            t = (int64_t)un[i + j] - (int64_t)k - (int64_t)(p & 0xFFFFFFFFu);
            un[i + j] = (uint32_t)t;
            k = (p >> 32) - (t >> 32);
        }
        t = (int64_t)un[j + dn] - (int64_t)k;
        un[j + dn] = (uint32_t)t;
        if (t < 0) {
            // The estimate was one too large: add the divisor back once.
            uint64_t c = 0;
            for (int i = 0; i < dn; i++) {
                c += (uint64_t)un[i + j] + vn[i];
                un[i + j] = (uint32_t)c;
                c >>= 32;
            }
            un[j + dn] += (uint32_t)c;
        }
    }
    for (int i = 0; i < dn; i++)
        rem[i] = s ? (un[i] >> s) | (un[i + 1] << (32 - s)) : un[i];
}

// Product of magnitudes, column by column with a three-word accumulator,
// limited to limit result words.
void multiplyWords(const FixedNumber& a, const FixedNumber& b, FixedNumber& out, int limit)
{
    uint32_t r[kW];
    int n = a.count + b.count;
    if (n > limit)
        n = limit;
    uint64_t lo = 0;  // low two words of the accumulator
    uint32_t hi = 0;  // third word
    for (int col = 0; col < n; col++) {
        // Limits i so that both a[i] and b[col - i] are in range: for counts 2 and 3, column 2
        // takes i from 0 to 1.
        int i0 = col - (b.count - 1);
        if (i0 < 0)
            i0 = 0;
        int i1 = col < a.count - 1 ? col : a.count - 1;
        for (int i = i0; i <= i1; i++) {
            uint64_t p = (uint64_t)a.words[i] * b.words[col - i];
            lo += p;
            if (lo < p)
                hi++;
        }
        r[col] = (uint32_t)lo;
        lo = (lo >> 32) | ((uint64_t)hi << 32);
        hi = 0;
    }
    memcpy(out.words, r, n * sizeof(uint32_t));
    memset(out.words + n, 0, (kW - n) * sizeof(uint32_t));
    out.count = n;
}

}  // namespace

FixedNumber::FixedNumber()
{
    setZero(*this);
}

FixedNumber::FixedNumber(uint32_t value)
{
    setZero(*this);
    words[0] = value;
    count = value ? 1 : 0;
}

// Works downwards, so count may be set too high beforehand but not too low. compareMagnitude and
// bitLength give right answers only for a normalised number.
void FixedNumber::normalise()
{
    while (count > 0 && words[count - 1] == 0)
        count--;
    if (count == 0)
        sign = 0;
}

void FixedNumber::fromBytes(const unsigned char* bytes, uint32_t n)
{
    setZero(*this);
    // Byte i from the end lands in word i / 4; bytes beyond the record's
    // width are dropped as the shifting import would drop them.
    for (uint32_t i = 0; i < n && i < (uint32_t)kW * 4; i++)
        words[i / 4] |= (uint32_t)bytes[n - 1 - i] << (8 * (i % 4));
    // Claims the full width and lets normalise find the real length: bytes 00 01 02 03 04 05 give
    // the words 0x02030405 and 1, so count is 2.
    count = kW;
    normalise();
}

uint32_t FixedNumber::bitLength() const
{
    if (count == 0)
        return 0;
    return (uint32_t)(count - 1) * 32 + bitLengthOfWord(words[count - 1]);
}

uint32_t FixedNumber::byteLength() const
{
    return (bitLength() + 7) / 8;
}

bool FixedNumber::toFixedBytes(unsigned char* out) const
{
    uint32_t len = byteLength();
    if (len > (uint32_t)kFixedBytes)
        return false;
    memset(out, 0, kFixedBytes);
    for (uint32_t i = 0; i < len; i++)
        out[kFixedBytes - 1 - i] = (unsigned char)(words[i / 4] >> (8 * (i % 4)));
    return true;
}

int FixedNumber::compareMagnitude(const FixedNumber& a, const FixedNumber& b)
{
    // Between normalised numbers the one with more words is larger, so words are compared only at
    // equal length. Signs are ignored.
    if (a.count != b.count)
        return a.count > b.count ? 1 : -1;
    for (int i = a.count - 1; i >= 0; i--)
        if (a.words[i] != b.words[i])
            return a.words[i] > b.words[i] ? 1 : -1;
    return 0;
}

// Equal signs add magnitudes; otherwise the smaller is taken from the larger, whose sign wins: -5
// + 3 gives 2 with a's sign, so -2. When they cancel, normalise clears the sign.
void FixedNumber::add(const FixedNumber& a, const FixedNumber& b, FixedNumber& out)
{
    if (a.sign == b.sign) {
        int s = a.sign;
        addMagnitude(a, b, out);
        out.sign = s;
    } else if (compareMagnitude(a, b) >= 0) {
        int s = a.sign;
        subtractMagnitude(a, b, out);
        out.sign = s;
    } else {
        int s = b.sign;
        subtractMagnitude(b, a, out);
        out.sign = s;
    }
    out.normalise();
}

// When the signs agree and |b| is larger, the difference is taken the other way round and the sign
// flips: 3 - 5 gives 2 with sign 0 ^ 1, so -2.
void FixedNumber::subtract(const FixedNumber& a, const FixedNumber& b, FixedNumber& out)
{
    int as = a.sign;
    if (a.sign != b.sign) {
        addMagnitude(a, b, out);
        out.sign = as;
    } else if (compareMagnitude(a, b) >= 0) {
        subtractMagnitude(a, b, out);
        out.sign = as;
    } else {
        subtractMagnitude(b, a, out);
        out.sign = as ^ 1;
    }
    out.normalise();
}

void FixedNumber::multiplyWord(const FixedNumber& a, uint32_t w, FixedNumber& out)
{
    uint32_t r[kW];
    uint64_t carry = 0;
    int n = a.count;
    for (int i = 0; i < n; i++) {
        carry += (uint64_t)a.words[i] * w;
        r[i] = (uint32_t)carry;
        carry >>= 32;
    }
    if (carry && n < kW)
        r[n++] = (uint32_t)carry;
    int s = a.sign;
    memcpy(out.words, r, n * sizeof(uint32_t));
    memset(out.words + n, 0, (kW - n) * sizeof(uint32_t));
    out.count = n;
    out.sign = s;
    out.normalise();
}

void FixedNumber::multiply(const FixedNumber& a, const FixedNumber& b, FixedNumber& out)
{
    int s = a.sign ^ b.sign;
    multiplyWords(a, b, out, kW - 1);
    out.sign = s;
    out.normalise();
}

void FixedNumber::square(const FixedNumber& a, FixedNumber& out)
{
    multiplyWords(a, a, out, kW - 1);
    out.sign = 0;
    out.normalise();
}

void FixedNumber::shiftLeftWords(FixedNumber& a, uint32_t k)
{
    if (k == 0 || a.count == 0)
        return;
    if (k >= (uint32_t)kW) {
        setZero(a);
        return;
    }
    int n = a.count + (int)k;
    if (n > kW)
        n = kW;
    memmove(a.words + k, a.words, (n - k) * sizeof(uint32_t));
    memset(a.words, 0, k * sizeof(uint32_t));
    memset(a.words + n, 0, (kW - n) * sizeof(uint32_t));
    a.count = n;
    a.normalise();
}

void FixedNumber::shiftRightWords(FixedNumber& a, uint32_t k)
{
    if (k == 0)
        return;
    if (k >= (uint32_t)a.count) {
        setZero(a);
        return;
    }
    int n = a.count - (int)k;
    memmove(a.words, a.words + k, n * sizeof(uint32_t));
    memset(a.words + n, 0, (kW - n) * sizeof(uint32_t));
    a.count = n;
    a.normalise();
}

void FixedNumber::shiftLeftBits(const FixedNumber& a, uint32_t n, FixedNumber& out)
{
    if (&out != &a)
        out = a;
    // Only the low six bits count: 40 becomes one word and 8 bits, and 64 shifts nothing.
    n &= 63;
    if (n >= 32) {
        shiftLeftWords(out, 1);
        n -= 32;
    }
    if (n == 0 || out.count == 0)
        return;
    uint32_t carry = 0;
    for (int i = 0; i < out.count; i++) {
        uint32_t w = out.words[i];
        out.words[i] = (w << n) | carry;
        carry = w >> (32 - n);
    }
    if (carry && out.count < kW)
        out.words[out.count++] = carry;
    out.normalise();
}

void FixedNumber::shiftRightBits(const FixedNumber& a, uint32_t n, FixedNumber& out)
{
    if (&out != &a)
        out = a;
    n &= 63;
    if (n >= 32) {
        shiftRightWords(out, 1);
        n -= 32;
    }
    if (n == 0 || out.count == 0)
        return;
    for (int i = 0; i < out.count; i++) {
        uint32_t hi = i + 1 < out.count ? out.words[i + 1] : 0;
        out.words[i] = (out.words[i] >> n) | (hi << (32 - n));
    }
    out.normalise();
}

int FixedNumber::remainder(const FixedNumber& a, const FixedNumber& m, FixedNumber& out)
{
    if (m.count == 0)
        return 1;
    if (compareMagnitude(a, m) < 0) {
        if (&out != &a)
            out = a;
        return 0;
    }
    uint32_t r[kW];
    remainderWords(a.words, a.count, m.words, m.count, r);
    int as = a.sign;
    FixedNumber mm = m;  // m may be out
    int n = m.count;
    memcpy(out.words, r, n * sizeof(uint32_t));
    memset(out.words + n, 0, (kW - n) * sizeof(uint32_t));
    out.count = n;
    // At first the remainder has a's sign: -10 by 7 gives -3, and adding m below makes it 4.
    out.sign = as;
    out.normalise();
    // The remainder takes the modulus's sign, as a mathematical residue would.
    if (out.count != 0 && out.sign != mm.sign)
        add(out, mm, out);
    return 0;
}

// Adds multiples of m that turn t's low k words to zero one by one, then drops those words, which
// divides by 2^(32k). nPrime must be -1/m.words[0] mod 2^32. t stays unchanged when m has no words
// or more than 68.
void FixedNumber::montgomeryReduce(FixedNumber& t, const FixedNumber& m, uint32_t nPrime)
{
    int k = m.count;
    if (k <= 0 || k > 68)
        return;
    uint32_t s[138];
    memset(s, 0, sizeof s);
    uint32_t tn = t.count > 0 ? (uint32_t)t.count : 0;
    if (tn > (uint32_t)kW)
        tn = kW;
    memcpy(s, t.words, tn * sizeof(uint32_t));
    for (int i = 0; i < k; i++) {
        uint32_t u = s[i] * nPrime;
        uint64_t carry = 0;
        for (int j = 0; j < k; j++) {
            carry += (uint64_t)u * m.words[j] + s[i + j];
            s[i + j] = (uint32_t)carry;
            carry >>= 32;
        }
        for (int j = i + k; carry && j < 138; j++) {
            carry += s[j];
            s[j] = (uint32_t)carry;
            carry >>= 32;
        }
    }
    setZero(t);
    memcpy(t.words, s + k, (k + 1) * sizeof(uint32_t));
    t.count = k + 1;
    t.normalise();
    // Within the stated bound for t the quotient is below 2m, so one subtraction brings it under
    // m.
    if (compareMagnitude(t, m) >= 0)
        subtractMagnitude(t, m, t), t.normalise();
}

int FixedNumber::powMod(const FixedNumber& base, const FixedNumber& exponent, const FixedNumber& m,
                        FixedNumber& out)
{
    // Montgomery products need twice the modulus's width below the record's
    // 135-word product limit; a wider modulus would give a wrong result.
    if (exponent.sign || m.count == 0 || (m.words[0] & 1) == 0 || m.sign || m.count > kMaxModulusWords)
        return 1;
    const int k = m.count;

    uint32_t ebits = exponent.bitLength();
    // Longer exponents repay a wider window and larger table; 1984 bits choose 6, whose 32 entries
    // fill table.
    int b = ebits < 22 ? 1 : ebits < 37 ? 3 : ebits < 141 ? 4 : ebits < 451 ? 5 : 6;

    // Finds -1/c mod 2^32 for odd c. x0 starts as an inverse in the low 4 bits: c = 3 gives 8 + 3
    // = 11, and 3 * 11 = 33 is 1 mod 16. Two steps double the correct bits to 8 and 16; the last
    // reaches 32 and negates.
    uint32_t c = m.words[0];
    uint32_t x0 = ((2 * c + 4) & 8) + c;
    x0 = x0 * (2 - c * x0);
    x0 = x0 * (2 - c * x0);
    uint32_t nPrime = x0 * (c * x0 - 2);

    // R1 = 2^(32k) mod m, by doubling from a power of two below m.
    FixedNumber r1;
    uint32_t start;
    if (k == 1) {
        r1 = FixedNumber(1);
        start = 0;
    } else {
        start = m.bitLength() - 1;
        r1.words[start / 32] = 1u << (start % 32);
        r1.count = (int)(start / 32) + 1;
    }
    if (compareMagnitude(r1, m) >= 0)
        subtractMagnitude(r1, m, r1), r1.normalise();
    // Each doubling stays below 2m, so one subtraction is enough. For m = 7 the 32 doublings from
    // 1 end at 4, which is 2^32 mod 7.
    for (uint32_t i = start; i < 32u * k; i++) {
        shiftLeftBits(r1, 1, r1);
        if (compareMagnitude(r1, m) >= 0)
            subtractMagnitude(r1, m, r1), r1.normalise();
    }

    FixedNumber a;
    if (compareMagnitude(base, m) < 0)
        a = base;
    else
        remainder(base, m, a);
    // A negative base has the residue m - |a|.
    if (a.sign && a.count)
        add(a, m, a);
    FixedNumber aR;
    multiply(a, r1, aR);
    remainder(aR, m, aR);

    const int half = 1 << (b - 1);
    FixedNumber table[32];
    // table[w] becomes base^(half + w) in Montgomery form: b - 1 squarings give base^half, and
    // each further entry multiplies by the base once. With b = 3 and half = 4, the window 101 is 5
    // and uses table[1].
    table[0] = aR;
    for (int i = 0; i < b - 1; i++) {
        square(table[0], table[0]);
        montgomeryReduce(table[0], m, nPrime);
    }
    for (int w = 1; w < half; w++) {
        multiply(table[w - 1], aR, table[w]);
        montgomeryReduce(table[w], m, nPrime);
    }

    FixedNumber x = r1;
    // Before skips the exponent's leading zeros, Collecting gathers a window from its first 1 bit,
    // and Between squares once for each 0 bit outside a window.
    enum { Before, Collecting, Between } state = Before;
    uint32_t window = 0;
    int windowBits = 0;
    for (int wi = exponent.count - 1; wi >= 0; wi--) {
        for (int bit = 31; bit >= 0; bit--) {
            uint32_t v = (exponent.words[wi] >> bit) & 1;
            if (state == Collecting) {
                window = (window << 1) | v;
                windowBits++;
            } else if (v) {
                state = Collecting;
                window = 1;
                windowBits = 1;
            } else if (state == Between) {
                square(x, x);
                montgomeryReduce(x, m, nPrime);
            }
            // No squaring is done while collecting, so all b follow here, and one multiplication
            // then brings in the whole window.
            if (state == Collecting && windowBits == b) {
                for (int i = 0; i < b; i++) {
                    square(x, x);
                    montgomeryReduce(x, m, nPrime);
                }
                multiply(x, table[window - half], x);
                montgomeryReduce(x, m, nPrime);
                state = Between;
            }
        }
    }
    // The exponent ended inside a window shorter than b bits. table has no entry for it, so its
    // bits go one at a time.
    if (state == Collecting) {
        for (int i = windowBits - 1; i >= 0; i--) {
            square(x, x);
            montgomeryReduce(x, m, nPrime);
            if ((window >> i) & 1) {
                multiply(x, aR, x);
                montgomeryReduce(x, m, nPrime);
            }
        }
    }
    // Reducing without a product divides by 2^(32k) and so leaves Montgomery form. out is written
    // last, as it may be one of the inputs.
    montgomeryReduce(x, m, nPrime);
    out = x;
    return 0;
}
