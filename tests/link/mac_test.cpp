// The MAC transport's protocol over a socket-less port: the connect cycle over
// the interfaces, segments and acknowledgements, retransmission, duplicates and
// gaps, graceful close and the hand-over record.
#include <gtest/gtest.h>

#include <string.h>

#include <string>
#include <vector>

#include "api/connection/mac_connection.h"
#include "tests/link/fake_timers.h"
#include "tests/link/recorders.h"

namespace {

// One datagram as handed to the port, with the address it went to. The accessors read the 22-byte
// header, so they need at least that many bytes; payload() on a shorter one would wrap around.
struct Sent {
    std::vector<uint8_t> to;
    std::vector<uint8_t> bytes;
    uint8_t type() const { return bytes[1]; }
    uint32_t offset() const
    {
        // The offset is stored high byte first: 0, 0, 0x05, 0xAA is 1450. The casts keep a top
        // byte of 0x80 or more from being shifted into the sign bit of an int.
        return ((uint32_t)bytes[18] << 24) | ((uint32_t)bytes[19] << 16) | ((uint32_t)bytes[20] << 8) |
               bytes[21];
    }
    size_t payload() const { return bytes.size() - 22; }
};

// Stands in for the socket: opening and closing just flip a flag, and datagrams are copied into a
// vector that belongs to the test, so it can be read and cleared between steps.
struct FakePort : IMacPort {
    std::vector<MacInterface> ifs;
    std::vector<Sent>* sent;
    int opens = 0;
    bool open_ = false;
    explicit FakePort(std::vector<Sent>* s) : sent(s) {}
    void listInterfaces(std::vector<MacInterface>& out) override
    {
        // Appends to the list and does not clear it, so a caller that reuses its list must empty
        // it first; otherwise a retry would see the interfaces twice.
        out.insert(out.end(), ifs.begin(), ifs.end());
    }
    void open() override
    {
        ++opens;
        open_ = true;
    }
    void closeSocket() override { open_ = false; }
    void releaseSocket() override { open_ = false; }
    bool hasSocket() override { return open_; }
    // All ones means no socket, both when the handle is read and when one is adopted.
    uint64_t socketHandle() override { return open_ ? handle : ~0ull; }
    void adoptSocket(uint64_t h) override
    {
        handle = h;
        open_ = h != ~0ull;
    }
    // As a signed 64-bit number this is -16, the form in which the endpoint text shows it.
    uint64_t handle = 0xFFFFFFFFFFFFFFF0ull;
    void sendTo(const uint8_t* a, const uint8_t* d, uint32_t n) override
    {
        Sent s;
        s.to.assign(a, a + 4);
        s.bytes.assign(d, d + n);
        sent->push_back(s);
    }
};

// states and texts grow together, so the same index in both belongs to one event.
struct StateRecorder : EventListener {
    void onEvent(IEvent* e) override
    {
        IConnectionEvent* ce = dynamic_cast<IConnectionEvent*>(e);
        if (ce) {
            states.push_back(ce->getState());
            texts.push_back(std::string(ce->getText().c_str(), ce->getText().length()));
        }
    }
    std::vector<uint32_t> states;
    std::vector<std::string> texts;
};

// Joins the payloads without regard to channel or message limits; what it shows is the byte stream
// that was delivered.
struct ChannelRecorder : IChannelSink {
    void receive(uint8_t, const uint8_t* d, uint32_t n) override { bytes.insert(bytes.end(), d, d + n); }
    std::vector<uint8_t> bytes;
};

MacInterface iface(uint8_t last, uint8_t net)
{
    MacInterface m;
    uint8_t mac[6] = {0x02, 0, 0, 0, 0, last};
    memcpy(m.mac.bytes, mac, 6);
    uint8_t b[4] = {10, 99, net, 255};
    memcpy(m.broadcast, b, 4);
    return m;
}

const uint8_t kRouter[6] = {0x4C, 0x5E, 0x0C, 0x11, 0x22, 0x33};

class MacTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetFakeTimers();
        port = new FakePort(&sent);
        mac = new MacConnection(port);
        mac->addStateListener(states);
        mac->addSink(7, &sink);
    }
    void TearDown() override
    {
        // The sink is a member known to the connection by its plain address, so it is taken out
        // before the reference to the connection is dropped.
        mac->removeSink(7, &sink);
        mac = nullptr;
        resetFakeTimers();
    }

    // A datagram from the router to the interface in use.
    std::vector<uint8_t> fromRouter(uint8_t type, uint32_t offset, const std::vector<uint8_t>& payload = {},
                                    int ifIndex = 0)
    {
        // Builds the header with the router as source (bytes 2 to 7) and the chosen interface as
        // destination (8 to 13). Bytes 16 and 17 stay zero. The session id is read from the
        // connection, so connect must have come first.
        std::vector<uint8_t> d(22);
        d[0] = 1;
        d[1] = type;
        memcpy(&d[2], kRouter, 6);
        // With no interfaces listed the connection uses an all-ones address, and the datagram must
        // name the same. The temporary vector lives until memcpy has returned.
        memcpy(&d[8], port->ifs.empty() ? std::vector<uint8_t>(6, 0xFF).data() : port->ifs[ifIndex].mac.bytes,
               6);
        // The session id goes low byte first, unlike the offset below, which goes high byte first.
        d[14] = (uint8_t)mac->getSessionId();
        d[15] = (uint8_t)(mac->getSessionId() >> 8);
        d[18] = (uint8_t)(offset >> 24);
        d[19] = (uint8_t)(offset >> 16);
        d[20] = (uint8_t)(offset >> 8);
        d[21] = (uint8_t)offset;
        d.insert(d.end(), payload.begin(), payload.end());
        return d;
    }
    void deliver(const std::vector<uint8_t>& d) { mac->onDatagram(d.data(), (uint32_t)d.size()); }

    // Brings the connection up on one interface and clears the connect datagram, so tests count
    // what was sent from zero. One state is already recorded by then, which is why later events
    // are expected at index 1.
    void open()
    {
        port->ifs = {iface(1, 1)};
        mac->connect(string("4C:5E:0C:11:22:33"), 0);
        deliver(fromRouter(2, 0));
        ASSERT_EQ(1u, states->states.size());
        sent.clear();
    }

    std::vector<Sent> sent;
    FakePort* port;
    Reference<MacConnection> mac;
    Reference<StateRecorder> states{new StateRecorder};
    ChannelRecorder sink;
};

