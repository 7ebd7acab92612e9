#pragma once
// The MS-CHAPv2 challenge response and authenticator response (RFC 2759) and
// the MPPE asymmetric start keys (RFC 3079), as the login exchange uses them.
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

struct RUVELO_EXPORT MsChapResponse {
    string challenge;                  // ChallengeHash, 8 bytes
    string passwordHashHash;           // MD4 of the NT password hash, 16 bytes
    vector<unsigned char> ntResponse;  // 24 bytes
};

// The password's bytes are widened to UTF-16LE one by one (byte, 0x00), not
// decoded; only the first 256 bytes count.
RUVELO_EXPORT MsChapResponse generateNTResponse(const vector<unsigned char>& authenticatorChallenge,
                                                const vector<unsigned char>& peerChallenge,
                                                const string& userName, const string& password);
// "S=" and 40 upper-case hexadecimal digits.
RUVELO_EXPORT string generateAuthenticatorResponse(const MsChapResponse& response);
// 16 bytes; the whole master key is hashed, whatever its length.
RUVELO_EXPORT vector<unsigned char> getAsymmetricStartKey(const string& masterKey, bool isSend,
                                                          bool isServer);
