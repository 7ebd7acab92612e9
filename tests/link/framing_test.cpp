// Channel framing: how one send is cut into chunks, how received bytes are joined
// per channel, and the activity report.
#include <gtest/gtest.h>

#include "tests/link/fake_connection.h"
#include "tests/link/fake_timers.h"

namespace {

// Copies the chunk before it runs onReceive, so a callback that feeds more bytes or removes the
// sink finds the current chunk already recorded. That makes the order of chunks the order of
// delivery.
struct RecordingSink : IChannelSink {
    void receive(uint8_t channel, const uint8_t* data, uint32_t length) override
    {
        channels.push_back(channel);
        chunks.push_back(std::vector<uint8_t>(data, data + length));
        if (onReceive)
            onReceive();
    }
    std::vector<uint8_t> channels;
    std::vector<std::vector<uint8_t>> chunks;
    std::function<void()> onReceive;
};

// Steps of 7 modulo 256 repeat only after 256 bytes (1, 8, 15 and so on). Two 255-byte chunks
// joined in the wrong order therefore do not compare equal to the source.
std::vector<uint8_t> bytes(size_t n, uint8_t seed = 1)
{
    std::vector<uint8_t> b(n);
    for (size_t i = 0; i < n; ++i)
        b[i] = (uint8_t)(seed + i * 7);
    return b;
}

TEST(Framing, OneSendBecomesChunksOfAtMost255)
{
    // The lengths sit around multiples of 255. An empty send still makes one chunk with no
    // payload, and an exact multiple gets no empty chunk at its end: 510 is 255 + 255, while 511
    // adds a third chunk of 1.
    struct Case {
        uint32_t length;
        size_t chunks;
        uint32_t lastLength;
    } cases[] = {{0, 1, 0}, {1, 1, 1}, {255, 1, 255}, {256, 2, 1}, {510, 2, 255}, {511, 3, 1}};
    for (uint8_t channel : {2, 4, 5, 6}) {
        for (const Case& c : cases) {
            Reference<FakeConnection> conn(new FakeConnection);
            std::vector<uint8_t> data = bytes(c.length);
            conn->send(channel, data.data(), c.length);
            std::vector<uint8_t> wire = conn->takeSent();
            std::vector<Chunk> chunks = splitChunks(wire);
            ASSERT_EQ(c.chunks, chunks.size()) << "length " << c.length;
            std::vector<uint8_t> joined;
            for (size_t i = 0; i < chunks.size(); ++i) {
                // Only the first chunk of a send names its channel; 0xFF marks each one that
                // continues it.
                EXPECT_EQ(i == 0 ? channel : 0xFF, chunks[i].channel);
                if (i + 1 < chunks.size()) {
                    EXPECT_EQ(255u, chunks[i].payload.size());
                }
                joined.insert(joined.end(), chunks[i].payload.begin(), chunks[i].payload.end());
            }
            EXPECT_EQ(c.lastLength, chunks.back().payload.size());
            EXPECT_EQ(data, joined);
            // splitChunks ignores a lone byte at the end, so the sizes are added up again with two
            // header bytes for each chunk. A send of 511 bytes must take exactly 517 on the wire.
            size_t consumed = 0;
            for (auto& ch : chunks)
                consumed += ch.payload.size() + 2;
            EXPECT_EQ(wire.size(), consumed);
        }
    }
}

TEST(Framing, TwoSendsNeverInterleave)
{
    // A continuation does not say which channel it continues, so the 255 + 45 bytes for channel 6
    // must both be out before the chunk for channel 2 starts.
    Reference<FakeConnection> conn(new FakeConnection);
    std::vector<uint8_t> a = bytes(300, 1), b = bytes(10, 2);
    conn->send(6, a.data(), 300);
    conn->send(2, b.data(), 10);
    std::vector<Chunk> chunks = splitChunks(conn->takeSent());
    ASSERT_EQ(3u, chunks.size());
    EXPECT_EQ(6, chunks[0].channel);
    EXPECT_EQ(0xFF, chunks[1].channel);
    EXPECT_EQ(2, chunks[2].channel);
}

TEST(Deframing, SplitAndJoinedReadsDeliverWholeChunksOnly)
{
    Reference<FakeConnection> sender(new FakeConnection);
    std::vector<uint8_t> data = bytes(600);
    sender->send(6, data.data(), 600);  // 255 + 255 + 90
    // The wire holds 606 bytes: 600 of payload and three headers of two. The cut moves in steps of
    // 37, from 0 (an empty first read) to 592; at 259 it falls exactly between the second chunk's
    // header and its payload.
    std::vector<uint8_t> wire = sender->takeSent();
    // Every way of cutting the stream into two reads delivers the same chunks.
    for (size_t cut = 0; cut <= wire.size(); cut += 37) {
        Reference<FakeConnection> conn(new FakeConnection);
        RecordingSink sink;
        conn->addSink(6, &sink);
        conn->feed(std::vector<uint8_t>(wire.begin(), wire.begin() + cut));
        conn->feed(std::vector<uint8_t>(wire.begin() + cut, wire.end()));
        ASSERT_EQ(3u, sink.chunks.size()) << "cut at " << cut;
        // The sink is handed the channel byte as it came, so continuations reach the sink of
        // channel 6 marked 0xFF.
        EXPECT_EQ((std::vector<uint8_t>{6, 0xFF, 0xFF}), sink.channels);
        std::vector<uint8_t> joined;
        for (auto& c : sink.chunks)
            joined.insert(joined.end(), c.begin(), c.end());
        EXPECT_EQ(data, joined);
        EXPECT_TRUE(conn->receiveBuffer().empty());
        EXPECT_EQ(3u, conn->chunkCount());
        // The connection was given the address of a local that is destroyed before conn, so the
        // sink is taken out while both still exist.
        conn->removeSink(6, &sink);
    }
}

TEST(Deframing, ChannelsAreRoutedAndUnknownOnesDropped)
{
    Reference<FakeConnection> conn(new FakeConnection);
    RecordingSink s2, s6, s6b;
    conn->addSink(2, &s2);
    conn->addSink(6, &s6);
    conn->addSink(6, &s6b);  // a second reader of one channel is never read
    // A continuation before any channel chunk belongs to no channel.
    conn->feed({1, 0xFF, 9});
    // Channel 7 has no sink: dropped and not counted.
    conn->feed({2, 7, 1, 2});
    // Four one-byte chunks: channel 6 and its continuation, then channel 2 and its continuation.
    // The same 0xFF goes to a different sink each time, depending on the channel chunk before it.
    conn->feed({1, 6, 0xA, 1, 0xFF, 0xB, 1, 2, 0xC, 1, 0xFF, 0xD});
    EXPECT_EQ((std::vector<uint8_t>{6, 0xFF}), s6.channels);
    EXPECT_EQ((std::vector<uint8_t>{2, 0xFF}), s2.channels);
    EXPECT_TRUE(s6b.chunks.empty());
    // The stray continuation fed first is left out of the count too, so only the four delivered
    // chunks remain.
    EXPECT_EQ(4u, conn->chunkCount());
    EXPECT_TRUE(conn->hasSession());
    // The session lasts as long as channel 6 has a sink: it ends when both of its sinks are gone,
    // although the one on channel 2 is still there.
    conn->removeSink(6, &s6);
    conn->removeSink(6, &s6b);
    EXPECT_FALSE(conn->hasSession());
    conn->removeSink(2, &s2);
}

TEST(Deframing, SinkThatLeavesAndReleasesTheConnectionMidLoop)
{
    // The calls go through the raw pointer because the callback clears conn in the middle of feed.
    // Deframing has to keep the connection alive until it has finished with its buffers.
    FakeConnection* raw = new FakeConnection;
    Reference<FakeConnection> conn(raw);
    RecordingSink sink;
    raw->addSink(6, &sink);
    sink.onReceive = [&]() {
        raw->removeSink(6, &sink);
        conn = nullptr;  // the last outside reference goes while deframing runs
    };
    // Three chunks arrive in one read, but the sink removes itself on the first and must not get
    // the other two. Afterwards raw may point to a destroyed object, so the checks use only sink
    // and conn.
    raw->feed({1, 6, 1, 1, 0xFF, 2, 1, 0xFF, 3});
    EXPECT_EQ(1u, sink.chunks.size());
    EXPECT_EQ(nullptr, conn.get());
}

TEST(Deframing, ReadInsideASinkDeliversEveryChunkOnce)
{
    // A modal loop reached from a sink (a message box shown for a reply) reads
    // the socket again while the outer deframing still runs.
    Reference<FakeConnection> conn(new FakeConnection);
    RecordingSink sink;
    conn->addSink(6, &sink);
    int depth = 0;
    // The nested read happens while {2} and {3} are still waiting, and its bytes line up behind
    // them, hence the order 1, 2, 3, then 7 8. The depth counter lets only the first delivery
    // feed; otherwise each delivery would feed again.
    sink.onReceive = [&]() {
        if (depth++ == 0)
            conn->feed({2, 0xFF, 7, 8, 1});  // a whole chunk and the start of the next
    };
    conn->feed({1, 6, 1, 1, 0xFF, 2, 1, 0xFF, 3});
    EXPECT_EQ((std::vector<std::vector<uint8_t>>{{1}, {2}, {3}, {7, 8}}), sink.chunks);
    // The last byte of the nested read is the length of a chunk whose header is not complete. It
    // waits in the buffer until 0xFF, 9 turns it into {1, 0xFF, 9}.
    EXPECT_EQ((std::vector<uint8_t>{1}), conn->receiveBuffer());
    conn->feed({0xFF, 9});
    EXPECT_EQ(5u, sink.chunks.size());
    EXPECT_EQ((std::vector<uint8_t>{9}), sink.chunks.back());
    EXPECT_TRUE(conn->receiveBuffer().empty());
    conn->removeSink(6, &sink);
}

TEST(Connection, CloseIsReportedOnceUntilConnectedAgain)
{
    struct L : EventListener {
        void onEvent(IEvent* e) override
        {
            IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
            states.push_back(ce ? (int)ce->getState() : -1);
        }
        std::vector<int> states;
    };
    Reference<FakeConnection> conn(new FakeConnection);
    Reference<L> l(new L);
    conn->addStateListener(l);
    conn->fireState(1, string());
    // The fake's close calls fireState(0) each time, so it is fireState that must swallow the
    // second report. A state of 1 in between lets the next close through.
    conn->close(false, string("decryption failed"));
    conn->close(false, string("other end is not responding"));
    EXPECT_EQ((std::vector<int>{1, 0}), l->states);
    conn->fireState(1, string());
    conn->close(false, string("peer closed connection"));
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), l->states);
}

