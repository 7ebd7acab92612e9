#pragma once
// What picking a row of the connect window's neighbour lists puts into the form:
// the Connect To text and the Note, from a discovery record (local handler 3) or a
// ReLVO neighbour record of the agent router.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/export.h"
#include "foundation/string.h"

struct NeighbourPick {
    string connectTo;
    string note;
};

// A discovery record: "http://" + its address + "/" for a neighbour running the
// switch operating system; its MAC address (upper-case, colons) when the first
// column was clicked or the address is unspecified; else its IPv4 text, or
// "[" IPv6 "%" interface index "]". An empty Connect To when the record has no
// usable MAC address where one is needed.
RUVELO_EXPORT NeighbourPick pickNeighbour(const nv::message& record, bool macColumn);
// A ReLVO neighbour record: always its MAC address.
RUVELO_EXPORT NeighbourPick pickRelayNeighbour(const nv::message& record);
