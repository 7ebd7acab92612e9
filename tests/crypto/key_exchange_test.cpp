// The client side of the login exchange: whole exchanges recorded from the
// router side of the test peer (kex_fixture.txt, gen_kex_fixture.py), replayed
// against the client; then refusals and proof checks.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "crypto/ec.h"
#include "crypto/key_exchange.h"
#include "vectors.h"

using namespace testvectors;

namespace {

// A lone dash stands for an empty field, because the fixture is split at white space and an empty
// word could not be read.
Bytes field(const std::string& s)
{
    return s == "-" ? Bytes() : hex(s);
}

// Passes the length explicitly, so zero bytes inside the data are kept.
string str(const Bytes& b)
{
    return string(reinterpret_cast<const char*>(b.data()), uint32_t(b.size()));
}

vector<unsigned char> vec(const Bytes& b)
{
    return vector<unsigned char>(b.data(), b.data() + b.size());
}

std::string hexOf(const vector<unsigned char>& v)
{
    return toHex(v.begin(), v.size());
}
std::string hexOf(const string& s)
{
    return toHex(reinterpret_cast<const unsigned char*>(s.data()), s.length());
}

// A fixed 32-byte client random makes the exchanges repeatable. createKeyExchange receives a bare
// pointer, so the length must be right here.
const Bytes RANDOM = hex("3be934dbba827eaf619f6be5170861799eac130feb4fd40ece1e2b1a81a442fe");

// A router point for the MS-CHAPv2 form: b * G encoded.
vector<unsigned char> routerPoint(uint32_t b)
{
    Curve curve;
    ECPoint p = curve.scalarMultiply(BigNum(b), curve.basePoint());
    return curve.encodePoint(p);
}

// True while the three fields checked here are still as they were before an answer. The refusal
// tests use it to show that a rejected challenge left no trace in them.
bool unchanged(const KeyExchange& e)
{
    return e.expectedProof.empty() && e.sharedKey.empty() && !e.salted;
}

}  // namespace

TEST(KeyExchange, ReplaysExchangesOfTheRouterSide)
{
    std::ifstream in(KEX_FIXTURE);
    std::string line;
    // Indexed by whether the form is salted: 0 counts the MS-CHAPv2 lines and 1 the salted ones.
    int forms[2] = {0, 0};
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream ss(line);
        std::string form, user, password, clientRandom, routerRandom, salt, challenge, answer, proof, shared;
        // The order must match the columns of the fixture. routerRandom is read just to step over
        // its column.
        ss >> form >> user >> password >> clientRandom >> routerRandom >> salt >> challenge >> answer >>
            proof >> shared;
        SCOPED_TRACE(form + " user " + user);
        // The decoded random is a temporary that dies at the end of this statement, so
        // createKeyExchange must take in the bytes during the call.
        KeyExchange e = createKeyExchange(str(field(user)), str(field(password)), field(clientRandom).data());
        vector<unsigned char> hello = keyExchangeHello(e);
        // The 34 extra bytes are a zero after the name and the 33-byte encoded point.
        EXPECT_EQ(hello.size(), field(user).size() + 34);
        // The answer has to come before the verification, since it sets the expected proof and the
        // shared key.
        vector<unsigned char> ours = keyExchangeAnswer(e, vec(field(challenge)));
        EXPECT_EQ(hexOf(ours), answer);
        EXPECT_TRUE(keyExchangeVerify(e, vec(field(proof))));
        EXPECT_EQ(hexOf(e.sharedKey), shared);
        EXPECT_EQ(e.salted, form == "salted");
        ++forms[form == "salted"];
    }
    // If the fixture could not be opened, the loop would run zero times; these minimums make that
    // a failure for both forms.
    EXPECT_GE(forms[0], 10);
    EXPECT_GE(forms[1], 10);
}

