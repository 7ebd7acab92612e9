/*
 * Encrypts and decrypts 16-byte blocks with AES, singly or chained in CBC mode, by table lookups
 * on four 32-bit column words. The lookup tables are computed from the S-box at compile time and
 * shared by every cipher object. The constructor expands the key into two schedules, one for each
 * direction, which the block methods then only read, so one object can serve both directions. Each
 * public method loads bytes into words, runs the word-level rounds and stores the words back. The
 * CBC methods also carry a chaining block, which they rewrite at the end so that the next call can
 * continue the stream.
 */
#include "crypto/aes.h"

#include <string.h>

#include "crypto/secret.h"

BlockCipher::~BlockCipher()
{}

namespace {

constexpr unsigned char SBOX[256] = {
    0x63, 0x7c, 0x77, 0x7b, 0xf2, 0x6b, 0x6f, 0xc5, 0x30, 0x01, 0x67, 0x2b, 0xfe, 0xd7, 0xab, 0x76,
    0xca, 0x82, 0xc9, 0x7d, 0xfa, 0x59, 0x47, 0xf0, 0xad, 0xd4, 0xa2, 0xaf, 0x9c, 0xa4, 0x72, 0xc0,
    0xb7, 0xfd, 0x93, 0x26, 0x36, 0x3f, 0xf7, 0xcc, 0x34, 0xa5, 0xe5, 0xf1, 0x71, 0xd8, 0x31, 0x15,
    0x04, 0xc7, 0x23, 0xc3, 0x18, 0x96, 0x05, 0x9a, 0x07, 0x12, 0x80, 0xe2, 0xeb, 0x27, 0xb2, 0x75,
    0x09, 0x83, 0x2c, 0x1a, 0x1b, 0x6e, 0x5a, 0xa0, 0x52, 0x3b, 0xd6, 0xb3, 0x29, 0xe3, 0x2f, 0x84,
    0x53, 0xd1, 0x00, 0xed, 0x20, 0xfc, 0xb1, 0x5b, 0x6a, 0xcb, 0xbe, 0x39, 0x4a, 0x4c, 0x58, 0xcf,
    0xd0, 0xef, 0xaa, 0xfb, 0x43, 0x4d, 0x33, 0x85, 0x45, 0xf9, 0x02, 0x7f, 0x50, 0x3c, 0x9f, 0xa8,
    0x51, 0xa3, 0x40, 0x8f, 0x92, 0x9d, 0x38, 0xf5, 0xbc, 0xb6, 0xda, 0x21, 0x10, 0xff, 0xf3, 0xd2,
    0xcd, 0x0c, 0x13, 0xec, 0x5f, 0x97, 0x44, 0x17, 0xc4, 0xa7, 0x7e, 0x3d, 0x64, 0x5d, 0x19, 0x73,
    0x60, 0x81, 0x4f, 0xdc, 0x22, 0x2a, 0x90, 0x88, 0x46, 0xee, 0xb8, 0x14, 0xde, 0x5e, 0x0b, 0xdb,
    0xe0, 0x32, 0x3a, 0x0a, 0x49, 0x06, 0x24, 0x5c, 0xc2, 0xd3, 0xac, 0x62, 0x91, 0x95, 0xe4, 0x79,
    0xe7, 0xc8, 0x37, 0x6d, 0x8d, 0xd5, 0x4e, 0xa9, 0x6c, 0x56, 0xf4, 0xea, 0x65, 0x7a, 0xae, 0x08,
    0xba, 0x78, 0x25, 0x2e, 0x1c, 0xa6, 0xb4, 0xc6, 0xe8, 0xdd, 0x74, 0x1f, 0x4b, 0xbd, 0x8b, 0x8a,
    0x70, 0x3e, 0xb5, 0x66, 0x48, 0x03, 0xf6, 0x0e, 0x61, 0x35, 0x57, 0xb9, 0x86, 0xc1, 0x1d, 0x9e,
    0xe1, 0xf8, 0x98, 0x11, 0x69, 0xd9, 0x8e, 0x94, 0x9b, 0x1e, 0x87, 0xe9, 0xce, 0x55, 0x28, 0xdf,
    0x8c, 0xa1, 0x89, 0x0d, 0xbf, 0xe6, 0x42, 0x68, 0x41, 0x99, 0x2d, 0x0f, 0xb0, 0x54, 0xbb, 0x16,
};

// Built from SBOX at compile time.
struct Tables {
    // Inverse of SBOX; filling it by inv[SBOX[i]] = i reaches every slot only because SBOX holds
    // each byte value once.
    unsigned char inv[256];
    // te[r][x] is what byte x in row r adds to an output column after SubBytes and MixColumns, so
    // a whole column is the XOR of four lookups. td is the same for the inverse steps.
    uint32_t te[4][256];
    uint32_t td[4][256];
};

// Doubles x in AES's field of 256 elements. A bit shifted out of the top is folded back with 0x1b:
// 0x80 becomes 0x100, then 0x11b, and the cast leaves 0x1b.
constexpr unsigned char xtimeC(unsigned char x)
{
    return (unsigned char)((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// Shift-and-add multiplication in that field, with XOR as the addition. For example gmul(0x63, 3)
// is 0x63 ^ 0xc6 = 0xa5.
constexpr unsigned char gmul(unsigned char a, unsigned char b)
{
    unsigned char r = 0;
    for (int i = 0; i < 8; ++i) {
        if (b & 1)
            r ^= a;
        a = xtimeC(a);
        b >>= 1;
    }
    return r;
}

// Rotates right by n bytes: 0x11223344 by one gives 0x44112233. Zero is handled apart because
// shifting a 32-bit value by 32 is undefined.
constexpr uint32_t ror8(uint32_t x, int n)
{
    return n == 0 ? x : (x >> (8 * n)) | (x << (32 - 8 * n));
}

constexpr Tables makeTables()
{
    Tables t{};
    for (int i = 0; i < 256; ++i)
        t.inv[SBOX[i]] = (unsigned char)i;
    for (int i = 0; i < 256; ++i) {
        const unsigned char s = SBOX[i];
        // MixColumns coefficients 2, 1, 1, 3 from the top byte down. For i = 0 the S-box gives
        // 0x63, so e is 0xc66363a5.
        const uint32_t e =
            (uint32_t(gmul(s, 2)) << 24) | (uint32_t(s) << 16) | (uint32_t(s) << 8) | gmul(s, 3);
        const unsigned char v = t.inv[i];
        const uint32_t d = (uint32_t(gmul(v, 14)) << 24) | (uint32_t(gmul(v, 9)) << 16) |
                           (uint32_t(gmul(v, 13)) << 8) | gmul(v, 11);
        // The mixing matrix is circulant, so the table for each lower row is the row 0 table
        // rotated by one more byte: te[1][0] is 0xa5c66363.
        for (int r = 0; r < 4; ++r) {
            t.te[r][i] = ror8(e, r);
            t.td[r][i] = ror8(d, r);
        }
    }
    return t;
}

constexpr Tables T = makeTables();

// Big-endian whatever the host's byte order, and free of alignment needs: bytes 01 02 03 04 give
// 0x01020304. Block byte 0 thus lands where b0 reads it.
inline uint32_t load(const unsigned char* p)
{
    return (uint32_t(p[0]) << 24) | (uint32_t(p[1]) << 16) | (uint32_t(p[2]) << 8) | p[3];
}

inline void store(unsigned char* p, uint32_t v)
{
    p[0] = (unsigned char)(v >> 24);
    p[1] = (unsigned char)(v >> 16);
    p[2] = (unsigned char)(v >> 8);
    p[3] = (unsigned char)v;
}

inline uint32_t b0(uint32_t x)
{
    return x >> 24;
}
inline uint32_t b1(uint32_t x)
{
    return (x >> 16) & 0xff;
}
inline uint32_t b2(uint32_t x)
{
    return (x >> 8) & 0xff;
}
inline uint32_t b3(uint32_t x)
{
    return x & 0xff;
}

// One block on state words s[4], in place.
inline void encryptWords(uint32_t* s, const uint32_t* rk, int rounds)
{
    uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    const uint32_t(*te)[256] = T.te;
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        // Taking row 1 from the next column, row 2 from the one after and row 3 from the third
        // performs ShiftRows. The results wait in t0 to t3 because each output needs a byte of all
        // four old words.
        const uint32_t t0 = te[0][b0(s0)] ^ te[1][b1(s1)] ^ te[2][b2(s2)] ^ te[3][b3(s3)] ^ rk[0];
        const uint32_t t1 = te[0][b0(s1)] ^ te[1][b1(s2)] ^ te[2][b2(s3)] ^ te[3][b3(s0)] ^ rk[1];
        const uint32_t t2 = te[0][b0(s2)] ^ te[1][b1(s3)] ^ te[2][b2(s0)] ^ te[3][b3(s1)] ^ rk[2];
        const uint32_t t3 = te[0][b0(s3)] ^ te[1][b1(s0)] ^ te[2][b2(s1)] ^ te[3][b3(s2)] ^ rk[3];
        s0 = t0;
        s1 = t1;
        s2 = t2;
        s3 = t3;
    }
    // The last round has no MixColumns, so it takes plain S-box bytes instead of the te tables.
    rk += 4;
    s[0] = (uint32_t(SBOX[b0(s0)]) << 24 | uint32_t(SBOX[b1(s1)]) << 16 | uint32_t(SBOX[b2(s2)]) << 8 |
            SBOX[b3(s3)]) ^
           rk[0];
    s[1] = (uint32_t(SBOX[b0(s1)]) << 24 | uint32_t(SBOX[b1(s2)]) << 16 | uint32_t(SBOX[b2(s3)]) << 8 |
            SBOX[b3(s0)]) ^
           rk[1];
    s[2] = (uint32_t(SBOX[b0(s2)]) << 24 | uint32_t(SBOX[b1(s3)]) << 16 | uint32_t(SBOX[b2(s0)]) << 8 |
            SBOX[b3(s1)]) ^
           rk[2];
    s[3] = (uint32_t(SBOX[b0(s3)]) << 24 | uint32_t(SBOX[b1(s0)]) << 16 | uint32_t(SBOX[b2(s1)]) << 8 |
            SBOX[b3(s2)]) ^
           rk[3];
}

// One inner round of decryption on the state words w0..w3, in place.
inline void invRound(const uint32_t (*td)[256], const uint32_t* rk, uint32_t& w0, uint32_t& w1, uint32_t& w2,
                     uint32_t& w3)
{
    // Rows come from the columns in the opposite direction to encryption (w0, w3, w2, w1), which
    // undoes ShiftRows.
    const uint32_t t0 = td[0][b0(w0)] ^ td[1][b1(w3)] ^ td[2][b2(w2)] ^ td[3][b3(w1)] ^ rk[0];
    const uint32_t t1 = td[0][b0(w1)] ^ td[1][b1(w0)] ^ td[2][b2(w3)] ^ td[3][b3(w2)] ^ rk[1];
    const uint32_t t2 = td[0][b0(w2)] ^ td[1][b1(w1)] ^ td[2][b2(w0)] ^ td[3][b3(w3)] ^ rk[2];
    const uint32_t t3 = td[0][b0(w3)] ^ td[1][b1(w2)] ^ td[2][b2(w1)] ^ td[3][b3(w0)] ^ rk[3];
    w0 = t0;
    w1 = t1;
    w2 = t2;
    w3 = t3;
}

// The last round (no InvMixColumns): the state words w0..w3 into out[4].
inline void invLastRound(const uint32_t* rk, uint32_t w0, uint32_t w1, uint32_t w2, uint32_t w3,
                         uint32_t* out)
{
    const unsigned char* inv = T.inv;
    out[0] = (uint32_t(inv[b0(w0)]) << 24 | uint32_t(inv[b1(w3)]) << 16 | uint32_t(inv[b2(w2)]) << 8 |
              inv[b3(w1)]) ^
             rk[0];
    out[1] = (uint32_t(inv[b0(w1)]) << 24 | uint32_t(inv[b1(w0)]) << 16 | uint32_t(inv[b2(w3)]) << 8 |
              inv[b3(w2)]) ^
             rk[1];
    out[2] = (uint32_t(inv[b0(w2)]) << 24 | uint32_t(inv[b1(w1)]) << 16 | uint32_t(inv[b2(w0)]) << 8 |
              inv[b3(w3)]) ^
             rk[2];
    out[3] = (uint32_t(inv[b0(w3)]) << 24 | uint32_t(inv[b1(w2)]) << 16 | uint32_t(inv[b2(w1)]) << 8 |
              inv[b3(w0)]) ^
             rk[3];
}

// Expects the decryption schedule, already reversed, so rk walks forward just as in encryptWords.
inline void decryptWords(uint32_t* s, const uint32_t* rk, int rounds)
{
    uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        invRound(T.td, rk, s0, s1, s2, s3);
    }
    invLastRound(rk + 4, s0, s1, s2, s3, s);
}

// Two blocks at once, each as decryptWords: CBC decryption has no chain between the
// blocks' ciphers, and two independent rounds keep the table loads of one in flight
// while the other's wait.
inline void decryptWords2(uint32_t* s, uint32_t* u, const uint32_t* rk, int rounds)
{
    uint32_t s0 = s[0] ^ rk[0], s1 = s[1] ^ rk[1], s2 = s[2] ^ rk[2], s3 = s[3] ^ rk[3];
    uint32_t u0 = u[0] ^ rk[0], u1 = u[1] ^ rk[1], u2 = u[2] ^ rk[2], u3 = u[3] ^ rk[3];
    for (int r = 1; r < rounds; ++r) {
        rk += 4;
        invRound(T.td, rk, s0, s1, s2, s3);
        invRound(T.td, rk, u0, u1, u2, u3);
    }
    // The loop leaves rk at the last inner round's keys; with 10 rounds that is word 36, and rk +
    // 4 is the final group at word 40.
    invLastRound(rk + 4, s0, s1, s2, s3, s);
    invLastRound(rk + 4, u0, u1, u2, u3, u);
}

// InvMixColumns of one key word: undo SubBytes through the S-box, then the
// decryption table does InvSubBytes and InvMixColumns together.
inline uint32_t invMixWord(uint32_t w)
{
    return T.td[0][SBOX[b0(w)]] ^ T.td[1][SBOX[b1(w)]] ^ T.td[2][SBOX[b2(w)]] ^ T.td[3][SBOX[b3(w)]];
}

}  // namespace

// nk is the key length in 32-bit words and must be 4, 6 or 8, giving 10, 12 or 14 rounds. The
// largest case needs 4 * 15 = 60 words, which exactly fills w and both key arrays.
AES::AES(const unsigned char* key, int nk)
{
    static const unsigned char RCON[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
    rounds_ = nk + 6;
    const int total = 4 * (rounds_ + 1);
    unsigned char w[240];
    memcpy(w, key, 4 * nk);
    for (int i = nk; i < total; ++i) {
        unsigned char t[4];
        memcpy(t, w + 4 * (i - 1), 4);
        // Every nk-th word is rotated by one byte, substituted and given a round constant. The old
        // t[0] is saved because it is overwritten before t[3] needs it. The longest run through
        // RCON is for nk = 4, where i = 40 uses index 9, the last entry.
        if (i % nk == 0) {
            unsigned char first = t[0];
            t[0] = (unsigned char)(SBOX[t[1]] ^ RCON[i / nk - 1]);
            t[1] = SBOX[t[2]];
            t[2] = SBOX[t[3]];
            t[3] = SBOX[first];
        } else if (nk == 8 && i % 8 == 4) {
            // Keys of eight words get an extra substitution halfway through each group, without
            // rotation or constant.
            for (int j = 0; j < 4; ++j)
                t[j] = SBOX[t[j]];
        }
        for (int j = 0; j < 4; ++j)
            w[4 * i + j] = (unsigned char)(w[4 * (i - nk) + j] ^ t[j]);
    }
    for (int i = 0; i < total; ++i)
        encKeys_[i] = load(w + 4 * i);
    // The expansion begins with the raw key, so it must not stay on the stack.
    cryptobytes::wipe(w, sizeof w);
    for (int r = 0; r <= rounds_; ++r)
        for (int j = 0; j < 4; ++j) {
            // Round groups are taken in reverse: with 10 rounds, r = 1 reads words 36 to 39. Inner
            // keys go through InvMixColumns because the td tables mix the state before the key is
            // added; the first and last keys meet no such mixing and stay as they are.
            const uint32_t k = encKeys_[4 * (rounds_ - r) + j];
            decKeys_[4 * r + j] = (r == 0 || r == rounds_) ? k : invMixWord(k);
        }
}

// Both schedules are wiped, since the decryption one also ends with the first four words of the
// original key.
AES::~AES()
{
    cryptobytes::wipe(encKeys_, sizeof encKeys_);
    cryptobytes::wipe(decKeys_, sizeof decKeys_);
}

// The whole block is loaded before anything is stored, so in and out may be the same buffer.
void AES::encryptBlock(const unsigned char* in, unsigned char* out)
{
    uint32_t s[4] = {load(in), load(in + 4), load(in + 8), load(in + 12)};
    encryptWords(s, encKeys_, rounds_);
    for (int i = 0; i < 4; ++i)
        store(out + 4 * i, s[i]);
}

void AES::decryptBlock(const unsigned char* in, unsigned char* out)
{
    uint32_t s[4] = {load(in), load(in + 4), load(in + 8), load(in + 12)};
    decryptWords(s, decKeys_, rounds_);
    for (int i = 0; i < 4; ++i)
        store(out + 4 * i, s[i]);
}

// Handles whole blocks only: a length of 40 encrypts 32 bytes and leaves the last 8 out. Here c is
// both the chain and the working state, as each ciphertext block is the next block's chaining
// value.
void AES::cbcEncryptBlocks(unsigned char* chain, const unsigned char* in, uint32_t length, unsigned char* out)
{
    uint32_t c[4] = {load(chain), load(chain + 4), load(chain + 8), load(chain + 12)};
    for (uint32_t pos = 0; pos + 16 <= length; pos += 16) {
        for (int i = 0; i < 4; ++i)
            c[i] ^= load(in + pos + 4 * i);
        encryptWords(c, encKeys_, rounds_);
        for (int i = 0; i < 4; ++i)
            store(out + pos + 4 * i, c[i]);
    }
    for (int i = 0; i < 4; ++i)
        store(chain + 4 * i, c[i]);
}

void AES::cbcDecryptBlocks(unsigned char* chain, const unsigned char* in, uint32_t length, unsigned char* out)
{
    uint32_t c[4] = {load(chain), load(chain + 4), load(chain + 8), load(chain + 12)};
    uint32_t pos = 0;
    // Blocks go in pairs while two remain, and the loop below takes an odd last one: 48 bytes make
    // one pair and one single block.
    for (; pos + 32 <= length; pos += 32) {
        // Both blocks are read before either is written: the output may be the input.
        uint32_t s[4], u[4], cs[4], cu[4];
        for (int i = 0; i < 4; ++i) {
            // The ciphertext is kept in cs and cu because decryption overwrites s and u, while
            // chaining still needs the original words.
            cs[i] = s[i] = load(in + pos + 4 * i);
            cu[i] = u[i] = load(in + pos + 16 + 4 * i);
        }
        decryptWords2(s, u, decKeys_, rounds_);
        for (int i = 0; i < 4; ++i) {
            store(out + pos + 4 * i, s[i] ^ c[i]);
            // The second block chains on the first one's ciphertext, and its own ciphertext then
            // becomes the chain for the next pair.
            store(out + pos + 16 + 4 * i, u[i] ^ cs[i]);
            c[i] = cu[i];
        }
    }
    for (; pos + 16 <= length; pos += 16) {
        uint32_t s[4] = {load(in + pos), load(in + pos + 4), load(in + pos + 8), load(in + pos + 12)};
        // Saved before decryption in place destroys it, as this ciphertext is the next chaining
        // value.
        uint32_t next[4] = {s[0], s[1], s[2], s[3]};
        decryptWords(s, decKeys_, rounds_);
        for (int i = 0; i < 4; ++i) {
            store(out + pos + 4 * i, s[i] ^ c[i]);
            c[i] = next[i];
        }
    }
    // Hands back the last ciphertext block, or the chain unchanged if there was no whole block.
    for (int i = 0; i < 4; ++i)
        store(chain + 4 * i, c[i]);
}
