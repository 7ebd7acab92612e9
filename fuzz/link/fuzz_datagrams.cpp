// Datagrams anyone on the segment can send: answers to the discovery probe and
// datagrams of the MAC transport. The first byte picks the receiver; the rest
// is split into datagrams by a length byte before each.
// The MAC connection's interface list is the all-ones entry: no adapters here.
#include <stdint.h>
#include <string.h>

#include <vector>

#include "api/connection/discovery.h"
#include "api/connection/mac_connection.h"
#include "tests/link/fake_timers.h"

namespace {
struct NullMacPort : IMacPort {
    bool open_ = false;
    void listInterfaces(std::vector<MacInterface>&) override {}
    void open() override { open_ = true; }
    void closeSocket() override { open_ = false; }
    void releaseSocket() override { open_ = false; }
    bool hasSocket() override { return open_; }
    uint64_t socketHandle() override { return 3; }
    void adoptSocket(uint64_t) override { open_ = true; }
    void sendTo(const uint8_t*, const uint8_t*, uint32_t) override {}
};

struct NullDiscoveryPort : IDiscoveryPort {
    int open() override { return kOpened; }
    void sendProbe(const uint8_t*, uint32_t) override {}
    void closeAll() override {}
    bool isOpen() override { return true; }
};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1)
        return 0;
    resetFakeTimers();
    bool mac = data[0] & 1;
    Reference<MacConnection> m;
    Reference<Discovery> d;
    uint8_t head[22] = {1, 0, 0x4C, 0x5E, 0x0C, 1, 2, 3, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    if (mac) {
        m = new MacConnection(new NullMacPort);
        m->connect(string("4C:5E:0C:01:02:03"), 0);
        head[14] = (uint8_t)m->getSessionId();
        head[15] = (uint8_t)(m->getSessionId() >> 8);
    } else {
        d = new Discovery(new NullDiscoveryPort);
    }
    IPv6Address from;
    for (size_t p = 1; p < size;) {
        size_t n = data[p++];
        if (n > size - p)
            n = size - p;
        if (mac) {
            // Version, addresses and session id are put in front so that the
            // fuzzer reaches the protocol: its datagram is the type and the rest.
            if (n == 0) {
                p += n;
                continue;
            }
            std::vector<uint8_t> dg(head, head + 16);
            dg[1] = data[p];
            dg.insert(dg.end(), data + p + 1, data + p + n);
            m->onDatagram(dg.data(), (uint32_t)dg.size());
            advanceFakeTime(100);
        } else {
            from.bytes[15] = (uint8_t)n;
            d->onAnswer(data + p, (uint32_t)n, from, 0, n & 1);
        }
        p += n;
    }
    m = nullptr;
    d = nullptr;
    resetFakeTimers();
    return 0;
}
