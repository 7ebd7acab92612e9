/*
 * Does arithmetic on non-negative integers held as 32-bit words, least significant first, with
 * 64-bit intermediates passing carries from word to word. Multiplication and squaring take an
 * unrolled path for operands of exactly 8 words and otherwise use schoolbook loops. Division works
 * on shifted copies of its operands and estimates one quotient word at a time. The modular inverse
 * reduces its input by that division, then needs only halving, adding and subtracting, with signs
 * kept in a small local type. Zero top words are stripped from results so that lessThan can decide
 * by word count first.
 */
#include "crypto/bignum.h"

#include <string.h>

#include "foundation/assert.h"

namespace {

inline uint32_t* words(BigNum& a)
{
    return a.begin();
}
inline const uint32_t* words(const BigNum& a)
{
    return a.begin();
}
inline uint32_t count(const BigNum& a)
{
    return uint32_t(a.size());
}

// One column step of a Comba product: (c2:c1:c0) += x * y.
#define MULADD(x, y)                                 \
    do {                                             \
        uint64_t t_ = uint64_t(x) * (y);             \
        uint64_t s_ = uint64_t(c0) + uint32_t(t_);   \
        c0 = uint32_t(s_);                           \
        s_ = uint64_t(c1) + (t_ >> 32) + (s_ >> 32); \
        c1 = uint32_t(s_);                           \
        c2 += uint32_t(s_ >> 32);                    \
    } while (0)

// Stores the finished low word and moves the other two down, so what overflowed column k starts
// the sum of column k + 1.
#define COLUMN(k)  \
    do {           \
        r[k] = c0; \
        c0 = c1;   \
        c1 = c2;   \
        c2 = 0;    \
    } while (0)

// 4 x 4 words into 8.
void comba4(const uint32_t* a, const uint32_t* b, uint32_t* r)
{
    // Column k sums the products whose indices add up to k. r must not overlap a or b: r[0] is
    // written while a[0] and b[0] are still needed.
    uint32_t c0 = 0, c1 = 0, c2 = 0;
    MULADD(a[0], b[0]);
    COLUMN(0);
    MULADD(a[0], b[1]);
    MULADD(a[1], b[0]);
    COLUMN(1);
    MULADD(a[0], b[2]);
    MULADD(a[1], b[1]);
    MULADD(a[2], b[0]);
    COLUMN(2);
    MULADD(a[0], b[3]);
    MULADD(a[1], b[2]);
    MULADD(a[2], b[1]);
    MULADD(a[3], b[0]);
    COLUMN(3);
    MULADD(a[1], b[3]);
    MULADD(a[2], b[2]);
    MULADD(a[3], b[1]);
    COLUMN(4);
    MULADD(a[2], b[3]);
    MULADD(a[3], b[2]);
    COLUMN(5);
    MULADD(a[3], b[3]);
    COLUMN(6);
    // The product of two 128-bit numbers fits in 256 bits, so after column 6 only c0 can still be
    // nonzero.
    r[7] = c0;
}

// 4 words squared into 8; each cross product is computed once and added twice.
#define MULADD2(x, y) \
    do {              \
        MULADD(x, y); \
        MULADD(x, y); \
    } while (0)

void combaSqr4(const uint32_t* a, uint32_t* r)
{
    uint32_t c0 = 0, c1 = 0, c2 = 0;
    MULADD(a[0], a[0]);
    COLUMN(0);
    // Doubling the product first could need 65 bits, hence two separate additions.
    MULADD2(a[0], a[1]);
    COLUMN(1);
    MULADD2(a[0], a[2]);
    MULADD(a[1], a[1]);
    COLUMN(2);
    MULADD2(a[0], a[3]);
    MULADD2(a[1], a[2]);
    COLUMN(3);
    MULADD2(a[1], a[3]);
    MULADD(a[2], a[2]);
    COLUMN(4);
    MULADD2(a[2], a[3]);
    COLUMN(5);
    MULADD(a[3], a[3]);
    COLUMN(6);
    r[7] = c0;
}

// Adds the 8 words t into r[4..11] and carries on up through r[15]. Stopping
// the carry at r[12] would lose it whenever r[12] is all ones, and operands with
// long runs of one bits produce exactly that.
void addMiddle(uint32_t* r, const uint32_t* t)
{
    uint64_t carry = 0;
    for (int i = 0; i < 8; ++i) {
        carry += uint64_t(r[4 + i]) + t[i];
        r[4 + i] = uint32_t(carry);
        carry >>= 32;
    }
    // The callers add parts of a product that fits 16 words, so no carry is left after r[15].
    for (int i = 12; i < 16 && carry; ++i) {
        carry += r[i];
        r[i] = uint32_t(carry);
        carry >>= 32;
    }
}

// a < b on raw word arrays of equal length n.
int compareWords(const uint32_t* a, const uint32_t* b, uint32_t n)
{
    // The most significant differing word decides. Testing i before decrementing it lets the
    // unsigned index stop cleanly after 0.
    for (uint32_t i = n; i-- > 0;)
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    return 0;
}

// x must not be 0, as the loop waits for a one bit to reach the top. 0x00010000 gives 15.
int leadingZeros(uint32_t x)
{
    int n = 0;
    while (!(x & 0x80000000u)) {
        x <<= 1;
        ++n;
    }
    return n;
}

}  // namespace

