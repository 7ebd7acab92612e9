/*
 * Encrypts single 8-byte blocks with DES; the decryption call only asserts. The constructor
 * expands the key into sixteen round keys, each kept as two 24-bit halves, and the destructor
 * overwrites them. The first encryption by any object fills lookup tables that all objects then
 * share. With these, encryptBlock runs the initial permutation, sixteen rounds of eight lookups
 * and the final permutation.
 */
#include "crypto/des.h"

#include "foundation/assert.h"

namespace {

// Tables of the standard; bit 1 is the most significant bit of the first byte.
const unsigned char IP[64] = {
    58, 50, 42, 34, 26, 18, 10, 2,  60, 52, 44, 36, 28, 20, 12, 4,  62, 54, 46, 38, 30, 22,
    14, 6,  64, 56, 48, 40, 32, 24, 16, 8,  57, 49, 41, 33, 25, 17, 9,  1,  59, 51, 43, 35,
    27, 19, 11, 3,  61, 53, 45, 37, 29, 21, 13, 5,  63, 55, 47, 39, 31, 23, 15, 7,
};

// Sixteen of the 32 input bits appear twice, which widens a half block to the 48 bits of a round
// key.
const unsigned char E[48] = {
    32, 1,  2,  3,  4,  5,  4,  5,  6,  7,  8,  9,  8,  9,  10, 11, 12, 13, 12, 13, 14, 15, 16, 17,
    16, 17, 18, 19, 20, 21, 20, 21, 22, 23, 24, 25, 24, 25, 26, 27, 28, 29, 28, 29, 30, 31, 32, 1,
};

const unsigned char P[32] = {
    16, 7, 20, 21, 29, 12, 28, 17, 1,  15, 23, 26, 5,  18, 31, 10,
    2,  8, 24, 14, 32, 27, 3,  9,  19, 13, 30, 6,  22, 11, 4,  25,
};

// Bits 8, 16 and so on up to 64 are absent, so the lowest bit of each key byte has no effect and
// its parity is not checked.
const unsigned char PC1[56] = {
    57, 49, 41, 33, 25, 17, 9,  1,  58, 50, 42, 34, 26, 18, 10, 2,  59, 51, 43,
    35, 27, 19, 11, 3,  60, 52, 44, 36, 63, 55, 47, 39, 31, 23, 15, 7,  62, 54,
    46, 38, 30, 22, 14, 6,  61, 53, 45, 37, 29, 21, 13, 5,  28, 20, 12, 4,
};

const unsigned char PC2[48] = {
    14, 17, 11, 24, 1,  5,  3,  28, 15, 6,  21, 10, 23, 19, 12, 4,  26, 8,  16, 7,  27, 20, 13, 2,
    41, 52, 31, 37, 47, 55, 30, 40, 51, 45, 33, 48, 44, 49, 39, 56, 34, 53, 46, 42, 50, 36, 29, 32,
};

// The rotations add up to 28, the width of each key half.
const unsigned char SHIFTS[16] = {1, 1, 2, 2, 2, 2, 2, 2, 1, 2, 2, 2, 2, 2, 2, 1};

// Each box is four rows of 16 laid end to end; buildTables works out the row and column.
const unsigned char S[8][64] = {
    {14, 4,  13, 1, 2,  15, 11, 8, 3, 10, 6, 12, 5,  9,  0,  7,  0,  15, 7,  4,  14, 2,
     13, 1,  10, 6, 12, 11, 9,  5, 3, 8,  4, 1,  14, 8,  13, 6,  2,  11, 15, 12, 9,  7,
     3,  10, 5,  0, 15, 12, 8,  2, 4, 9,  1, 7,  5,  11, 3,  14, 10, 0,  6,  13},
    {15, 1,  8,  14, 6,  11, 3,  4, 9,  7,  2, 13, 12, 0,  5,  10, 3,  13, 4,  7, 15, 2,
     8,  14, 12, 0,  1,  10, 6,  9, 11, 5,  0, 14, 7,  11, 10, 4,  13, 1,  5,  8, 12, 6,
     9,  3,  2,  15, 13, 8,  10, 1, 3,  15, 4, 2,  11, 6,  7,  12, 0,  5,  14, 9},
    {10, 0,  9,  14, 6, 3,  15, 5,  1,  13, 12, 7, 11, 4,  2,  8,  13, 7, 0,  9, 3, 4,
     6,  10, 2,  8,  5, 14, 12, 11, 15, 1,  13, 6, 4,  9,  8,  15, 3,  0, 11, 1, 2, 12,
     5,  10, 14, 7,  1, 10, 13, 0,  6,  9,  8,  7, 4,  15, 14, 3,  11, 5, 2,  12},
    {7, 13, 14, 3, 0, 6,  9, 10, 1,  2, 8,  5, 11, 12, 4,  15, 13, 8,  11, 5, 6, 15,
     0, 3,  4,  7, 2, 12, 1, 10, 14, 9, 10, 6, 9,  0,  12, 11, 7,  13, 15, 1, 3, 14,
     5, 2,  8,  4, 3, 15, 0, 6,  10, 1, 13, 8, 9,  4,  5,  11, 12, 7,  2,  14},
    {2,  12, 4, 1,  7,  10, 11, 6, 8, 5,  3, 15, 13, 0,  14, 9,  14, 11, 2,  12, 4,  7,
     13, 1,  5, 0,  15, 10, 3,  9, 8, 6,  4, 2,  1,  11, 10, 13, 7,  8,  15, 9,  12, 5,
     6,  3,  0, 14, 11, 8,  12, 7, 1, 14, 2, 13, 6,  15, 0,  9,  10, 4,  5,  3},
    {12, 1,  10, 15, 9,  2,  6, 8,  0, 13, 3,  4,  14, 7,  5, 11, 10, 15, 4, 2, 7, 12,
     9,  5,  6,  1,  13, 14, 0, 11, 3, 8,  9,  14, 15, 5,  2, 8,  12, 3,  7, 0, 4, 10,
     1,  13, 11, 6,  4,  3,  2, 12, 9, 5,  15, 10, 11, 14, 1, 7,  6,  0,  8, 13},
    {4, 11, 2,  14, 15, 0,  8,  13, 3, 12, 9,  7, 5,  10, 6,  1,  13, 0,  11, 7,  4, 9,
     1, 10, 14, 3,  5,  12, 2,  15, 8, 6,  1,  4, 11, 13, 12, 3,  7,  14, 10, 15, 6, 8,
     0, 5,  9,  2,  6,  11, 13, 8,  1, 4,  10, 7, 9,  5,  0,  15, 14, 2,  3,  12},
    {13, 2, 8,  4, 6, 15, 11, 1,  10, 9,  3, 14, 5,  0,  12, 7,  1,  15, 13, 8, 10, 3,
     7,  4, 12, 5, 6, 11, 0,  14, 9,  2,  7, 11, 4,  1,  9,  12, 14, 2,  0,  6, 10, 13,
     15, 3, 5,  8, 2, 1,  14, 7,  4,  10, 8, 13, 15, 12, 9,  0,  3,  5,  6,  11},
};

// Built at the first encryption: IP^-1 as a table, and each S-box merged with
// P so that a round is eight lookups.
unsigned char finalPerm[64];
uint32_t spTable[8][64];
bool tablesBuilt = false;

void buildTables()
{
    // Inverts IP by swapping index and value: IP[0] is 58, so finalPerm[57] becomes 1 and bit 1
    // returns to position 58.
    for (int i = 0; i < 64; ++i)
        finalPerm[IP[i] - 1] = (unsigned char)(i + 1);
    for (int s = 0; s < 8; ++s) {
        for (int v = 0; v < 64; ++v) {
            // The outer two of the six bits choose the row and the middle four the column. For v =
            // 37, binary 100101, the row is 3 and the column 2, which is entry 50.
            int row = ((v >> 4) & 2) | (v & 1);
            int col = (v >> 1) & 15;
            // Box 0 fills the top four bits and box 7 the lowest four, so the eight outputs do not
            // overlap.
            uint32_t sOut = uint32_t(S[s][row * 16 + col]) << (28 - 4 * s);
            uint32_t pOut = 0;
            // Output bit i + 1 is taken from bit P[i] of the box output. Permuting each box alone
            // is enough, because P only moves bits and the eight results can be combined with XOR
            // afterwards.
            for (int i = 0; i < 32; ++i)
                if (sOut & (0x80000000u >> (P[i] - 1)))
                    pOut |= 0x80000000u >> i;
            spTable[s][v] = pOut;
        }
    }
    tablesBuilt = true;
}

// Permutes the top inBits of `in` (bit 1 = most significant) by table.
uint64_t permute(uint64_t in, int inBits, const unsigned char* table, int outBits)
{
    // Bit 1 of an inBits-wide value sits at shift inBits - 1: in a 32-bit input, entry 32 reads
    // shift 0 and entry 1 reads shift 31. A table may repeat or omit input bits.
    uint64_t out = 0;
    for (int i = 0; i < outBits; ++i)
        out = (out << 1) | ((in >> (inBits - table[i])) & 1);
    return out;
}

}  // namespace

