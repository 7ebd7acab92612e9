// The legacy session: its stream cipher beside RC4, frames both ways over a
// socket-less connection with a router side computed here, and its failures.
#include <string.h>

#include "api/connection/legacy_proxy.h"
#include "crypto/rc4.h"
#include "tests/link/link_fixture.h"

using namespace linkid;

namespace {

// A key whose schedule leaves j at 0: there the stream without feedback and
// without dropped steps is RC4 itself.
std::vector<uint8_t> keyEndingAtZero(uint32_t seed, uint32_t n)
{
    // About one key in 256 qualifies; a plain xorshift walk finds one quickly.
    uint32_t x = seed * 2654435761u + 1;
    // x runs on from one try to the next, so a rejected key is followed by different bytes. The
    // same seed gives the same key in each run. The + 1 in the start value matters for seed 0:
    // xorshift would never leave zero.
    for (;;) {
        std::vector<uint8_t> k(n);
        for (uint32_t b = 0; b < n; ++b) {
            x ^= x << 13;
            x ^= x >> 17;
            x ^= x << 5;
            k[b] = (uint8_t)x;
        }
        // Zero dropped steps, so the j read here is the one the key schedule itself ended with.
        LegacyStream s;
        s.schedule(k.data(), n, 0);
        if (s.j == 0)
            return k;
    }
}

// RC4 sets j back to 0 after its key setup and this cipher keeps it, so only keys that end with j
// at 0 allow a byte for byte comparison with the reference.
TEST(LegacyStream, MatchesRc4WhereTheScheduleEndsWithJZero)
{
    // Each length also serves as the seed. 124 is the length the session really uses, half of the
    // 248-byte shared value.
    for (uint32_t n : {3u, 5u, 16u, 124u}) {
        std::vector<uint8_t> key = keyEndingAtZero(n, n);
        LegacyStream s;
        s.schedule(key.data(), n, 0);
        RC4 rc4;
        rc4.setKey(key.data(), n);
        // Zero plaintext keeps the feedback byte at 0.
        std::vector<uint8_t> mine(1000, 0), theirs(1000, 0);
        // Encrypting zeros leaves the bare key stream in the buffer, which is what gets compared.
        s.encrypt(mine.data(), 1000);
        rc4.crypt(theirs.data(), theirs.data(), 1000);
        EXPECT_EQ(theirs, mine) << "key of " << n << " bytes";
    }
    // Elsewhere j carries over into the dropped steps and the two differ.
    std::vector<uint8_t> key(16, 1);
    LegacyStream s;
    // The loop header schedules again after each change to key[0], so the test always sees the j
    // of the current key. It ends with a key whose j is not 0.
    for (s.schedule(key.data(), 16, 0); s.j == 0; s.schedule(key.data(), 16, 0))
        ++key[0];
    // Both ciphers drop ten steps and are compared at the same offset. A difference then comes
    // from the carried j and not from a shift between the streams.
    s.schedule(key.data(), 16, 10);
    RC4 rc4;
    rc4.setKey(key.data(), 16);
    rc4.discard(10);
    uint8_t a[64] = {0}, b[64] = {0};
    s.encrypt(a, 64);
    rc4.crypt(b, b, 64);
    EXPECT_NE(0, memcmp(a, b, 64));
}

// Two streams with the same key, one for each end. They stay in step only while rx handles the
// same frames in the same order as tx.
struct StreamPair {
    LegacyStream tx, rx;
    StreamPair()
    {
        uint8_t key[124];
        // The cast wraps the value: x = 36 gives 255 and x = 37 gives 262, stored as 6. As 7 is
        // odd, the 124 key bytes all differ.
        for (int x = 0; x < 124; ++x)
            key[x] = (uint8_t)(x * 7 + 3);
        tx.schedule(key, 124, 3072);
        rx.schedule(key, 124, 3072);
    }
};

TEST(LegacyStream, FramesRoundTripInOrderAndATamperedByteFailsTheCheck)
{
    StreamPair p;
    const char* texts[] = {"first frame", "", "third, after an empty one"};
    std::vector<std::vector<uint8_t>> sealed;
    std::vector<std::vector<uint8_t>> checks;
    // All three frames are sealed before the first is opened, so the receiver has to carry its
    // state across frame ends by itself. The empty text still goes through encrypt and check, with
    // length 0.
    for (const char* t : texts) {
        std::vector<uint8_t> b(t, t + strlen(t));
        p.tx.encrypt(b.data(), (uint32_t)b.size());
        std::vector<uint8_t> c(10);
        p.tx.check(c.data());
        sealed.push_back(b);
        checks.push_back(c);
    }
    for (size_t k = 0; k < 3; ++k) {
        // Decryption works in place, so it gets a copy.
        std::vector<uint8_t> b = sealed[k];
        p.rx.decrypt(b.data(), (uint32_t)b.size());
        uint8_t c[10];
        p.rx.check(c);
        EXPECT_EQ(std::string(texts[k]), std::string(b.begin(), b.end()));
        EXPECT_EQ(0, memcmp(c, checks[k].data(), 10)) << k;
    }
    // One changed byte early in a frame: its plaintext feeds every later step.
    StreamPair q;
    std::vector<uint8_t> b(200, 'a');
    q.tx.encrypt(b.data(), 200);
    uint8_t good[10], got[10];
    q.tx.check(good);
    // The bit is flipped after the sender took its check bytes, so only the receiver works on the
    // changed data.
    b[3] ^= 0x40;
    q.rx.decrypt(b.data(), 200);
    q.rx.check(got);
    EXPECT_NE(0, memcmp(good, got, 10));
    size_t changed = 0;
    // Counting starts behind the changed byte, which is wrong in any case. Without feedback the
    // count would be 0. With it nearly all of the 196 bytes should differ, about 195 if they were
    // random, so 150 leaves a wide margin.
    for (size_t x = 4; x < 200; ++x)
        changed += b[x] != 'a';
    EXPECT_GT(changed, 150u);
}

// The router's half of the exchange, computed with the same fixed numbers.
struct RouterSide {
    // r is the router's exponent and m the modulus. Both are fixed, so each RouterSide offers the
    // same public value.
    FixedNumber r, m;
    LegacyStream tx, rx;  // tx is what the client receives with
    RouterSide()
    {
        uint8_t rb[248];
        for (int x = 0; x < 248; ++x)
            rb[x] = (uint8_t)(x * 131 + 17);
        r.fromBytes(rb, 248);
        m.fromBytes(legacyModulusBytes(), 248);
    }
    std::vector<uint8_t> publicValue()
    {
        // The public value is 5^r mod m. It has to fill exactly 248 bytes, because the client
        // closes the connection on 247 or 249.
        FixedNumber g(5u), b;
        EXPECT_EQ(0, FixedNumber::powMod(g, r, m, b));
        std::vector<uint8_t> out(248);
        EXPECT_TRUE(b.toFixedBytes(out.data()));
        return out;
    }
    // Raises the client's value to r, which gives the same number the client gets from the
    // router's value and its own exponent. It must run before frame() or any decryption, as it
    // keys both streams.
    void agree(const std::vector<uint8_t>& a)
    {
        FixedNumber av, s;
        av.fromBytes(a.data(), 248);
        ASSERT_EQ(0, FixedNumber::powMod(av, r, m, s));
        uint8_t sb[248];
        ASSERT_TRUE(s.toFixedBytes(sb));
        // The first half of the shared value keys what the client sends, the second half what it
        // receives. Swapping the halves would make the first check fail in either direction.
        rx.schedule(sb, 124, 3072);
        tx.schedule(sb + 124, 124, 3072);
    }
    // Seals one message as a two-byte length with the high byte first, ten check bytes and the
    // encrypted body from offset 12. A body of 600 bytes starts with 2 and 88. Each call moves tx
    // on, so frames must be fed in the order they are made.
    std::vector<uint8_t> frame(const nv::message& msg)
    {
        nv::bytes flat;
        nv::flatten(msg, flat);
        std::vector<uint8_t> f(12 + flat.size());
        f[0] = (uint8_t)(flat.size() >> 8);
        f[1] = (uint8_t)flat.size();
        if (flat.size())
            memcpy(&f[12], flat.data(), flat.size());
        // The check bytes are taken once the body has passed through the stream. The receiver
        // keeps the same order: decrypt, then compare.
        tx.encrypt(&f[12], (uint32_t)flat.size());
        tx.check(&f[2]);
        return f;
    }
};

// Borrows a throwaway connection to wrap the payload in chunks. What it would have sent is just
// what the connection under test can be fed.
std::vector<uint8_t> framed(uint8_t channel, const std::vector<uint8_t>& payload)
{
    Reference<FakeConnection> c(new FakeConnection);
    c->send(channel, payload.data(), (uint32_t)payload.size());
    return c->takeSent();
}

// Channel-5 payloads, each frame being the chunks up to the next frame start.
std::vector<uint8_t> channelBytes(const std::vector<uint8_t>& sent)
{
    std::vector<uint8_t> out;
    for (auto& c : splitChunks(sent)) {
        EXPECT_TRUE(c.channel == 5 || c.channel == 0xFF);  // 0xFF goes on with the last channel
        // Joining the payloads removes the chunk borders, so a reader has to find the frames by
        // their own length fields.
        out.insert(out.end(), c.payload.begin(), c.payload.end());
    }
    return out;
}

// The last entry ends the path and is not sent: messages arrive addressed to {13, 4}.
const uint32_t kPath[] = {13, 4, 0xFFFFFFFF};

// Puts a real session in place of the recording one. Handlers then send through the looper into
// the session, and the tests read and feed the bytes on the fake connection.
class LegacyTest : public LinkTest {
protected:
    void SetUp() override
    {
        // The base goes first, since the session is built on the looper and connection it
        // prepares.
        LinkTest::SetUp();
        session = new LegacyProxy(getLooper(), connection);
        getLooper()->setProxy(session);
    }
    void TearDown() override
    {
        session = nullptr;
        LinkTest::TearDown();
    }

