/*
 * Declares SHA-256 on the shared block-hash base, adding its eight 32-bit chaining words.
 */
#pragma once
// SHA-256 (FIPS 180-4).
#include "crypto/hash.h"

class RUVELO_EXPORT SHA256 : public BlockHash {
public:
    uint32_t digestSize() const override { return 32; }
    void final(unsigned char* out) override;
    void init() override;
    void compress() override;

private:
    uint32_t h_[8];
};
