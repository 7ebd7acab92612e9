#pragma once
// DES (FIPS 46-3), encryption only: its one use is the challenge response,
// which only ever encrypts. Asking it to decrypt is a programming error.
#include "crypto/block_cipher.h"

class RUVELO_EXPORT DES : public BlockCipher {
public:
    // The parity bit of each key byte is ignored.
    explicit DES(const unsigned char key[8]);
    ~DES() override;
    uint32_t blockLength() const override { return 8; }
    void encryptBlock(const unsigned char* in, unsigned char* out) override;
    // Not provided: stops the program through ASSERT.
    void decryptBlock(const unsigned char* in, unsigned char* out) override;

private:
    // Each 48-bit round key as two 24-bit halves.
    uint32_t roundKeys_[16][2];
};
