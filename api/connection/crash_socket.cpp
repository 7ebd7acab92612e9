/*
 * Keeps one process-wide socket number, recorded through the setter and read back by the crash
 * filter, and formats numbers for the report without allocating.
 */
#include "api/connection/crash_report.h"

static uint64_t crashSocket = ~(uint64_t)0;

void setCrashSocket(uint64_t socket)
{
    crashSocket = socket;
}

uint64_t getCrashSocket()
{
    return crashSocket;
}

void resetCrashSocket(uint64_t socket)
{
    if (crashSocket == socket)
        crashSocket = ~(uint64_t)0;
}

void crashHex(uint64_t value, uint32_t digits, char* out)
{
    static const char hex[] = "0123456789abcdef";
    for (uint32_t i = 0; i < digits; ++i)
        out[digits - 1 - i] = hex[(value >> (4 * i)) & 0xF];
    uint32_t zeros = 0;
    // 0x1A in 8 digits has six leading zeros and becomes "_____ 1a".
    while (zeros < digits && out[zeros] == '0')
        ++zeros;
    for (uint32_t i = 0; i < zeros; ++i)
        out[i] = i + 1 == zeros ? ' ' : '_';
    // The final digit stays a digit, so zero reads as underscores and "0".
    out[digits - 1] = hex[value & 0xF];
}
