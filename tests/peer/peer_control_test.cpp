// The control channel as a C++ test sees it, and the peer's router port reached
// from the test program (natively or under Wine).
#include "tests/peer/peer_control.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(PeerControl, ReadsOuterMembersOnly)
{
    // The nested "value" and the escaped quotes inside "s" are decoys: a plain text search would
    // find them before the outer member.
    std::string reply = R"({"ok": true, "event": {"value": 1, "s": "a \"value\": 2"}, "value": [3, 4]})";
    EXPECT_EQ(PeerControl::member(reply, "ok"), "true");
    EXPECT_EQ(PeerControl::member(reply, "value"), "[3, 4]");
    EXPECT_EQ(PeerControl::member(R"({"ok": false, "error": "x"})", "error"), "\"x\"");
    EXPECT_EQ(PeerControl::member(R"({"ok": true})", "value"), "");
}

TEST(PeerControl, DrivesThePeer)
{
    ASSERT_TRUE(PeerControl::available()) << "run through ctest: the peer starts this program";
    PeerControl peer;
    ASSERT_TRUE(peer.connect());
    std::string reply;
    ASSERT_TRUE(peer.ok(R"({"cmd": "ping"})", &reply)) << reply;
    // Compares text with text: the port is a JSON number, so it comes without quotes.
    EXPECT_EQ(PeerControl::member(reply, "port"), std::to_string(PeerControl::routerPort()));
    EXPECT_TRUE(peer.ok(R"({"cmd": "profile", "user": "ops", "form": "mschap"})"));
    EXPECT_TRUE(peer.ok(
        R"({"cmd": "register", "path": [20, 1], "cmd_value": "CMD_GETALL", "reply": {"u32:STD_GETALLID": 5}})"));
    // A refused command still fills reply, which is how the error text can be read.
    EXPECT_FALSE(peer.ok(R"({"cmd": "no such command"})", &reply));
    EXPECT_NE(PeerControl::member(reply, "error"), "");
    EXPECT_TRUE(peer.ok(R"({"cmd": "reset"})"));
}

TEST(PeerControl, RouterPortTakesAConnection)
{
    PeerControl peer;
    ASSERT_TRUE(peer.connect());
    ASSERT_TRUE(peer.ok(R"({"cmd": "reset"})"));
    // This second socket goes to the router port, while peer stays on the control port to report
    // what the router side saw.
    intptr_t s = peer_socket::open(PeerControl::routerHost(), PeerControl::routerPort());
    ASSERT_NE(s, -1);
    // A first message too short to hold a point: the peer notes it and closes.
    const char chunk[] = {5, 6, 'a', 'd', 'm', 'i', 'n'};
    ASSERT_TRUE(peer_socket::sendAll(s, chunk, sizeof chunk));
    std::string reply;
    // Waiting for the event replaces a sleep: the answer comes once the peer has judged the
    // message, or after 5000 ms.
    EXPECT_TRUE(
        peer.ok(R"({"cmd": "wait", "event": "violation", "pick": "text", "timeout_ms": 5000})", &reply))
        << reply;
    EXPECT_EQ(PeerControl::member(reply, "value"), "\"malformed first message\"");
    EXPECT_TRUE(peer.ok(R"({"cmd": "wait", "event": "closed", "timeout_ms": 5000})"));
    char buffer[16];
    // Asked only after the closed event, so the blocking receive should find the end of the stream
    // rather than wait for data.
    EXPECT_LE(peer_socket::receive(s, buffer, sizeof buffer), 0);
    peer_socket::close(s);
}

}  // namespace
