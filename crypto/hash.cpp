/*
 * Supplies what block-based hashes share: buffering input into whole blocks, padding the tail and
 * collecting the digest. The update method passes data to compress, directly or through
 * compressBlocks, while count_ tracks both the message length and the fill of buffer_. A zero
 * count_ marks the start of a message.
 */
#include "crypto/hash.h"

#include <string.h>

#include "foundation/string.h"

uint32_t Hash::lengthFieldSize() const
{
    return 8;
}

Hash::~Hash()
{}

// The blocks join whatever message is in progress, and final then ends it. Block size may not
// exceed 128 bytes, nor the digest 64.
void Hash::burnBlocks(uint32_t blocks)
{
    unsigned char filler[128];
    unsigned char discard[64];
    memset(filler, 0, sizeof filler);
    const uint32_t block = blockSize();
    for (uint32_t i = 0; i < blocks; ++i)
        update(filler, block);
    final(discard);
}

Hash& BlockHash::update(const void* data, uint32_t length)
{
    // The chaining values are loaded lazily, before the first byte of a message
    // (also for an empty update), so a fresh or finished object needs no reset.
    if (count_ == 0)
        init();
    const unsigned char* p = static_cast<const unsigned char*>(data);
    const uint32_t block = blockSize();
    while (length > 0) {
        // The masks need a power-of-two block size. With 64-byte blocks, 10 bytes pending and 200
        // arriving, 54 complete the buffer, 128 go through compressBlocks and 18 stay buffered.
        if ((count_ & (block - 1)) == 0 && length >= block) {
            const uint32_t blocks = length / block;
            compressBlocks(p, blocks);
            p += blocks * block;
            length -= blocks * block;
            count_ += uint64_t(blocks) * block;
            continue;
        }
        uint32_t pos = uint32_t(count_ & (block - 1));
        uint32_t take = block - pos;
        if (take > length)
            take = length;
        memcpy(buffer_ + pos, p, take);
        p += take;
        length -= take;
        count_ += take;
        if ((count_ & (block - 1)) == 0)
            compress();
    }
    return *this;
}

// Overwrites buffer_, so call it only on a block boundary, when no bytes are pending.
void BlockHash::compressBlocks(const unsigned char* data, uint32_t blocks)
{
    const uint32_t block = blockSize();
    for (uint32_t i = 0; i < blocks; ++i) {
        memcpy(buffer_, data + i * block, block);
        compress();
    }
}

void BlockHash::pad(bool bigEndianLength)
{
    if (count_ == 0)
        init();
    const uint32_t block = blockSize();
    uint32_t p = uint32_t(count_ & (block - 1));
    buffer_[p++] = 0x80;
    // With 64-byte blocks and an 8-byte length field, a 55-byte tail still fits; 56 bytes need a
    // second block.
    if (p > block - lengthFieldSize()) {
        memset(buffer_ + p, 0, block - p);
        compress();
        p = 0;
    }
    // A length field wider than 8 bytes gets its upper part zeroed here.
    memset(buffer_ + p, 0, block - 8 - p);
    uint64_t bits = count_ * 8;
    for (int i = 0; i < 8; ++i) {
        unsigned char b = (unsigned char)(bits >> (8 * i));
        if (bigEndianLength)
            buffer_[block - 1 - i] = b;
        else
            buffer_[block - 8 + i] = b;
    }
    compress();
    count_ = 0;
}

string digestString(Hash& hash)
{
    unsigned char out[64];
    uint32_t n = hash.digestSize();
    hash.final(out);
    return string(reinterpret_cast<const char*>(out), n);
}
