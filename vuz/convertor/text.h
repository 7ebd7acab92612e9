#pragma once
// Convertors of texts (with length bounds, secrets, versions, addresses kept as text,
// names of an enumeration), of lists of numbers and ranges and of links to router
// objects; and the two text orders other kinds use.
#include <stdint.h>

#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/convertor/convertor.h"

// Texts compared with their embedded numbers as numbers: a2 before a10.
RUVELO_EXPORT bool naturalLess(const string& a, const string& b);
// The same order in one pass: -1, 0 or 1.
RUVELO_EXPORT int32_t naturalOrder(const string& a, const string& b);
// major.minor[.patch][alpha|beta|rc|final|test][n] packed into 32 bits; 0 when the text
// is not a version.
RUVELO_EXPORT uint32_t versionNumber(const string& text);

// Lengths are bounded by minimum and maximum (all ones: none).
RUVELO_EXPORT IConvertor* textConvertor(uint32_t minimum, uint32_t maximum, bool groupByText);
RUVELO_EXPORT IConvertor* secretConvertor(uint32_t minimum, uint32_t maximum);
RUVELO_EXPORT IConvertor* versionConvertor();
RUVELO_EXPORT IConvertor* ipListConvertor();
RUVELO_EXPORT IConvertor* enumTextConvertor(IEnum* enumeration);
// Object ids named by the lookup; display-only. The lookup is held as well.
RUVELO_EXPORT IConvertor* hyperlinkConvertor(IEnum* lookup);
RUVELO_EXPORT IConvertor* numberListConvertor(unsigned radix, uint32_t minimum, uint32_t maximum);
RUVELO_EXPORT IConvertor* uintListConvertor(uint32_t minimumCount, uint32_t maximumCount, unsigned radix,
                                            uint32_t minimum, uint32_t maximum);
RUVELO_EXPORT IConvertor* intListConvertor(uint32_t minimumCount, uint32_t maximumCount, unsigned radix,
                                           int32_t minimum, int32_t maximum);
// Two vector<unsigned int> in the record: lows, then highs.
RUVELO_EXPORT IConvertor* rangeListConvertor(unsigned radix, uint32_t minimum, uint32_t maximum,
                                             uint32_t defaultLow, uint32_t defaultHigh, IEnum* names);
