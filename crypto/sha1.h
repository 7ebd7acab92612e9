/*
 * Fits SHA-1 to the block-hash base, which supplies buffering and padding, and keeps the five
 * chaining words between blocks here.
 */
#pragma once
// SHA-1 (FIPS 180-4).
#include "crypto/hash.h"

class RUVELO_EXPORT SHA1 : public BlockHash {
public:
    uint32_t digestSize() const override { return 20; }
    void final(unsigned char* out) override;
    void init() override;
    void compress() override;
    void burnBlocks(uint32_t blocks) override;

protected:
    void compressBlocks(const unsigned char* data, uint32_t blocks) override;

private:
    uint32_t h_[5];
};