TEST(KeyExchange, HelloCarriesTheWholeNameWhileHashesUseThePartBeforePlus)
{
    KeyExchange plain = createKeyExchange("admin", "pw", RANDOM.data());
    vector<unsigned char> hello = keyExchangeHello(plain);
    ASSERT_EQ(hello.size(), 39u);
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(hello.begin()), 5), "admin");
    EXPECT_EQ(hello[5], 0);
    EXPECT_EQ(hexOf(vector<unsigned char>(hello.begin() + 6, hello.end())), hexOf(plain.ownPoint));

    KeyExchange plus = createKeyExchange("admin+ct80w", "pw", RANDOM.data());
    // The name has 11 characters, so 11 + 34 = 45: the part after the plus is still sent.
    EXPECT_EQ(keyExchangeHello(plus).size(), 45u);
    EXPECT_EQ(std::string(loginUserName("admin+ct80w").c_str()), "admin");
    EXPECT_EQ(std::string(loginUserName("admin").c_str()), "admin");
    EXPECT_EQ(std::string(loginUserName("+x").c_str()), "");
    // Same answer as for the bare name, in both forms.
    vector<unsigned char> ch = routerPoint(12345);
    EXPECT_EQ(hexOf(keyExchangeAnswer(plus, ch)), hexOf(keyExchangeAnswer(plain, ch)));
    // Sixteen bytes of salt after the 33-byte point make 49, the length that selects the salted
    // form.
    ch.insert(ch.end(), 16, 0x42);
    // New exchanges, because the first two already hold the results of the MS-CHAPv2 answer.
    KeyExchange plain2 = createKeyExchange("admin", "pw", RANDOM.data());
    KeyExchange plus2 = createKeyExchange("admin+ct80w", "pw", RANDOM.data());
    EXPECT_EQ(hexOf(keyExchangeAnswer(plus2, ch)), hexOf(keyExchangeAnswer(plain2, ch)));
}

TEST(KeyExchange, RefusedChallengesLeaveTheExchangeUnchanged)
{
    KeyExchange e = createKeyExchange("admin", "pw", RANDOM.data());
    vector<unsigned char> good = routerPoint(777);
    // Lengths around the two accepted ones, 33 and 49. The bytes come from a good point, so at 48
    // the point is whole and the salt one byte short, and the length alone must cause the refusal.
    for (uint32_t n : {0u, 32u, 34u, 48u, 50u}) {
        vector<unsigned char> ch(good.begin(), good.end());
        ch.resize(n, 0);
        EXPECT_TRUE(keyExchangeAnswer(e, ch).empty()) << n;
    }
    // u not on the curve (on the twist), u = 0, u of order 4 and of order 8;
    // each alone and followed by a salt.
    const char* badUs[] = {
        "0000000000000000000000000000000000000000000000000000000000000002",
        "0000000000000000000000000000000000000000000000000000000000000000",
        "0000000000000000000000000000000000000000000000000000000000000001",
        "00b8495f16056286fdb1329ceb8d09da6ac49ff1fae35616aeb8413b7c7aebe0",
        "57119fd0dd4e22d8868e1c58c45c44045bef839c55b1d0b1248c50a3bc959c5f",
    };
    for (const char* u : badUs) {
        for (bool salted : {false, true}) {
            Bytes ch = hex(u);
            // The value u fills 32 bytes; this one completes the 33-byte point encoding.
            ch.push_back(0);
            if (salted)
                ch.insert(ch.end(), 16, 7);
            EXPECT_TRUE(keyExchangeAnswer(e, vec(ch)).empty()) << u << " salted " << salted;
        }
    }
    // The same exchange went through all the refusals above, so one check at the end covers them
    // together.
    EXPECT_TRUE(unchanged(e));
    // Nothing answered: no proof verifies, not even an empty one.
    EXPECT_FALSE(keyExchangeVerify(e, vector<unsigned char>()));
    EXPECT_FALSE(keyExchangeVerify(e, vec(hex("533d"))));
}

