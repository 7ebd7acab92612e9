#pragma once
// Convertors of durations, moments and time-zone offsets.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/convertor/convertor.h"

// Unsigned 32-bit in units of 1/divisor second.
RUVELO_EXPORT IConvertor* intervalConvertor(uint32_t minimum, uint32_t maximum, uint32_t divisor);
// Display-only: the time since a moment kept as router uptime times the divisor
// (0xFFFFFFFF = none); its own change source, firing every second while listened to.
RUVELO_EXPORT IConvertor* ageConvertor(uint32_t divisor);
// Seconds since 1970-01-01 00:00 UTC.
RUVELO_EXPORT IConvertor* dateConvertor();
// Relative: the value is ticks since the router booted in units of 1/divisor second
// (added to the boot time in hundredths); GMT offset: shown in the router's time zone.
RUVELO_EXPORT IConvertor* dateAndTimeConvertor(unsigned char relative, uint32_t divisor,
                                               unsigned char gmtOffset);
RUVELO_EXPORT IConvertor* clockDateConvertor();
RUVELO_EXPORT IConvertor* clockTimeConvertor();
// Signed 32-bit, seconds east of UTC.
RUVELO_EXPORT IConvertor* timezoneConvertor();

// "%b/%d/%Y %H:%M:%S" (UTC, C locale) of a moment; without the time when withTime is
// false and the time of day is 00:00:00. Empty when the moment cannot be converted.
RUVELO_EXPORT string dateText(uint64_t seconds, bool withTime);
// mon/day/year (1970 to 2105, Gregorian leap years) into seconds since 1970.
RUVELO_EXPORT bool readDate(const string& text, uint32_t* seconds);
// H:M:S within a day.
RUVELO_EXPORT bool readTime(const string& text, uint32_t* seconds);
// A date, optionally followed by a blank and a time.
RUVELO_EXPORT bool readDateAndTime(const string& text, uint32_t* seconds);
