#pragma once
// The reference of the link benchmarks: bytes through a loopback TCP connection,
// written by one thread and read by another, as the kernel moves them at best.
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <thread>
#include <vector>

#include <stdint.h>

// Seconds to move every part through the connection; -1 when it cannot be made.
inline double loopbackSeconds(const std::vector<std::vector<uint8_t>>& parts, size_t readSize = 65536)
{
    int l = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a = {};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(l, (sockaddr*)&a, sizeof a);
    listen(l, 1);
    socklen_t al = sizeof a;
    getsockname(l, (sockaddr*)&a, &al);
    int c = socket(AF_INET, SOCK_STREAM, 0);
    if (connect(c, (sockaddr*)&a, sizeof a) != 0) {
        close(c);
        close(l);
        return -1;
    }
    int s = accept(l, nullptr, nullptr);
    size_t total = 0;
    for (auto& p : parts)
        total += p.size();
    std::chrono::steady_clock::time_point t0 = std::chrono::steady_clock::now();
    std::thread writer([&] {
        for (auto& p : parts) {
            size_t off = 0;
            while (off < p.size()) {
                ssize_t w = send(c, p.data() + off, p.size() - off, 0);
                if (w <= 0)
                    return;
                off += (size_t)w;
            }
        }
    });
    std::vector<uint8_t> buf(readSize);
    size_t got = 0;
    while (got < total) {
        ssize_t r = recv(s, buf.data(), buf.size(), 0);
        if (r <= 0)
            break;
        got += (size_t)r;
    }
    writer.join();
    double t = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    close(c);
    close(s);
    close(l);
    return t;
}
