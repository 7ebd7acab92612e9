// The secure session once its keys are in place: records both ways, their
// failures, the keep-alive, and the guards on what it will send.
#include <memory>

#include "api/connection/secure_proxy.h"
#include "api/connection/session_crypto.h"
#include "crypto/cbc.h"
#include "tests/link/link_fixture.h"
#include "tests/link/session_keys.h"

using namespace linkid;

namespace {

// Installs fixed keys in a client session and then plays the router at the other end of a fake
// connection. What the client sends is taken from the connection, joined from its chunks and
// opened with one cipher. What the router sends is sealed with the other, framed and fed in. The
// base fixture must be set up first, since the session is built on its looper and connection. Time
// moves only by advanceFakeTime, so the keep-alive and silence tests run without waiting.
nv::message keyRecord(uint32_t peer)
{
    nv::message r;
    r.setU32(0x08000001, peer);
    putKeyBlocks(r, keyBlock(1), keyBlock(2));
    return r;
}

class SessionTest : public LinkTest {
protected:
    void SetUp() override
    {
        // Comes first because the session below is built from the looper and the connection of the
        // base fixture.
        LinkTest::SetUp();
        session = new SecureProxy(getLooper(), connection);
        getLooper()->setProxy(session);
        // Importing a record that holds both key blocks puts the session straight into state 3, so
        // no login is needed. The peer value 0xFFFFFFFF adds no prefix to paths: {13, 4} goes out
        // as {13, 4}.
        session->importState(keyRecord(0xFFFFFFFF));
        // The router seals with the client's receive keys and opens with its send keys.
        std::vector<uint8_t> rx = keyBlock(1), tx = keyBlock(2);
        routerSeal.reset(makeRecordCipher(rx.data()));
        routerOpen.reset(makeRecordCipher(tx.data()));
    }
    void TearDown() override
    {
        // The session was built on the fixture's looper and connection, so its reference is given
        // up before the base teardown runs.
        session = nullptr;
        LinkTest::TearDown();
    }

    // Every record the client has sent, opened as the router would.
    std::vector<nv::message> routerReceived(std::vector<std::vector<uint8_t>>* ivs = nullptr)
    {
        // takeSent empties the connection's record of sent data, so a second call returns only
        // what was sent since the first. Some tests call this just to discard earlier records.
        std::vector<nv::message> out;
        std::vector<Chunk> chunks = splitChunks(connection->takeSent());
        std::vector<uint8_t> stream;
        // One record can span several chunks, so the payloads are joined before record boundaries
        // are looked for.
        for (auto& c : chunks)
            stream.insert(stream.end(), c.payload.begin(), c.payload.end());
        size_t p = 0;
        // A record is a 2-byte length, a 16-byte IV and the ciphertext, so fewer than 18 bytes
        // cannot start one.
        while (p + 18 <= stream.size()) {
            // The length is big-endian and counts the ciphertext alone: bytes 01 40 mean 320, and
            // the next record then starts 338 bytes further on.
            uint32_t n = ((uint32_t)stream[p] << 8) | stream[p + 1];
            if (ivs)
                ivs->push_back(std::vector<uint8_t>(stream.begin() + p + 2, stream.begin() + p + 18));
            routerOpen->setIV(&stream[p + 2], 16);
            std::vector<uint8_t> plain(n);
            uint32_t l = routerOpen->decrypt(&stream[p + 18], n, plain.data());
            EXPECT_NE(0xFFFFFFFFu, l);
            // EXPECT only records the failure, and a function that returns a value cannot use
            // ASSERT. Without this break the failure code would be taken as the length of the
            // plaintext.
            if (l == 0xFFFFFFFFu)
                break;
            out.push_back(nv::message(plain.data(), l));
            p += 18 + n;
        }
        return out;
    }

    std::vector<uint8_t> routerRecord(const nv::message& m)
    {
        nv::bytes flat;
        nv::flatten(m, flat);
        // The ciphertext length is needed before sealing, because it sizes the buffer and fills
        // the 2-byte prefix; it must therefore stay within 65535.
        uint32_t n = routerSeal->encryptedLength(flat.size());
        std::vector<uint8_t> rec(18 + n);
        rec[0] = (uint8_t)(n >> 8);
        rec[1] = (uint8_t)n;
        // A fixed IV (0, 31, 62 and so on, modulo 256) keeps the router's records the same on each
        // run. The client takes it from the record, so it need not be random.
        for (int i = 0; i < 16; ++i)
            rec[2 + i] = (uint8_t)(i * 31);
        routerSeal->setIV(&rec[2], 16);
        routerSeal->encrypt(flat.data(), flat.size(), &rec[18]);
        return rec;
    }