DES::DES(const unsigned char key[8])
{
    uint64_t k = 0;
    for (int i = 0; i < 8; ++i)
        k = (k << 8) | key[i];
    uint64_t cd = permute(k, 64, PC1, 56);
    // The 56 selected bits split into two 28-bit halves that rotate separately; the mask drops
    // what a shift pushes beyond bit 27.
    uint32_t c = uint32_t(cd >> 28) & 0x0fffffff;
    uint32_t d = uint32_t(cd) & 0x0fffffff;
    // The halves are not reset between rounds, so each round key builds on the rotations before
    // it.
    for (int round = 0; round < 16; ++round) {
        for (int s = 0; s < SHIFTS[round]; ++s) {
            c = ((c << 1) | (c >> 27)) & 0x0fffffff;
            d = ((d << 1) | (d >> 27)) & 0x0fffffff;
        }
        uint64_t sub = permute((uint64_t(c) << 28) | d, 56, PC2, 48);
        // The upper half feeds S-boxes 0 to 3 and the lower half 4 to 7, six bits each, matching
        // hi and lo in encryptBlock.
        roundKeys_[round][0] = uint32_t(sub >> 24) & 0xffffff;
        roundKeys_[round][1] = uint32_t(sub) & 0xffffff;
    }
}

DES::~DES()
{
    // Writes through a volatile pointer may not be optimised away, although the object is about to
    // disappear. The sixteen pairs are walked as 32 consecutive words.
    volatile uint32_t* k = &roundKeys_[0][0];
    for (int i = 0; i < 32; ++i)
        k[i] = 0;
}