    // Sends requests until the exchange is done; returns the client's A.
    std::vector<uint8_t> exchange(RouterSide& router)
    {
        // Expects a message to have been sent before, because that is what makes the client offer
        // its value. Anything else still unread on the connection would spoil the size.
        std::vector<uint8_t> a = channelBytes(connection->takeSent());
        EXPECT_EQ(248u, a.size());
        // agree() reads 248 bytes, so a value of another size must not reach it.
        if (a.size() != 248)
            return a;
        router.agree(a);
        connection->feed(framed(5, router.publicValue()));
        return a;
    }

    // Opens every frame the client sent, as the router would.
    std::vector<nv::message> routerReceived(RouterSide& router)
    {
        // router.rx lives on between calls and has to see each frame the client sealed. Tests
        // therefore also call this just to drain the connection: frames thrown away unread would
        // leave the router behind.
        std::vector<nv::message> out;
        std::vector<uint8_t> s = channelBytes(connection->takeSent());
        size_t p = 0;
        while (p + 12 <= s.size()) {
            // The length counts the body only, so the next frame starts 12 + n bytes further on.
            uint32_t n = ((uint32_t)s[p] << 8) | s[p + 1];
            std::vector<uint8_t> body(s.begin() + p + 12, s.begin() + p + 12 + n);
            router.rx.decrypt(body.data(), n);
            uint8_t c[10];
            router.rx.check(c);
            EXPECT_EQ(0, memcmp(c, &s[p + 2], 10));
            out.push_back(nv::message(body.data(), n));
            p += 12 + n;
        }
        // A remainder here would be an incomplete frame start.
        EXPECT_EQ(p, s.size());
        return out;
    }

