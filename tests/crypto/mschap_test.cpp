// MS-CHAPv2 against the example of RFC 2759 section 9.2 and the MPPE start
// keys against RFC 3079 section 3.5.3.
#include <gtest/gtest.h>

#include "crypto/md4.h"
#include "crypto/mschap.h"
#include "vectors.h"

using namespace testvectors;

namespace {

vector<unsigned char> bytesOf(const std::string& hexText)
{
    Bytes b = hex(hexText);
    return vector<unsigned char>(b.data(), b.data() + b.size());
}

std::string hexOf(const string& s)
{
    return toHex(reinterpret_cast<const unsigned char*>(s.data()), s.length());
}
std::string hexOf(const vector<unsigned char>& v)
{
    return toHex(v.begin(), v.size());
}

const char* AUTH_CHALLENGE = "5b5d7c7d7b3f2f3e3c2c602132262628";
const char* PEER_CHALLENGE = "21402324255e262a28295f2b3a337c7e";

MsChapResponse respond(const string& user, const string& password)
{
    return generateNTResponse(bytesOf(AUTH_CHALLENGE), bytesOf(PEER_CHALLENGE), user, password);
}

}  // namespace

TEST(MsChap, Rfc2759Example)
{
    MsChapResponse r = respond("User", "clientPass");
    EXPECT_EQ(hexOf(r.challenge), "d02e4386bce91226");
    EXPECT_EQ(hexOf(r.ntResponse), "82309ecd8d708b5ea08faa3981cd83544233114a3d85d6df");
    EXPECT_EQ(hexOf(r.passwordHashHash), "41c00c584bd2d91c4017a2a12fa59f3f");
    string text = generateAuthenticatorResponse(r);
    EXPECT_EQ(text.length(), 42u);
    EXPECT_EQ(std::string(text.c_str()), "S=407A5589115FD0D6209F510FE9C04566932CDA56");
}

TEST(MsChap, PasswordWideningAndLimit)
{
    // Bytes are widened one by one: 0xE9 becomes E9 00, not a UTF-8 decoding.
    const unsigned char wide[] = {'c', 0, 0xe9, 0};
    string hashHash = md4Digest(md4Digest(wide, 4).data(), 16);
    EXPECT_EQ(hexOf(respond("User", string("c\xe9")).passwordHashHash), hexOf(hashHash));
    // An empty password hashes the empty string.
    string emptyHashHash = md4Digest(md4Digest("", 0).data(), 16);
    EXPECT_EQ(hexOf(respond("User", string()).passwordHashHash), hexOf(emptyHashHash));
    // Only the first 256 bytes count.
    string p256(256, 'x'), longer(256, 'x'), different(256, 'x');
    longer.append("tail that is ignored");
    different[255] = 'y';
    EXPECT_EQ(hexOf(respond("User", longer).ntResponse), hexOf(respond("User", p256).ntResponse));
    EXPECT_NE(hexOf(respond("User", different).ntResponse), hexOf(respond("User", p256).ntResponse));
    // The user name enters the challenge hash.
    EXPECT_NE(hexOf(respond("Other", "clientPass").challenge),
              hexOf(respond("User", "clientPass").challenge));
}

TEST(Mppe, Rfc3079StartKeys)
{
    // The master key of the sample (from the RFC 2759 example above).
    const string master(reinterpret_cast<const char*>(hex("fdece3717a8c838cb388e527ae3cdd31").data()), 16);
    // RFC 3079's sample start key is the server's send key, which is the
    // client's receive key.
    EXPECT_EQ(hexOf(getAsymmetricStartKey(master, false, false)), "8b7cdc149b993a1ba118cb153f56dccb");
    EXPECT_EQ(hexOf(getAsymmetricStartKey(master, true, true)), "8b7cdc149b993a1ba118cb153f56dccb");
    // The client's send key is the server's receive key (value from Python's hashlib).
    EXPECT_EQ(hexOf(getAsymmetricStartKey(master, true, false)), "d5f0e9521e3ea9589645e86051c82226");
    EXPECT_EQ(hexOf(getAsymmetricStartKey(master, false, true)), "d5f0e9521e3ea9589645e86051c82226");
    // The whole master key is hashed, whatever its length.
    string longer = master;
    longer.pushBack(0);
    EXPECT_NE(hexOf(getAsymmetricStartKey(longer, true, false)),
              hexOf(getAsymmetricStartKey(master, true, false)));
    EXPECT_EQ(getAsymmetricStartKey(string(), true, false).size(), 16u);
}
