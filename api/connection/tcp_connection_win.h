#pragma once
// The connection over TCP (port 8291 unless given): the host name is resolved on a
// short-lived thread, the resolved addresses are tried in turn with a 10 s
// non-blocking connect each, and every socket event arrives as window message
// 0x8001 on a hidden window, so all the work runs on the GUI thread.
// The message ids come before the platform headers, which define some of the
// same names as macros.
#include "api/connection/connection.h"

#include <winsock2.h>
#include <ws2tcpip.h>

class IWindow;

class TcpConnection : public Connection {
public:
    TcpConnection();
    ~TcpConnection() override;

    string getAddress() override { return host; }
    uint32_t getPort() override { return port; }
    void connect(const string& address, uint32_t port) override;
    void close(bool graceful, const string& reason) override;
    nv::message exportState() override;
    bool isOpen() override { return sock != INVALID_SOCKET; }
    void send(uint8_t channel, const uint8_t* data, uint32_t length) override;
    void describeEndpoint(EndpointPair* pairs, bool release) override;
    void importState(const nv::message& record) override;

private:
    void onSocket(IEvent* e);
    void onResolved(IEvent* e);
    void onConnectTimeout(IEvent* e);
    void tryNext(const string& reason);
    void dropSocket();
    void freeAddresses();
    void cancelConnectTimer();
    void selectEvents(long events);
    void readSome();
    void writeSome();

    Reference<IWindow> socketWindow;
    Reference<IWindow> resolverWindow;
    SOCKET sock;
    bool connecting;
    bool closing;
    // Whether write notifications are asked for: only while the send buffer waits on
    // a socket that took less than all.
    bool writeSelected;
    string host;
    uint32_t port;
    Reference<EventListener> connectTimeoutListener;
    int32_t connectTimer;
    addrinfo* addresses;
    uint32_t nextAddress;
};

// The text for a Winsock error code.
const char* socketErrorText(int code);
