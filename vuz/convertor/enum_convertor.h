#pragma once
// Convertors that show values by the names of an IEnum, the name lookup they share and
// two enumeration combinators. Each convertor and enumeration here holds a Reference to
// every IEnum and inner convertor it is given.
#include <stdint.h>

#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/convertor/convertor.h"

// The first value, in the enumeration's order, whose name is exactly the text (case
// matters). False leaves *result as it was.
RUVELO_EXPORT bool string2enum(const string& text, IEnum* enumeration, unsigned* result);

// Unsigned 32-bit shown by name ("unknown" when unnamed).
RUVELO_EXPORT IConvertor* enumConvertor(IEnum* enumeration, uint32_t defaultValue, bool orderByValue);
// A number that may carry a name: "5 (five)". Also an IEnum (cast 200).
RUVELO_EXPORT IConvertor* enumOrValueConvertor(IEnum* enumeration, IConvertor* fallback);
// A name when the enumeration has one for the value, else the fallback's text.
RUVELO_EXPORT IConvertor* namedValueConvertor(IEnum* enumeration, IConvertor* fallback);
// NumberPair (member bits, excluded bits) shown as names; display-only.
RUVELO_EXPORT IConvertor* setConvertor(IEnum* enumeration);
// One byte, 0 = false; display-only. Forms: 0 "yes"/"no", 1 "no"/"yes", 2 "!"/"".
RUVELO_EXPORT IConvertor* boolConvertor(int form = 0);

RUVELO_EXPORT IEnum* unionEnum(IEnum* first, IEnum* second);
// The extra value first, named by the constant text, then the inner enumeration's.
RUVELO_EXPORT IEnum* extraValueEnum(IEnum* inner, unsigned extraValue, const char* extraName);
