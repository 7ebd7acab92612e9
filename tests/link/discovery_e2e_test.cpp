// Neighbour discovery under Wine, through a veth link to a second network
// namespace where a responder answers (tests/link/discovery_check.py sets that
// up and runs this program): IPv4 and IPv6 answers as neighbour objects of the
// local server 3, updates, refresh, and the port held by another socket.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "api/connection/discovery.h"
#include "api/connection/link_ids.h"
#include "api/connection/looper.h"
#include "tests/link/peer_link.h"
#include "tests/link/recorders.h"

using namespace linkid;

namespace {

// Runs discovery on real sockets and watches it from two sides: the notifications that reach a
// subscribed client through its hooks, and the object table read with objectCount and findObject.
// Each test subscribes first, because scanning runs only for subscribers, and then pumps until
// both neighbours are there. Reading the notifications empties the hooks, so a test that needs the
// whole history appends each batch to a vector of its own.
const uint32_t kObjs = linkid::key(STD_OBJS, TAG_MESSAGE_ARRAY);
const uint32_t kDead = linkid::key(STD_DEAD, TAG_U32);
const uint32_t kPath[] = {0, Discovery::kHandlerId, 0xFFFFFFFF};

// Writes the raw bytes as upper-case pairs joined by colons, so 4C 5E 0C becomes "4C:5E:0C". An
// object without the field gives an empty string.
std::string macText(const nv::message& o)
{
    nv::bytes b = o.getRaw(linkid::key(1, TAG_RAW), nv::bytes());
    std::string s;
    char t[4];
    for (size_t k = 0; k < b.size(); ++k) {
        snprintf(t, sizeof t, k ? ":%02X" : "%02X", b[k]);
        s += t;
    }
    return s;
}

class DiscoveryE2E : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_NE(nullptr, getenv("RUVELO_DISCOVERY_MAC")) << "run through tests/link/discovery_check.py";
        discovery = createDiscovery();
        client = createHandler(&hooks, 0xFFFFFFFF);
    }
    void TearDown() override
    {
        nv::message u;
        // Sent while the client still exists; the 50 ms of pumping after it let the request go
        // through before client and discovery are released.
        client->sendCmd(CMD_UNSUBSCRIBE, kPath, u);
        pumpFor(50);
        client = nullptr;
        releaseDiscovery();
        releaseLooper();
    }
    void subscribe()
    {
        nv::message s;
        client->requestCmd(CMD_SUBSCRIBE, kPath, s);
    }
    // Objects notified so far (dead ones included), and forgets them.
    std::vector<nv::message> notified()
    {
        std::vector<nv::message> out;
        for (auto& m : hooks.requests) {
            if (m.getU32(kCmd, 0) != CMD_NOTIFY || !m.hasArray(kObjs))
                continue;
            for (auto& o : m.getMessageArrayRef(kObjs))
                out.push_back(nv::message(o.data(), (uint32_t)o.size()));
        }
        // Clears everything, including the requests skipped above, so a second call returns only
        // what came in between.
        hooks.requests.clear();
        return out;
    }
    Discovery* discovery;
    RecordingHooks hooks;
    Reference<IHandler> client;
};