// Zero is one word of 0, not an empty vector; isZero tests for exactly that form.
BigNum::BigNum()
{
    push_back(0);
}

BigNum::BigNum(uint32_t word)
{
    push_back(word);
}

BigNum::BigNum(const BigNum& other) : vector<uint32_t>(other)
{}

BigNum::BigNum(BigNum&& other) : vector<uint32_t>(static_cast<vector<uint32_t>&&>(other))
{}

BigNum& BigNum::operator=(const BigNum& other)
{
    if (this != &other)
        assign(other.begin(), other.end());
    return *this;
}

// Clearing before the swap hands other an empty vector, the state the move constructor leaves too.
// Without the self test, moving a number onto itself would erase it.
BigNum& BigNum::operator=(BigNum&& other)
{
    if (this != &other) {
        clear();
        swap(other);
    }
    return *this;
}

// The last word stays even when it is 0: {5, 0, 0} becomes {5}, and {0, 0} becomes {0}.
void BigNum::strip()
{
    uint32_t n = count(*this);
    while (n > 1 && (*this)[n - 1] == 0)
        --n;
    if (n != count(*this))
        resize(n, 0);
}

BigNum BigNum::fromBytes(const unsigned char* bytes, uint32_t length)
{
    BigNum r;
    if (length == 0)
        return r;
    uint32_t n = (length + 3) / 4;
    r.resize(n, 0);
    for (uint32_t i = 0; i < length; ++i) {
        // byte i counted from the end lands in word k, at byte position s.
        uint32_t fromEnd = length - 1 - i;
        // For the bytes 01 02 03 04 05, the last has fromEnd 0 and fills the low byte of r[0],
        // while the first has fromEnd 4 and lands in r[1]. The result is {0x02030405, 0x01}.
        r[fromEnd / 4] |= uint32_t(bytes[i]) << (8 * (fromEnd % 4));
    }
    // Leading zero bytes in the input can leave zero top words.
    r.strip();
    return r;
}

vector<unsigned char> BigNum::toBytes(const BigNum& value)
{
    vector<unsigned char> out;
    // Zero bytes are dropped only until the first nonzero one: 0x00010002 gives 01 00 02.
    bool started = false;
    for (uint32_t i = count(value); i-- > 0;) {
        for (int s = 24; s >= 0; s -= 8) {
            unsigned char b = (unsigned char)(value[i] >> s);
            if (b || started) {
                out.push_back(b);
                started = true;
            }
        }
    }
    return out;
}

