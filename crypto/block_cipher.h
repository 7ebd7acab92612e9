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
    // CBC over length / blockLength() whole blocks; chain holds the IV before
    // and the last ciphertext block after. A cipher may run the chain in one
    // loop of its own; these defaults go block by block through the calls above.
    // For decryption in and out must be different buffers.
    virtual void cbcEncryptBlocks(unsigned char* chain, const unsigned char* in, uint32_t length,
                                  unsigned char* out);
    virtual void cbcDecryptBlocks(unsigned char* chain, const unsigned char* in, uint32_t length,
                                  unsigned char* out);
};