TEST_F(MacTest, ConnectCyclesOverTheInterfacesAndGivesUpAfterTenRounds)
{
    port->ifs = {iface(1, 1), iface(2, 2), iface(3, 3)};
    // The address is accepted with dashes and small letters as well as with colons and capitals.
    mac->connect(string("4c-5e-0c-11-22-33"), 1234);
    ASSERT_EQ(1u, sent.size());
    const Sent& c = sent[0];
    ASSERT_EQ(22u, c.bytes.size());
    EXPECT_EQ(1, c.bytes[0]);
    EXPECT_EQ(0, c.type());
    EXPECT_EQ(0, memcmp(&c.bytes[2], port->ifs[0].mac.bytes, 6));
    EXPECT_EQ(0, memcmp(&c.bytes[8], kRouter, 6));
    EXPECT_EQ(0x0F, c.bytes[16]);
    EXPECT_EQ(0x90, c.bytes[17]);
    EXPECT_EQ((std::vector<uint8_t>{255, 255, 255, 255}), c.to);
    // The first cycle goes to all-ones, the second to each interface's own broadcast.
    advanceFakeTime(100);
    // After three ticks the cycle has passed the third interface and wrapped: sent[2] comes from
    // interface 2, and sent[3] from interface 0 again, now to its own broadcast address.
    advanceFakeTime(100);
    advanceFakeTime(100);
    ASSERT_EQ(4u, sent.size());
    EXPECT_EQ(0, memcmp(&sent[2].bytes[2], port->ifs[2].mac.bytes, 6));
    EXPECT_EQ((std::vector<uint8_t>{10, 99, 1, 255}), sent[3].to);
    EXPECT_EQ(4, port->opens);  // a fresh socket for every attempt
    // These 26 ticks bring the total to 29. With the attempt made by connect itself that is 30,
    // ten rounds over three interfaces, and still no verdict.
    for (int t = 3; t < 29; ++t)
        advanceFakeTime(100);
    EXPECT_TRUE(states->states.empty());
    // The thirtieth tick sends nothing more; it gives the last attempt its 100 ms and then reports
    // the failure.
    advanceFakeTime(100);  // 3 s after connect
    ASSERT_EQ(1u, states->states.size());
    EXPECT_EQ(0u, states->states[0]);
    EXPECT_EQ("Could not connect", states->texts[0]);
    EXPECT_EQ(30u, sent.size());
}

// A retry on the same connection lists the interfaces afresh and gets a whole cycle of
// its own: the list does not grow with every connect.
TEST_F(MacTest, ARetryCyclesOverTheSameInterfacesAgain)
{
    port->ifs = {iface(1, 1), iface(2, 2), iface(3, 3)};
    for (int attempt = 0; attempt < 3; ++attempt) {
        sent.clear();
        mac->connect(string("4c-5e-0c-11-22-33"), 1234);
        EXPECT_EQ(3u, mac->interfaceCount()) << attempt;
        // Thirty ticks again end in exactly one failure event, so the states grow by one for every
        // attempt.
        for (int t = 0; t < 30; ++t)
            advanceFakeTime(100);
        ASSERT_EQ((size_t)attempt + 1, states->states.size());
        EXPECT_EQ("Could not connect", states->texts.back());
        EXPECT_EQ(30u, sent.size()) << attempt;
        EXPECT_EQ(0, memcmp(&sent[0].bytes[2], port->ifs[0].mac.bytes, 6)) << attempt;
    }
}

