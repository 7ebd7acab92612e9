/*
 * Runs the client's half of a password login over an elliptic curve. createKeyExchange turns 32
 * random bytes into a scalar and its point, keyExchangeHello packs that point with the name, and
 * keyExchangeAnswer chooses between two answer functions by the challenge's length. Either one
 * computes a shared point, returns the client's proof and leaves in the exchange the shared key
 * and the proof expected back. keyExchangeVerify reads that stored proof, so it can succeed only
 * after an answer.
 */
#include "crypto/key_exchange.h"

#include <string.h>

#include "crypto/mschap.h"
#include "crypto/secret.h"
#include "crypto/sha1.h"
#include "crypto/sha256.h"

using cryptobytes::sameBytes;
using cryptobytes::wipe;

namespace {

// Shared with the router; see docs/protocol.md.
const char PEER_CHALLENGE_TEXT[] = "ruvelo peer challenge v1.0";
const char ROUTER_CHALLENGE_TEXT[] = "ruvelo router challenge v1.0";
// sizeof counts the terminating zero, which is not hashed, hence the - 1 here and in
// challengeFromShared. An edit that changes a text's length stops the build.
static_assert(sizeof PEER_CHALLENGE_TEXT - 1 == 26, "peer-challenge text");
static_assert(sizeof ROUTER_CHALLENGE_TEXT - 1 == 28, "authenticator-challenge text");

string toString(const unsigned char* p, uint32_t n)
{
    return string(reinterpret_cast<const char*>(p), n);
}

}  // namespace

// Runs before the members' own destructors, so the secrets are overwritten while their storage is
// still held.
KeyExchange::~KeyExchange()
{
    wipe(password.data(), password.length());
    wipe(sharedKey.data(), sharedKey.length());
    wipe(privateScalar.begin(), privateScalar.size() * sizeof(uint32_t));
}

KeyExchange createKeyExchange(const string& userName, const string& password, const unsigned char* random)
{
    KeyExchange exchange;
    exchange.userName = userName;
    exchange.password = password;
    exchange.privateScalar = BigNum::fromBytes(random, 32);
    Curve curve;
    ECPoint q = curve.scalarMultiply(exchange.privateScalar, curve.basePoint());
    exchange.ownPoint = curve.encodePoint(q);
    return exchange;
}

vector<unsigned char> keyExchangeHello(const KeyExchange& exchange)
{
    const unsigned char* name = reinterpret_cast<const unsigned char*>(exchange.userName.data());
    vector<unsigned char> hello(name, name + exchange.userName.length());
    hello.push_back(0);
    hello.insert(hello.end(), exchange.ownPoint.begin(), exchange.ownPoint.end());
    return hello;
}

vector<unsigned char> keyExchangeAnswer(KeyExchange& exchange, const vector<unsigned char>& challenge)
{
    if (challenge.size() == 33)
        return answerMsChapChallenge(exchange, challenge);
    if (challenge.size() == 49) {
        vector<unsigned char> point(challenge.begin(), challenge.begin() + 33);
        vector<unsigned char> salt(challenge.begin() + 33, challenge.end());
        return answerSaltedChallenge(exchange, point, salt);
    }
    return vector<unsigned char>();
}

bool keyExchangeVerify(const KeyExchange& exchange, const vector<unsigned char>& proof)
{
    const string& expected = exchange.expectedProof;
    // Nothing answered yet means nothing to be proved: an empty expectation
    // would otherwise match any proof.
    if (expected.empty())
        return false;
    const unsigned char* want = reinterpret_cast<const unsigned char*>(expected.data());
    // The length test comes first, so the comparison never reads past the end of the expected
    // proof.
    if (exchange.salted)
        return proof.size() == expected.length() && sameBytes(proof.begin(), want, proof.size());
    // The MS-CHAPv2 form accepts the "S=" text anywhere in the proof. Every
    // position is compared in full so that the time does not depend on where
    // the bytes first differ.
    if (proof.size() < expected.length())
        return false;
    // A 50-byte proof and the 42-character expected text give positions 0 to 8, nine comparisons.
    // The |= has no short circuit, so a match does not end the work early.
    bool found = false;
    for (uint32_t pos = 0; pos + expected.length() <= proof.size(); ++pos)
        found |= sameBytes(proof.begin() + pos, want, expected.length());
    return found;
}