    Reference<LegacyProxy> session;
};

TEST_F(LegacyTest, MessagesWaitForTheExchangeAndLeaveInOrder)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    for (uint32_t k = 0; k < 2; ++k) {
        nv::message m;
        m.setU32(0x08000001, k);
        h->send(kPath, m);
    }
    EXPECT_TRUE(session->isPending());
    RouterSide router;
    std::vector<uint8_t> a = exchange(router);
    // A is g^r mod m for some r: at least it lies below the modulus and is not trivial.
    EXPECT_LT(memcmp(a.data(), legacyModulusBytes(), 248), 0);
    EXPECT_FALSE(session->isPending());
    std::vector<nv::message> got = routerReceived(router);
    ASSERT_EQ(2u, got.size());
    EXPECT_EQ(0u, got[0].getU32(0x08000001, 9));
    EXPECT_EQ(1u, got[1].getU32(0x08000001, 9));
    EXPECT_EQ((std::vector<unsigned int>{13, 4}), path(got[0], kTo));

    // A reply in two pieces reaches its handler once whole.
    Reference<RecordingListener> l(new RecordingListener);
    nv::message q;
    h->request(kPath, q, l, 1000);
    // Besides counting the request, this moves the router's receiving stream past it.
    ASSERT_EQ(1u, routerReceived(router).size());
    nv::message r;
    unsigned int to[] = {0, h->getId()};
    r.setU32Array(kTo, vector<unsigned int>(to, to + 2));
    r.setU32(kType, kTypeReply);
    r.setU32(kReqId, 1);
    r.setString(0x20000015, string(600, 'b'));
    std::vector<uint8_t> wire = framed(5, router.frame(r));
    // The wire holds more than 612 bytes, so the cut at 300 falls inside the body: the length is
    // already known but the check cannot be made yet.
    connection->feed(std::vector<uint8_t>(wire.begin(), wire.begin() + 300));
    EXPECT_TRUE(l->got.empty());
    connection->feed(std::vector<uint8_t>(wire.begin() + 300, wire.end()));
    ASSERT_EQ(1u, l->got.size());
    EXPECT_EQ(600u, l->got[0].getString(0x20000015, string()).length());
    // An empty message is still a frame with its check bytes.
    nv::message empty;
    empty.setU32Array(kTo, ids({0, 0}));
    // A stream out of step would fail the check and close the connection, so this also shows that
    // the split frame left both ends aligned.
    connection->feed(framed(5, router.frame(empty)));
    EXPECT_FALSE(connection->closed);
}

