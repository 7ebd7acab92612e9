#pragma once
// AES (FIPS-197) with 128-, 192- and 256-bit keys, on 32-bit table lookups:
// each round is sixteen lookups in four tables that fold SubBytes, ShiftRows and
// MixColumns together. Decryption runs the equivalent inverse cipher on a
// second key schedule.
#include "crypto/block_cipher.h"

class RUVELO_EXPORT AES : public BlockCipher {
public:
    uint32_t blockLength() const override { return 16; }
    void encryptBlock(const unsigned char* in, unsigned char* out) override;
    void decryptBlock(const unsigned char* in, unsigned char* out) override;
    void cbcEncryptBlocks(unsigned char* chain, const unsigned char* in, uint32_t length,
                          unsigned char* out) override;
    void cbcDecryptBlocks(unsigned char* chain, const unsigned char* in, uint32_t length,
                          unsigned char* out) override;
    ~AES() override;

protected:
    AES(const unsigned char* key, int keyWords);

private:
    int rounds_;
    // Round keys as big-endian column words: for encryption, and the
    // decryption schedule (reversed, inner rounds through InvMixColumns).
    uint32_t encKeys_[60];
    uint32_t decKeys_[60];
};

class RUVELO_EXPORT AES128 : public AES {
public:
    explicit AES128(const unsigned char key[16]) : AES(key, 4) {}
};

class RUVELO_EXPORT AES192 : public AES {
public:
    explicit AES192(const unsigned char key[24]) : AES(key, 6) {}
};

class RUVELO_EXPORT AES256 : public AES {
public:
    explicit AES256(const unsigned char key[32]) : AES(key, 8) {}
};
