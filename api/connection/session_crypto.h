#pragma once
// The secure session's use of the cryptography library, in one place: the login
// exchange and the record ciphers built from the 36-byte key blocks.
#include <stdint.h>

#include <vector>

#include "foundation/string.h"

class KeyExchange;
class RecordCipher;

KeyExchange* newKeyExchange(const string& user, const string& password, const uint8_t random[32]);
void destroyKeyExchange(KeyExchange* k);
std::vector<uint8_t> keyExchangeHelloBytes(KeyExchange* k);
// Empty when the challenge is rejected.
std::vector<uint8_t> keyExchangeAnswerBytes(KeyExchange* k, const uint8_t* challenge, uint32_t length);
bool keyExchangeVerifyBytes(KeyExchange* k, const uint8_t* proof, uint32_t length);
// One 36-byte block per direction from the exchange's shared key.
void deriveKeyBlocks(KeyExchange* k, std::vector<uint8_t>& receiveBlock, std::vector<uint8_t>& sendBlock);
// AES-128 keyed with bytes 0-15, HMAC-SHA1 keyed with bytes 16-35.
RecordCipher* makeRecordCipher(const uint8_t* keyBlock);
