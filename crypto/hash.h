#pragma once
// The digest interface shared by MD4, SHA-1, SHA-256 and HMAC, and the
// Merkle-Damgard skeleton the three digests have in common. Digests are plain
// objects (no reference count, no heap): callers keep them on the stack or
// inside their own objects.
#include <stdint.h>

#include "foundation/export.h"

class string;

class RUVELO_EXPORT Hash {
public:
    // Bytes of the message-length field that padding appends.
    virtual uint32_t lengthFieldSize() const;
    virtual ~Hash();
    // Adds bytes to the message; returns the object so calls can be chained.
    virtual Hash& update(const void* data, uint32_t length) = 0;
    virtual uint32_t blockSize() const = 0;
    virtual uint32_t digestSize() const = 0;
    // Finishes the message into digestSize() bytes at out and makes the object
    // ready for the next message.
    virtual void final(unsigned char* out) = 0;
    // Spends the work of compressing blocks more blocks without touching any
    // message; for callers that must even out the cost of messages whose
    // length is secret. Only between messages. This default digests a
    // throw-away message of that many blocks (one compression more than asked,
    // the same for every call); digests that can compress on scratch state do
    // exactly the number asked.
    virtual void burnBlocks(uint32_t blocks);
};

class RUVELO_EXPORT BlockHash : public Hash {
public:
    Hash& update(const void* data, uint32_t length) override;
    uint32_t blockSize() const override { return 64; }
    // Loads the initial chaining values.
    virtual void init() = 0;
    // Runs the compression function over the block buffer.
    virtual void compress() = 0;

protected:
    // Compresses whole blocks straight from the caller's bytes; update() uses
    // it for full blocks so they are not copied into the buffer first. The
    // default copies each block into the buffer and calls compress().
    virtual void compressBlocks(const unsigned char* data, uint32_t blocks);
    BlockHash() : count_(0) {}
    // Padding steps shared by every digest here: 0x80, zeros, the bit count in
    // the last 8 bytes (little- or big-endian), the last compress; resets the
    // byte count. The caller then writes its chaining words out.
    void pad(bool bigEndianLength);

    uint64_t count_;
    unsigned char buffer_[128];
};

// Finishes hash and returns the raw digest bytes (digestSize() bytes).
RUVELO_EXPORT string digestString(Hash& hash);
