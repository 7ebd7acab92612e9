#pragma once
// AES (FIPS-197) with 128-, 192- and 256-bit keys. Encryption and decryption
// share one expanded key (the straight inverse cipher, not the equivalent one).
#include "crypto/block_cipher.h"

class RUVELO_EXPORT AES : public BlockCipher {
public:
    uint32_t blockLength() const override { return 16; }
    void encryptBlock(const unsigned char* in, unsigned char* out) override;
    void decryptBlock(const unsigned char* in, unsigned char* out) override;
    ~AES() override;

protected:
    AES(const unsigned char* key, int keyWords);

private:
    int rounds_;
    // Round keys as bytes, 16 per round, in the column order of the state.
    unsigned char roundKeys_[240];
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
