// POSIX side of the peer control channel (host-build tests).
#include "tests/peer/peer_control.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>

namespace peer_socket {

intptr_t open(const std::string& host, uint32_t port)
{
    int s = ::socket(AF_INET, SOCK_STREAM, 0);
    if (s < 0)
        return -1;
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_port = htons(static_cast<uint16_t>(port));
    // inet_pton takes numeric IPv4 text only, so a name such as "localhost" fails here. The socket
    // already exists by then and has to be closed on this path.
    if (inet_pton(AF_INET, host.c_str(), &a.sin_addr) != 1 ||
        ::connect(s, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) {
        ::close(s);
        return -1;
    }
    return s;
}

bool sendAll(intptr_t s, const char* data, size_t length)
{
    // send may take only part of the data, so the loop moves on by n until nothing is left. A
    // length of 0 succeeds without sending.
    while (length > 0) {
        ssize_t n = ::send(static_cast<int>(s), data, length, 0);
        if (n <= 0)
            return false;
        data += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

int receive(intptr_t s, char* buffer, size_t length)
{
    // recv gives 0 on an orderly close and -1 on an error.
    return static_cast<int>(::recv(static_cast<int>(s), buffer, length, 0));
}

void close(intptr_t s)
{
    ::close(static_cast<int>(s));
}

}  // namespace peer_socket
