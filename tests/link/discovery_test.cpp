// Neighbour discovery over a socket-less port: answers parsed into neighbour
// objects, repeated answers updating them, the scan cycle while subscribed,
// the retry while the port is taken, and refresh.
#include <string.h>

#include "api/connection/discovery.h"
#include "tests/link/link_fixture.h"

using namespace linkid;

namespace {

// Drives Discovery with a fake port and fake time, so that no socket or real delay is involved.
// Answer builds packets byte by byte; they go either straight to parseAnswer or through onAnswer
// into the neighbour table. What a subscriber would see is read back from the recorded hooks, and
// the port's counters show when the scan cycle opened, probed and closed. Requests and timers take
// effect when the tests call advanceFakeTime, so each request is followed by such a call before
// its result is checked.
const uint32_t kId = linkid::key(STD_ID, TAG_U32);
const uint32_t kDead = linkid::key(STD_DEAD, TAG_U32);

// Takes the place of the sockets: a test sets result to choose what the next open reports, then
// reads the counters to see what discovery did with it.
struct FakeDiscoveryPort : IDiscoveryPort {
    int opens = 0, probes = 0, closes = 0;
    int result = kOpened;
    bool open_ = false;
    int open() override
    {
        ++opens;
        open_ = result == kOpened;
        return result;
    }
    void sendProbe(const uint8_t* p, uint32_t n) override
    {
        EXPECT_EQ(4u, n);
        EXPECT_EQ(0, memcmp(p, "\0\0\0\0", 4));
        ++probes;
    }
    void closeAll() override
    {
        // Closing a port that is not open is allowed and not counted, so closes holds only the
        // calls that really ended an open period.
        if (open_)
            ++closes;
        open_ = false;
    }
    bool isOpen() override { return open_; }
};

// An answer: four header bytes, then TLVs.
struct Answer {
    std::vector<uint8_t> bytes{0, 0, 0, 0};
    // Appends type and length, both two bytes with the high byte first, then the value. text(5,
    // "gw") adds 00 05 00 02 67 77. Returning the object itself lets calls be chained, even on a
    // temporary.
    Answer& tlv(uint16_t type, const std::vector<uint8_t>& v)
    {
        bytes.push_back((uint8_t)(type >> 8));
        bytes.push_back((uint8_t)type);
        bytes.push_back((uint8_t)(v.size() >> 8));
        bytes.push_back((uint8_t)v.size());
        bytes.insert(bytes.end(), v.begin(), v.end());
        return *this;
    }
    Answer& text(uint16_t type, const char* t) { return tlv(type, std::vector<uint8_t>(t, t + strlen(t))); }
};

const std::vector<uint8_t> kMac = {0x4C, 0x5E, 0x0C, 1, 2, 3};

// Gives 10.0.0.last, converted to the IPv6 form in which discovery takes every sender's address.
IPv6Address v4(uint8_t last)
{
    IPv4Address a;
    uint8_t b[4] = {10, 0, 0, last};
    memcpy(&a, b, 4);
    return IPv6Address(a);
}

// Gives the link-local address fe80::last.
IPv6Address v6(uint8_t last)
{
    IPv6Address a;
    a.bytes[0] = 0xFE;
    a.bytes[1] = 0x80;
    a.bytes[15] = last;
    return a;
}

TEST(DiscoveryParse, FieldsFromTheAnswerAndMalformedAnswersDropped)
{
    Answer a;
    a.tlv(1, kMac).text(5, "first").text(5, "gw-1").text(7, "7.1").tlv(10, {0x10, 0x27, 0, 0});
    // An empty value and types that no check below reads by number must not stop the parse; all
    // fields are still expected from this one buffer.
    a.text(12, "HX-5009").tlv(13, {}).tlv(4, {9, 9}).tlv(200, {1, 2, 3});
    nv::message r;
    ASSERT_TRUE(Discovery::parseAnswer(a.bytes.data(), (uint32_t)a.bytes.size(), v4(7), 5, false, r));
    nv::bytes mac = r.getRaw(linkid::key(1, TAG_RAW), nv::bytes());
    EXPECT_EQ(kMac, std::vector<uint8_t>(mac.begin(), mac.end()));
    EXPECT_EQ(0, memcmp(v4(7).bytes, r.getAddr6(linkid::key(2, TAG_ADDR6)).bytes, 16));
    EXPECT_STREQ("gw-1", r.getString(linkid::key(3, TAG_STRING), string()).c_str());  // the last one counts
    EXPECT_STREQ("7.1", r.getString(linkid::key(4, TAG_STRING), string()).c_str());
    EXPECT_STREQ("HX-5009", r.getString(linkid::key(5, TAG_STRING), string()).c_str());
    EXPECT_TRUE(r.getBool(linkid::key(6, TAG_BOOL), false));
    EXPECT_EQ(0u, r.getU32(linkid::key(7, TAG_U32), 9));  // no scope for IPv4
    EXPECT_EQ(0u, r.getU32(linkid::key(8, TAG_U32), 9));
    // Unlike the type and length, the uptime value has its low byte first: 10 27 00 00 is 0x2710,
    // which is 10000.
    EXPECT_EQ(10000u, r.getU32(linkid::key(9, TAG_U32), 0));

    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool ok;
    } cases[] = {
        {"three bytes", {0, 0, 0}, false},
        {"no MAC", Answer().text(5, "x").bytes, false},
        {"MAC of 5 bytes", Answer().tlv(1, {1, 2, 3, 4, 5}).bytes, false},
        {"TLV header cut short",
         [] {
             auto b = Answer().tlv(1, kMac).bytes;
             b.push_back(0);
             return b;
         }(),
         false},
        {"length past the end",
         [] {
             auto b = Answer().tlv(1, kMac).bytes;
             // Byte 7 is the low length byte of the first TLV, after four header bytes, two of
             // type and the high length byte. It now claims 60 bytes where only 6 follow.
             b[7] = 60;
             return b;
         }(),
         false},
        {"uptime of 8 bytes", Answer().tlv(1, kMac).tlv(10, {1, 2, 3, 4, 5, 6, 7, 8}).bytes, true},
        {"header only plus MAC", Answer().tlv(1, kMac).bytes, true},
    };
    for (const Case& c : cases) {
        nv::message m;
        EXPECT_EQ(c.ok, Discovery::parseAnswer(c.bytes.data(), (uint32_t)c.bytes.size(), v6(1), 3, true, m))
            << c.name;
        if (c.ok) {
            // None of the accepted cases has a usable uptime: it is absent, or 8 bytes long, in
            // which case the field is dropped and the rest of the answer kept.
            EXPECT_FALSE(m.hasU32(linkid::key(9, TAG_U32))) << c.name;
            EXPECT_EQ(3u, m.getU32(linkid::key(7, TAG_U32), 0));
            EXPECT_EQ(1u, m.getU32(linkid::key(8, TAG_U32), 0));
            // The default differs from the expected value, here and in the next check, so a field
            // that was left out would fail instead of passing as empty or false.
            EXPECT_STREQ("", m.getString(linkid::key(3, TAG_STRING), string("x")).c_str());
            EXPECT_FALSE(m.getBool(linkid::key(6, TAG_BOOL), true));
        }
    }
}