// "admin+abc" gives "admin", and a name without a plus comes back whole. keyExchangeHello sends
// the full name, but both answer functions hash only this shortened one.
string loginUserName(const string& userName)
{
    uint32_t plus = userName.find('+');
    if (plus == string::npos)
        return userName;
    return userName.substr(0, plus);
}

// Hashes the shared key, one side's point, 40 zero bytes, a text chosen by peer and 40 bytes of
// 0xf2, then keeps 16 of the 20 digest bytes. Whoever knows the shared key and both points can
// compute both challenges, so the answer does not have to carry them.
vector<unsigned char> challengeFromShared(const string& key, const vector<unsigned char>& pointBytes,
                                          bool peer)
{
    unsigned char pad[40];
    unsigned char d[20];
    SHA1 sha;
    sha.update(key.data(), key.length());
    sha.update(pointBytes.begin(), pointBytes.size());
    memset(pad, 0, sizeof pad);
    sha.update(pad, sizeof pad);
    if (peer)
        sha.update(PEER_CHALLENGE_TEXT, sizeof PEER_CHALLENGE_TEXT - 1);
    else
        sha.update(ROUTER_CHALLENGE_TEXT, sizeof ROUTER_CHALLENGE_TEXT - 1);
    memset(pad, 0xf2, sizeof pad);
    sha.update(pad, sizeof pad);
    sha.final(d);
    return vector<unsigned char>(d, d + 16);
}

// The result is SHA-256(salt, SHA-256(name ":" password)). One hash object serves both passes
// because final() readies it for a new message.
vector<unsigned char> passwordScalar(const string& name, const string& password,
                                     const vector<unsigned char>& salt)
{
    unsigned char inner[32], outer[32];
    SHA256 sha;
    sha.update(name.data(), name.length());
    sha.update(":", 1);
    sha.update(password.data(), password.length());
    sha.final(inner);
    sha.update(salt.begin(), salt.size());
    sha.update(inner, 32);
    sha.final(outer);
    wipe(inner, sizeof inner);
    vector<unsigned char> x(outer, outer + 32);
    wipe(outer, sizeof outer);
    return x;
}

vector<unsigned char> passwordPoint(const vector<unsigned char>& x)
{
    Curve curve;
    ECPoint v = curve.scalarMultiply(BigNum::fromBytes(x.begin(), x.size()), curve.basePoint());
    return curve.encodePoint(v);
}

// The input's digest seeds a counter. Each round hashes the counter, tries the result as an x
// coordinate and adds one on failure. About half of all x values belong to a curve point, so two
// rounds are the average. Nothing random enters, so equal input gives an equal point.
ECPoint hashToCurve(Curve& curve, const unsigned char* data, uint32_t length)
{
    unsigned char d[32];
    SHA256 sha;
    sha.update(data, length);
    sha.final(d);
    BigNum c = BigNum::fromBytes(d, 32);
    for (;;) {
        vector<unsigned char> counter = BigNum::toBytes(c);
        sha.update(counter.begin(), counter.size());
        sha.final(d);
        ECPoint p = curve.liftX(BigNum::fromBytes(d, 32), 0);
        if (curve.isValidPoint(p))
            return p;
        BigNum::addWord(c, 1);
    }
}

