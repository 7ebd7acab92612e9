#pragma once
// The client side of the login key exchange: elliptic-curve Diffie-Hellman on
// the curve of ec.h, authenticated by the password. The router picks the form
// by the length of its challenge: 33 bytes (its point; MS-CHAPv2 proofs) or 49
// bytes (its point and a 16-byte salt; password mixed into the exchange,
// SHA-256 proofs).
#include <stdint.h>

#include "crypto/bignum.h"
#include "crypto/ec.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

struct RUVELO_EXPORT KeyExchange {
    string userName;
    string password;
    BigNum privateScalar;
    vector<unsigned char> ownPoint;  // 33-byte encoding of privateScalar * G
    bool salted = false;
    string expectedProof;  // what the router must prove; empty until answered
    string sharedKey;      // master key of the session keys; empty until answered

    KeyExchange() = default;
    KeyExchange(KeyExchange&&) = default;
    KeyExchange& operator=(KeyExchange&&) = default;
    ~KeyExchange();
};

// random: 32 bytes from the session, used as the scalar as they are.
RUVELO_EXPORT KeyExchange createKeyExchange(const string& userName, const string& password,
                                            const unsigned char* random);
// The user name, a 0x00 byte and the own point.
RUVELO_EXPORT vector<unsigned char> keyExchangeHello(const KeyExchange& exchange);
// The answer to the router's challenge; empty when the challenge is refused
// (then the exchange is unchanged).
RUVELO_EXPORT vector<unsigned char> keyExchangeAnswer(KeyExchange& exchange,
                                                      const vector<unsigned char>& challenge);
// Whether the router proved that it knows the password.
RUVELO_EXPORT bool keyExchangeVerify(const KeyExchange& exchange, const vector<unsigned char>& proof);

RUVELO_EXPORT vector<unsigned char> answerMsChapChallenge(KeyExchange& exchange,
                                                          const vector<unsigned char>& challenge);
RUVELO_EXPORT vector<unsigned char> answerSaltedChallenge(KeyExchange& exchange,
                                                          const vector<unsigned char>& routerPoint,
                                                          const vector<unsigned char>& salt);

// The name before the first '+' (the rest selects login options).
RUVELO_EXPORT string loginUserName(const string& userName);
RUVELO_EXPORT vector<unsigned char> challengeFromShared(const string& key,
                                                        const vector<unsigned char>& pointBytes, bool peer);
RUVELO_EXPORT vector<unsigned char> passwordScalar(const string& name, const string& password,
                                                   const vector<unsigned char>& salt);
RUVELO_EXPORT vector<unsigned char> passwordPoint(const vector<unsigned char>& x);
RUVELO_EXPORT ECPoint hashToCurve(Curve& curve, const unsigned char* data, uint32_t length);