class DiscoveryTest : public LinkTest {
protected:
    void SetUp() override
    {
        LinkTest::SetUp();
        // The test keeps a plain pointer to steer and count, and never deletes the port itself; it
        // must not be used once discovery is gone.
        port = new FakeDiscoveryPort;
        discovery = new Discovery(port);
        client = createHandler(&hooks, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        // Released in the reverse order of SetUp, with the base fixture last.
        client = nullptr;
        discovery = nullptr;
        LinkTest::TearDown();
    }
    void subscribe()
    {
        nv::message s;
        client->requestCmd(CMD_SUBSCRIBE, kPath, s);
        // Moves the clock by nothing but lets the queued request run, so the times in the tests
        // count from the moment of subscribing.
        advanceFakeTime(0);
    }
    void answer(const Answer& a, const IPv6Address& from, bool isV6 = false)
    {
        EXPECT_TRUE(discovery->onAnswer(a.bytes.data(), (uint32_t)a.bytes.size(), from, isV6 ? 2 : 0, isV6));
    }
    // The objects of the notifications the subscriber got since the last call.
    std::vector<nv::message> notified()
    {
        std::vector<nv::message> out;
        for (auto& m : hooks.requests) {
            if (m.getU32(kCmd, 0) != CMD_NOTIFY || !m.hasArray(linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY)))
                continue;
            for (auto& o : m.getMessageArrayRef(linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY)))
                out.push_back(nv::message(o.data(), (uint32_t)o.size()));
        }
        hooks.requests.clear();
        return out;
    }
    const uint32_t kPath[3] = {0, Discovery::kHandlerId, 0xFFFFFFFF};
    FakeDiscoveryPort* port;
    Reference<Discovery> discovery;
    RecordingHooks hooks;
    Reference<IHandler> client;
};

