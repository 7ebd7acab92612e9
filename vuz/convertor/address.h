#pragma once
// Convertors of network values: IPv4 and IPv6 addresses, netmasks, networks, address
// ranges, address-and-port pairs, MAC addresses with and without mask, AS numbers,
// communities and raw bytes. IPv4 values are stored in network byte order.
#include <stdint.h>

#include "foundation/address.h"
#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/string.h"
#include "foundation/vector.h"
#include "vuz/convertor/convertor.h"

RUVELO_EXPORT IConvertor* ipConvertor(unsigned char zeroAllowed);
RUVELO_EXPORT IConvertor* ip6Convertor(unsigned char zeroAllowed, unsigned char shortV4);
RUVELO_EXPORT IConvertor* netmaskConvertor(unsigned char zeroAllowed);
RUVELO_EXPORT IConvertor* networkConvertor(unsigned char zeroAllowed, unsigned char strict);
RUVELO_EXPORT IConvertor* network6Convertor(unsigned char zeroAllowed, unsigned char strict);
RUVELO_EXPORT IConvertor* ipRangeConvertor();
RUVELO_EXPORT IConvertor* ipPortConvertor();
RUVELO_EXPORT IConvertor* macConvertor(unsigned char zeroAllowed);
RUVELO_EXPORT IConvertor* macNetworkConvertor();
RUVELO_EXPORT IConvertor* asDotConvertor();
// The enumeration names well-known communities by their first number (may be null).
RUVELO_EXPORT IConvertor* communityConvertor(IEnum* wellKnown);
RUVELO_EXPORT IConvertor* rawConvertor();

// The readers and texts the address kinds share (also used by the composite address
// convertor and the table filters). IPv4 values in network byte order.
//
// 2 to 4 parts, each as strtoul reads with base 0 and at most 255; the last part is
// the last octet: a.b is a.0.0.b, a.b.c is a.b.0.c.
RUVELO_EXPORT bool readIPv4(const string& text, uint32_t* address);
RUVELO_EXPORT string ipv4Text(uint32_t address);
// Leading-ones length, or an empty text for any other mask.
RUVELO_EXPORT string netmaskText(uint32_t mask);
// A decimal length up to 32, else any address.
RUVELO_EXPORT bool readNetmask(const string& text, uint32_t* mask);
// address[/mask]; without "/" the mask is 255.255.255.255.
RUVELO_EXPORT bool readNetwork(const string& text, uint32_t* address, uint32_t* mask);
// Blanks skipped; one or two hex digits per byte, ":" or "-" between; six bytes, or none
// (then six zero bytes).
RUVELO_EXPORT bool readMac(const string& text, vector<unsigned char>* bytes);
RUVELO_EXPORT string macText(const vector<unsigned char>& bytes);
