#pragma once
// Reads the connect-to text the user typed: a MAC address (a connection at the MAC
// layer), or a host with an optional port, where the host may be an IPv6 address in
// brackets with a numeric scope ("[fe80::1%12]:8291").
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

// port is 0 when none was given (the connection then picks its own). On false the
// port may hold the rejected number. An empty text gives true with an empty host.
RUVELO_EXPORT bool parseConnectTo(const string& text, string& host, uint32_t& port, bool& isMac);