bool BigNum::lessThan(const BigNum& a, const BigNum& b)
{
    // More words mean a larger value only in normal form; a zero top word in either operand would
    // give a wrong answer here.
    if (count(a) != count(b))
        return count(a) < count(b);
    return compareWords(words(a), words(b), count(a)) < 0;
}

void BigNum::add(BigNum& a, const BigNum& b)
{
    if (&a == &b) {
        mulWord(a, 2);
        return;
    }
    const uint32_t nb = count(b);
    if (count(a) < nb)
        a.resize(nb, 0);
    uint64_t carry = 0;
    // Taken after the resize, which may move the words.
    uint32_t* wa = words(a);
    const uint32_t* wb = words(b);
    for (uint32_t i = 0; i < nb; ++i) {
        carry += uint64_t(wa[i]) + wb[i];
        wa[i] = uint32_t(carry);
        carry >>= 32;
    }
    // The carry goes on above the words of b and may lengthen a: {0xFFFFFFFF} plus {1} gives {0,
    // 1}.
    if (carry)
        addWordAt(a, nb, uint32_t(carry));
}

void BigNum::addWord(BigNum& a, uint32_t w)
{
    addWordAt(a, 0, w);
}

// Adds w * 2^(32 * index). The index may lie above the top word, and a w of 0 adds no words to a
// number that has some.
void BigNum::addWordAt(BigNum& a, uint32_t index, uint32_t w)
{
    if (a.empty())
        a.push_back(0);
    uint64_t carry = w;
    uint32_t i = index;
    while (carry && i < count(a)) {
        carry += a[i];
        a[i] = uint32_t(carry);
        carry >>= 32;
        ++i;
    }
    // Either the carry ran off the top, with i equal to the word count, or index lay above it and
    // the gap is filled with zeros first: adding 7 at index 2 to {5} gives {5, 0, 7}.
    if (carry) {
        while (count(a) < i)
            a.push_back(0);
        a.push_back(uint32_t(carry));
    }
}

void BigNum::sub(BigNum& a, const BigNum& b)
{
    const uint32_t nb = count(b);
    uint32_t* wa = words(a);
    const uint32_t* wb = words(b);
    uint32_t borrow = 0;
    uint32_t i = 0;
    for (; i < nb; ++i) {
        // A negative difference wraps modulo 2^64 and so sets bit 63, which becomes the borrow: 0
        // - 1 stores 0xFFFFFFFF and borrows 1.
        uint64_t d = uint64_t(wa[i]) - wb[i] - borrow;
        wa[i] = uint32_t(d);
        borrow = uint32_t(d >> 63);
    }
    // Zero words turn into all ones and pass the borrow on. With a >= b it ends inside a.
    for (; borrow && i < count(a); ++i) {
        borrow = wa[i] == 0;
        wa[i] -= 1;
    }
    a.strip();
}

void BigNum::mulWord(BigNum& a, uint32_t w)
{
    uint64_t carry = 0;
    uint32_t* wa = words(a);
    for (uint32_t i = 0; i < count(a); ++i) {
        // The largest product plus the largest carry is still below 2^64.
        carry += uint64_t(wa[i]) * w;
        wa[i] = uint32_t(carry);
        carry >>= 32;
    }
    if (carry)
        a.push_back(uint32_t(carry));
    // Multiplying by 0 leaves a run of zero words.
    a.strip();
}

void BigNum::shiftLeft(BigNum& a, uint32_t bits)
{
    uint32_t wordShift = bits / 32;
    uint32_t bitShift = bits % 32;
    // Zero is skipped because extra low words would make it a zero of several words, which isZero
    // does not recognise.
    if (wordShift && !a.isZero()) {
        vector<uint32_t> zeros(wordShift);
        a.insert(a.begin(), zeros.begin(), zeros.end());
    }
    // The remaining shift of 1 to 31 bits is a multiplication by a power of two, which also
    // handles the bits that cross words.
    if (bitShift)
        mulWord(a, 1u << bitShift);
}

