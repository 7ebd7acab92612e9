/*
 * Skips blanks and a sign, settles the base, then gathers the digits in 64 bits so that a value
 * beyond 32 bits is noticed before the result is narrowed.
 */
#include "gen/holders/strtoul32.h"

namespace {
int digitValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'Z')
        return c - 'A' + 10;
    // Not below any base up to 36, so the terminating NUL ends the digit loop.
    return 99;
}

bool isBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}
}

uint32_t strtoul32(const char* text, int base)
{
    if (!text)
        return 0;
    const char* p = text;
    while (isBlank(*p))
        ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') {
        negative = *p == '-';
        ++p;
    }
    // "0x" counts as a prefix only when a hex digit follows; otherwise the 0 is the number.
    if ((base == 0 || base == 16) && p[0] == '0' && (p[1] == 'x' || p[1] == 'X') && digitValue(p[2]) < 16) {
        p += 2;
        base = 16;
    } else if (base == 0) {
        base = p[0] == '0' ? 8 : 10;
    }
    uint64_t value = 0;
    bool overflow = false;
    for (; digitValue(*p) < base; ++p) {
        value = value * (uint32_t)base + (uint32_t)digitValue(*p);
        if (value > 0xFFFFFFFFu) {
            overflow = true;
            // Clamping keeps the next step within 64 bits however many digits follow; from here on
            // the flag alone decides the result.
            value = 0xFFFFFFFFu;
        }
    }
    if (overflow)
        return 0xFFFFFFFFu;
    uint32_t result = (uint32_t)value;
    return negative ? (uint32_t)(0u - result) : result;
}