TEST_F(LegacyTest, TwoExchangesNeverShareAnExponent)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    nv::message m;
    h->send(kPath, m);
    std::vector<uint8_t> a1 = channelBytes(connection->takeSent());
    Reference<LegacyProxy> other(new LegacyProxy(getLooper(), connection));
    nv::message m2;
    // The message goes straight to the session, with no handler to add the path, so it is set by
    // hand.
    m2.setU32Array(kTo, ids({13, 4}));
    other->send(m2);
    std::vector<uint8_t> a2 = channelBytes(connection->takeSent());
    ASSERT_EQ(248u, a1.size());
    ASSERT_EQ(248u, a2.size());
    // Both values come from the same base and modulus, where equal exponents would give equal
    // values. Different values therefore mean different exponents.
    EXPECT_NE(a1, a2);
}

TEST_F(LegacyTest, BadAnswersAndFramesCloseTheConnection)
{
    // The name picks the branch below and labels a failure; the reason is the text the connection
    // must be closed with.
    struct Case {
        const char* name;
        const char* reason;
    } cases[] = {
        {"answer of 247 bytes", "recvd bogus data"},        {"answer of 249 bytes", "recvd bogus data"},
        {"answer before any exchange", "recvd bogus data"}, {"tampered frame", "decryption failed"},
        {"tampered check byte", "decryption failed"},       {"short frame start", "received garbage"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case needs an unbroken connection and session. The calls stay paired, as the
        // framework makes the first SetUp and the last TearDown.
        TearDown();
        SetUp();
        Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
        std::string name = c.name;
        // Without a message no exchange is started, so the answer comes unasked.
        if (name != "answer before any exchange") {
            nv::message m;
            h->send(kPath, m);
        }
        RouterSide router;
        if (name == "answer of 247 bytes" || name == "answer of 249 bytes") {
            std::vector<uint8_t> b = router.publicValue();
            b.resize(name == "answer of 247 bytes" ? 247 : 249);
            connection->feed(framed(5, b));
        } else if (name.compare(0, 10, "answer of ") == 0) {
            // Values outside the group fix the shared value whatever the exponents.
            std::vector<uint8_t> b(248, 0);
            if (name == "answer of one") {
                b[247] = 1;
            } else if (name != "answer of zero") {
                memcpy(b.data(), legacyModulusBytes(), 248);
                if (name == "answer of m - 1")
                    b[247] -= 1;  // the modulus is odd: no borrow
            }
            connection->feed(framed(5, b));
        } else if (name == "answer before any exchange") {
            connection->feed(framed(5, router.publicValue()));
        } else {
            exchange(router);
            ASSERT_FALSE(connection->closed);
            nv::message r;
            r.setU32Array(kTo, ids({0, 0}));
            r.setString(0x20000001, string("hello"));
            std::vector<uint8_t> f = router.frame(r);
            // The damage is done after sealing. Byte 14 is the third of the body, byte 11 the last
            // check byte, and 11 bytes are one short of a full frame start.
            if (name == "tampered frame")
                f[14] ^= 1;
            else if (name == "tampered check byte")
                f[11] ^= 0x80;
            else
                f.resize(11);
            connection->feed(framed(5, f));
        }
        // Exactly one entry: a failure is reported once.
        ASSERT_EQ(1u, connection->closeReasons.size());
        EXPECT_EQ(c.reason, connection->closeReasons[0]);
        // A failed session sends nothing more.
        connection->takeSent();
        nv::message after;
        h->send(kPath, after);
        EXPECT_TRUE(connection->takeSent().empty());
    }
}

TEST_F(LegacyTest, MessageTooBigForOneFrameIsRefusedWithAnErrorReply)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    nv::message first;
    h->send(kPath, first);
    RouterSide router;
    exchange(router);
    routerReceived(router);
    Reference<RecordingListener> l(new RecordingListener);
    nv::message big;
    // Either string alone would fit, but together they pass 65535, the largest length two bytes
    // can state.
    big.setString(0x20000001, string(40000, 'x'));
    big.setString(0x20000002, string(40000, 'z'));
    h->request(kPath, big, l, 5000);
    EXPECT_TRUE(connection->takeSent().empty());
    // Time does not move, so the reply cannot come from the request's timeout of 5000.
    advanceFakeTime(0);
    ASSERT_EQ(1u, l->got.size());
    uint32_t code = 0;
    EXPECT_TRUE(isError(l->got[0], &code, nullptr));
    EXPECT_EQ(kErrorTooBig, code);
    // The stream is intact: the largest message that fits still goes through.
    nv::message probe;
    // Sending fills in the message's addressing fields, so its flattened size afterwards is what a
    // message carries besides its content.
    h->send(kPath, probe);
    nv::bytes flat;
    nv::flatten(probe, flat);
    nv::message edge;
    // Brings the whole message up to the limit, with 8 bytes kept back for what the string item
    // adds to its characters. If the probe took 40 bytes, the string would have 65487.
    edge.setString(0x20000001, string(65535 - flat.size() - 8, 'y'));
    h->send(kPath, edge);
    // Both frames open with the router's running stream, so the refused message used up none of
    // it.
    std::vector<nv::message> got = routerReceived(router);
    ASSERT_EQ(2u, got.size());
    EXPECT_FALSE(connection->closed);
}

