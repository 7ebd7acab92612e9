#pragma once
// A block cipher keyed at construction. Plain polymorphic object: whoever makes
// one deletes it (the record cipher owns its AES).
#include <stdint.h>

#include "foundation/export.h"

class RUVELO_EXPORT BlockCipher {
public:
    virtual ~BlockCipher();
    virtual uint32_t blockLength() const = 0;
    // in and out may be the same block.
    virtual void encryptBlock(const unsigned char* in, unsigned char* out) = 0;
    virtual void decryptBlock(const unsigned char* in, unsigned char* out) = 0;
};