TEST(Connection, StateListenerMayRemoveItself)
{
    struct L : EventListener {
        void onEvent(IEvent* e) override
        {
            ++calls;
            IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
            state = ce ? ce->getState() : 99;
            text = ce ? std::string(ce->getText().c_str()) : "";
            if (conn && removeSelf)
                conn->removeStateListener(this);
        }
        int calls = 0;
        // Starts at a value that no check expects, so a listener that was never called cannot pass
        // for one that was told 0 or 1.
        uint32_t state = 7;
        std::string text;
        Connection* conn = nullptr;
        bool removeSelf = false;
    };
    Reference<FakeConnection> conn(new FakeConnection);
    Reference<L> a(new L), b(new L);
    a->conn = conn;
    a->removeSelf = true;
    conn->addStateListener(a);
    conn->addStateListener(b);
    // The first listener removes itself while this event is being handed out. The second must
    // still get it, and the next event reaches the second alone.
    conn->fireState(0, string("peer closed connection"));
    EXPECT_EQ(1, a->calls);
    EXPECT_EQ(1, b->calls);
    EXPECT_EQ("peer closed connection", b->text);
    conn->fireState(1, string());
    EXPECT_EQ(1, a->calls);
    EXPECT_EQ(2, b->calls);
    EXPECT_EQ(1u, b->state);
}

