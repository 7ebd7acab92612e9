/*
 * Exchanges one-line JSON requests and answers with the test peer over a single socket, and reads
 * members from the answers by scanning the text instead of building a JSON tree. The router and
 * control addresses come from two environment variables, split the same way. A request made
 * through ok passes to call, which connects on first use, and the answer then goes to member.
 * Bytes that arrive after an answer's newline stay in pending_ for the next call.
 */
#include "tests/peer/peer_control.h"

#include <cstdlib>

namespace {

bool splitAddress(const char* env, std::string* host, uint32_t* port)
{
    const char* text = std::getenv(env);
    if (!text)
        return false;
    std::string s(text);
    size_t colon = s.rfind(':');
    if (colon == std::string::npos)
        return false;
    *host = s.substr(0, colon);
    *port = static_cast<uint32_t>(std::strtoul(s.c_str() + colon + 1, nullptr, 10));
    return *port != 0;
}

// Index just past the JSON value that starts at i (strings, numbers, literals,
// nested objects and arrays); s.size() when it runs off the end.
size_t skipValue(const std::string& s, size_t i)
{
    int depth = 0;
    bool inString = false;
    for (; i < s.size(); ++i) {
        char c = s[i];
        if (inString) {
            // Steps over the escaped character, so that \" does not end the string.
            if (c == '\\')
                ++i;
            else if (c == '"') {
                inString = false;
                if (depth == 0)
                    return i + 1;
            }
            continue;
        }
        if (c == '"')
            inString = true;
        else if (c == '{' || c == '[')
            ++depth;
        else if (c == '}' || c == ']') {
            // Ends a bare literal: in {"ok": true} the value stops at the brace, which is left for
            // the caller.
            if (depth == 0)
                return i;  // end of the enclosing object
            if (--depth == 0)
                return i + 1;
        } else if (depth == 0 && (c == ',' || c == ' '))
            return i;
    }
    return s.size();
}

}  // namespace

PeerControl::PeerControl() : socket_(-1)
{}

PeerControl::~PeerControl()
{
    if (socket_ != -1)
        peer_socket::close(socket_);
}

bool PeerControl::available()
{
    return std::getenv("RUVELO_PEER_CONTROL") != nullptr;
}

std::string PeerControl::routerHost()
{
    std::string host;
    uint32_t port = 0;
    return splitAddress("RUVELO_PEER", &host, &port) ? host : std::string();
}

uint32_t PeerControl::routerPort()
{
    std::string host;
    uint32_t port = 0;
    return splitAddress("RUVELO_PEER", &host, &port) ? port : 0;
}

bool PeerControl::connect()
{
    std::string host;
    uint32_t port = 0;
    // A second call keeps the open socket and returns true.
    if (socket_ != -1 || !splitAddress("RUVELO_PEER_CONTROL", &host, &port))
        return socket_ != -1;
    socket_ = peer_socket::open(host, port);
    return socket_ != -1;
}

std::string PeerControl::call(const std::string& request)
{
    if (socket_ == -1 && !connect())
        return std::string();
    std::string line = request + "\n";
    if (!peer_socket::sendAll(socket_, line.data(), line.size()))
        return std::string();
    for (;;) {
        // Looks in pending_ before receiving, since one receive may bring part of a line or more
        // than one.
        size_t nl = pending_.find('\n');
        if (nl != std::string::npos) {
            std::string answer = pending_.substr(0, nl);
            pending_.erase(0, nl + 1);
            return answer;
        }
        char buffer[4096];
        int n = peer_socket::receive(socket_, buffer, sizeof buffer);
        if (n <= 0)
            return std::string();
        pending_.append(buffer, static_cast<size_t>(n));
    }
}

bool PeerControl::ok(const std::string& request, std::string* reply)
{
    std::string answer = call(request);
    if (reply)
        *reply = answer;
    // A failed call gives an empty answer, whose member is empty too, so it counts as not ok.
    return member(answer, "ok") == "true";
}

std::string PeerControl::member(const std::string& reply, const std::string& name)
{
    // Walk the members of the outer object only, so that a nested member of the
    // same name is never taken.
    size_t i = reply.find('{');
    if (i == std::string::npos)
        return std::string();
    ++i;
    while (i < reply.size()) {
        while (i < reply.size() && (reply[i] == ' ' || reply[i] == ','))
            ++i;
        if (i >= reply.size() || reply[i] != '"')
            return std::string();
        size_t keyEnd = skipValue(reply, i);
        // Drops both quotes: for "ok" keyEnd is i + 4, which leaves 2 characters.
        std::string key = reply.substr(i + 1, keyEnd - i - 2);
        i = keyEnd;
        while (i < reply.size() && (reply[i] == ' ' || reply[i] == ':'))
            ++i;
        size_t valueEnd = skipValue(reply, i);
        if (key == name)
            return reply.substr(i, valueEnd - i);
        i = valueEnd;
    }
    return std::string();
}