TEST_F(MacTest, WithoutAdaptersTheAllOnesEntryIsUsedAndAnAckOpens)
{
    mac->connect(string("4C:5E:0C:11:22:33"), 0);
    EXPECT_EQ(1u, mac->interfaceCount());
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ((std::vector<uint8_t>(6, 0xFF)), std::vector<uint8_t>(&sent[0].bytes[2], &sent[0].bytes[8]));
    // Datagrams of another session, another router or version change nothing.
    std::vector<uint8_t> other = fromRouter(2, 0);
    // Each of the following datagrams differs from a valid one in a single point: the session id,
    // the router's address, the version byte, and last a length one byte short of the header.
    other[14] ^= 1;
    deliver(other);
    other = fromRouter(2, 0);
    other[3] ^= 1;
    deliver(other);
    other = fromRouter(2, 0);
    other[0] = 2;
    deliver(other);
    deliver(std::vector<uint8_t>(21, 1));
    EXPECT_TRUE(states->states.empty());
    deliver(fromRouter(2, 0));
    ASSERT_EQ(1u, states->states.size());
    EXPECT_EQ(1u, states->states[0]);
    EXPECT_FALSE(mac->isConnecting());
    deliver(fromRouter(2, 0));  // again, before anything was sent
    EXPECT_EQ(1u, states->states.size());
    // Were the connect timer still running, five seconds would be enough to report a failure on
    // the open connection.
    advanceFakeTime(5000);
    EXPECT_EQ(1u, states->states.size());
}

TEST_F(MacTest, FourThousandBytesLeaveInThreeSegmentsPacedByAcknowledgements)
{
    open();
    // 4000 framed bytes: 15 full chunks of 255 (257 each) and one of 143 (145).
    std::vector<uint8_t> data(15 * 255 + 143, 0x5A);
    mac->send(7, data.data(), (uint32_t)data.size());
    ASSERT_EQ(4000u, mac->sendBuffer().size());
    EXPECT_TRUE(sent.empty());  // gathered until the flush tick
    advanceFakeTime(1);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(1, sent[0].type());
    EXPECT_EQ(0u, sent[0].offset());
    // A segment carries at most 1450 bytes, and the next one waits until this one is acknowledged.
    EXPECT_EQ(1450u, sent[0].payload());
    // An acknowledgement names the offset up to which everything has arrived, so 1450 covers the
    // first segment and lets the second go.
    deliver(fromRouter(2, 1450));
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(1450u, sent[1].offset());
    EXPECT_EQ(1450u, sent[1].payload());
    deliver(fromRouter(2, 2900));
    ASSERT_EQ(3u, sent.size());
    EXPECT_EQ(2900u, sent[2].offset());
    EXPECT_EQ(1100u, sent[2].payload());
    deliver(fromRouter(2, 4000));
    EXPECT_TRUE(mac->sendBuffer().empty());
    EXPECT_EQ(3u, sent.size());
    advanceFakeTime(1000);  // nothing outstanding: no resend
    EXPECT_EQ(3u, sent.size());
}

TEST_F(MacTest, DataInOrderIsDeliveredDuplicatesReacknowledgedGapsDropped)
{
    open();
    // A framed chunk: length 3, channel 7, then three bytes. The sink gets the three, but the
    // offset acknowledged is 5, since the framing counts in the stream.
    std::vector<uint8_t> chunk = {3, 7, 'a', 'b', 'c'};
    deliver(fromRouter(1, 0, chunk));
    EXPECT_EQ((std::vector<uint8_t>{'a', 'b', 'c'}), sink.bytes);
    ASSERT_EQ(1u, sent.size());
    EXPECT_EQ(2, sent[0].type());
    EXPECT_EQ(5u, sent[0].offset());
    // The duplicate must be acknowledged again, because the first acknowledgement may have been
    // lost and the router would otherwise keep resending.
    deliver(fromRouter(1, 0, chunk));  // a resend of what we already have
    EXPECT_EQ(3u, sink.bytes.size());
    ASSERT_EQ(2u, sent.size());
    EXPECT_EQ(5u, sent[1].offset());
    // Offset 9 leaves bytes 5 to 8 outstanding. The segment is dropped without an acknowledgement
    // and the receive offset stays at 5, so the router has to send from there again.
    deliver(fromRouter(1, 9, chunk));  // beyond a gap
    EXPECT_EQ(3u, sink.bytes.size());
    EXPECT_EQ(2u, sent.size());
    EXPECT_EQ(5u, mac->getReceiveOffset());
}