TEST(Activity, LevelsPerTickAndOneQuietReport)
{
    struct L : EventListener {
        void onEvent(IEvent* e) override
        {
            IActivityEvent* a = dynamic_cast<IActivityEvent*>(e);
            levels.push_back(a ? (int)a->getLevel() : -1);
        }
        std::vector<int> levels;
    };
    // The fake timers are shared by the whole test program, and the count at the end must be 0, so
    // leftovers from an earlier test would spoil it.
    resetFakeTimers();
    Reference<FakeConnection> conn(new FakeConnection);
    RecordingSink sink;
    conn->addSink(6, &sink);
    Reference<L> l(new L);
    conn->setActivityListener(l);
    // Each pair is a whole chunk of length 0 for channel 6, which shows that activity counts
    // chunks and not payload bytes.
    auto chunksIn = [&](int n) {
        std::vector<uint8_t> b;
        for (int i = 0; i < n; ++i) {
            b.push_back(0);
            b.push_back(6);
        }
        conn->feed(b);
    };
    chunksIn(1);
    advanceFakeTime(200);  // 1 chunk: level 1
    chunksIn(3);
    advanceFakeTime(200);  // 3 chunks: level 2
    advanceFakeTime(200);  // quiet: one report of 0
    advanceFakeTime(200);  // still quiet: nothing
    chunksIn(400);
    advanceFakeTime(200);  // capped at 100
    EXPECT_EQ((std::vector<int>{1, 2, 0, 100}), l->levels);
    // The tick already scheduled is allowed to run once more without a listener; 400 ms gives it
    // time to do so, and no timer may be left after it.
    conn->setActivityListener(nullptr);
    advanceFakeTime(400);  // the next tick does not re-arm
    EXPECT_EQ(0u, fakeTimerCount());
    conn->removeSink(6, &sink);
}

}  // namespace