void BigNum::shiftRight(BigNum& a, uint32_t bits)
{
    shiftRightWords(a, bits / 32);
    uint32_t s = bits % 32;
    if (s) {
        uint32_t* w = words(a);
        uint32_t n = count(a);
        // Going upwards, w[i + 1] is still unshifted when its low bits are taken. s is not 0 here,
        // so 32 - s stays a valid shift count.
        for (uint32_t i = 0; i < n; ++i)
            w[i] = (w[i] >> s) | (i + 1 < n ? w[i + 1] << (32 - s) : 0);
    }
    a.strip();
}

void BigNum::shiftRightWords(BigNum& a, uint32_t k)
{
    if (k == 0)
        return;
    if (k >= count(a)) {
        a.clear();
        a.push_back(0);
        return;
    }
    // The top word survives, so a number in normal form needs no strip.
    a.erase(a.begin(), a.begin() + k);
}

void BigNum::halve(BigNum& a)
{
    if (a.empty())
        a.push_back(0);
    shiftRight(a, 1);
}

void BigNum::mul(BigNum& r, const BigNum& a, const BigNum& b)
{
    const uint32_t na = count(a), nb = count(b);
    // With 4-word halves, a * b is low * low, plus the two mixed products times 2^128, plus high *
    // high times 2^256. The first two calls fill all 16 words, so the old contents of r do not
    // matter, and they must come before addMiddle, which adds to those words.
    if (na == 8 && nb == 8) {
        r.resize(16, 0);
        uint32_t* w = words(r);
        const uint32_t* x = words(a);
        const uint32_t* y = words(b);
        uint32_t t[8];
        comba4(x, y, w);
        comba4(x + 4, y + 4, w + 8);
        comba4(x + 4, y, t);
        addMiddle(w, t);
        comba4(x, y + 4, t);
        addMiddle(w, t);
        r.strip();
        return;
    }
    // Clearing first makes resize write zeros everywhere; the loops below add into these words.
    r.clear();
    r.resize(na + nb, 0);
    uint32_t* w = words(r);
    const uint32_t* x = words(a);
    const uint32_t* y = words(b);
    for (uint32_t i = 0; i < na; ++i) {
        if (x[i] == 0)
            continue;
        uint64_t carry = 0;
        for (uint32_t j = 0; j < nb; ++j) {
            // Product, old word and carry together reach at most 2^64 - 1, so the sum cannot
            // overflow.
            carry += uint64_t(x[i]) * y[j] + w[i + j];
            w[i + j] = uint32_t(carry);
            carry >>= 32;
        }
        // k needs no bound: the running sum never exceeds the full product, which fits in na + nb
        // words.
        for (uint32_t k = i + nb; carry; ++k) {
            carry += w[k];
            w[k] = uint32_t(carry);
            carry >>= 32;
        }
    }
    r.strip();
}

void BigNum::sqr(BigNum& r, const BigNum& a)
{
    const uint32_t n = count(a);
    if (n == 8) {
        r.resize(16, 0);
        uint32_t* w = words(r);
        const uint32_t* x = words(a);
        uint32_t t[8];
        combaSqr4(x, w);
        combaSqr4(x + 4, w + 8);
        // Both mixed products are equal when squaring, so one is computed and added twice.
        comba4(x + 4, x, t);
        addMiddle(w, t);
        addMiddle(w, t);
        r.strip();
        return;
    }
    r.clear();
    r.resize(2 * n, 0);
    uint32_t* w = words(r);
    const uint32_t* x = words(a);
    for (uint32_t i = 0; i < n; ++i) {
        uint64_t carry = uint64_t(x[i]) * x[i];
        for (uint32_t k = 2 * i; carry; ++k) {
            carry += w[k];
            w[k] = uint32_t(carry);
            carry >>= 32;
        }
        for (uint32_t j = i + 1; j < n; ++j) {
            uint64_t p = uint64_t(x[i]) * x[j];
            // Twice p may not fit in 64 bits, so p is added in two passes, each carrying as far as
            // it must.
            for (int twice = 0; twice < 2; ++twice) {
                uint64_t c = p;
                for (uint32_t k = i + j; c; ++k) {
                    c += w[k];
                    w[k] = uint32_t(c);
                    c >>= 32;
                }
            }
        }
    }
    r.strip();
}