TEST_F(MacTest, MutedPeerTimesOutAfterThirtyResends)
{
    open();
    uint8_t b[10] = {0};
    mac->send(7, b, 10);
    advanceFakeTime(1);
    ASSERT_EQ(1u, sent.size());
    // Every 100 ms tick resends the unacknowledged segment: one first sending and thirty resends
    // make 31. The tick after that gives up and closes.
    for (int t = 0; t < 30; ++t)
        advanceFakeTime(100);
    EXPECT_EQ(31u, sent.size());  // the segment and thirty resends of it
    EXPECT_EQ(1u, states->states.size());
    advanceFakeTime(100);
    ASSERT_EQ(2u, states->states.size());
    EXPECT_EQ("timed out", states->texts[1]);
    EXPECT_FALSE(mac->isOpen());
}

TEST_F(MacTest, GracefulCloseWaitsForTheLastAcknowledgement)
{
    open();
    uint8_t b[100] = {0};
    mac->send(7, b, 100);
    advanceFakeTime(1);
    mac->close(true, string("bye"));
    EXPECT_EQ(1u, states->states.size());
    mac->send(7, b, 100);  // refused while closing
    // Still the first send alone: 100 bytes and their two framing bytes. The refused one has added
    // nothing.
    EXPECT_EQ(102u, mac->sendBuffer().size());
    // Acknowledging all 102 bytes completes the close that was asked for earlier; the state event
    // comes now, and its text is empty, not "bye".
    deliver(fromRouter(2, 102));
    ASSERT_EQ(2u, states->states.size());
    EXPECT_EQ(0u, states->states[1]);
    EXPECT_EQ("", states->texts[1]);
}

TEST_F(MacTest, HandOverRecordAndEndpointText)
{
    open();
    uint8_t b[10] = {0};
    mac->send(7, b, 10);
    advanceFakeTime(1);
    deliver(fromRouter(2, 12));
    deliver(fromRouter(1, 0, {2, 7, 1, 2}));
    EndpointPair pairs[3] = {};
    mac->describeEndpoint(pairs, false);
    EXPECT_STREQ("macrfile", pairs[0].name);
    // Socket handle, send offset, receive offset and session id, in that order. Ten bytes sent
    // with two of framing give 12, and the four bytes received give 4.
    std::string expect = "-16,12,4," + std::to_string(mac->getSessionId());
    EXPECT_STREQ(expect.c_str(), pairs[0].value);
    EXPECT_STREQ("02:00:00:00:00:01", pairs[1].value);

    nv::message r = mac->exportState();
    sent.clear();
    mac->send(7, b, 10);
    advanceFakeTime(1);
    EXPECT_TRUE(sent.empty());  // the giving side sends nothing more

    std::vector<Sent> sent2;
    FakePort* p2 = new FakePort(&sent2);
    // The exported interface now stands second in the list, so the taker has to find it by its
    // hardware address; going by position would pick the wrong one.
    p2->ifs = {iface(9, 9), iface(1, 1)};
    Reference<MacConnection> taker(new MacConnection(p2));
    taker->importState(r);
    EXPECT_TRUE(taker->isOpen());
    EXPECT_EQ(12u, taker->getSendOffset());
    EXPECT_EQ(4u, taker->getReceiveOffset());
    EXPECT_EQ(mac->getSessionId(), taker->getSessionId());
    taker->send(7, b, 1);
    advanceFakeTime(1);
    ASSERT_EQ(1u, sent2.size());
    // The taker goes on at offset 12, where the giver stopped, so the router sees one unbroken
    // stream.
    EXPECT_EQ(12u, sent2[0].offset());
    EXPECT_EQ(0, memcmp(&sent2[0].bytes[2], p2->ifs[1].mac.bytes, 6));  // the same interface
}

TEST_F(MacTest, EndpointTextHoldsTheWidestValues)
{
    port->ifs = {iface(1, 1)};
    nv::message r;
    r.setU32(0x08000007, 0xFFFFFFFFu);
    r.setU32(0x08000008, 0x80000000u);
    r.setU32(0x08000009, 0xFFFF);
    r.setU64(0x10000003, 0x8000000000000000ull);
    mac->importState(r);
    EndpointPair pairs[3] = {};
    mac->describeEndpoint(pairs, false);
    // The handle and both offsets are printed as signed numbers, so 0xFFFFFFFF reads -1, while the
    // session id stays unsigned. The text is 41 characters, and the value buffer must hold them
    // and the terminator.
    EXPECT_STREQ("-9223372036854775808,-1,-2147483648,65535", pairs[0].value);
}

}  // namespace