    // The record as the router's connection would frame it.
    std::vector<uint8_t> framed(const std::vector<uint8_t>& record)
    {
        // A throwaway connection does the chunking, so fed data has the same framing as sent data
        // and the test's own connection records nothing. The session listens on channel 6.
        Reference<FakeConnection> c(new FakeConnection);
        c->send(6, record.data(), (uint32_t)record.size());
        return c->takeSent();
    }

    Reference<SecureProxy> session;
    // Each cipher serves one direction and needs setIV before every record, with the IV that
    // stands in that record.
    std::unique_ptr<RecordCipher> routerSeal;
    std::unique_ptr<RecordCipher> routerOpen;
};

// The last element only ends the path; the message carries {13, 4}.
const uint32_t kPath[] = {13, 4, 0xFFFFFFFF};

TEST_F(SessionTest, RecordsCarryTheMessageWithAFreshIvEach)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    for (int i = 0; i < 3; ++i) {
        nv::message m;
        // The counter tells the records apart: finding 2 in the third one shows that they arrived
        // in the order sent.
        m.setU32(0x08000001, i);
        h->request(kPath, m);
    }
    std::vector<std::vector<uint8_t>> ivs;
    std::vector<nv::message> got = routerReceived(&ivs);
    ASSERT_EQ(3u, got.size());
    EXPECT_EQ(2u, got[2].getU32(0x08000001, 0));
    EXPECT_EQ((std::vector<unsigned int>{13, 4}), path(got[0], kTo));
    EXPECT_NE(ivs[0], ivs[1]);
    EXPECT_NE(ivs[1], ivs[2]);
}

TEST_F(SessionTest, RouterRecordSplitOverChunksReachesItsHandler)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    Reference<RecordingListener> l(new RecordingListener);
    nv::message q;
    // The reply built below is matched to this request by the handler's id in its path and by
    // request id 1.
    h->request(kPath, q, l, 1000);
    nv::message r;
    unsigned int to[] = {0, h->getId()};
    r.setU32Array(kTo, vector<unsigned int>(to, to + 2));
    r.setU32(kType, 2);
    r.setU32(kReqId, 1);
    r.setString(0x20000015, string(400, 'b'));  // more than one chunk
    std::vector<uint8_t> wire = framed(routerRecord(r));
    ASSERT_GT(wire.size(), 257u);
    // The string alone is 400 bytes, so 200 bytes leave the record unfinished and the listener
    // must hear nothing yet.
    connection->feed(std::vector<uint8_t>(wire.begin(), wire.begin() + 200));
    EXPECT_TRUE(l->got.empty());
    connection->feed(std::vector<uint8_t>(wire.begin() + 200, wire.end()));
    ASSERT_EQ(1u, l->got.size());
    EXPECT_EQ(400u, l->got[0].getString(0x20000015, string()).length());
    EXPECT_FALSE(connection->closed);
}

TEST_F(SessionTest, TamperedRecordClosesWithDecryptionFailed)
{
    nv::message r;
    r.setU32Array(kTo, ids({0, 0}));
    std::vector<uint8_t> rec = routerRecord(r);
    // The flipped bit leaves the length prefix and the size alone, so the framing still works and
    // the fault shows only when the record is opened.
    rec[rec.size() - 20] ^= 1;
    connection->feed(framed(rec));
    ASSERT_EQ(1u, connection->closeReasons.size());
    EXPECT_EQ("decryption failed", connection->closeReasons[0]);
}

TEST_F(SessionTest, ShortRecordStartIsGarbage)
{
    // The chunk is a length, a channel and 17 payload bytes, one short of the 18 that come before
    // the ciphertext. The session closes at once rather than waiting for more.
    connection->feed({17, 6, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15});
    ASSERT_EQ(1u, connection->closeReasons.size());
    EXPECT_EQ("received garbage", connection->closeReasons[0]);
}

TEST_F(SessionTest, DataBeforeAnyLoginIsGarbage)
{
    Reference<SecureProxy> fresh(new SecureProxy(getLooper(), connection));
    connection->removeSink(6, session);  // only the fresh session reads
    connection->feed({1, 6, 0});
    ASSERT_EQ(1u, connection->closeReasons.size());
    EXPECT_EQ("received garbage", connection->closeReasons[0]);
    connection->addSink(6, session);
}

