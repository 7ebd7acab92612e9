/*
 * Wraps the key exchange library in calls that trade plain byte pointers and vectors, so a caller
 * can hold a KeyExchange by pointer without its definition. One exchange object carries a login
 * from hello through answer and verification to the key blocks, and must be destroyed afterwards.
 * The blocks then key the record ciphers.
 */
#include "api/connection/session_crypto.h"

#include "crypto/aes.h"
#include "crypto/cbc.h"
#include "crypto/hmac.h"
#include "crypto/key_exchange.h"
#include "crypto/mschap.h"
#include "crypto/sha1.h"

KeyExchange* newKeyExchange(const string& user, const string& password, const uint8_t random[32])
{
    return new KeyExchange(createKeyExchange(user, password, random));
}

void destroyKeyExchange(KeyExchange* k)
{
    delete k;
}

std::vector<uint8_t> keyExchangeHelloBytes(KeyExchange* k)
{
    vector<unsigned char> b = keyExchangeHello(*k);
    return std::vector<uint8_t>(b.begin(), b.end());
}

std::vector<uint8_t> keyExchangeAnswerBytes(KeyExchange* k, const uint8_t* challenge, uint32_t length)
{
    if (!k)
        return std::vector<uint8_t>();
    vector<unsigned char> c(challenge, challenge + length);
    vector<unsigned char> a = keyExchangeAnswer(*k, c);
    return std::vector<uint8_t>(a.begin(), a.end());
}

bool keyExchangeVerifyBytes(KeyExchange* k, const uint8_t* proof, uint32_t length)
{
    if (!k)
        return false;
    vector<unsigned char> p(proof, proof + length);
    return keyExchangeVerify(*k, p);
}

// Both directions start from one shared key, and only isSend separates them. HKDF over SHA-1
// stretches the start key to 36 bytes, 16 + 20, exactly what makeRecordCipher reads.
static std::vector<uint8_t> keyBlock(const string& master, bool isSend)
{
    vector<unsigned char> start = getAsymmetricStartKey(master, isSend, false);
    vector<unsigned char> out, empty;
    SHA1 sha;
    hkdf(out, sha, empty, empty, start, 36);
    return std::vector<uint8_t>(out.begin(), out.end());
}

void deriveKeyBlocks(KeyExchange* k, std::vector<uint8_t>& receiveBlock, std::vector<uint8_t>& sendBlock)
{
    receiveBlock = keyBlock(k->sharedKey, false);
    sendBlock = keyBlock(k->sharedKey, true);
}

RecordCipher* makeRecordCipher(const uint8_t* keyBlock)
{
    return new RecordCipher(new AES128(keyBlock), new HMACSHA1(keyBlock + 16, 20));
}
