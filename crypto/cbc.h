#pragma once
// What turns the primitives into the protection of a secure session: the
// record cipher (CBC over plaintext, its MAC and padding), the CBC and CFB
// routines it runs on, and HKDF (RFC 5869).
#include <stdint.h>

#include "crypto/block_cipher.h"
#include "crypto/hash.h"
#include "foundation/export.h"
#include "foundation/vector.h"

// One direction of a session: encrypts and authenticates one record at a time.
// Body before encryption: plaintext, MAC of the plaintext, n bytes of value n - 1.
class RUVELO_EXPORT RecordCipher {
public:
    // Takes ownership of both and deletes them with itself.
    RecordCipher(BlockCipher* cipher, Hash* mac);
    virtual ~RecordCipher();

    virtual uint32_t encryptedLength(uint32_t length);
    // Shorter IVs are zero-padded to the block.
    virtual void setIV(const unsigned char* bytes, uint32_t length);
    // Writes encryptedLength(length) bytes to out.
    virtual void encrypt(const unsigned char* plaintext, uint32_t length, unsigned char* out);
    // out must hold length bytes and must not overlap body. Returns the
    // plaintext length, or 0xFFFFFFFF for any rejected body (length, MAC or
    // padding, one answer for all).
    virtual uint32_t decrypt(const unsigned char* body, uint32_t length, unsigned char* out);

private:
    RecordCipher(const RecordCipher&) = delete;
    RecordCipher& operator=(const RecordCipher&) = delete;

    BlockCipher* cipher_;
    Hash* mac_;
    unsigned char chain_[16];
};

// CBC over whole blocks; a final partial block is left alone. chain holds the
// IV before and the last ciphertext block after, so calls continue one chain.
RUVELO_EXPORT void cbcEncrypt(BlockCipher& cipher, unsigned char* chain, const unsigned char* in,
                              uint32_t length, unsigned char* out);
// in and out must be different buffers.
RUVELO_EXPORT void cbcDecrypt(BlockCipher& cipher, unsigned char* chain, const unsigned char* in,
                              uint32_t length, unsigned char* out);

// CFB with 16-byte segments; a final partial block is processed but does not
// move the chain. For 16-byte block ciphers only.
RUVELO_EXPORT void cfbEncrypt(BlockCipher& cipher, unsigned char* chain, const unsigned char* in,
                              uint32_t length, unsigned char* out);
RUVELO_EXPORT void cfbDecrypt(BlockCipher& cipher, unsigned char* chain, const unsigned char* in,
                              uint32_t length, unsigned char* out);

// RFC 5869 with HMAC over hash (used for the extract and then the expand step,
// one after the other). An empty salt means the RFC's default. Returns false,
// with out emptied, when length exceeds 255 digests: the one-byte block counter
// would repeat.
RUVELO_EXPORT bool hkdf(vector<unsigned char>& out, Hash& hash, const vector<unsigned char>& salt,
                        const vector<unsigned char>& info, const vector<unsigned char>& inputKey,
                        uint32_t length);
