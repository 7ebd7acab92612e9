#pragma once
// A transport without a socket: what the link sends stays in the send buffer for
// the test to read, what the test "receives" is deframed as a socket read would.
#include <string>
#include <vector>

#include "api/connection/connection.h"

class FakeConnection : public Connection {
public:
    string getAddress() override { return string("fake"); }
    uint32_t getPort() override { return 8291; }
    void connect(const string&, uint32_t) override {}
    void close(bool, const string& reason) override
    {
        closed = true;
        closeReasons.push_back(std::string(reason.c_str(), reason.length()));
        fireState(0, reason);
    }
    nv::message exportState() override { return nv::message(); }
    bool isOpen() override { return !closed; }
    void send(uint8_t channel, const uint8_t* data, uint32_t length) override
    {
        if (closed)
            return;
        frame(channel, data, length);
    }
    void describeEndpoint(EndpointPair*, bool) override {}
    void importState(const nv::message&) override {}

    // Feeds bytes as one socket read.
    void feed(const std::vector<uint8_t>& bytes)
    {
        receiveBuffer().insert(receiveBuffer().end(), bytes.begin(), bytes.end());
        deframe();
    }
    // Takes everything sent so far.
    std::vector<uint8_t> takeSent()
    {
        std::vector<uint8_t> out;
        out.swap(sendBuffer());
        return out;
    }

    bool closed = false;
    std::vector<std::string> closeReasons;
};

// Splits a framed byte stream into (channel byte, payload) chunks.
struct Chunk {
    uint8_t channel;
    std::vector<uint8_t> payload;
};
inline std::vector<Chunk> splitChunks(const std::vector<uint8_t>& bytes)
{
    std::vector<Chunk> out;
    size_t p = 0;
    while (p + 2 <= bytes.size()) {
        size_t l = bytes[p];
        Chunk c;
        c.channel = bytes[p + 1];
        c.payload.assign(bytes.begin() + p + 2, bytes.begin() + p + 2 + l);
        out.push_back(c);
        p += l + 2;
    }
    return out;
}