void DES::encryptBlock(const unsigned char* in, unsigned char* out)
{
    if (!tablesBuilt)
        buildTables();
    // The whole input is read before any output is written, so in and out may be the same block.
    uint64_t block = 0;
    for (int i = 0; i < 8; ++i)
        block = (block << 8) | in[i];
    block = permute(block, 64, IP, 64);
    uint32_t l = uint32_t(block >> 32), r = uint32_t(block);
    for (int round = 0; round < 16; ++round) {
        uint64_t e = permute(r, 32, E, 48);
        uint32_t hi = (uint32_t(e >> 24) & 0xffffff) ^ roundKeys_[round][0];
        uint32_t lo = (uint32_t(e) & 0xffffff) ^ roundKeys_[round][1];
        // Each six-bit group of the expanded half, already mixed with the round key, picks one
        // entry that includes the P permutation. XOR joins the eight entries into the round
        // function's result.
        uint32_t f = spTable[0][(hi >> 18) & 63] ^ spTable[1][(hi >> 12) & 63] ^ spTable[2][(hi >> 6) & 63] ^
                     spTable[3][hi & 63] ^ spTable[4][(lo >> 18) & 63] ^ spTable[5][(lo >> 12) & 63] ^
                     spTable[6][(lo >> 6) & 63] ^ spTable[7][lo & 63];
        uint32_t t = l ^ f;
        l = r;
        r = t;
    }
    // The last round's halves go out swapped.
    block = permute((uint64_t(r) << 32) | l, 64, finalPerm, 64);
    // Writes the lowest byte last in memory, the reverse of the big-endian load above.
    for (int i = 7; i >= 0; --i) {
        out[i] = (unsigned char)block;
        block >>= 8;
    }
}

void DES::decryptBlock(const unsigned char*, unsigned char*)
{
    // A string literal is never null, so its negation is false and the assertion fails on every
    // call that reaches it.
    ASSERT(!"DES decryption is not provided");
}
