/*
 * Turns a neighbour's record into the Connect To text and the note, testing the PLIX flag first,
 * so that a flagged neighbour gives a web address even when the MAC column was clicked.
 */
#include "app/connect/neighbour_pick.h"

#include "vuz/convertor/address.h"

#include <stdio.h>

#include "foundation/address.h"

namespace {
// Fields of a discovery record.
const uint32_t kMac = 0x30000001;
// The last digit of each key is the field's number in the list's descriptor: a2, s3, b6 and u7
// there are 2, 3, 6 and 7 here.
const uint32_t kAddress = 0x18000002;
const uint32_t kIdentity = 0x20000003;
const uint32_t kPlix = 0x00000006;
const uint32_t kScope = 0x08000007;
// Fields of a ReLVO neighbour record.
const uint32_t kRelayMac = 0x30000001;
const uint32_t kRelayIdentity = 0x20000006;
}  // namespace

NeighbourPick pickNeighbour(const nv::message& record, bool macColumn)
{
    NeighbourPick pick;
    pick.note = record.getString(kIdentity, string());
    IPv6Address address = record.getAddr6(kAddress, IPv6Address());
    if (record.getBool(kPlix, false)) {
        pick.connectTo = string("http://");
        pick.connectTo.append(address.toString(true));
        pick.connectTo.append("/");
    } else if (macColumn || address.isAny()) {
        {
        nv::bytes mac = record.getRaw(kMac, nv::bytes());
        pick.connectTo = mac.size() == 6 ? macText(mac) : string();
    }
    } else if (address.isV4Mapped()) {
        pick.connectTo = address.toString(true);
    } else {
        char scope[16];
        // The widest 32-bit value has ten digits, so 16 bytes are enough. Address fe80::1 with
        // interface 5 gives "[fe80::1%5]", which parseConnectTo accepts as a bracketed host.
        snprintf(scope, sizeof scope, "%u", (unsigned)record.getU32(kScope, 0));
        pick.connectTo = string("[");
        pick.connectTo.append(address.toString(false));
        pick.connectTo.append("%");
        pick.connectTo.append(scope);
        pick.connectTo.append("]");
    }
    return pick;
}

NeighbourPick pickRelayNeighbour(const nv::message& record)
{
    NeighbourPick pick;
    nv::bytes mac = record.getRaw(kRelayMac, nv::bytes());
    pick.connectTo = mac.size() == 6 ? macText(mac) : string();
    pick.note = record.getString(kRelayIdentity, string());
    return pick;
}
