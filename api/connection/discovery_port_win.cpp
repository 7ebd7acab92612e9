// Neighbour discovery's sockets on Winsock: the IPv4 socket on port 5678 that
// sends the broadcast probe and reads every IPv4 answer, one sending socket per
// interface broadcast address, and the IPv6 socket in the all-nodes group.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <errno.h>
#include <stdio.h>
#include <string.h>

#include <vector>

#include "api/connection/discovery.h"
#include "foundation/stream.h"
#include "vuz/window/null_window.h"
#include "vuz/window/window.h"
#include "vuz/window/window_event.h"

namespace {
const UINT kSocketMessage = 0x8001;
const uint32_t kAnswerBytes = 1024;

// Call this straight after the failing call: closesocket or another socket call could replace the
// last error it reads.
void logError(const char* what)
{
    cout << what << ": " << (uint32_t)WSAGetLastError() << endl;
}

// readAll reads until recvfrom has nothing left to give; on a blocking socket that last call would
// wait and hold up the thread.
void nonBlocking(SOCKET s)
{
    u_long on = 1;
    ioctlsocket(s, FIONBIO, &on);
}

// Each of the two reading sockets has its own hidden window, so the window that gets the
// notification tells which socket to read. The interface sockets only send and have no
// notifications. INVALID_SOCKET in v4 or v6 means closed, and the other methods rely on that mark.
class WinDiscoveryPort : public IDiscoveryPort {
public:
    explicit WinDiscoveryPort(Discovery* owner) : owner(owner), v4(INVALID_SOCKET), v6(INVALID_SOCKET)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        window4 = createNullWindow(kSocketMessage, createListener(this, &WinDiscoveryPort::onRead4));
        window6 = createNullWindow(kSocketMessage, createListener(this, &WinDiscoveryPort::onRead6));
    }
    ~WinDiscoveryPort() override
    {
        // closeAll uses the window handles to cancel the notifications, so it must run before the
        // windows are destroyed.
        closeAll();
        if (window4)
            window4->destroy();
        if (window6)
            window6->destroy();
    }

    // Only the main IPv4 socket decides the result. An interface or IPv6 socket that can't be set
    // up is left out, and the scan goes on with the others. The caller must have closed the
    // previous set first, since the members are overwritten here.
    int open() override
    {
        v4 = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (v4 == INVALID_SOCKET) {
            logError("socket");
            return kNoSocket;
        }
        nonBlocking(v4);
        sockaddr_in any;
        memset(&any, 0, sizeof any);
        any.sin_family = AF_INET;
        any.sin_port = htons(Discovery::kPort);
        if (bind(v4, (sockaddr*)&any, sizeof any) != 0) {
            logError("bind");
            closesocket(v4);
            // With the mark reset, isOpen reports false and the caller can simply call open again
            // later.
            v4 = INVALID_SOCKET;
            return kBindFailed;
        }
        BOOL on = TRUE;
        setsockopt(v4, SOL_SOCKET, SO_BROADCAST, (const char*)&on, sizeof on);
        std::vector<uint32_t> broadcasts;
        listBroadcasts(broadcasts);
        for (size_t k = 0; k < broadcasts.size(); ++k)
            openInterface(broadcasts[k]);
        openV6();
        // Notifications are asked for last, when the sockets are fully set up. FD_READ is posted
        // again after a recvfrom if more data is waiting.
        if (window4)
            WSAAsyncSelect(v4, window4->getHandle(), kSocketMessage, FD_READ);
        if (v6 != INVALID_SOCKET && window6)
            WSAAsyncSelect(v6, window6->getHandle(), kSocketMessage, FD_READ);
        return kOpened;
    }

