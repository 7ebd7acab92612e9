#include "crypto/aes.h"

#include <string.h>

BlockCipher::~BlockCipher()
{}

namespace {

const unsigned char SBOX[256] = {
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

// Built from SBOX at the first decryption; entry 0 is 0x52 once built.
unsigned char invSbox[256];

void buildInverse()
{
    for (int i = 0; i < 256; ++i)
        invSbox[SBOX[i]] = (unsigned char)i;
}

inline unsigned char xtime(unsigned char x)
{
    return (unsigned char)((x << 1) ^ ((x & 0x80) ? 0x1b : 0));
}

// MixColumns of one column a0..a3 into out: each byte becomes
// {02}a_i + {03}a_(i+1) + a_(i+2) + a_(i+3), written as a_i + (sum of all) + {02}(a_i + a_(i+1)).
inline void mixColumn(unsigned char a0, unsigned char a1, unsigned char a2, unsigned char a3,
                      unsigned char* out)
{
    unsigned char all = (unsigned char)(a0 ^ a1 ^ a2 ^ a3);
    out[0] = (unsigned char)(a0 ^ all ^ xtime((unsigned char)(a0 ^ a1)));
    out[1] = (unsigned char)(a1 ^ all ^ xtime((unsigned char)(a1 ^ a2)));
    out[2] = (unsigned char)(a2 ^ all ^ xtime((unsigned char)(a2 ^ a3)));
    out[3] = (unsigned char)(a3 ^ all ^ xtime((unsigned char)(a3 ^ a0)));
}

inline void addRoundKey(unsigned char* s, const unsigned char* k)
{
    for (int i = 0; i < 16; ++i)
        s[i] ^= k[i];
}

}  // namespace

AES::AES(const unsigned char* key, int nk)
{
    static const unsigned char RCON[10] = {0x01, 0x02, 0x04, 0x08, 0x10, 0x20, 0x40, 0x80, 0x1b, 0x36};
    rounds_ = nk + 6;
    const int total = 4 * (rounds_ + 1);
    unsigned char* w = roundKeys_;
    memcpy(w, key, 4 * nk);
    for (int i = nk; i < total; ++i) {
        unsigned char t[4];
        memcpy(t, w + 4 * (i - 1), 4);
        if (i % nk == 0) {
            unsigned char first = t[0];
            t[0] = (unsigned char)(SBOX[t[1]] ^ RCON[i / nk - 1]);
            t[1] = SBOX[t[2]];
            t[2] = SBOX[t[3]];
            t[3] = SBOX[first];
        } else if (nk == 8 && i % 8 == 4) {
            for (int j = 0; j < 4; ++j)
                t[j] = SBOX[t[j]];
        }
        for (int j = 0; j < 4; ++j)
            w[4 * i + j] = (unsigned char)(w[4 * (i - nk) + j] ^ t[j]);
    }
}

AES::~AES()
{
    volatile unsigned char* k = roundKeys_;
    for (unsigned i = 0; i < sizeof roundKeys_; ++i)
        k[i] = 0;
}

void AES::encryptBlock(const unsigned char* in, unsigned char* out)
{
    unsigned char s[16], t[16];
    memcpy(s, in, 16);
    addRoundKey(s, roundKeys_);
    for (int round = 1; round <= rounds_; ++round) {
        // SubBytes and ShiftRows: byte (row r, column c) comes from column c + r.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                t[4 * c + r] = SBOX[s[4 * ((c + r) & 3) + r]];
        if (round != rounds_) {
            for (int c = 0; c < 4; ++c) {
                unsigned char* col = t + 4 * c;
                mixColumn(col[0], col[1], col[2], col[3], s + 4 * c);
            }
        } else {
            memcpy(s, t, 16);
        }
        addRoundKey(s, roundKeys_ + 16 * round);
    }
    memcpy(out, s, 16);
}

void AES::decryptBlock(const unsigned char* in, unsigned char* out)
{
    if (invSbox[0] == 0)
        buildInverse();
    unsigned char s[16], t[16];
    memcpy(s, in, 16);
    addRoundKey(s, roundKeys_ + 16 * rounds_);
    for (int round = rounds_ - 1; round >= 0; --round) {
        // InvShiftRows and InvSubBytes: byte (row r, column c) goes to column c + r.
        for (int c = 0; c < 4; ++c)
            for (int r = 0; r < 4; ++r)
                t[4 * ((c + r) & 3) + r] = invSbox[s[4 * c + r]];
        addRoundKey(t, roundKeys_ + 16 * round);
        if (round != 0) {
            // InvMixColumns as a multiplication by {04}x^2 + {05} followed by
            // MixColumns: two xtimes per byte pair instead of general products.
            for (int c = 0; c < 4; ++c) {
                unsigned char* col = t + 4 * c;
                unsigned char u = xtime(xtime((unsigned char)(col[0] ^ col[2])));
                unsigned char v = xtime(xtime((unsigned char)(col[1] ^ col[3])));
                mixColumn((unsigned char)(col[0] ^ u), (unsigned char)(col[1] ^ v),
                          (unsigned char)(col[2] ^ u), (unsigned char)(col[3] ^ v), s + 4 * c);
            }
        } else {
            memcpy(s, t, 16);
        }
    }
    memcpy(out, s, 16);
}
