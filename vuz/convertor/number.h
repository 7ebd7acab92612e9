#pragma once
// Convertors of plain numbers: bounded 32-bit integers, numbers in a radix, numbers with
// k/M/G multiples, 64-bit numbers, fixed-point decimals and ranges of two numbers; and
// the number texts the other kinds share.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/string.h"
#include "vuz/convertor/convertor.h"

RUVELO_EXPORT string number2string(unsigned value, unsigned radix);
RUVELO_EXPORT string integer2string(int value);
RUVELO_EXPORT bool numPairLess(const NumberPair* a, const NumberPair* b);

// Signed 32-bit with bounds; a default of 0x7FFFFFFF means the minimum.
RUVELO_EXPORT IConvertor* integerConvertor(int32_t minimum, int32_t maximum, int32_t unset,
                                           int32_t defaultValue);
RUVELO_EXPORT IConvertor* numberConvertor(unsigned radix, uint32_t minimum, uint32_t maximum, uint32_t unset,
                                          uint32_t defaultValue);
RUVELO_EXPORT IConvertor* unitConvertor(uint32_t minimum, uint32_t maximum);
RUVELO_EXPORT IConvertor* bigUnitConvertor(uint64_t minimum, uint64_t maximum);
RUVELO_EXPORT IConvertor* bigNumberConvertor(uint64_t minimum, uint64_t maximum, uint64_t unset);
// The stored integer is the decimal number times the divisor.
RUVELO_EXPORT IConvertor* fixedPointConvertor(uint32_t divisor, int32_t minimum, int32_t maximum,
                                              unsigned char trim);
// NumberPair (low, high); a non-zero unit flag writes and reads k/M multiples.
RUVELO_EXPORT IConvertor* numberRangeConvertor(unsigned radix, uint32_t minimum, uint32_t maximum,
                                               unsigned char unit);
// Two signed 32-bit numbers (low, high).
RUVELO_EXPORT IConvertor* integerRangeConvertor(int32_t minimum, int32_t maximum);

// The unit text of unitConvertor (1k, 2M, 1500) and its reader.
RUVELO_EXPORT string unit2string(uint32_t value);
RUVELO_EXPORT bool string2unit(const string& text, uint32_t* out);
