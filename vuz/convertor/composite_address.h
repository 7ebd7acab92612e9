#pragma once
// The composite address convertor: "address/prefix%interface@table&rd" as one text,
// each part allowed by a flag (address_value.h). Interfaces and tables are named by
// two enumerations, which the convertor does not hold: the slot that made it keeps
// them alive.
#include <stdint.h>

#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/convertor/address_value.h"
#include "vuz/convertor/convertor.h"

// The BGP route-distinguisher forms: "ip:n" (n at most 65535), "n:m" with a 4-byte m
// when n fits 16 bits, else (or with "nL") m at most 65535.
RUVELO_EXPORT bool checkRouteDistinguisher(const string& text);

// Value: AddressValue. Either enumeration may be null.
RUVELO_EXPORT IConvertor* addressConvertor(uint32_t allowFlags, IEnum* interfaces, IEnum* tables);
