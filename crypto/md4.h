#pragma once
// MD4 (RFC 1320). Kept only for the NT password hash of the challenge
// response; it is not a secure digest on its own.
#include "crypto/hash.h"

class RUVELO_EXPORT MD4 : public BlockHash {
public:
    uint32_t digestSize() const override { return 16; }
    void final(unsigned char* out) override;
    void init() override;
    void compress() override;

private:
    uint32_t h_[4];
};

// The MD4 digest of a byte range as a 16-byte string.
RUVELO_EXPORT string md4Digest(const void* data, uint32_t length);
