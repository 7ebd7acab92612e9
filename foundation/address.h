#pragma once
// Address values: MAC, IPv4, IPv6 and IPv6 networks. Plain values without virtual
// operations or memory of their own. Every IP address inside the program travels as
// an IPv6Address, IPv4 in mapped form (::ffff:a.b.c.d), which is also the form of the
// message protocol's 16-byte address fields.
//
// The parsers read text typed by users, read from files and sent by routers: they
// accept a length and stop at it or at a NUL byte, whichever comes first, never read
// beyond it, and change the value only when they succeed.
#include <cstdint>

#include "foundation/export.h"
#include "foundation/string.h"

struct sockaddr;
class ostream;

struct RUVELO_EXPORT MacAddress {
    unsigned char bytes[6];

    MacAddress();
    // "00:11:22:AA:BB:CC": upper-case hex pairs and colons.
    string toString() const;
    // Accepts 00:11:22:33:44:55, 00-11-..., 0:1:2:3:4:5, 0011.2233.4455,
    // 001122:334455, 1:2:3 (groups padded to 2 bytes) and 001122334455.
    bool parse(const char* text, uint32_t length);
    bool parse(const string& text) { return parse(text.data(), text.size()); }
    // Byte by byte, unsigned: -1, 0 or 1.
    int compare(const MacAddress& other) const;
    bool isZero() const;
    bool operator==(const MacAddress& o) const { return compare(o) == 0; }
    bool operator!=(const MacAddress& o) const { return compare(o) != 0; }
};

// Network byte order: the first dotted part in the first byte.
struct RUVELO_EXPORT IPv4Address {
    unsigned char bytes[4];

    IPv4Address();
    string toString() const;
    // 2 to 4 decimal parts: a.b.c.d, a.b.c (a, b, 0, c) or a.b (a, 0, 0, b); no
    // leading zeros, each part at most 255.
    bool parse(const char* text, uint32_t length);
    bool parse(const string& text) { return parse(text.data(), text.size()); }
    bool operator==(const IPv4Address& o) const;
};

// Reverses the byte order of a 32-bit value (network to host order and back).
RUVELO_EXPORT uint32_t byteSwap32(uint32_t value);

struct RUVELO_EXPORT IPv6Address {
    unsigned char bytes[16];

    // The unspecified address ::.
    IPv6Address();
    // The mapped form ::ffff:a.b.c.d.
    explicit IPv6Address(const IPv4Address& v4);
    // From a socket address: IPv4 gives the mapped form, IPv6 its 16 bytes; any
    // other family gives ::.
    explicit IPv6Address(const sockaddr* address);

    // Bytes 0-9 zero, 10-11 0xFF; the IPv4 address is then bytes 12-15.
    bool isV4Mapped() const;
    IPv4Address v4() const;
    // :: or ::ffff:0.0.0.0.
    bool isAny() const;
    // Clears every bit after the first n; 128 or more changes nothing.
    void applyPrefix(uint32_t n);
    // The netmask with the first n bits set (n above 128 counts as 128).
    static IPv6Address fromPrefixLength(uint32_t n);

    IPv6Address operator&(const IPv6Address& other) const;
    bool operator==(const IPv6Address& other) const;
    bool operator!=(const IPv6Address& other) const { return !(*this == other); }
    bool operator<(const IPv6Address& other) const;

    // Lower-case groups with the longest run of two or more zero groups (the first of
    // equal runs) as "::"; ::a.b.c.d and ::ffff:a.b.c.d end in dotted form. With
    // shortV4 a mapped address is only its dotted IPv4 text.
    string toString(bool shortV4 = false) const;
    // Hex groups with at most one "::" and an optional dotted IPv4 tail.
    bool parse(const char* text, uint32_t length);
    bool parse(const string& text) { return parse(text.data(), text.size()); }
};

// The long form of the address (never the short IPv4 form).
RUVELO_EXPORT ostream& operator<<(ostream& out, const IPv6Address& address);

struct RUVELO_EXPORT IPv6Network {
    IPv6Address address;
    uint32_t prefixLength;  // 0 to 128

    IPv6Network();
    IPv6Network(const IPv6Address& address, uint32_t prefixLength);

    // The first prefixLength bits of the address equal the network's. The partial
    // byte of the address is masked and compared with the network's byte as stored,
    // so a network with host bits set there matches nothing.
    bool matches(const IPv6Address& a) const;
    // The other network lies within this one.
    bool contains(const IPv6Network& other) const;
    // The address, then "/length"; no suffix for length 128 unless the address is
    // ::. With shortV4, a mapped network of length 96 or more prints as its IPv4
    // address and the length minus 96.
    string toString(bool shortV4 = false) const;
    // "address/length" or an address alone (length 128; 0 for ::). The host bits are
    // kept as given.
    bool parse(const char* text, uint32_t length);
    bool parse(const string& text) { return parse(text.data(), text.size()); }
};
