// The legacy session end to end: the client's key exchange and frames against
// the router-side test peer over loopback, the challenge login as the connect
// window runs it, and the peer's faults that the client must refuse.
#include <gtest/gtest.h>

#include <string>

#include "api/connection/legacy_proxy.h"
#include "api/connection/link_ids.h"
#include "api/connection/md5.h"
#include "tests/link/peer_link.h"
#include "tests/link/recorders.h"

using namespace linkid;

namespace {

// The closing 0xFFFFFFFF ends the path; the peer sees it as [13,4].
const uint32_t kBoard[] = {13, 4, 0xFFFFFFFF};
const uint32_t kCmdLegacyChallenge = 4;
const uint32_t kCmdLegacyLogin = 1;
const uint32_t kUserKey = 0x20000001;       // string 1
const uint32_t kChallengeKey = 0x30000009;  // raw 9
const uint32_t kResponseKey = 0x3000000A;   // raw 10

class LegacyE2E : public LinkE2E {
protected:
    // Asks and waits for one reply.
    nv::message ask(uint32_t cmd, nv::message m)
    {
        Reference<RecordingListener> l(new RecordingListener);
        getGlobalHandler()->requestCmd(cmd, kBoard, m, l, 8000);
        // The first recorded state is the connection coming up, so a second one means that the
        // link has changed state since. Watching for it ends the wait at once when the link closes
        // and no reply can come.
        EXPECT_TRUE(pumpUntil([&] { return !l->got.empty() || states->states.size() > 1; }));
        // Without a reply the result is an empty message, which isError does not take for an
        // error. It is the failed expectation above that marks the test.
        return l->got.empty() ? nv::message() : l->got[0];
    }

    // The legacy login: a challenge, then 0x00 and MD5 (0x00, password, challenge).
    nv::message legacyLogin(const char* user, const char* password)
    {
        nv::message c = ask(kCmdLegacyChallenge, nv::message());
        nv::bytes challenge = c.getRaw(kChallengeKey, nv::bytes());
        EXPECT_EQ(16u, challenge.size());
        // The digest covers the zero byte, the password without its terminator, and the challenge,
        // in this order; another order gives another digest and the login fails.
        MD5Context md5;
        const uint8_t zero = 0;
        md5.update(&zero, 1);
        md5.update(password, (uint32_t)strlen(password));
        md5.update(challenge.data(), (uint32_t)challenge.size());
        string digest = md5.final();
        // The response is 17 bytes, the zero byte and then the 16 of the digest. The digest is
        // binary and may contain zeros, so it is copied by length and not as a C string.
        nv::bytes response(1, 0);
        response.insert(response.end(), (const uint8_t*)digest.c_str(),
                        (const uint8_t*)digest.c_str() + digest.length());
        nv::message m;
        m.setString(kUserKey, string(user));
        // The challenge goes back along with the response computed from it.
        m.setRaw(kChallengeKey, challenge);
        m.setRaw(kResponseKey, response);
        return ask(kCmdLegacyLogin, m);
    }
};

TEST_F(LegacyE2E, LogsInOverTheLegacySessionAndCarriesFramesBothWays)
{
    setProfile("\"user\":\"admin\",\"password\":\"old-pw\",\"board_name\":\"HX-L1\"");
    connect();
    createLegacyProxy();
    nv::message info = legacyLogin("admin", "old-pw");
    ASSERT_FALSE(isError(info, nullptr, nullptr));
    EXPECT_STREQ("HX-L1", info.getString(0x20000015, string()).c_str());
    EXPECT_TRUE(peerReceived("[13,4]", kCmdLegacyLogin, "\"string:0x1\":\"admin\""));
    // Larger messages in several chunks, both ways.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"register\",\"path\":[41],\"reply\":{\"string:2\":\"" +
                        std::string(3000, 'r') + "\"}}"));
    // At up to 255 bytes a chunk, the 5000 characters sent need at least 20 chunks and the 3000
    // coming back at least 12, so both directions have to join continuations.
    Reference<RecordingListener> l(new RecordingListener);
    const uint32_t p[] = {41, 0xFFFFFFFF};
    nv::message m;
    m.setString(0x20000001, string(5000, 'q'));
    getGlobalHandler()->request(p, m, l, 8000);
    ASSERT_TRUE(pumpUntil([&] { return !l->got.empty(); }));
    EXPECT_EQ(3000u, l->got[0].getString(0x20000002, string()).length());
    EXPECT_TRUE(peerReceived("[41]", -1, "\"string:0x1\":\"" + std::string(5000, 'q') + "\""));
    // A close would have added a second state.
    EXPECT_EQ(1u, states->states.size());  // still connected
}

TEST_F(LegacyE2E, WrongPasswordGetsAnErrorReply)
{
    setProfile("\"user\":\"admin\",\"password\":\"old-pw\"");
    connect();
    createLegacyProxy();
    // A refused login is an ordinary reply with an error status, so ask returns it like any other.
    nv::message r = legacyLogin("admin", "nope");
    uint32_t code = 0;
    EXPECT_TRUE(isError(r, &code, nullptr));
    EXPECT_EQ(0xFE0009u, code);
}

TEST_F(LegacyE2E, BogusRouterValuesAndTamperedFramesCloseTheConnection)
{
    // The first four cases spoil the answer in the key exchange and must be refused there. The
    // last flips a byte in a frame body, which shows only when the frame is decrypted, hence the
    // other reason.
    struct Case {
        const char* fault;
        const char* reason;
    } cases[] = {
        {"{\"cmd\":\"fault\",\"name\":\"legacy_answer\",\"kind\":\"short\"}", "recvd bogus data"},
        {"{\"cmd\":\"fault\",\"name\":\"legacy_answer\",\"kind\":\"long\"}", "recvd bogus data"},
        {"{\"cmd\":\"fault\",\"name\":\"legacy_answer\",\"kind\":\"one\"}", "recvd bogus data"},
        {"{\"cmd\":\"fault\",\"name\":\"legacy_answer\",\"kind\":\"minus_one\"}", "recvd bogus data"},
        {"{\"cmd\":\"fault\",\"name\":\"flip_body\",\"byte\":5}", "decryption failed"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // Each case needs a link of its own. The old one is dropped before the new listener is
        // made, so its closing state cannot land in the fresh list, where index 1 must be this
        // case's close.
        dropLink();
        states = new StateListener;
        ASSERT_TRUE(peer.ok("{\"cmd\":\"reset\"}"));
        // The fault is set after the reset and before connecting, so that it is in place when the
        // key exchange runs.
        ASSERT_TRUE(peer.ok(c.fault));
        connect();
        createLegacyProxy();
        Reference<RecordingListener> l(new RecordingListener);
        nv::message m;
        getGlobalHandler()->requestCmd(kCmdLegacyChallenge, kBoard, m, l, 8000);
        ASSERT_TRUE(pumpUntil([&] { return states->states.size() > 1; }));
        EXPECT_EQ(c.reason, states->texts[1]);
        // The request may end with no reply or with an error, depending on when the link closes,
        // but never with a normal answer.
        EXPECT_TRUE(l->got.empty() || isError(l->got[0], nullptr, nullptr));
    }
}

}  // namespace