vector<unsigned char> answerMsChapChallenge(KeyExchange& exchange, const vector<unsigned char>& challenge)
{
    Curve curve;
    ECPoint b = curve.decodePoint(challenge);
    // Tested before the private scalar is applied and before any field is written, so a refused
    // point leaves the exchange as it was.
    if (!curve.isValidPoint(b))
        return vector<unsigned char>();
    ECPoint s = curve.scalarMultiply(exchange.privateScalar, b);
    vector<unsigned char> u = curve.pointXBytes(s);
    string sharedKey = toString(u.begin(), u.size());
    wipe(u.begin(), u.size());

    // The pairing is fixed: the peer text goes with the router's point, the router text with the
    // own point. Swapping either changes both proofs.
    vector<unsigned char> c1 = challengeFromShared(sharedKey, challenge, true);
    vector<unsigned char> c0 = challengeFromShared(sharedKey, exchange.ownPoint, false);
    MsChapResponse r = generateNTResponse(c0, c1, loginUserName(exchange.userName), exchange.password);
    exchange.expectedProof = generateAuthenticatorResponse(r);
    exchange.sharedKey = static_cast<string&&>(sharedKey);
    exchange.salted = false;
    return r.ntResponse;
}

vector<unsigned char> answerSaltedChallenge(KeyExchange& exchange, const vector<unsigned char>& routerPoint,
                                            const vector<unsigned char>& salt)
{
    if (routerPoint.size() != 33 || exchange.ownPoint.size() != 33)
        return vector<unsigned char>();
    unsigned char h[32];
    SHA256 sha;
    // Only the first 32 bytes of each 33-byte encoding are hashed, and the own point comes first.
    sha.update(exchange.ownPoint.begin(), 32);
    sha.update(routerPoint.begin(), 32);
    sha.final(h);

    vector<unsigned char> x = passwordScalar(loginUserName(exchange.userName), exchange.password, salt);
    vector<unsigned char> v = passwordPoint(x);

    Curve curve;
    ECPoint b = curve.decodePoint(routerPoint);
    if (!curve.isValidPoint(b))
        return vector<unsigned char>();
    // If the router's point is r * G plus the point hashed from v, subtracting that hashed point
    // leaves d = r * G. A wrong password gives another v, hence another d and proofs that do not
    // match.
    ECPoint hp = hashToCurve(curve, v.begin(), 32);
    ECPoint d = curve.negatePoint(hp);
    {
        ModNum scratch[5];
        curve.addPoint(d, b, scratch);
    }

    // k = (s + h x) mod order
    BigNum hx, k;
    // With d = r * G, k * d equals r * (ownPoint + h * v), so a router that knows r and v reaches
    // the same point without x. Reducing k by the group order does not change the product: s = 5,
    // h = 3, x = 4 with order 13 give 17, reduced to 4.
    BigNum::mul(hx, BigNum::fromBytes(h, 32), BigNum::fromBytes(x.begin(), x.size()));
    BigNum::add(hx, exchange.privateScalar);
    BigNum::divMod(hx, Curve::order(), nullptr, &k);
    wipe(x.begin(), x.size());
    wipe(hx.begin(), hx.size() * sizeof(uint32_t));

    ECPoint shared = curve.scalarMultiply(k, d);
    wipe(k.begin(), k.size() * sizeof(uint32_t));
    vector<unsigned char> z = curve.pointXBytes(shared);

    // Three digests come from z: the key from z alone, m1 from h and z, the proof from h, m1 and
    // z. m1 is returned to the caller, while the proof stays in the exchange for
    // keyExchangeVerify.
    unsigned char key[32], m1[32], proof[32];
    sha.update(z.begin(), z.size());
    sha.final(key);
    sha.update(h, 32);
    sha.update(z.begin(), z.size());
    sha.final(m1);
    sha.update(h, 32);
    sha.update(m1, 32);
    sha.update(z.begin(), z.size());
    sha.final(proof);
    wipe(z.begin(), z.size());

    // The exchange is written only here, after the last possible refusal.
    exchange.sharedKey = toString(key, 32);
    exchange.expectedProof = toString(proof, 32);
    exchange.salted = true;
    wipe(key, sizeof key);
    return vector<unsigned char>(m1, m1 + 32);
}
