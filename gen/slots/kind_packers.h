#pragma once
// The two bindings of value kinds that spread one value over two message fields in a
// way of their own: an IPv6 network (address and prefix length) and a moment split
// into its date and its time of day.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/packer.h"

// 16 bytes of address then a u32 prefix length at the member; the address goes in the
// "a" field, the length in the u32 field. Present when both fields are.
RUVELO_EXPORT Packer* createNetwork6Packer(const member& m, uint32_t addressKey, uint32_t lengthKey);
// A u32 moment in seconds. Without a time field (timeKey 0xFFFFFFFF) a plain u32;
// with one the date field carries the midnight and the time field the seconds since.
RUVELO_EXPORT Packer* createDateAndTimePacker(const member& m, uint32_t dateKey, uint32_t timeKey);
