// Every address parser on arbitrary bytes: no crash, no read beyond the given length
// (libFuzzer's buffer is exactly that long, so ASan sees any over-read), and whatever
// parses prints back to text that parses to the same value. The C library's inet_ntop
// and inet_pton stand as an outside check of IPv6 printing and parsing.
#include <arpa/inet.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "foundation/address.h"

namespace {

void check(bool condition)
{
    if (!condition)
        abort();
}

void checkPrinting(const IPv6Address& a)
{
    char theirs[INET6_ADDRSTRLEN];
    check(inet_ntop(AF_INET6, a.bytes, theirs, sizeof theirs) != nullptr);
    string ours = a.toString();
    check(ours == theirs);
    IPv6Address back;
    check(back.parse(ours) && back == a);
    if (a.isV4Mapped()) {
        IPv4Address v4;
        check(v4.parse(a.toString(true)) && v4 == a.v4());
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 0xFFFF)
        return 0;
    const char* text = reinterpret_cast<const char*>(data);
    const uint32_t n = static_cast<uint32_t>(size);

    MacAddress mac;
    if (mac.parse(text, n)) {
        MacAddress back;
        check(back.parse(mac.toString()) && back == mac);
    }

    IPv4Address v4;
    if (v4.parse(text, n)) {
        IPv4Address back;
        check(back.parse(v4.toString()) && back == v4);
    }

    IPv6Address a;
    bool ours = a.parse(text, n);
    if (ours)
        checkPrinting(a);
    // What the C library accepts, we accept alike (ours is the wider grammar).
    std::string terminated(text, strnlen(text, size));
    unsigned char theirs[16];
    if (inet_pton(AF_INET6, terminated.c_str(), theirs) == 1)
        check(ours && memcmp(theirs, a.bytes, 16) == 0);

    IPv6Network net;
    if (net.parse(text, n)) {
        check(net.prefixLength <= 128);
        IPv6Network back;
        check(back.parse(net.toString()) && back.address == net.address &&
              back.prefixLength == net.prefixLength);
        string shortForm = net.toString(true);
        check(shortForm.size() > 0);
        IPv6Network other;
        net.contains(other);
        net.matches(a);
    }

    // The input's bytes as a raw address and prefix.
    if (size >= 17) {
        IPv6Address raw;
        memcpy(raw.bytes, data, 16);
        checkPrinting(raw);
        IPv6Network rn(raw, data[16]);
        rn.toString(true);
        rn.matches(a);
        IPv6Address masked = raw;
        masked.applyPrefix(data[16]);
        check(masked == (raw & IPv6Address::fromPrefixLength(data[16])));
    }
    return 0;
}
