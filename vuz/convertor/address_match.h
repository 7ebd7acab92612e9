#pragma once
// Network containment of composite addresses as the address filter tests it: an IPv4
// address is held as ::ffff:a.b.c.d and its prefix length counts 96 more in the 128-bit
// comparisons; a prefix length of -1 is the whole host (32 for IPv4, 128 for IPv6).
#include <stdint.h>

#include "foundation/address.h"
#include "foundation/export.h"

// The number of leading bits compared, 0 to 128: never more than 128, whatever the prefix.
RUVELO_EXPORT uint32_t addressPrefixBits(int32_t prefix, bool ipv4);

// Whether network x (address, prefix) holds all of network y: y's address and y's last
// address both lie in x. Both are IPv4 (ipv4 set) or both IPv6.
RUVELO_EXPORT bool addressNetworkContains(const IPv6Address& x, int32_t xPrefix, const IPv6Address& y,
                                          int32_t yPrefix, bool ipv4);
