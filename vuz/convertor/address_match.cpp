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

// The mask byte at index i of a prefix of the given bits.
unsigned char maskByte(uint32_t bits, uint32_t i)
{
    if (bits >= (i + 1) * 8)
        return 0xFF;
    if (bits <= i * 8)
        return 0;
    return (unsigned char)(0xFF << (8 - (bits - i * 8)));
}

}  // namespace

bool addressNetworkContains(const IPv6Address& x, int32_t xPrefix, const IPv6Address& y, int32_t yPrefix,
                            bool ipv4)
{
    uint32_t xBits = addressPrefixBits(xPrefix, ipv4), yBits = addressPrefixBits(yPrefix, ipv4);
    for (uint32_t i = 0; i < 16; ++i) {
        unsigned char mx = maskByte(xBits, i);
        unsigned char last = (unsigned char)(y.bytes[i] | ~maskByte(yBits, i));
        if ((y.bytes[i] & mx) != x.bytes[i] || (last & mx) != x.bytes[i])
            return false;
    }
    return true;
}
