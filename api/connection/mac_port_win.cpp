// The MAC transport's datagram socket on Winsock: a broadcast UDP socket whose
// reads arrive as window message 0x8001 on a hidden null window, and the IPv4
// adapters with their hardware and broadcast addresses.
#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>
#include <windows.h>

#include <stdio.h>
#include <string.h>

#include "api/connection/mac_connection.h"
#include "api/connection/tcp_connection_win.h"
#include "foundation/stream.h"
#include "vuz/window/null_window.h"
#include "vuz/window/window.h"
#include "vuz/window/window_event.h"

namespace {
const UINT kSocketMessage = 0x8001;
// 22 header bytes plus 1450 of payload make 1472, which with 28 bytes of IPv4 and UDP headers
// fills a 1500-byte Ethernet frame. Winsock fails a read of a longer datagram instead of handing
// on a cut one.
const uint32_t kDatagramBytes = MacConnection::kHeader + MacConnection::kMaxPayload;

class WinMacPort : public IMacPort {
public:
    explicit WinMacPort(MacConnection* owner) : owner(owner), sock(INVALID_SOCKET)
    {
        WSADATA data;
        WSAStartup(MAKEWORD(2, 2), &data);
        // Socket events arrive as posted messages, so onSocket runs from the message loop of the
        // thread that made this window, not from a thread of its own.
        socketWindow = createNullWindow(kSocketMessage, createListener(this, &WinMacPort::onSocket));
    }
    ~WinMacPort() override
    {
        closeSocket();
        if (socketWindow)
            socketWindow->destroy();
    }

    void listInterfaces(std::vector<MacInterface>& out) override
    {
        std::vector<uint8_t> buffer(32768);
        ULONG size = (ULONG)buffer.size();
        IP_ADAPTER_ADDRESSES* list = (IP_ADAPTER_ADDRESSES*)buffer.data();
        // FirstPrefix below is filled in only because of GAA_FLAG_INCLUDE_PREFIX. A list that does
        // not fit in 32768 bytes makes the call fail, and out is then left as it was.
        ULONG rc = GetAdaptersAddresses(AF_INET, GAA_FLAG_INCLUDE_PREFIX, nullptr, list, &size);
        if (rc != NO_ERROR) {
            cout << "GetAdaptersAddresses failed: " << (uint32_t)rc << endl;
            return;
        }
        for (IP_ADAPTER_ADDRESSES* a = list; a; a = a->Next) {
            static const uint8_t zero[6] = {0};
            // Adapters without a real hardware address, such as loopback, are left out, since the
            // interface is identified by its MAC.
            if (a->PhysicalAddressLength < 6 || memcmp(a->PhysicalAddress, zero, 6) == 0 || !a->FirstPrefix)
                continue;
            const sockaddr* sa = a->FirstPrefix->Address.lpSockaddr;
            if (!sa || sa->sa_family != AF_INET)
                continue;
            uint32_t ip = ntohl(((const sockaddr_in*)sa)->sin_addr.s_addr);
            uint32_t bits = a->FirstPrefix->PrefixLength;
            uint32_t mask = bits >= 32 ? 0xFFFFFFFFu : bits == 0 ? 0 : ~((1u << (32 - bits)) - 1);
            uint32_t b = ip | ~mask;
            MacInterface in;
            memcpy(in.mac.bytes, a->PhysicalAddress, 6);
            in.broadcast[0] = (uint8_t)(b >> 24);
            in.broadcast[1] = (uint8_t)(b >> 16);
            in.broadcast[2] = (uint8_t)(b >> 8);
            in.broadcast[3] = (uint8_t)b;
            char text[16];
            snprintf(text, sizeof text, "%u.%u.%u.%u", in.broadcast[0], in.broadcast[1], in.broadcast[2],
                     in.broadcast[3]);
            cout << (uint32_t)a->IfIndex << ": " << a->AdapterName << endl;
            cout << "prefix=" << text << endl;
            out.push_back(in);
        }
    }

