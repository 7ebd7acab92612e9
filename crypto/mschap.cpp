/*
 * Computes the MS-CHAPv2 proofs and the start keys of a session. generateNTResponse returns the
 * client's response together with the challenge and the twice-hashed password, and
 * generateAuthenticatorResponse needs all three to predict the other side's proof.
 * getAsymmetricStartKey is independent of both and works from a master key alone.
 */
#include "crypto/mschap.h"

#include <string.h>

#include "crypto/des.h"
#include "crypto/md4.h"
#include "crypto/secret.h"
#include "crypto/sha1.h"

using cryptobytes::wipe;

namespace {

const char MAGIC1[] = "Magic server to client signing constant";
const char MAGIC2[] = "Pad to make it do more than one iteration";
const char SEND_MAGIC[] =
    "On the client side, this is the send key; on the server side, it is the receive key.";
const char RECEIVE_MAGIC[] =
    "On the client side, this is the receive key; on the server side, it is the send key.";

// The 56 bits at key7 become a DES key: seven bits per byte in the upper
// positions, the parity bit 0.
void expandDesKey(const unsigned char* key7, unsigned char* key8)
{
    // The seven bytes are joined into one 56-bit number and cut into 7-bit groups from the top,
    // with shifts 49, 42 and so on down to 0. A key starting ff 00 gives fe 80.
    uint64_t bits = 0;
    for (int i = 0; i < 7; ++i)
        bits = (bits << 8) | key7[i];
    for (int i = 0; i < 8; ++i)
        key8[i] = (unsigned char)(((bits >> (49 - 7 * i)) & 0x7f) << 1);
}

}  // namespace

MsChapResponse generateNTResponse(const vector<unsigned char>& authenticatorChallenge,
                                  const vector<unsigned char>& peerChallenge, const string& userName,
                                  const string& password)
{
    MsChapResponse r;
    unsigned char digest[20];
    SHA1 sha;
    sha.update(peerChallenge.begin(), peerChallenge.size());
    sha.update(authenticatorChallenge.begin(), authenticatorChallenge.size());
    sha.update(userName.data(), userName.length());
    sha.final(digest);
    // Eight of the 20 digest bytes are kept, exactly one DES block.
    r.challenge = string(reinterpret_cast<const char*>(digest), 8);

    unsigned char wide[512];
    // Each password byte becomes a 16-bit little-endian unit, so "ab" is hashed as 61 00 62 00.
    // The cap of 256 characters keeps the writes inside wide.
    uint32_t chars = password.length() > 256 ? 256 : password.length();
    for (uint32_t i = 0; i < chars; ++i) {
        wide[2 * i] = (unsigned char)password[i];
        wide[2 * i + 1] = 0;
    }
    string passwordHash = md4Digest(wide, 2 * chars);
    wipe(wide, sizeof wide);
    r.passwordHashHash = md4Digest(passwordHash.data(), 16);

    unsigned char keys[21];
    // The 16-byte hash is padded with zeros to 21 bytes, three DES keys of 7. The third key holds
    // hash bytes 14 and 15 and five zeros.
    memset(keys, 0, sizeof keys);
    memcpy(keys, passwordHash.data(), 16);
    r.ntResponse.resize(24, 0);
    for (int i = 0; i < 3; ++i) {
        unsigned char desKey[8];
        expandDesKey(keys + 7 * i, desKey);
        DES des(desKey);
        des.encryptBlock(reinterpret_cast<const unsigned char*>(r.challenge.data()),
                         r.ntResponse.begin() + 8 * i);
        wipe(desKey, sizeof desKey);
    }
    wipe(keys, sizeof keys);
    wipe(passwordHash.data(), passwordHash.length());
    return r;
}

// The second SHA-1 pass takes the first digest, the challenge and another text. The result is "S="
// and 40 uppercase hex digits, 42 characters in all.
string generateAuthenticatorResponse(const MsChapResponse& response)
{
    unsigned char d[20];
    SHA1 sha;
    sha.update(response.passwordHashHash.data(), response.passwordHashHash.length());
    sha.update(response.ntResponse.begin(), response.ntResponse.size());
    sha.update(MAGIC1, sizeof MAGIC1 - 1);
    sha.final(d);
    sha.update(d, 20);
    sha.update(response.challenge.data(), response.challenge.length());
    sha.update(MAGIC2, sizeof MAGIC2 - 1);
    sha.final(d);

    static const char HEX[] = "0123456789ABCDEF";
    string text("S=");
    for (int i = 0; i < 20; ++i) {
        text.pushBack(HEX[d[i] >> 4]);
        text.pushBack(HEX[d[i] & 15]);
    }
    return text;
}

vector<unsigned char> getAsymmetricStartKey(const string& masterKey, bool isSend, bool isServer)
{
    unsigned char pad[40];
    unsigned char d[20];
    SHA1 sha;
    sha.update(masterKey.data(), masterKey.length());
    memset(pad, 0, sizeof pad);
    sha.update(pad, sizeof pad);
    // Sending on one side is receiving on the other, so both must pick the same text: client send
    // (true, false) and server receive (false, true) both choose SEND_MAGIC, and the other two
    // cases choose RECEIVE_MAGIC.
    if (isSend != isServer)
        sha.update(SEND_MAGIC, sizeof SEND_MAGIC - 1);
    else
        sha.update(RECEIVE_MAGIC, sizeof RECEIVE_MAGIC - 1);
    memset(pad, 0xf2, sizeof pad);
    sha.update(pad, sizeof pad);
    sha.final(d);
    vector<unsigned char> key(d, d + 16);
    wipe(d, sizeof d);
    return key;
}

static_assert(sizeof MAGIC1 - 1 == 39 && sizeof MAGIC2 - 1 == 41, "RFC 2759 magic texts");
static_assert(sizeof SEND_MAGIC - 1 == 84 && sizeof RECEIVE_MAGIC - 1 == 84, "RFC 3079 magic texts");
