#pragma once
// Neighbour discovery: a probe to UDP port 5678 by IPv4 broadcast and IPv6
// multicast, and one object per answering neighbour, served as the local object
// server with handler id 3. It scans only while someone subscribes: sockets
// open for 2.4 s, then closed until a rescan about half a minute later. The
// sockets sit behind IDiscoveryPort; the answers' parsing and the neighbour
// objects live here.
#include <stdint.h>

#include <array>
#include <deque>
#include <map>
#include <vector>

#include "api/connection/local_server.h"
#include "foundation/address.h"

class IDiscoveryPort {
public:
    enum { kOpened = 0, kNoSocket = 1, kBindFailed = 2 };
    virtual ~IDiscoveryPort() {}
    // Opens the IPv4 socket bound to port 5678, the interface sockets and the
    // IPv6 socket, and selects read notifications; logs its own failures.
    virtual int open() = 0;
    // The probe through every open socket.
    virtual void sendProbe(const uint8_t* probe, uint32_t length) = 0;
    virtual void closeAll() = 0;
    virtual bool isOpen() = 0;
};

class RUVELO_EXPORT Discovery : public LocalServer {
public:
    enum {
        kHandlerId = 3,
        kPort = 5678,
        kScanMs = 2400,
        kRescanMs = 30000,
        kJitterMs = 3000,
        kBindRetryMs = 500,
        // Neighbours kept: anyone on the segment can answer, with any number of
        // made-up addresses; past this the oldest go first.
        kMaxNeighbours = 1024
    };

    // Takes ownership of the port (which may be set later with setPort).
    explicit Discovery(IDiscoveryPort* port);
    ~Discovery() override;
    void setPort(IDiscoveryPort* p) { port = p; }

    void firstSubscriber() override;
    void noSubscribers() override;
    nv::message otherCommand(nv::message& request) override;

    // One datagram from a sender (its 16-byte address, IPv4 in mapped form, and
    // its IPv6 scope). False when it is malformed or lacks a 6-byte MAC: the
    // caller stops reading until the next notification.
    bool onAnswer(const uint8_t* data, uint32_t length, const IPv6Address& from, uint32_t scope, bool v6);

    // The answer's record without STD_ID; false for a malformed answer.
    static bool parseAnswer(const uint8_t* data, uint32_t length, const IPv6Address& from, uint32_t scope,
                            bool v6, nv::message& record);

    void rescan();
    bool isScanning() const { return closeTimer != -1; }
    bool isWaiting() const { return rescanTimer != -1; }

private:
    void stop();
    void cancel(int32_t& timer);
    void onRescanTick(IEvent* e);
    void onCloseTick(IEvent* e);
    void onProbeTick(IEvent* e);
    void sendProbe();
    // A neighbour is its MAC and the address it answered from.
    typedef std::array<uint8_t, 22> NeighbourKey;
    static NeighbourKey keyOf(const nv::message& record);
    void forgetNeighbours();

    IDiscoveryPort* port;
    std::map<NeighbourKey, uint32_t> neighbours;  // looked up by key, not by scanning ids
    std::deque<uint32_t> arrival;                 // neighbour ids, oldest first
    int32_t probeTimer, rescanTimer, closeTimer;
    Reference<EventListener> probeListener, rescanListener, closeListener;
};

// The process-wide discovery: made once, with the platform's sockets.
RUVELO_EXPORT Discovery* createDiscovery();
RUVELO_EXPORT void releaseDiscovery();
IDiscoveryPort* createDiscoveryPort(Discovery* owner);