TEST_F(DiscoveryTest, ScansOnlyWhileSubscribedOpenForTheScanWindowThenWaits)
{
    EXPECT_EQ(0, port->opens);
    subscribe();
    EXPECT_EQ(1, port->opens);
    EXPECT_EQ(1, port->probes);
    EXPECT_TRUE(discovery->isScanning());
    advanceFakeTime(2399);
    EXPECT_TRUE(port->isOpen());
    // The scan window is exactly 2400 ms: still open at 2399, closed one millisecond later.
    advanceFakeTime(1);
    EXPECT_FALSE(port->isOpen());
    EXPECT_TRUE(discovery->isWaiting());
    advanceFakeTime(29999);
    EXPECT_EQ(1, port->opens);
    // Together with the step before, this makes 32999 ms of waiting, the latest moment the second
    // scan can start. At 29999 even a jitter of 0 would not have started it.
    advanceFakeTime(3000);  // 30 s plus at most 2999 ms of jitter
    EXPECT_EQ(2, port->opens);
    EXPECT_EQ(2, port->probes);
    // The last subscriber leaving stops every timer.
    nv::message u;
    // Depending on the jitter, the second scan may be running or already over at this point, so
    // both states are checked to be off below.
    client->sendCmd(CMD_UNSUBSCRIBE, kPath, u);
    advanceFakeTime(0);
    EXPECT_FALSE(port->isOpen());
    EXPECT_FALSE(discovery->isScanning());
    EXPECT_FALSE(discovery->isWaiting());
    // Longer than two full cycles of waiting and scanning, so a timer left behind would show up as
    // another open.
    advanceFakeTime(100000);
    EXPECT_EQ(2, port->opens);
}

TEST_F(DiscoveryTest, PortHeldElsewhereIsRetriedEveryHalfSecond)
{
    port->result = IDiscoveryPort::kBindFailed;
    subscribe();
    EXPECT_EQ(1, port->opens);
    EXPECT_EQ(0, port->probes);
    // Two steps, each just reaching the next retry: the first attempt and two retries make 3
    // opens. None sends a probe, since the port never opened.
    advanceFakeTime(500);
    advanceFakeTime(500);
    EXPECT_EQ(3, port->opens);
    port->result = IDiscoveryPort::kOpened;
    advanceFakeTime(500);
    EXPECT_EQ(4, port->opens);
    EXPECT_EQ(1, port->probes);
    EXPECT_TRUE(discovery->isScanning());
}

