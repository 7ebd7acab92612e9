#pragma once
// HMAC (RFC 2104) over any Hash. The plain form borrows its inner hash; HMACSHA1
// carries its own SHA-1 and is what the record cipher owns.
#include "crypto/hash.h"
#include "crypto/sha1.h"

class RUVELO_EXPORT HMAC : public Hash {
public:
    // inner must be fresh or just finished.
    HMAC(Hash& inner, const void* key, uint32_t keyLength);
    HMAC(Hash& inner, const char* key);
    HMAC(Hash& inner, const string& key);
    ~HMAC() override;

    Hash& update(const void* data, uint32_t length) override;
    uint32_t blockSize() const override;
    uint32_t digestSize() const override;
    void final(unsigned char* out) override;
    // Burns the inner hash's compressions: the ones a message's length moves.
    void burnBlocks(uint32_t blocks) override;

protected:
    // For a subclass whose inner hash is one of its own members: the key is set
    // once that member exists.
    explicit HMAC(Hash* inner);
    void setKey(const void* key, uint32_t keyLength);

private:
    HMAC(const HMAC&) = delete;
    HMAC& operator=(const HMAC&) = delete;
    void feedPad(unsigned char fill);

    Hash* inner_;
    bool started_;
    unsigned char key_[128];
    uint32_t keyLength_;
};

class RUVELO_EXPORT HMACSHA1 : public HMAC {
public:
    HMACSHA1(const void* key, uint32_t keyLength);

private:
    SHA1 sha1_;
};