    void sendProbe(const uint8_t* probe, uint32_t length) override
    {
        sockaddr_in all;
        memset(&all, 0, sizeof all);
        all.sin_family = AF_INET;
        all.sin_port = htons(Discovery::kPort);
        all.sin_addr.s_addr = INADDR_BROADCAST;
        if (v4 != INVALID_SOCKET &&
            sendto(v4, (const char*)probe, (int)length, 0, (sockaddr*)&all, sizeof all) == SOCKET_ERROR)
            fprintf(stderr, "sendto old: %s\n", strerror(errno));
        // These sockets were connected to their broadcast address in openInterface, so send needs
        // no destination. A failure on one is logged and the next is still tried.
        for (size_t k = 0; k < interfaces.size(); ++k) {
            if (send(interfaces[k], (const char*)probe, (int)length, 0) == SOCKET_ERROR)
                logError("sendto");
        }
        if (v6 != INVALID_SOCKET) {
            sockaddr_in6 group;
            memset(&group, 0, sizeof group);
            group.sin6_family = AF_INET6;
            group.sin6_port = htons(Discovery::kPort);
            // Builds the link-local all-nodes group, the same one that openV6 joins.
            group.sin6_addr.s6_addr[0] = 0xFF;
            group.sin6_addr.s6_addr[1] = 0x02;
            group.sin6_addr.s6_addr[15] = 0x01;
            if (sendto(v6, (const char*)probe, (int)length, 0, (sockaddr*)&group, sizeof group) ==
                SOCKET_ERROR)
                logError("sendto6");
        }
    }

    // May be called when nothing is open. Setting v4 and v6 to INVALID_SOCKET also ends a readAll
    // loop that is running further up the stack, because that loop looks at the member itself.
    void closeAll() override
    {
        for (size_t k = 0; k < interfaces.size(); ++k)
            closesocket(interfaces[k]);
        interfaces.clear();
        if (v4 != INVALID_SOCKET) {
            // The selection is cancelled before the close, so that no further notifications are
            // posted for a handle that may soon name another socket.
            if (window4)
                WSAAsyncSelect(v4, window4->getHandle(), 0, 0);
            closesocket(v4);
            v4 = INVALID_SOCKET;
        }
        if (v6 != INVALID_SOCKET) {
            if (window6)
                WSAAsyncSelect(v6, window6->getHandle(), 0, 0);
            closesocket(v6);
            v6 = INVALID_SOCKET;
        }
    }