void BigNum::divMod(const BigNum& a, const BigNum& d, BigNum* quotient, BigNum* remainder)
{
    // A zero divisor has no leading one bit to normalise on: stop here rather
    // than loop for ever.
    ASSERT(!d.isZero());
    // Past this test a has at least as many words as d, so m - n below cannot wrap.
    if (lessThan(a, d)) {
        if (quotient)
            *quotient = BigNum();
        if (remainder)
            *remainder = a;
        return;
    }
    // Knuth, TAOCP vol. 2, 4.3.1, Algorithm D.
    const int s = leadingZeros(d[count(d) - 1]);
    BigNum u(a), v(d);
    // A one bit at the top of v keeps each estimated quotient word close to the true one. Scaling
    // both numbers leaves the quotient unchanged and multiplies the remainder by 2^s.
    if (s) {
        shiftLeft(u, uint32_t(s));
        shiftLeft(v, uint32_t(s));
    }
    const uint32_t n = count(v);
    const uint32_t m = count(u);
    BigNum q;
    q.resize(m - n + 1, 0);
    uint32_t* uw = words(u);
    const uint32_t* vw = words(v);

    // Top digit: v * 2^(32(m-n)) <= u at most once, since v is normalised.
    while (compareWords(uw + (m - n), vw, n) >= 0) {
        q[m - n] += 1;
        uint32_t borrow = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint64_t t = uint64_t(uw[m - n + i]) - vw[i] - borrow;
            uw[m - n + i] = uint32_t(t);
            borrow = uint32_t(t >> 63);
        }
    }

    const uint64_t base = uint64_t(1) << 32;
    const uint32_t vTop = vw[n - 1];
    const uint32_t vNext = n >= 2 ? vw[n - 2] : 0;
    // On entry to each round u[j+1 .. j+n] is less than v, so the next quotient digit fits in one
    // word and uTop is at most vTop.
    for (uint32_t j = m - n; j-- > 0;) {
        const uint32_t uTop = uw[j + n];
        const uint32_t u1 = uw[j + n - 1];
        const uint32_t u2 = j + n >= 2 ? uw[j + n - 2] : 0;
        uint64_t num = (uint64_t(uTop) << 32) | u1;
        uint64_t qhat, rhat;
        // Dividing would give at least 2^32 here, so the estimate is capped at the largest digit.
        // rhat becomes u1 + vTop, which may reach base; the correction loop then does not run.
        if (uTop == vTop) {
            qhat = base - 1;
            rhat = num - qhat * vTop;
        } else {
            qhat = num / vTop;
            rhat = num % vTop;
        }
        // Lower q-hat while it overestimates against the top two divisor words.
        while (rhat < base && qhat * vNext > ((rhat << 32) | u2)) {
            --qhat;
            rhat += vTop;
        }
        // u[j .. j+n] -= qhat * v.
        uint64_t carry = 0;
        int64_t borrow = 0;
        for (uint32_t i = 0; i < n; ++i) {
            uint64_t p = qhat * vw[i] + carry;
            carry = p >> 32;
            // t lies between -2^32 and 2^32 - 1, so the shift yields a borrow of -1 or 0.
            int64_t t = int64_t(uw[j + i]) - int64_t(uint32_t(p)) + borrow;
            uw[j + i] = uint32_t(t);
            borrow = t >> 32;
        }
        int64_t t = int64_t(uw[j + n]) - int64_t(carry) + borrow;
        uw[j + n] = uint32_t(t);
        if (t < 0) {
            // One multiple too many: add v back.
            --qhat;
            uint64_t c = 0;
            for (uint32_t i = 0; i < n; ++i) {
                c += uint64_t(uw[j + i]) + vw[i];
                uw[j + i] = uint32_t(c);
                c >>= 32;
            }
            // This carry cancels the borrow that made t negative, and the word wraps back to 0.
            uw[j + n] += uint32_t(c);
        }
        q[j] = uint32_t(qhat);
    }
    if (quotient) {
        q.strip();
        *quotient = static_cast<BigNum&&>(q);
    }
    if (remainder) {
        u.strip();
        // The remainder is a multiple of 2^s at this point, so no one bits are lost.
        if (s)
            shiftRight(u, uint32_t(s));
        *remainder = static_cast<BigNum&&>(u);
    }
}

