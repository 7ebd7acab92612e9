#pragma once
// The table filter of the composite address and the enumeration its filter bar offers
// as values: interface names after "%", routing-table names after "@".
#include <stdint.h>

#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/packer.h"
#include "vuz/convertor/address_value.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/filter.h"

// Values: the interfaces' values, then the tables' with ADDRESS_SCOPE_TABLE_BIT set.
// It is its own change source and forwards the two enumerations' events (a table's
// value with the bit set). Null when both are null.
RUVELO_EXPORT IEnum* addressScopeEnum(IEnum* interfaces, IEnum* tables);

// The field at the member is an AddressValue; the convertor reads the typed text (the
// slot's allow flags plus ADDRESS_ALLOW_PREFIX). With a hard-filter packer (the slot's
// packer of the field) the filter offers in, is, contains, and its conditions carry
// the query message the router applies; without one it also offers the negations and
// its conditions are tested in the client only.
RUVELO_EXPORT IFilter* addressFilter(const member& m, Packer* hardFilter, IConvertor* convertor,
                                     IEnum* scope);
