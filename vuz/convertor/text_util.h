#pragma once
// Text helpers shared by the convertor kinds: printf into a string and the number
// readers. Every reader works on the whole text given (a NUL inside it ends the text
// and then counts as trailing garbage) and never reads beyond it.
#include <stdint.h>
#include <string.h>

#include "foundation/string.h"

// printf into a new string (C locale).
string cformat(const char* format, ...)
#if defined(__GNUC__)
    __attribute__((format(printf, 1, 2)))
#endif
    ;

// The text holds no NUL before its end.
bool plainText(const string& text);

// strtoull in the radix over the whole text: leading white space and a sign are taken,
// an empty text reads 0, nothing may follow, the value is at most 0xFFFFFFFF.
bool readU32(const string& text, unsigned radix, uint32_t* out);
// strtoll base 10 over the whole text (empty reads 0), within signed 32 bits.
bool readI32(const string& text, int32_t* out);
// One or more decimal digits and nothing else, read as 64 bits (no overflow check).
bool readDigits64(const string& text, uint64_t* out);

// The width of the fraction of a divisor: the integer part of log10(divisor), by
// counting digits (0 for 0 and 1).
int fractionWidth(uint32_t divisor);

// Decimal reader of the fixed-point and interval kinds: a signed number with an
// optional fraction in units of 1/scale. False when unreadable or beyond 64 bits.
bool readDecimal(const string& text, uint32_t scale, int64_t* out);

// The interval text of v in units of 1/divisor second: [Nd ]HH:MM:SS[.fraction].
string intervalText(uint32_t v, uint32_t divisor);
// Seconds, or [Nd ]H:M:S with an optional fraction, into units of 1/divisor second.
bool readInterval(const string& text, uint32_t divisor, uint32_t* out);

// The smallest of 10, 100, 1000, 10000 that is at least the value, else -1.
int32_t decadeCategory(uint64_t value);

// Joins texts (string, C texts or characters) into a new string, sized once: a
// string grows exactly, so each piece appended to a short block would move it.
inline void appendAll(string&)
{}
template <class T, class... Rest>
void appendAll(string& out, const T& first, const Rest&... rest)
{
    out += first;
    appendAll(out, rest...);
}
inline uint32_t partLength(const string& part)
{
    return part.size();
}
inline uint32_t partLength(const char* part)
{
    return part ? static_cast<uint32_t>(strlen(part)) : 0;
}
inline uint32_t partLength(char)
{
    return 1;
}
template <class... Parts>
string concat(const Parts&... parts)
{
    uint32_t total = 0;
    for (uint32_t n : {partLength(parts)...})
        total += n;
    string out;
    out.reserve(total);
    appendAll(out, parts...);
    return out;
}