    void open() override
    {
        closeSocket();
        sock = socket(AF_INET, SOCK_DGRAM, IPPROTO_UDP);
        if (sock == INVALID_SOCKET)
            return;
        // Winsock refuses to send to a broadcast address until this option is set.
        BOOL on = TRUE;
        if (setsockopt(sock, SOL_SOCKET, SO_BROADCAST, (const char*)&on, sizeof on) != 0) {
            cout << "could not make socket broadcast" << endl;
            return;
        }
        // The zeroed address stands for every interface and the zeroed port lets Winsock pick a
        // free one; kPort is used only as the destination.
        sockaddr_in any;
        memset(&any, 0, sizeof any);
        any.sin_family = AF_INET;
        if (bind(sock, (sockaddr*)&any, sizeof any) != 0) {
            cout << "could not bind socket" << endl;
            return;
        }
        select();
    }

    void closeSocket() override
    {
        if (sock == INVALID_SOCKET)
            return;
        // Notifications are turned off while the handle is still valid, because closesocket frees
        // the number for reuse.
        if (socketWindow)
            WSAAsyncSelect(sock, socketWindow->getHandle(), 0, 0);
        closesocket(sock);
        sock = INVALID_SOCKET;
    }

    // The handle stays open for whoever took it from socketHandle beforehand. The window goes too,
    // so select does nothing on this port from here on.
    void releaseSocket() override
    {
        if (sock != INVALID_SOCKET && socketWindow)
            WSAAsyncSelect(sock, socketWindow->getHandle(), 0, 0);
        sock = INVALID_SOCKET;
        if (socketWindow)
            socketWindow->destroy();
        socketWindow = nullptr;
    }

    bool hasSocket() override { return sock != INVALID_SOCKET; }
    // The "no socket" value is spelled out in 64 bits: a 32-bit INVALID_SOCKET would widen to
    // 0xFFFFFFFF and no longer match the test in adoptSocket.
    uint64_t socketHandle() override { return sock == INVALID_SOCKET ? ~(uint64_t)0 : (uint64_t)sock; }

    void adoptSocket(uint64_t handle) override
    {
        closeSocket();
        sock = handle == ~(uint64_t)0 ? INVALID_SOCKET : (SOCKET)handle;
        select();
    }

    void sendTo(const uint8_t* address, const uint8_t* data, uint32_t length) override
    {
        if (sock == INVALID_SOCKET)
            return;
        sockaddr_in to;
        memset(&to, 0, sizeof to);
        to.sin_family = AF_INET;
        to.sin_port = htons(MacConnection::kPort);
        memcpy(&to.sin_addr, address, 4);
        if (sendto(sock, (const char*)data, (int)length, 0, (sockaddr*)&to, sizeof to) == SOCKET_ERROR)
            cout << "sendto failed" << endl;
    }

private:
    void select()
    {
        // WSAAsyncSelect also makes the socket non-blocking, which the read loop in onSocket needs
        // in order to end when nothing is waiting.
        if (sock != INVALID_SOCKET && socketWindow)
            WSAAsyncSelect(sock, socketWindow->getHandle(), kSocketMessage, FD_READ);
    }

    void onSocket(IEvent* e)
    {
        MsgEvent* me = dynamic_cast<MsgEvent*>(e);
        if (!me)
            return;
        // The owner owns this port, so if a handler dropped the last reference to it, the port
        // would vanish while this method still uses its fields.
        Reference<IBase> hold(owner);
        LPARAM l = (LPARAM)me->getLParam();
        int error = WSAGETSELECTERROR(l);
        if (error) {
            owner->onSocketError(string(socketErrorText(error)));
            return;
        }
        if (!(WSAGETSELECTEVENT(l) & FD_READ))
            return;
        uint8_t d[kDatagramBytes];
        // Every datagram waiting is read; each handling may close the socket.
        while (sock != INVALID_SOCKET) {
            // A result of 0 is an empty datagram, not an end of stream as with TCP, so it is
            // passed on and the loop continues.
            int n = recv(sock, (char*)d, sizeof d, 0);
            if (n == SOCKET_ERROR || n < 0)
                break;
            owner->onDatagram(d, (uint32_t)n);
        }
    }

    MacConnection* owner;  // owns this port
    Reference<IWindow> socketWindow;
    SOCKET sock;
};
}  // namespace

IMacPort* createMacPort(MacConnection* owner)
{
    return new WinMacPort(owner);
}
