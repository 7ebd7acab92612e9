#include "crypto/cbc.h"

#include <string.h>

#include "crypto/hmac.h"
#include "crypto/secret.h"
#include "foundation/assert.h"

using cryptobytes::sameBytes;

RecordCipher::RecordCipher(BlockCipher* cipher, Hash* mac) : cipher_(cipher), mac_(mac)
{
    memset(chain_, 0, sizeof chain_);
}

RecordCipher::~RecordCipher()
{
    delete cipher_;
    delete mac_;
}

uint32_t RecordCipher::encryptedLength(uint32_t length)
{
    uint32_t b = cipher_->blockLength();
    uint32_t d = mac_->digestSize();
    return length + d + b - ((length + d) % b);
}

void RecordCipher::setIV(const unsigned char* bytes, uint32_t length)
{
    uint32_t b = cipher_->blockLength();
    if (length < b) {
        memset(chain_, 0, b);
        if (length)
            memcpy(chain_, bytes, length);
    } else {
        memcpy(chain_, bytes, b);
    }
}

void RecordCipher::encrypt(const unsigned char* plaintext, uint32_t length, unsigned char* out)
{
    const uint32_t b = cipher_->blockLength();
    const uint32_t d = mac_->digestSize();
    const uint32_t partial = length % b;
    const uint32_t n = b - ((length + d) % b);
    const uint32_t whole = length - partial;
    // Tail: the last partial block, the MAC and the padding, at most
    // (b - 1) + d + b bytes.
    unsigned char tail[16 + 64 + 16];
    if (partial)
        memcpy(tail, plaintext + whole, partial);
    mac_->update(plaintext, length);
    mac_->final(tail + partial);
    memset(tail + partial + d, int(n - 1), n);
    cbcEncrypt(*cipher_, chain_, plaintext, whole, out);
    cbcEncrypt(*cipher_, chain_, tail, partial + d + n, out + whole);
}

uint32_t RecordCipher::decrypt(const unsigned char* body, uint32_t length, unsigned char* out)
{
    const uint32_t b = cipher_->blockLength();
    const uint32_t d = mac_->digestSize();
    if (length == 0 || length % b != 0 || length < d + 1)
        return 0xFFFFFFFFu;
    cbcDecrypt(*cipher_, chain_, body, length, out);
    const uint32_t last = out[length - 1];
    uint32_t n = last + 1;
    if (n > length - d)
        n = 0;
    const uint32_t p = length - d - n;
    // The MAC is checked before the padding and both failures give the same
    // answer, so a sender of forged records learns nothing about the padding.
    unsigned char mac[64];
    mac_->update(out, p);
    mac_->final(mac);
    bool ok = sameBytes(mac, out + p, d);
    if (!ok || n != last + 1)
        return 0xFFFFFFFFu;
    for (uint32_t i = length - n; i < length; ++i)
        if (out[i] != last)
            return 0xFFFFFFFFu;
    return p;
}

void cbcEncrypt(BlockCipher& cipher, unsigned char* chain, const unsigned char* in, uint32_t length,
                unsigned char* out)
{
    cipher.cbcEncryptBlocks(chain, in, length, out);
}

void cbcDecrypt(BlockCipher& cipher, unsigned char* chain, const unsigned char* in, uint32_t length,
                unsigned char* out)
{
    cipher.cbcDecryptBlocks(chain, in, length, out);
}

void BlockCipher::cbcEncryptBlocks(unsigned char* chain, const unsigned char* in, uint32_t length,
                                   unsigned char* out)
{
    const uint32_t b = blockLength();
    unsigned char x[16];
    for (uint32_t pos = 0; pos + b <= length; pos += b) {
        for (uint32_t k = 0; k < b; ++k)
            x[k] = (unsigned char)(in[pos + k] ^ chain[k]);
        encryptBlock(x, out + pos);
        memcpy(chain, out + pos, b);
    }
}

void BlockCipher::cbcDecryptBlocks(unsigned char* chain, const unsigned char* in, uint32_t length,
                                   unsigned char* out)
{
    const uint32_t b = blockLength();
    for (uint32_t pos = 0; pos + b <= length; pos += b) {
        decryptBlock(in + pos, out + pos);
        for (uint32_t k = 0; k < b; ++k)
            out[pos + k] ^= chain[k];
        memcpy(chain, in + pos, b);
    }
}

namespace {

void cfb(BlockCipher& cipher, unsigned char* chain, const unsigned char* in, uint32_t length,
         unsigned char* out, bool decrypting)
{
    ASSERT(cipher.blockLength() == 16);
    unsigned char stream[16];
    uint32_t pos = 0;
    for (; pos + 16 <= length; pos += 16) {
        cipher.encryptBlock(chain, stream);
        // The next chain block is the ciphertext: read it before out may
        // overwrite in.
        if (decrypting)
            memcpy(chain, in + pos, 16);
        for (int k = 0; k < 16; ++k)
            out[pos + k] = (unsigned char)(in[pos + k] ^ stream[k]);
        if (!decrypting)
            memcpy(chain, out + pos, 16);
    }
    if (pos < length) {
        cipher.encryptBlock(chain, stream);
        for (uint32_t k = 0; pos + k < length; ++k)
            out[pos + k] = (unsigned char)(in[pos + k] ^ stream[k]);
    }
}

}  // namespace

void cfbEncrypt(BlockCipher& cipher, unsigned char* chain, const unsigned char* in, uint32_t length,
                unsigned char* out)
{
    cfb(cipher, chain, in, length, out, false);
}

void cfbDecrypt(BlockCipher& cipher, unsigned char* chain, const unsigned char* in, uint32_t length,
                unsigned char* out)
{
    cfb(cipher, chain, in, length, out, true);
}

bool hkdf(vector<unsigned char>& out, Hash& hash, const vector<unsigned char>& salt,
          const vector<unsigned char>& info, const vector<unsigned char>& inputKey, uint32_t length)
{
    const uint32_t d = hash.digestSize();
    if (length > 255 * d) {
        out.resize(0, 0);
        return false;
    }
    unsigned char prk[64];
    {
        HMAC extract(hash, salt.begin(), uint32_t(salt.size()));
        extract.update(inputKey.begin(), uint32_t(inputKey.size()));
        extract.final(prk);
    }
    const uint32_t blocks = (length + d - 1) / d;
    out.resize(blocks * d, 0);
    HMAC expand(hash, prk, d);
    for (uint32_t i = 1; i <= blocks; ++i) {
        if (i > 1)
            expand.update(out.begin() + (i - 2) * d, d);
        expand.update(info.begin(), uint32_t(info.size()));
        unsigned char counter = (unsigned char)i;
        expand.update(&counter, 1);
        expand.final(out.begin() + (i - 1) * d);
    }
    out.resize(length, 0);
    volatile unsigned char* wipe = prk;
    for (uint32_t i = 0; i < sizeof prk; ++i)
        wipe[i] = 0;
    return true;
}