TEST_F(DiscoveryTest, AnswersBecomeNeighboursRepeatsUpdateAndRefreshStartsOver)
{
    subscribe();
    answer(Answer().tlv(1, kMac).text(5, "gw"), v4(1));
    answer(Answer().tlv(1, kMac).text(5, "gw"), v6(1), true);  // same MAC, another address
    answer(Answer().tlv(1, {1, 1, 1, 1, 1, 1}).text(5, "ap"), v4(2));
    // Two MACs give three objects: a known MAC heard from a second address counts as a neighbour
    // of its own.
    EXPECT_EQ(3u, discovery->objectCount());
    std::vector<nv::message> n = notified();
    ASSERT_EQ(3u, n.size());
    uint32_t first = n[0].getU32(kId, 0);
    EXPECT_NE(first, n[1].getU32(kId, 0));
    // The same neighbour answering again: same id, new values, a notification.
    answer(Answer().tlv(1, kMac).text(5, "gw-renamed"), v4(1));
    EXPECT_EQ(3u, discovery->objectCount());
    n = notified();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ(first, n[0].getU32(kId, 0));
    EXPECT_STREQ("gw-renamed",
                 discovery->findObject(first)->getString(linkid::key(3, TAG_STRING), string()).c_str());
    // A malformed answer changes nothing.
    Answer bad;
    bad.tlv(1, {1, 2, 3, 4, 5});
    // Calls onAnswer directly, because the answer helper expects every packet to be accepted.
    EXPECT_FALSE(discovery->onAnswer(bad.bytes.data(), (uint32_t)bad.bytes.size(), v4(9), 0, false));
    EXPECT_EQ(3u, discovery->objectCount());

    // Refresh: every neighbour notified dead, sockets reopened and a new probe at once.
    int opens = port->opens;
    Reference<RecordingListener> l(new RecordingListener);
    nv::message q;
    client->requestCmd(1, kPath, q, l, 0);
    advanceFakeTime(0);
    ASSERT_EQ(1u, l->got.size());
    EXPECT_FALSE(isError(l->got[0], nullptr, nullptr));
    EXPECT_EQ(0u, discovery->objectCount());
    n = notified();
    ASSERT_EQ(3u, n.size());
    for (auto& d : n)
        EXPECT_EQ(1u, d.getU32(kDead, 0));
    // Exactly one new open: refresh starts a scan at once instead of waiting for the timer.
    EXPECT_EQ(opens + 1, port->opens);
    EXPECT_TRUE(discovery->isScanning());
    // Other commands are not implemented.
    Reference<RecordingListener> l2(new RecordingListener);
    nv::message q2;
    client->requestCmd(2, kPath, q2, l2, 0);
    advanceFakeTime(0);
    ASSERT_EQ(1u, l2->got.size());
    uint32_t code = 0;
    EXPECT_TRUE(isError(l2->got[0], &code, nullptr));
    EXPECT_EQ((uint32_t)ERROR_NOTIMP, code);
}

// Anyone on the segment can answer, with as many made-up addresses as it likes: the list
// stays bounded (the oldest go first), and a repeated answer still finds its neighbour.
TEST_F(DiscoveryTest, MadeUpNeighboursAreBoundedOldestFirst)
{
    subscribe();
    const uint32_t cap = Discovery::kMaxNeighbours;
    answer(Answer().tlv(1, kMac).text(5, "gw"), v4(1));
    // Reading the id also empties the recorded notifications, so the count of dead ones below
    // starts after this neighbour was added.
    uint32_t gw = notified()[0].getU32(kId, 0);
    for (uint32_t i = 0; i < cap + 100; ++i) {
        // The index is spread over three bytes, which keeps the MACs distinct, while the address
        // made from its low byte repeats every 256 rounds.
        std::vector<uint8_t> mac = {2, 0, (uint8_t)(i >> 16), (uint8_t)(i >> 8), (uint8_t)i, 9};
        answer(Answer().tlv(1, mac).text(5, "fake"), v6((uint8_t)i), true);
        // Checked after each answer, as the limit has to hold all the way and not just at the end.
        ASSERT_LE(discovery->objectCount(), cap);
    }
    EXPECT_EQ(cap, discovery->objectCount());
    EXPECT_EQ(nullptr, discovery->findObject(gw));  // the oldest went first, notified dead
    std::vector<nv::message> n = notified();
    uint32_t dead = 0;
    for (auto& d : n)
        dead += d.getU32(kDead, 0) == 1;
    // The loop adds cap + 100 neighbours to the one already there, and cap remain: 101 are
    // dropped, the first one and 100 of the made-up ones.
    EXPECT_EQ(101u, dead);
    // The newest answer again: the same neighbour, no new one.
    std::vector<uint8_t> last = {
        2, 0, (uint8_t)((cap + 99) >> 16), (uint8_t)((cap + 99) >> 8), (uint8_t)(cap + 99), 9};
    // The loop's last index was cap + 99, so MAC and address match its final answer. An update in
    // a full table must not push out anyone, hence the single notification that follows.
    answer(Answer().tlv(1, last).text(5, "renamed"), v6((uint8_t)(cap + 99)), true);
    EXPECT_EQ(cap, discovery->objectCount());
    n = notified();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ(0u, n[0].getU32(kDead, 0));
    // Refresh removes them all.
    Reference<RecordingListener> l(new RecordingListener);
    nv::message q;
    client->requestCmd(1, kPath, q, l, 0);
    advanceFakeTime(0);
    EXPECT_EQ(0u, discovery->objectCount());
    EXPECT_EQ(cap, (uint32_t)notified().size());
}

}  // namespace
