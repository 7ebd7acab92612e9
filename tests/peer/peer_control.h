// Control of the router-side test peer (tests/peer/peer.py) from a C++ test.
//
// ctest starts the peer around the test program (see peer.cmake); the peer puts
// its router address in RUVELO_PEER ("127.0.0.1:port") and its control address in
// RUVELO_PEER_CONTROL. The control channel carries one JSON object per line each
// way; tests/peer/README.md lists the commands. Blocking calls, test code only.
#pragma once

#include <cstdint>
#include <string>

class PeerControl {
public:
    PeerControl();
    ~PeerControl();
    PeerControl(const PeerControl&) = delete;
    PeerControl& operator=(const PeerControl&) = delete;

    // True when the test runs under the peer (the environment names it).
    static bool available();
    // The peer's router address: host text and port (0 when not available).
    static std::string routerHost();
    static uint32_t routerPort();

    // Connects to the control channel; false when it cannot.
    bool connect();
    // Sends one request line and returns the answer line; empty on failure.
    std::string call(const std::string& request);
    // call(), true when the answer has "ok": true. The answer goes to *reply.
    bool ok(const std::string& request, std::string* reply = nullptr);

    // The JSON text of a top-level member of an answer ("value", "error", ...),
    // empty when absent. Strings come with their quotes.
    static std::string member(const std::string& reply, const std::string& name);

private:
    intptr_t socket_;
    std::string pending_;
};

// Socket primitives, one implementation per platform.
namespace peer_socket {
intptr_t open(const std::string& host, uint32_t port);  // -1 on failure
bool sendAll(intptr_t s, const char* data, size_t length);
int receive(intptr_t s, char* buffer, size_t length);  // <= 0 on close or failure
void close(intptr_t s);
}