namespace {

// The signed values of the binary extended Euclid: magnitude and sign.
struct SignedBigNum {
    // A magnitude of 0 may come with either sign.
    BigNum magnitude;
    bool negative = false;

    explicit SignedBigNum(uint32_t w) : magnitude(w) {}
    bool isOdd() const { return magnitude.isOdd(); }
};

// x += (negative ? -y : y)
void addSigned(SignedBigNum& x, const BigNum& y, bool yNegative)
{
    if (x.negative == yNegative) {
        BigNum::add(x.magnitude, y);
    } else if (!BigNum::lessThan(x.magnitude, y)) {
        // With opposite signs the larger magnitude keeps its sign. Adding -5 to 3 takes the other
        // branch: t becomes 2 and x turns negative.
        BigNum::sub(x.magnitude, y);
    } else {
        BigNum t(y);
        BigNum::sub(t, x.magnitude);
        x.magnitude = static_cast<BigNum&&>(t);
        x.negative = yNegative;
    }
}

void subSigned(SignedBigNum& x, const SignedBigNum& y)
{
    addSigned(x, y.magnitude, !y.negative);
}

}  // namespace

BigNum BigNum::modInverse(const BigNum& a, const BigNum& m)
{
    // Binary extended Euclid (HAC 14.61) without the common power of two, as m is odd.
    if (a.isZero())
        return BigNum();
    BigNum x;
    if (lessThan(a, m))
        x = a;
    else
        divMod(a, m, nullptr, &x);
    // Zero has no inverse, and a u of 0 would be halved for ever below.
    if (x.isZero())
        return BigNum();
    const BigNum& y = m;
    BigNum u(x), v(y);
    // Two equations hold throughout: A*x + B*y = u and C*x + D*y = v. For a = 3 and m = 7, v goes
    // 7, 4, 2, 1 while C goes 0, -1, 3, 5; once u reaches 0 the result is 5, and 3 * 5 = 15 is 1
    // modulo 7.
    SignedBigNum A(1), B(0), C(0), D(1);
    for (;;) {
        while (!u.isOdd()) {
            halve(u);
            // Halving needs both coefficients even. Adding y to A and taking x from B leaves A*x +
            // B*y as it was, and since y is odd it makes both even.
            if (A.isOdd() || B.isOdd()) {
                addSigned(A, y, false);
                addSigned(B, x, true);
            }
            halve(A.magnitude);
            halve(B.magnitude);
        }
        while (!v.isOdd()) {
            halve(v);
            if (C.isOdd() || D.isOdd()) {
                addSigned(C, y, false);
                addSigned(D, x, true);
            }
            halve(C.magnitude);
            halve(D.magnitude);
        }
        // Both are odd here, so the difference is even and the next round halves it. v shrinks
        // only when it is strictly greater, so it never becomes 0.
        if (!lessThan(u, v)) {
            sub(u, v);
            subSigned(A, C);
            subSigned(B, D);
        } else {
            sub(v, u);
            subSigned(C, A);
            subSigned(D, B);
        }
        // v now holds the greatest common divisor of x and m, and C*x equals v modulo m. C is
        // therefore the inverse when a and m are coprime, once it is brought into [0, m).
        if (u.isZero()) {
            while (C.negative && !C.magnitude.isZero())
                addSigned(C, m, false);
            while (!lessThan(C.magnitude, m))
                sub(C.magnitude, m);
            return static_cast<BigNum&&>(C.magnitude);
        }
    }
}