TEST_F(DiscoveryE2E, AnswersOverIPv4AndIPv6BecomeNeighboursAndRefreshRescans)
{
    std::string mac = getenv("RUVELO_DISCOVERY_MAC");
    subscribe();
    std::vector<nv::message> seen;
    ASSERT_TRUE(pumpUntil(
        [&] {
            std::vector<nv::message> n = notified();
            seen.insert(seen.end(), n.begin(), n.end());
            return discovery->objectCount() >= 2;
        },
        5000))
        << "neighbours: " << discovery->objectCount();
    // Two objects can exist before their second answers are in. This extra time lets those updates
    // arrive, which both the four notifications and the even uptime below depend on.
    pumpFor(300);
    std::vector<nv::message> more = notified();
    seen.insert(seen.end(), more.begin(), more.end());
    // One neighbour per address: the IPv4 and the IPv6 one, each answering twice.
    EXPECT_EQ(2u, discovery->objectCount());
    EXPECT_GE(seen.size(), 4u);
    bool v4 = false, v6 = false;
    // Looks up ids 1 to 9 and passes over the gaps. The v4 and v6 flags checked after the loop
    // keep it from passing when nothing was found.
    for (uint32_t id = 1; id < 10; ++id) {
        const nv::message* o = discovery->findObject(id);
        if (!o)
            continue;
        EXPECT_EQ(mac, macText(*o));
        EXPECT_STREQ("far-router", o->getString(linkid::key(3, TAG_STRING), string()).c_str());
        EXPECT_STREQ("7.14", o->getString(linkid::key(4, TAG_STRING), string()).c_str());
        EXPECT_STREQ("HX-5009", o->getString(linkid::key(5, TAG_STRING), string()).c_str());
        EXPECT_TRUE(o->getBool(linkid::key(6, TAG_BOOL), false));
        // The second answer to the probe updated the first: uptime 1002, 1004, ...
        EXPECT_EQ(0u, o->getU32(linkid::key(9, TAG_U32), 1) % 2);
        IPv6Address a = o->getAddr6(linkid::key(2, TAG_ADDR6));
        if (o->getU32(linkid::key(8, TAG_U32), 9) == 0) {
            v4 = true;
            EXPECT_TRUE(a.isV4Mapped());
            // An IPv4 sender is held as a mapped IPv6 address, so the last of its four octets sits
            // in byte 15.
            EXPECT_EQ(2, a.bytes[15]);
            EXPECT_EQ(0u, o->getU32(linkid::key(7, TAG_U32), 9));
        } else {
            v6 = true;
            EXPECT_EQ(0xFE, a.bytes[0]);
            EXPECT_NE(0u, o->getU32(linkid::key(7, TAG_U32), 0));  // the interface's scope
        }
    }
    EXPECT_TRUE(v4);
    EXPECT_TRUE(v6);

    // Refresh: both notified dead, then found again by the new scan.
    Reference<RecordingListener> l(new RecordingListener);
    nv::message q;
    client->requestCmd(1, kPath, q, l, 0);
    ASSERT_TRUE(pumpUntil([&] { return !l->got.empty(); }));
    std::vector<nv::message> after;
    ASSERT_TRUE(pumpUntil(
        [&] {
            // Death notices and new finds may share a batch, so all of them are gathered here and
            // the dead ones counted afterwards.
            std::vector<nv::message> n = notified();
            after.insert(after.end(), n.begin(), n.end());
            return discovery->objectCount() >= 2;
        },
        5000));
    int dead = 0;
    for (auto& o : after)
        dead += o.getU32(kDead, 0) == 1;
    EXPECT_EQ(2, dead);
}

TEST_F(DiscoveryE2E, PortHeldByAnotherProgramIsRetriedUntilFree)
{
    SOCKET blocker = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
    ASSERT_NE(INVALID_SOCKET, blocker);
    sockaddr_in any;
    memset(&any, 0, sizeof any);
    any.sin_family = AF_INET;
    any.sin_port = htons(Discovery::kPort);
    // The port must be taken before subscribe, so that the first attempt to open it already fails.
    ASSERT_EQ(0, bind(blocker, (sockaddr*)&any, sizeof any));
    subscribe();
    // Long enough for the first attempt and the retries at about 500 and 1000 ms, all of which
    // must fail.
    pumpFor(1200);
    EXPECT_EQ(0u, discovery->objectCount());
    EXPECT_TRUE(discovery->isWaiting());  // the 500 ms retry
    EXPECT_FALSE(discovery->isScanning());
    closesocket(blocker);
    ASSERT_TRUE(pumpUntil([&] { return discovery->objectCount() >= 2; }, 5000));
}

}  // namespace