    bool isOpen() override { return v4 != INVALID_SOCKET; }

private:
    void listBroadcasts(std::vector<uint32_t>& out)
    {
        std::vector<uint8_t> buffer(32768);
        ULONG size = (ULONG)buffer.size();
        IP_ADAPTER_ADDRESSES* list = (IP_ADAPTER_ADDRESSES*)buffer.data();
        // FirstPrefix is filled in only with GAA_FLAG_INCLUDE_PREFIX. If the call fails, for
        // instance because the list does not fit the buffer, out stays empty and the fallback
        // below applies.
        if (GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, nullptr, list, &size) == NO_ERROR) {
            for (IP_ADAPTER_ADDRESSES* a = list; a; a = a->Next) {
                if (!a->FirstPrefix || !a->FirstPrefix->Address.lpSockaddr ||
                    a->FirstPrefix->Address.lpSockaddr->sa_family != AF_INET)
                    continue;
                uint32_t ip =
                    ntohl(((const sockaddr_in*)a->FirstPrefix->Address.lpSockaddr)->sin_addr.s_addr);
                uint32_t bits = a->FirstPrefix->PrefixLength;
                // A prefix of 24 bits gives 1 << 8 = 256, less one 255, inverted 0xFFFFFF00; the
                // network 0x0A000500 then yields the broadcast 0x0A0005FF. Lengths 0 and 32 are
                // handled apart: 0 would need a shift by 32, which is undefined for a 32-bit
                // value.
                uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : bits == 0 ? 0 : ~((1u << (32 - bits)) - 1);
                out.push_back(ip | ~mask);
            }
        }
        // With no usable adapter, the general broadcast address stands in, so there is still one
        // address to try.
        if (out.empty())
            out.push_back(0xFFFFFFFFu);
    }

    void openInterface(uint32_t broadcast)
    {
        SOCKET s = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (s == INVALID_SOCKET) {
            logError("socket");
            return;
        }
        nonBlocking(s);
        BOOL on = TRUE;
        // This has to come before connect, which Winsock refuses for a broadcast address without
        // the option.
        setsockopt(s, SOL_SOCKET, SO_BROADCAST, (const char*)&on, sizeof on);
        char text[16];
        snprintf(text, sizeof text, "%u.%u.%u.%u", broadcast >> 24, (broadcast >> 16) & 255,
                 (broadcast >> 8) & 255, broadcast & 255);
        cout << "connecting to " << text << endl;
        sockaddr_in to;
        memset(&to, 0, sizeof to);
        to.sin_family = AF_INET;
        to.sin_port = htons(Discovery::kPort);
        to.sin_addr.s_addr = htonl(broadcast);
        // Connecting a datagram socket sends nothing; it only fixes the destination for later
        // sends.
        if (connect(s, (sockaddr*)&to, sizeof to) != 0) {
            logError("connect");
            closesocket(s);
            return;
        }
        interfaces.push_back(s);
    }

    // IPv6 is optional: any failure leaves v6 at INVALID_SOCKET, and the probe, the notifications
    // and the close then pass it by.
    void openV6()
    {
        v6 = socket(AF_INET6, SOCK_DGRAM, IPPROTO_UDP);
        if (v6 == INVALID_SOCKET)
            return;
        nonBlocking(v6);
        sockaddr_in6 any;
        memset(&any, 0, sizeof any);
        any.sin6_family = AF_INET6;
        any.sin6_port = htons(Discovery::kPort);
        if (bind(v6, (sockaddr*)&any, sizeof any) != 0) {
            logError("bind6");
            closesocket(v6);
            v6 = INVALID_SOCKET;
            return;
        }
        // The interface index stays 0, which lets the system choose the interface for the
        // membership.
        ipv6_mreq group;
        memset(&group, 0, sizeof group);
        group.ipv6mr_multiaddr.s6_addr[0] = 0xFF;
        group.ipv6mr_multiaddr.s6_addr[1] = 0x02;
        group.ipv6mr_multiaddr.s6_addr[15] = 0x01;
        if (setsockopt(v6, IPPROTO_IPV6, IPV6_ADD_MEMBERSHIP, (const char*)&group, sizeof group) != 0) {
            logError("IPV6_ADD_MEMBERSHIP");
            closesocket(v6);
            v6 = INVALID_SOCKET;
        }
    }

    void onRead4(IEvent*) { readAll(v4); }
    void onRead6(IEvent*) { readAll(v6); }

    // The socket is taken by reference to the member, so when onAnswer leads to closeAll the loop
    // sees INVALID_SOCKET and stops instead of reading from a closed handle.
    void readAll(SOCKET& s)
    {
        // The owner deletes this port when it goes, so it is held until the loop is done.
        Reference<IBase> hold(owner);
        uint8_t d[kAnswerBytes];
        while (s != INVALID_SOCKET) {
            sockaddr_storage from;
            int fromLength = sizeof from;
            int n = recvfrom(s, (char*)d, sizeof d, 0, (sockaddr*)&from, &fromLength);
            // This is also the normal end of the loop: an emptied queue is reported as an error on
            // a non-blocking socket.
            if (n == SOCKET_ERROR || n < 0)
                break;
            IPv6Address address((const sockaddr*)&from);
            bool isV6 = from.ss_family == AF_INET6;
            uint32_t scope = isV6 ? ((const sockaddr_in6*)&from)->sin6_scope_id : 0;
            // A malformed answer is dropped and reading goes on: anyone on the
            // segment can send one, and the real answers queued behind it must
            // not wait for a notification the socket layer may not send again.
            owner->onAnswer(d, (uint32_t)n, address, scope, isV6);
        }
    }

    // A plain pointer, because a counted reference would form a cycle: the owner would never be
    // destroyed, and so never delete this port.
    Discovery* owner;  // owns this port
    SOCKET v4, v6;
    std::vector<SOCKET> interfaces;
    Reference<IWindow> window4, window6;
};

Discovery* theDiscovery = nullptr;
}  // namespace

IDiscoveryPort* createDiscoveryPort(Discovery* owner)
{
    return new WinDiscoveryPort(owner);
}

Discovery* createDiscovery()
{
    if (!theDiscovery) {
        // The port needs its owner's address, so the object is made without a port and given one
        // afterwards. The retain is the process's own reference, which releaseDiscovery gives
        // back.
        theDiscovery = new Discovery(nullptr);
        theDiscovery->retain();
        theDiscovery->setPort(createDiscoveryPort(theDiscovery));
    }
    return theDiscovery;
}

void releaseDiscovery()
{
    Discovery* d = theDiscovery;
    // The global is cleared before the release, so code that runs during the destruction does not
    // find a dying object there. Other holders of a reference can keep the object alive beyond
    // this call.
    theDiscovery = nullptr;
    if (d)
        d->release();
}
