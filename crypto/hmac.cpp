/*
 * Computes HMAC by running one hash object twice: first over the key xored with 0x36 and the
 * message, then over the key xored with 0x5c and the first digest. The inner pad is fed lazily, by
 * the first update() or, for an empty message, by final(). final() clears started_, so the next
 * message uses the same key without another setKey().
 */
#include "crypto/hmac.h"

#include <string.h>

#include "foundation/string.h"

HMAC::HMAC(Hash& inner, const void* key, uint32_t keyLength) : inner_(&inner), started_(false), keyLength_(0)
{
    setKey(key, keyLength);
}

HMAC::HMAC(Hash& inner, const char* key) : inner_(&inner), started_(false), keyLength_(0)
{
    setKey(key, uint32_t(strlen(key)));
}

HMAC::HMAC(Hash& inner, const string& key) : inner_(&inner), started_(false), keyLength_(0)
{
    setKey(key.data(), key.length());
}

HMAC::HMAC(Hash* inner) : inner_(inner), started_(false), keyLength_(0)
{
    memset(key_, 0, sizeof key_);
}

HMAC::~HMAC()
{
    // The key stays in this object's memory otherwise.
    volatile unsigned char* k = key_;
    // Writes through a volatile pointer cannot be dropped by the compiler, even though the object
    // is about to end.
    for (uint32_t i = 0; i < sizeof key_; ++i)
        k[i] = 0;
}

void HMAC::setKey(const void* key, uint32_t keyLength)
{
    memset(key_, 0, sizeof key_);
    started_ = false;
    // With a 64-byte block, a 65-byte key is replaced by its digest, while a 64-byte key is kept
    // whole.
    if (keyLength > inner_->blockSize()) {
        inner_->update(key, keyLength);
        inner_->final(key_);
        keyLength_ = inner_->digestSize();
    } else {
        if (keyLength)
            memcpy(key_, key, keyLength);
        keyLength_ = keyLength;
    }
}

void HMAC::feedPad(unsigned char fill)
{
    unsigned char block[128];
    uint32_t n = inner_->blockSize();
    // Positions past keyLength_ keep the bare fill byte, which equals xoring with a zero-padded
    // key.
    memset(block, fill, n);
    for (uint32_t i = 0; i < keyLength_; ++i)
        block[i] ^= key_[i];
    inner_->update(block, n);
}

Hash& HMAC::update(const void* data, uint32_t length)
{
    if (!started_) {
        feedPad(0x36);
        started_ = true;
    }
    inner_->update(data, length);
    return *this;
}

uint32_t HMAC::blockSize() const
{
    return inner_->blockSize();
}

uint32_t HMAC::digestSize() const
{
    return inner_->digestSize();
}

void HMAC::final(unsigned char* out)
{
    if (!started_)
        feedPad(0x36);
    // out holds the inner digest until the outer pass has absorbed it.
    inner_->final(out);
    feedPad(0x5c);
    inner_->update(out, inner_->digestSize());
    inner_->final(out);
    started_ = false;
}

void HMAC::burnBlocks(uint32_t blocks)
{
    inner_->burnBlocks(blocks);
}

HMACSHA1::HMACSHA1(const void* key, uint32_t keyLength) : HMAC(&sha1_)
{
    setKey(key, keyLength);
}
