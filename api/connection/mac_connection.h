#pragma once
// The transport for a router reached by its MAC address: UDP broadcast
// datagrams to port 20561 carrying the framed stream in a small reliable
// protocol (byte offsets, cumulative acknowledgements, a window of 16 segments
// of at most 1450 bytes, retransmission every 100 ms). The protocol lives here
// without a socket; the platform's datagram socket sits behind IMacPort.
#include <stdint.h>

#include <vector>

#include "api/connection/connection.h"
#include "foundation/address.h"

struct MacInterface {
    MacAddress mac;
    uint8_t broadcast[4];  // IPv4, network order
};

// The datagram socket and the local interfaces, as the platform gives them.
// Incoming datagrams and socket errors come back through MacConnection's
// onDatagram and onSocketError.
class IMacPort {
public:
    virtual ~IMacPort() {}
    // Appends the IPv4 interfaces that have a hardware address.
    virtual void listInterfaces(std::vector<MacInterface>& out) = 0;
    // Closes any socket held and opens a broadcast socket bound to any address.
    virtual void open() = 0;
    virtual void closeSocket() = 0;
    // Stops notifications and forgets the socket without closing it.
    virtual void releaseSocket() = 0;
    virtual bool hasSocket() = 0;
    virtual uint64_t socketHandle() = 0;
    // Takes over a socket handed over by another process.
    virtual void adoptSocket(uint64_t handle) = 0;
    // One datagram to port 20561 at the IPv4 address (network order).
    virtual void sendTo(const uint8_t* address, const uint8_t* data, uint32_t length) = 0;
};

class RUVELO_EXPORT MacConnection : public Connection {
public:
    enum {
        kPort = 20561,
        kHeader = 22,
        kMaxPayload = 1450,
        kWindow = 16,
        kTickMs = 100,
        kConnectCycles = 10,
        kMaxResends = 30
    };
    enum { kTypeConnect = 0, kTypeData = 1, kTypeAck = 2 };

    // Takes ownership of the port.
    explicit MacConnection(IMacPort* port);
    // For a port that needs its connection to exist first.
    void setPort(IMacPort* p) { port = p; }
    ~MacConnection() override;

    string getAddress() override { return address; }
    uint32_t getPort() override { return kPort; }
    void connect(const string& address, uint32_t port) override;
    void close(bool graceful, const string& reason) override;
    nv::message exportState() override;
    bool isOpen() override { return port->hasSocket(); }
    void send(uint8_t channel, const uint8_t* data, uint32_t length) override;
    void describeEndpoint(EndpointPair* pairs, bool release) override;
    void importState(const nv::message& record) override;

    // From the platform's socket.
    void onDatagram(const uint8_t* data, uint32_t length);
    void onReadDone() {}
    void onSocketError(const string& text);

    // Test access.
    uint32_t getSendOffset() const { return sendOffset; }
    uint32_t getReceiveOffset() const { return receiveOffset; }
    uint32_t getSessionId() const { return sessionId; }
    size_t interfaceCount() const { return interfaces.size(); }
    bool isConnecting() const { return connectTimer != -1; }

private:
    struct Segment {
        uint32_t offset;
        uint32_t length;
    };
    void listInterfaces();
    void openSocket();
    void sendDatagram(uint8_t type, uint32_t offset, const uint8_t* payload, uint32_t length);
    void sendConnect();
    void sendSegment(uint32_t offset, uint32_t position, uint32_t length);
    void pump();
    void onAck(uint32_t a);
    void onData(uint32_t s, const uint8_t* payload, uint32_t length);
    void cancel(int32_t& timer);

    void onConnectTick(IEvent* e);
    void onResendTick(IEvent* e);
    void onFlushTick(IEvent* e);

    IMacPort* port;
    std::vector<MacInterface> interfaces;
    MacAddress peerMac;
    uint32_t sessionId;
    std::vector<Segment> outstanding;
    string address;
    bool broadcastToAll;
    bool closing;
    uint32_t interfaceIndex;
    uint32_t sendOffset;
    uint32_t receiveOffset;
    uint32_t counter;
    Reference<EventListener> resendListener, connectListener, flushListener;
    int32_t resendTimer, connectTimer, flushTimer;
    char endpointText[64];  // room for the widest handle and offsets
    char sourceText[18];
};

// The platform's port (Winsock on Windows); null where there is none.
IMacPort* createMacPort(MacConnection* owner);
