// The MAC transport under Wine, through a veth link to a second network
// namespace where the router side answers (tests/link/mac_check.py sets that up
// and runs this program): connect by MAC address, a secure login and a large
// send over it, a router that never answers, and one that falls silent.
#include <gtest/gtest.h>

#include <stdlib.h>

#include <string>

#include "api/connection/connection.h"
#include "api/connection/login_info.h"
#include "api/connection/looper.h"
#include "api/connection/mac_connection.h"
#include "tests/link/peer_link.h"

namespace {

std::string routerMac()
{
    const char* m = getenv("RUVELO_MAC_ROUTER");
    return m ? m : "";
}

class MacE2E : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(routerMac().empty()) << "run through tests/link/mac_check.py"; }
    void TearDown() override
    {
        releaseLogin();
        releaseLooper();
        if (getConnection()) {
            getConnection()->removeStateListener(states);
            getConnection()->close(false, string());
        }
        releaseConnection();
    }
    Connection* connect(const std::string& mac)
    {
        Connection* c = createConnection(true);
        EXPECT_NE(nullptr, c);
        if (!c)
            return nullptr;
        c->addStateListener(states);
        c->connect(string(mac.c_str()), 0);
        return c;
    }
    Reference<StateListener> states{new StateListener};
};

TEST_F(MacE2E, ConnectsLogsInAndSendsFourThousandBytes)
{
    Connection* c = connect(routerMac());
    ASSERT_TRUE(pumpUntil([&] { return !states->states.empty(); }, 5000));
    ASSERT_EQ(1u, states->states[0]) << states->texts[0];
    Reference<LoginListener> result(new LoginListener);
    getLogin()->login(string("admin"), string("pw"), result);
    ASSERT_TRUE(pumpUntil([&] { return result->results > 0 || states->states.size() > 1; }, 10000));
    ASSERT_EQ(1, result->results);
    EXPECT_TRUE(result->ok);
    EXPECT_STREQ("HX-MAC", boardName.c_str());
    // 3968 bytes in 16 chunks make 4000 framed bytes; the router side records
    // the segments (1450, 1450, 1100) for the driver to check.
    std::vector<uint8_t> data(15 * 255 + 143, 0x42);
    c->send(9, data.data(), (uint32_t)data.size());
    pumpFor(500);
    EXPECT_EQ(1u, states->states.size());
    EndpointPair pairs[2] = {};
    c->describeEndpoint(pairs, false);
    EXPECT_STREQ("macrfile", pairs[0].name);
    printf("mac_e2e: source %s\n", pairs[1].value);
}

TEST_F(MacE2E, NobodyAnsweringGivesCouldNotConnect)
{
    DWORD start = GetTickCount();
    connect("02:00:00:00:00:55");
    ASSERT_TRUE(pumpUntil([&] { return !states->states.empty(); }, 10000));
    EXPECT_EQ(0u, states->states[0]);
    EXPECT_EQ("Could not connect", states->texts[0]);
    // Ten cycles over the one adapter with a hardware address, 100 ms each.
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 900u);
    EXPECT_LT(took, 4000u);
}

TEST_F(MacE2E, RouterFallingSilentTimesOut)
{
    Connection* c = connect("02:00:00:00:00:99");
    ASSERT_TRUE(pumpUntil([&] { return !states->states.empty(); }, 5000));
    ASSERT_EQ(1u, states->states[0]) << states->texts[0];
    uint8_t b[10] = {1, 2, 3};
    DWORD start = GetTickCount();
    c->send(9, b, sizeof b);
    ASSERT_TRUE(pumpUntil([&] { return states->states.size() > 1; }, 10000));
    EXPECT_EQ("timed out", states->texts[1]);
    DWORD took = GetTickCount() - start;
    EXPECT_GE(took, 2800u);
    EXPECT_LT(took, 6000u);
}

}  // namespace
