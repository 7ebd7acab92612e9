#include "vuz/convertor/address_match.h"

uint32_t addressPrefixBits(int32_t prefix, bool ipv4)
{
    uint32_t host = ipv4 ? 32 : 128;
    // -1 (and any other negative or oversized length) is the whole host: a mask longer
    // than the address would read past its 128 bits.
    uint32_t bits = prefix < 0 || uint32_t(prefix) > host ? host : uint32_t(prefix);
    return ipv4 ? bits + 96 : bits;
}

namespace {

// The 128 bits as two words, most significant first.
struct Wide {
    uint64_t hi, lo;
};

Wide load(const IPv6Address& a)
{
    Wide w{0, 0};
    for (int i = 0; i < 8; ++i) {
        w.hi = (w.hi << 8) | a.bytes[i];
        w.lo = (w.lo << 8) | a.bytes[8 + i];
    }
    return w;
}

// The mask of the first bits (0 to 128).
Wide maskOf(uint32_t bits)
{
    Wide m;
    m.hi = bits >= 64 ? ~uint64_t(0) : bits == 0 ? 0 : ~uint64_t(0) << (64 - bits);
    m.lo = bits <= 64 ? 0 : bits >= 128 ? ~uint64_t(0) : ~uint64_t(0) << (128 - bits);
    return m;
}

}  // namespace

bool addressNetworkContains(const IPv6Address& x, int32_t xPrefix, const IPv6Address& y, int32_t yPrefix,
                            bool ipv4)
{
    Wide mx = maskOf(addressPrefixBits(xPrefix, ipv4)), my = maskOf(addressPrefixBits(yPrefix, ipv4));
    Wide a = load(x), b = load(y);
    // y's first address and y's last address (every bit after its prefix set) both lie in x.
    return (b.hi & mx.hi) == a.hi && (b.lo & mx.lo) == a.lo && ((b.hi | ~my.hi) & mx.hi) == a.hi &&
           ((b.lo | ~my.lo) & mx.lo) == a.lo;
}