TEST(KeyExchange, MsChapProofMustHoldTheExactText)
{
    KeyExchange e = createKeyExchange("admin", "secret", RANDOM.data());
    ASSERT_EQ(keyExchangeAnswer(e, routerPoint(4242)).size(), 24u);
    const std::string expected = e.expectedProof.c_str();
    // "S=" and 40 hex digits, two for each byte of a 20-byte digest.
    ASSERT_EQ(expected.size(), 42u);
    ASSERT_EQ(expected.substr(0, 2), "S=");
    auto verify = [&](const std::string& text) {
        return keyExchangeVerify(e, vec(Bytes(text.begin(), text.end())));
    };
    EXPECT_TRUE(verify(expected));
    // The proof may stand anywhere in the router's message, with other text before and after it.
    EXPECT_TRUE(verify("ok " + expected + " M=welcome"));
    std::string changed = expected;
    // Position 10 lies among the hex digits. The replacement is a different digit, so length and
    // form stay right and just the value is wrong.
    changed[10] = changed[10] == '0' ? '1' : '0';
    EXPECT_FALSE(verify(changed));
    std::string lower = expected;
    for (auto& c : lower)
        c = char(tolower(c));
    // The case must match as well: at least the leading S has changed, whatever the digits are.
    EXPECT_FALSE(verify(lower));
    // One character short of the full 42.
    EXPECT_FALSE(verify(expected.substr(0, 41)));
    EXPECT_FALSE(verify(""));
}

TEST(KeyExchange, SaltedProofMustMatchInLengthAndBytes)
{
    KeyExchange e = createKeyExchange("admin", "secret", RANDOM.data());
    vector<unsigned char> ch = routerPoint(99);
    ch.insert(ch.end(), 16, 0x11);
    ASSERT_EQ(keyExchangeAnswer(e, ch).size(), 32u);
    ASSERT_TRUE(e.salted);
    Bytes proof(e.expectedProof.begin(), e.expectedProof.end());
    EXPECT_TRUE(keyExchangeVerify(e, vec(proof)));
    EXPECT_FALSE(keyExchangeVerify(e, vec(Bytes(proof.begin(), proof.begin() + 31))));
    Bytes longer = proof;
    // The first 32 bytes still match. Unlike the MS-CHAPv2 text, a salted proof allows nothing
    // around it.
    longer.push_back(0);
    EXPECT_FALSE(keyExchangeVerify(e, vec(longer)));
    Bytes flipped = proof;
    // Changes the last byte, which a comparison that stopped early would miss.
    flipped[31] ^= 1;
    EXPECT_FALSE(keyExchangeVerify(e, vec(flipped)));
    EXPECT_FALSE(keyExchangeVerify(e, vector<unsigned char>()));
    EXPECT_EQ(e.sharedKey.length(), 32u);
}

TEST(KeyExchange, SameInputsGiveTheSameExchange)
{
    for (bool salted : {false, true}) {
        vector<unsigned char> ch = routerPoint(31337);
        if (salted)
            ch.insert(ch.end(), 16, 0x5a);
        KeyExchange a = createKeyExchange("admin", "pw", RANDOM.data());
        KeyExchange b = createKeyExchange("admin", "pw", RANDOM.data());
        EXPECT_EQ(hexOf(keyExchangeAnswer(a, ch)), hexOf(keyExchangeAnswer(b, ch)));
        EXPECT_EQ(hexOf(a.expectedProof), hexOf(b.expectedProof));
        EXPECT_EQ(hexOf(a.sharedKey), hexOf(b.sharedKey));
        KeyExchange c = createKeyExchange("admin", "other", RANDOM.data());
        EXPECT_NE(hexOf(keyExchangeAnswer(c, ch)), hexOf(a.expectedProof));
        // Relies on the line above, where answering the challenge filled in c.expectedProof.
        EXPECT_NE(hexOf(c.expectedProof), hexOf(a.expectedProof));
    }
}