TEST_F(SessionTest, MessageTooBigForOneRecordIsRefusedWithAnErrorReply)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    Reference<RecordingListener> l(new RecordingListener);
    nv::message big;
    // Each string fits a 16-bit field length, so neither is left out when written; the 80000 bytes
    // together are what exceeds a record.
    big.setString(0x20000001, string(40000, 'x'));
    big.setString(0x20000002, string(40000, 'z'));
    h->request(kPath, big, l, 5000);
    EXPECT_TRUE(connection->takeSent().empty());
    // No time has to pass: the error arrives at once, well before the request's own limit of 5000.
    advanceFakeTime(0);
    ASSERT_EQ(1u, l->got.size());
    uint32_t code = 0;
    EXPECT_TRUE(isError(l->got[0], &code, nullptr));
    EXPECT_EQ(kErrorTooBig, code);
    // The largest message that fits still goes out as one record.
    nv::message fits;
    h->send(kPath, fits);
    // Flattened after the send, so that whatever the handler puts into the message counts as
    // overhead.
    nv::bytes flat;
    nv::flatten(fits, flat);
    nv::message edge;
    // The 8 covers the string's 4-byte key and 2-byte length, with 2 bytes to spare.
    edge.setString(0x20000001, string(SecureProxy::maxMessageBytes() - flat.size() - 8, 'y'));
    h->send(kPath, edge);
    nv::bytes edgeFlat;
    nv::flatten(edge, edgeFlat);
    std::vector<nv::message> got = routerReceived();
    ASSERT_EQ(2u, got.size()) << "edge message of " << edgeFlat.size() << " bytes";
}

TEST_F(SessionTest, RelayedSessionPrefixesTheAgent)
{
    session->setPeerId(7);
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    const uint32_t p[] = {1, 5, 0xFFFFFFFF};
    nv::message m;
    h->send(p, m);
    std::vector<nv::message> got = routerReceived();
    ASSERT_EQ(1u, got.size());
    // The peer id 7 puts {2, 7} before the handler's own path {1, 5}, whose order is kept.
    EXPECT_EQ((std::vector<unsigned int>{2, 7, 1, 5}), path(got[0], kTo));
}

TEST_F(SessionTest, KeepAliveThenSilenceClosesTheConnection)
{
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    nv::message m;
    h->send(kPath, m);
    // Discards the first message, so that the keep-alive is the only record found after the 20 s.
    routerReceived();
    advanceFakeTime(20000);
    std::vector<nv::message> got = routerReceived();
    ASSERT_EQ(1u, got.size());
    EXPECT_EQ(kCmdNoop, got[0].getU32(kCmd, 0));
    EXPECT_EQ((std::vector<unsigned int>{1}), path(got[0], kTo));
    // Any data from the router within 10 s keeps the link.
    nv::message r;
    // An empty message with no path is enough to count as a sign of life.
    connection->feed(framed(routerRecord(r)));
    advanceFakeTime(10000);
    EXPECT_FALSE(connection->closed);
    advanceFakeTime(10000);  // second keep-alive
    routerReceived();
    // The second keep-alive left at 40 s; with nothing received since, the link is given up 10 s
    // later, at 50 s.
    advanceFakeTime(10000);
    ASSERT_EQ(1u, connection->closeReasons.size());
    EXPECT_EQ("other end is not responding", connection->closeReasons[0]);
}

TEST_F(SessionTest, FailedSessionStopsItsTimersAndClosesOnce)
{
    struct L : EventListener {
        void onEvent(IEvent* e) override
        {
            IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
            if (ce && ce->getState() == 0)
                ++closes;
        }
        int closes = 0;
    };
    Reference<L> states(new L);
    connection->addStateListener(states);
    Reference<IHandler> h(createHandler(nullptr, 0xFFFFFFFF));
    nv::message m;
    h->send(kPath, m);  // starts the keep-alive timer
    routerReceived();
    nv::message r;
    std::vector<uint8_t> rec = routerRecord(r);
    rec[rec.size() - 1] ^= 1;
    connection->feed(framed(rec));
    ASSERT_EQ(1u, connection->closeReasons.size());
    EXPECT_EQ("decryption failed", connection->closeReasons[0]);
    // A minute covers the 20 s keep-alive and the 10 s wait for an answer, so a timer left running
    // would have added a second close by now.
    advanceFakeTime(60000);
    EXPECT_EQ(1u, connection->closeReasons.size());
    EXPECT_EQ(1, states->closes);
    EXPECT_EQ(0u, fakeTimerCount());
    connection->removeStateListener(states);
}

TEST_F(SessionTest, HandOverRecordCarriesKeysOnlyWhenEstablished)
{
    nv::message est = session->exportState();
    EXPECT_TRUE(est.hasItem(0x30000002));
    EXPECT_TRUE(est.hasItem(0x30000003));
    Reference<SecureProxy> fresh(new SecureProxy(getLooper(), connection));
    nv::message early = fresh->exportState();
    // Without keys the exported record has a single field, and importing it leaves the other
    // session in state 0.
    EXPECT_EQ(1u, early.count());
    Reference<SecureProxy> other(new SecureProxy(getLooper(), connection));
    other->importState(early);
    EXPECT_EQ(0u, other->getState());
    // The same session can import again: the record with keys takes it from state 0 to 3.
    other->importState(est);
    EXPECT_EQ(3u, other->getState());
}

}  // namespace