TEST_F(LegacyTest, ExportedStatesContinueBothStreamsInASecondSession)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    nv::message m;
    h->send(kPath, m);
    RouterSide router;
    exchange(router);
    routerReceived(router);
    session->setPeerId(9);
    nv::message state = session->exportState();
    // One item for each direction; a session needs both to take over.
    EXPECT_EQ(259u, state.getRaw(0x30000002, nv::bytes()).size());
    EXPECT_EQ(259u, state.getRaw(0x30000003, nv::bytes()).size());

    Reference<LegacyProxy> second(new LegacyProxy(getLooper(), connection));
    // The old session leaves the channel before its reference is dropped, so that incoming bytes
    // reach only the second one.
    connection->removeSink(5, session);
    getLooper()->setProxy(second);
    session = nullptr;
    second->importState(state);
    EXPECT_FALSE(second->isPending());
    EXPECT_EQ(9u, second->getPeerId());
    nv::message n;
    n.setU32(0x08000001, 42);
    h->send(kPath, n);
    std::vector<nv::message> got = routerReceived(router);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(42u, got[0].getU32(0x08000001, 0));
    // With a peer id set, the path gains 2 and that id in front. Without one, as in the first
    // test, it is just {13, 4}.
    EXPECT_EQ((std::vector<unsigned int>{2, 9, 13, 4}), path(got[0], kTo));
    nv::message r;
    r.setU32Array(kTo, ids({0, 0}));
    // Tests the other direction: a wrong receiving state would fail the check and close the
    // connection.
    connection->feed(framed(5, router.frame(r)));
    EXPECT_FALSE(connection->closed);

    // A record with one state only leaves a fresh session waiting to exchange.
    Reference<LegacyProxy> third(new LegacyProxy(getLooper(), connection));
    nv::message half;
    half.setRaw(0x30000002, state.getRaw(0x30000002, nv::bytes()));
    third->importState(half);
    EXPECT_TRUE(third->isPending());
    connection->removeSink(5, third);
}

TEST_F(LegacyTest, SilenceAfterAKeepAliveClosesTheConnection)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    nv::message m;
    h->send(kPath, m);
    RouterSide router;
    exchange(router);
    routerReceived(router);
    // The connection was drained just before, so the one frame found now is the keep-alive.
    advanceFakeTime(20000);
    std::vector<nv::message> got = routerReceived(router);
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ((std::vector<unsigned int>{1}), path(got[0], kTo));
    EXPECT_EQ(kCmdNoop, got[0].getU32(kCmd, 0));
    // Nothing has been fed since the keep-alive, so this second wait runs out and ends the
    // session.
    advanceFakeTime(10000);
    ASSERT_EQ(1u, connection->closeReasons.size());
    EXPECT_EQ("other end is not responding", connection->closeReasons[0]);
}

}  // namespace