TEST(KeyExchange, SharedKeyKeepsNoLeadingZeroByte)
{
    // Walk router scalars until the shared u has a zero top byte (about one
    // in 256); the MS-CHAPv2 master key is then the minimal u, 31 bytes or less.
    Curve curve;
    KeyExchange e = createKeyExchange("admin", "pw", RANDOM.data());
    ECPoint q = curve.decodePoint(e.ownPoint);
    ECPoint g = curve.basePoint();
    // Before step i, b is i * G and s is i * Q, with Q the client's own point. So s is the point
    // shared with a router whose scalar is i, and a step costs two additions instead of a full
    // multiplication.
    ECPoint b = g, s = q;
    ModNum t[5];
    // At about one hit in 256, some twenty are expected within 5000 steps. The fixed random makes
    // the search end at the same i on each run.
    for (int i = 1; i < 5000; ++i) {
        // Works on a copy, so the running sum cannot be altered by the conversion.
        ECPoint sc = s;
        vector<unsigned char> u = curve.pointXBytes(sc);
        // pointXBytes drops leading zero bytes, so a short result marks the case wanted.
        if (u.size() < 32) {
            ECPoint bc = b;
            KeyExchange fresh = createKeyExchange("admin", "pw", RANDOM.data());
            // Sends i * G as the challenge; the client multiplies it by its own scalar and must
            // reach the same u.
            ASSERT_EQ(keyExchangeAnswer(fresh, curve.encodePoint(bc)).size(), 24u);
            EXPECT_EQ(hexOf(fresh.sharedKey), hexOf(u));
            EXPECT_LT(fresh.sharedKey.length(), 32u);
            return;
        }
        // In the first step both operands are equal, so addPoint must handle doubling too.
        curve.addPoint(b, g, t);
        curve.addPoint(s, q, t);
    }
    FAIL() << "no short shared u found";
}

TEST(KeyExchange, ProofTextsOfTheProtocol)
{
    // The challenges mix in the protocol's two fixed texts; a changed text
    // would break every login, so pin the derivation.
    vector<unsigned char> point(33, 0);
    // The last argument picks which of the two texts is mixed in; the other inputs are the same
    // for both calls.
    vector<unsigned char> peer = challengeFromShared("key", point, true);
    vector<unsigned char> router = challengeFromShared("key", point, false);
    EXPECT_EQ(peer.size(), 16u);
    EXPECT_NE(hexOf(peer), hexOf(router));
    // SHA-1("key" || 33 zeros || 40 zeros || text || 40 x F2), from Python's hashlib.
    EXPECT_EQ(hexOf(peer), "3b965590933c53ea9c76b3272366e7f8");
    EXPECT_EQ(hexOf(router), "464a0615be9fb01f83a3d05133bedeed");
}

TEST(KeyExchange, PasswordScalar)
{
    // SHA-256(salt || SHA-256("admin:secret")), from Python's hashlib.
    Bytes salt(16);
    for (int i = 0; i < 16; ++i)
        salt[i] = (unsigned char)i;
    EXPECT_EQ(hexOf(passwordScalar("admin", "secret", vec(salt))),
              "865486414f27943b1e7bdd6a234356c98f01ce4492b447410faaab95bb28a20f");
    // The scalar must also lead to a point in the usual 33-byte encoding.
    EXPECT_EQ(passwordPoint(passwordScalar("admin", "secret", vec(salt))).size(), 33u);
}

TEST(KeyExchange, ArbitraryChallengeBytesGiveAnAnswerOrNothing)
{
    // Whatever a router sends, the answer is either empty (and the exchange
    // untouched) or of the form's size; nothing else happens.
    unsigned seed = 12345;
    int answered = 0, refused = 0;
    for (int i = 0; i < 120; ++i) {
        // Alternates between the two accepted lengths, 60 challenges of each, so a refusal here
        // comes from the content.
        Bytes ch(i % 2 ? 49 : 33);
        for (auto& b : ch) {
            // A generator with a fixed seed, so the same challenges come up on each run. Unsigned
            // overflow wraps by definition, and the byte is taken from bit 16 up because the low
            // bits of such a generator repeat quickly.
            seed = seed * 1103515245u + 12345u;
            b = (unsigned char)(seed >> 16);
        }
        KeyExchange e = createKeyExchange("admin", "pw", RANDOM.data());
        vector<unsigned char> a = keyExchangeAnswer(e, vec(ch));
        if (a.empty()) {
            EXPECT_TRUE(unchanged(e));
            ++refused;
        } else {
            EXPECT_EQ(a.size(), ch.size() == 33 ? 24u : 32u);
            EXPECT_FALSE(e.sharedKey.empty());
            ++answered;
        }
    }
    // About half of all u values lie on the curve, half on the twist.
    EXPECT_GT(answered, 20);
    EXPECT_GT(refused, 20);
}
