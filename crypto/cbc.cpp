#include "crypto/cbc.h"

#include <string.h>

#include "crypto/hmac.h"
#include "crypto/secret.h"
#include "foundation/assert.h"

using cryptobytes::maskIfLess;
using cryptobytes::maskIfZero;
using cryptobytes::selectByMask;
using cryptobytes::wipe;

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

namespace {

// Relative number of compressions a Merkle-Damgard digest (or an HMAC over
// one, whose key block adds a whole block) spends on a message of length
// bytes: the length field and the 0x80 byte spill into one more block every
// blockSize bytes. blockShift is log2 of the block size; shifting keeps a
// secret length out of a division, whose time may depend on its operands.
uint32_t compressionsFor(uint32_t length, uint32_t lengthField, uint32_t blockShift)
{
    return (length + lengthField) >> blockShift;
}

}  // namespace

uint32_t RecordCipher::decrypt(const unsigned char* body, uint32_t length, unsigned char* out)
{
    const uint32_t b = cipher_->blockLength();
    const uint32_t d = mac_->digestSize();
    if (length == 0 || length % b != 0 || length < d + 1)
        return 0xFFFFFFFFu;
    cbcDecrypt(*cipher_, chain_, body, length, out);

    // From here on the work must not depend on the decrypted padding count or
    // on where a forged MAC differs: a sender who can time rejections could
    // otherwise learn plaintext bytes from records it alters (the padding
    // oracle). No branch below depends on those bytes, and they pick memory
    // only within one cache line; the digest's own loops do depend on them,
    // so their compressions are evened out further down.
    const uint32_t room = length - d;  // padding and plaintext
    const uint32_t maxPad = room < 256 ? room : 256;
    const uint32_t last = out[length - 1];
    // A count that does not fit in front of the MAC is rejected, but the
    // record is still worked through as if it had one padding byte.
    const uint32_t fits = maskIfLess(last, room);
    const uint32_t n = selectByMask(fits, last + 1, 1);
    const uint32_t p = room - n;
    uint32_t bad = ~fits;

    // One cache line, so that reading it at an index that depends on p shows
    // nothing through the cache.
    alignas(64) unsigned char mac[64] = {};
    mac_->update(out, p);
    mac_->final(mac);

    // A shorter plaintext means fewer compressions in the MAC; burning the
    // difference makes every record of this length cost the compressions of
    // the longest plaintext it can carry.
    const uint32_t block = mac_->blockSize();
    uint32_t shift = 0;
    while ((1u << shift) < block)
        ++shift;
    const uint32_t lengthField = mac_->lengthFieldSize();
    const uint32_t extra =
        compressionsFor(room - 1, lengthField, shift) - compressionsFor(p, lengthField, shift);
    mac_->burnBlocks(extra);

    // The received MAC and the padding may start anywhere in the last
    // maxPad + d bytes. Every one of them is read; from p on each must equal
    // the computed MAC, then the count (the MAC index wraps within the 64-byte
    // buffer, digests being at most that long).
    const uint32_t padStart = length - n;
    for (uint32_t i = room - maxPad; i < length; ++i) {
        const uint32_t expected = selectByMask(~maskIfLess(i, padStart), last, mac[(i - p) & 63]);
        bad |= (out[i] ^ expected) & ~maskIfLess(i, p);
    }
    wipe(mac, sizeof mac);
    return selectByMask(maskIfZero(bad), p, 0xFFFFFFFFu);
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
