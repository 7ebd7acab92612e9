#pragma once
// The filters a table column offers for the field it shows: each kind reads the typed
// value text once, when the condition is made, and the condition then tests the field at
// the member's offset of each record. All are made with a count of zero.
#include <stdint.h>

#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/packer.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/convertor.h"
#include "vuz/convertor/filter.h"

// The "no"/"yes" enumeration the boolean filters suggest (0 "no", 1 "yes").
RUVELO_EXPORT IEnum* yesNoEnum();

// Numbers: operators is, is not, <, <=, >, >=.
// Unsigned 32-bit; an enum name, else a number in the radix (radix 10 takes a final k or M).
RUVELO_EXPORT IFilter* numberFilter(const member& m, unsigned radix, IEnum* names);
// Signed 32-bit decimal.
RUVELO_EXPORT IFilter* integerFilter(const member& m);
// Unsigned 64-bit decimal with an optional final G, K or M.
RUVELO_EXPORT IFilter* bigNumberFilter(const member& m);
// Signed 32-bit: the decimal number times the scale, read as the fixed-point convertor reads.
RUVELO_EXPORT IFilter* fixedPointFilter(const member& m, uint32_t scale);
// Unsigned 32-bit: an interval in units of 1/divisor second, read as the interval convertor reads.
RUVELO_EXPORT IFilter* intervalFilter(const member& m, uint32_t divisor);
// A moment on the router's uptime clock (seconds); compares how long ago it was.
RUVELO_EXPORT IFilter* ageFilter(const member& m);
// Two 32-bit numbers, low then high: contains, contains not, is, <, <=, >, >=.
RUVELO_EXPORT IFilter* rangeFilter(const member& m);
RUVELO_EXPORT IFilter* integerRangeFilter(const member& m);

// Texts, compared with ASCII letters folded to lower case: contains, contains not, is, is not.
RUVELO_EXPORT IFilter* stringFilter(const member& m, IEnum* names);
// A secret string column. While the user's policy hides passwords the column shows only
// stars, so no filter is offered (null): a "contains" row would reveal the secret one
// character at a time. Otherwise it is a stringFilter.
RUVELO_EXPORT IFilter* secretFilter(const member& m, bool passwordsHidden);
// The text the convertor formats from the field.
RUVELO_EXPORT IFilter* textFilter(const member& m, IConvertor* convertor, IEnum* names);
// The name the enumeration gives an unsigned 32-bit field.
RUVELO_EXPORT IFilter* enumFilter(const member& m, IEnum* names);
// A bit of an unsigned 32-bit set named by the enumeration: contains, contains not.
RUVELO_EXPORT IFilter* setFilter(const member& m, IEnum* names);

// Booleans: operator is only.
RUVELO_EXPORT IFilter* boolFilter(const member& m, bool invert);
RUVELO_EXPORT IFilter* numFlagFilter(const member& m, uint32_t constant);

// IPv4 (network byte order). ipFilter: in / not in an address, network or range.
RUVELO_EXPORT IFilter* ipFilter(const member& m);
// An address and mask field: in, is, not in, is not, contains, contains not. Without a
// packer for the router's query the filter is not a hard filter and its conditions carry
// no query message, so nothing is sent to the router for them.
RUVELO_EXPORT IFilter* networkFilter(const member& m);
// The same with the slot's packer of the field (the descriptor's "hardfilter"): a hard
// filter offering in and is, whose conditions carry the query message the router
// applies (STD_QUERY_OP and the network packed as the field). A null packer gives the
// filter above.
RUVELO_EXPORT IFilter* networkFilter(const member& m, Packer* hardFilter);
// Two addresses, first then last: in, not in, contains, contains not.
RUVELO_EXPORT IFilter* ipRangeFilter(const member& m);
// A MAC address field (byte vector) begins with the typed prefix: in, not in.
RUVELO_EXPORT IFilter* macFilter(const member& m);

// An IPv6Address field in / not in the typed network.
RUVELO_EXPORT IFilter* ip6Filter(const member& m);
// An IPv6Network field: is (same address and length), in, not in.
RUVELO_EXPORT IFilter* network6Filter(const member& m);

// Wrappers; null when there is no inner filter.
// The field begins with a presence byte; an absent value matches the negative operators.
RUVELO_EXPORT IFilter* optionalFilter(const member& m, IFilter* inner);
RUVELO_EXPORT IFilter* passThroughFilter(const member& m, IFilter* inner);
// A list field read through the accessor; the element filter's member lies in one element.
// "is" / "is not" of an element become "contains" / "contains not" of the list.
RUVELO_EXPORT IFilter* arrayFilter(const member& m, IArrayAccessor* accessor, IFilter* elementFilter);

// Values given as one of several alternatives, each in its own field: the first
// alternative whose filter makes a condition is tested when its field is set.
// The three vectors are parallel; a filter may be null.
RUVELO_EXPORT IFilter* altFilter(const vector<member>& members,
                                 const vector<Reference<IConvertor>>& convertors,
                                 const vector<Reference<IFilter>>& filters);
// Alternatives chosen by a selector field (unsigned 32-bit): the alternative whose selector
// value the record holds is tested.
RUVELO_EXPORT IFilter* selectorAltFilter(const member& selector, const vector<Reference<IFilter>>& filters,
                                         const vector<unsigned int>& selectorValues);
