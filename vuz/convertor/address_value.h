#pragma once
// The native record of the composite address: an address (IPv4 held as
// ::ffff:a.b.c.d) or a MAC address or a host name, with an optional prefix length,
// interface, routing table and route distinguisher. The convertor reads and writes it
// as one text, the address filter tests it, and the address packer moves it to and
// from message sub-fields. Header-only: the packers use it without the convertors.
#include <stdint.h>

#include "foundation/address.h"
#include "foundation/string.h"

struct AddressValue {
    IPv6Address address;        // all zero: none
    MacAddress mac;             // all zero: none
    int16_t prefix;             // -1: none
    int16_t table;              // routing-table id; -1: none
    uint32_t iface;             // interface id; 0xFFFFFFFF: none
    string routeDistinguisher;  // empty: none
    string hostName;            // empty: none
    unsigned char hasAddress;   // an IPv4 or IPv6 address was read
    unsigned char hasMac;       // a MAC address was read

    AddressValue() { reset(); }
    void reset()
    {
        address = IPv6Address();
        mac = MacAddress();
        prefix = -1;
        table = -1;
        iface = 0xFFFFFFFFu;
        routeDistinguisher = string();
        hostName = string();
        hasAddress = 0;
        hasMac = 0;
    }
};

// Allow flags of the composite address: which parts a field accepts.
enum : uint32_t {
    ADDRESS_ALLOW_IPV4 = 0x001,
    ADDRESS_ALLOW_IPV6 = 0x002,
    ADDRESS_ALLOW_TABLE = 0x004,   // "@" routing table
    ADDRESS_ALLOW_T = 0x008,       // read from descriptors, unused by the convertor
    ADDRESS_ALLOW_PREFIX = 0x010,  // "/" prefix length
    ADDRESS_ALLOW_IFACE = 0x020,   // "%" interface
    ADDRESS_ALLOW_RD = 0x040,      // "&" route distinguisher
    ADDRESS_ALLOW_HOST = 0x080,    // host name
    ADDRESS_ALLOW_MAC = 0x100,
};

// The table bit of the values of the scope enumeration (interfaces have it clear).
const uint32_t ADDRESS_SCOPE_TABLE_BIT = 0x80000000u;
