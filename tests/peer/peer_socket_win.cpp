// Winsock side of the peer control channel (the test program runs under Wine).
#include "tests/peer/peer_control.h"

#include <winsock2.h>
#include <ws2tcpip.h>

#include <string>

namespace peer_socket {

intptr_t open(const std::string& host, uint32_t port)
{
    WSADATA data;
    // Winsock refuses socket calls until WSAStartup has succeeded. It may be called repeatedly, so
    // each open makes its own call.
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return -1;
    SOCKET s = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
    if (s == INVALID_SOCKET)
        return -1;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<u_short>(port));
    // inet_addr returns the address already in network byte order, so only the port needs htons.
    a.sin_addr.s_addr = inet_addr(host.c_str());
    if (::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        closesocket(s);
        return -1;
    }
    return static_cast<intptr_t>(s);
}

bool sendAll(intptr_t s, const char* data, size_t length)
{
    while (length > 0) {
        // One call may send fewer bytes than asked, so the pointer and the remaining length move
        // by n.
        int n = ::send(static_cast<SOCKET>(s), data, static_cast<int>(length), 0);
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

int receive(intptr_t s, char* buffer, size_t length)
{
    // Gives 0 on an orderly close and SOCKET_ERROR, which is -1, on failure.
    return ::recv(static_cast<SOCKET>(s), buffer, static_cast<int>(length), 0);
}

void close(intptr_t s)
{
    // A Winsock socket is released with closesocket, not with the C runtime's close.
    closesocket(static_cast<SOCKET>(s));
}

}  // namespace peer_socket
