#pragma once
// Small pieces the value kinds share when they choose convertors and views: divisors
// read from descriptors, the "Hide Passwords" switch as a value views can follow, and
// the two enumerations of the router's interfaces and routing tables.
#include <stdint.h>

#include "foundation/export.h"

struct JSNode;
class IEnum;
class IValue;

// A divisor key ("scale"): a descriptor's 0 (or a number that is not one) would divide
// by zero in every text and packer the value passes through, so it reads as 1, with a
// warning naming the slot.
RUVELO_EXPORT uint32_t readDivisor(const JSNode* key, const char* slotName);
// The "Hide Passwords" switch of the shell as a value (a bool) with its change
// listeners, so a secret's edit masks and unmasks with it (count 0).
RUVELO_EXPORT IValue* hidePasswordsSwitch();
// The router's interfaces (path 20, 0) and routing tables (path 20, 101), made on first
// use and shared by every slot that names them.
RUVELO_EXPORT IEnum* interfaceEnum();
RUVELO_EXPORT IEnum* routingTableEnum();
// The router's clock in seconds since 1970 (its boot moment plus its uptime).
RUVELO_EXPORT uint32_t routerNow();
