#pragma once
// Display-only convertors of counters the router reports: bit rates, byte counts, sizes
// in KiB and numbers written in groups of three digits.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"
#include "vuz/convertor/convertor.h"

// Binary steps (1 kbps = 1024 bit/s) rounded to hundredths; empty for 0.
RUVELO_EXPORT string bitrate2string(const char* prefix, uint32_t bitsPerSecond);
RUVELO_EXPORT string bytes2string(uint32_t bytes);

RUVELO_EXPORT IConvertor* bitrateConvertor();
RUVELO_EXPORT IConvertor* bigBitrateConvertor();
RUVELO_EXPORT IConvertor* bytesConvertor();
RUVELO_EXPORT IConvertor* kbytesConvertor();
RUVELO_EXPORT IConvertor* bigBytesConvertor();
RUVELO_EXPORT IConvertor* decimalConvertor();
RUVELO_EXPORT IConvertor* bigDecimalConvertor();
