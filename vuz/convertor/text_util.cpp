/*
 * Formats text printf-style, reads numbers out of bounded texts, and converts time intervals
 * between a count of units and their text. The readers return false on failure and write their
 * result only on success, so the caller's variable survives bad input. Interval reading tries a
 * plain decimal first, then the clock form through a small cursor, and hands the seconds part back
 * to the decimal reader. Nothing is kept between calls.
 */
#include "vuz/convertor/text_util.h"

#include <ctype.h>
#include <stdarg.h>
#include <stdio.h>
#include <stdlib.h>

// Formats into a stack buffer first and allocates a full-size string only for long results; a
// formatting error gives an empty string.
string cformat(const char* format, ...)
{
    char small[128];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(small, sizeof small, format, args);
    va_end(args);
    if (n < 0)
        return string();
    // vsnprintf returns the length without the NUL, so 127 characters still fit here and 128 do
    // not.
    if (static_cast<unsigned>(n) < sizeof small)
        return string(small, static_cast<uint32_t>(n));
    string out(static_cast<uint32_t>(n), '\0');
    // The first pass used up the argument list, so it is started again. The size n + 1 lets the
    // closing NUL land just past the n characters, where the string must have room for it.
    va_start(args, format);
    vsnprintf(out.data(), static_cast<size_t>(n) + 1, format, args);
    va_end(args);
    return out;
}

bool plainText(const string& text)
{
    for (uint32_t i = 0; i < text.size(); ++i)
        if (text[i] == 0)
            return false;
    return true;
}

bool readU32(const string& text, unsigned radix, uint32_t* out)
{
    if (!plainText(text))
        return false;
    const char* s = text.c_str();
    char* end = nullptr;
    // Too large a number comes back as the 64-bit maximum, and so does "-1", so the one upper
    // bound refuses both.
    unsigned long long v = strtoull(s, &end, static_cast<int>(radix));
    if (end != s + text.size() || v > 0xFFFFFFFFull)
        return false;
    *out = static_cast<uint32_t>(v);
    return true;
}

bool readI32(const string& text, int32_t* out)
{
    if (!plainText(text))
        return false;
    const char* s = text.c_str();
    char* end = nullptr;
    // strtoll clamps to the 64-bit limits on overflow, which the 32-bit range test then refuses.
    long long v = strtoll(s, &end, 10);
    if (end != s + text.size() || v < INT32_MIN || v > INT32_MAX)
        return false;
    *out = static_cast<int32_t>(v);
    return true;
}

bool readDigits64(const string& text, uint64_t* out)
{
    // Here an empty text is an error, not 0 as in the strtoull reader, and the digit test refuses
    // signs and blanks.
    if (text.empty())
        return false;
    uint64_t v = 0;
    for (uint32_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        if (c < '0' || c > '9')
            return false;
        v = v * 10 + static_cast<unsigned>(c - '0');
    }
    *out = v;
    return true;
}

int fractionWidth(uint32_t divisor)
{
    int width = 0;
    while (divisor >= 10) {
        divisor /= 10;
        ++width;
    }
    return width;
}

bool readDecimal(const string& text, uint32_t scale, int64_t* out)
{
    if (!plainText(text))
        return false;
    const char* s = text.c_str();
    const char* last = s + text.size();
    char* end = nullptr;
    long long n = strtoll(s, &end, 10);
    // Kept to 32-bit magnitudes so n times the scale stays within 64 bits.
    if (n < -0xFFFFFFFFll || n > 0xFFFFFFFFll)
        return false;
    int64_t result = static_cast<int64_t>(n) * scale;
    const char* p = end;
    if (p == last) {
        *out = result;
        return true;
    }
    if (*p != '.' || scale <= 1)
        return false;
    ++p;
    int64_t f = 0;
    // Each digit read takes a factor of ten off the scale, and what remains pads the missing
    // digits: "1.5" at scale 100 gives f = 5 with 10 remaining, so 50, and 150 in total.
    uint32_t remaining = scale;
    while (p < last && remaining > 1) {
        if (*p < '0' || *p > '9')
            return false;
        f = f * 10 + (*p - '0');
        remaining /= 10;
        ++p;
    }
    f *= remaining;
    // The sign is that of the number, after any leading white space ("-0.5").
    const char* first = s;
    while (first < last && isspace(static_cast<unsigned char>(*first)))
        ++first;
    // The integer part cannot supply the sign, since "-0" has already been read as plain 0.
    if (first < last && *first == '-')
        f = -f;
    *out = result + f;
    return true;
}

// 12345 with divisor 100 splits into f = 45 and 123 seconds, giving 00:02:03.45; 90061 with
// divisor 1 gives 1d 01:01:01. The fraction is zero-padded to the width of the divisor, so 5
// hundredths show as .05.
string intervalText(uint32_t v, uint32_t divisor)
{
    uint32_t f = 0;
    if (divisor >= 2) {
        f = v % divisor;
        v /= divisor;
    }
    uint32_t days = 0;
    if (v >= 86400) {
        days = v / 86400;
        v %= 86400;
    }
    string text = cformat("%2.2u:%2.2u:%2.2u", v / 3600, (v / 60) % 60, v % 60);
    if (days)
        text = cformat("%ud %s", days, text.c_str());
    if (f)
        text += cformat(".%0*u", fractionWidth(divisor), f);
    return text;
}

namespace {

// A scanf-like cursor over a bounded text: %u (white space skipped, digits only) and
// literal characters.
struct Scan {
    const char* p;
    const char* end;

    void skipSpace()
    {
        while (p < end && isspace(static_cast<unsigned char>(*p)))
            ++p;
    }
    bool number(uint64_t* out)
    {
        skipSpace();
        if (p == end || *p < '0' || *p > '9')
            return false;
        uint64_t v = 0;
        while (p < end && *p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<unsigned>(*p - '0');
            // Tested after each digit, so v is below 2^32 before the next multiplication and a
            // long run of digits cannot wrap.
            if (v > 0xFFFFFFFFull)
                return false;
            ++p;
        }
        *out = v;
        return true;
    }
    bool literal(char c)
    {
        if (p == end || *p != c)
            return false;
        ++p;
        return true;
    }
    // %s: white space skipped, then the run of non-blank characters (at least one).
    bool word(string* out)
    {
        skipSpace();
        const char* start = p;
        while (p < end && !isspace(static_cast<unsigned char>(*p)))
            ++p;
        if (p == start)
            return false;
        out->assign(start, p);
        return true;
    }
};

}  // namespace

bool readInterval(const string& text, uint32_t divisor, uint32_t* out)
{
    if (!plainText(text))
        return false;
    int64_t plain = 0;
    // Takes plain seconds such as "90". A clock text stops this reader at its colon or 'd' and
    // goes on to the forms below, while a positive value beyond 32 bits is refused at once.
    if (readDecimal(text, divisor, &plain)) {
        if (plain >= 0 && plain <= 0xFFFFFFFFll) {
            *out = static_cast<uint32_t>(plain);
            return true;
        }
        if (plain >= 0)
            return false;
    }
    uint64_t days = 0, hours = 0, minutes = 0;
    string rest;
    Scan a = {text.c_str(), text.c_str() + text.size()};
    bool matched = a.number(&days) && a.literal('d') && (a.skipSpace(), true) && a.number(&hours) &&
                   a.literal(':') && a.number(&minutes) && a.literal(':') && a.word(&rest);
    if (!matched) {
        // The failed attempt may have stored the hours of "12:30:00" as days before missing the
        // 'd', so days is cleared and a new cursor starts from the beginning.
        days = 0;
        Scan b = {text.c_str(), text.c_str() + text.size()};
        matched = b.number(&hours) && b.literal(':') && b.number(&minutes) && b.literal(':') && b.word(&rest);
    }
    if (!matched)
        return false;
    int64_t seconds = 0;
    if (!readDecimal(rest, divisor, &seconds) || seconds < 0)
        return false;
    // "1d 02:03:04.5" with divisor 10 gives 1563 minutes, so whole = 93780; with 45 units from the
    // seconds part the value is 937845. Bounding whole first keeps its product with the divisor
    // within 64 bits.
    uint64_t whole = (days * 1440 + hours * 60 + minutes) * 60;
    if (whole > 0xFFFFFFFFull)
        return false;
    uint64_t value = static_cast<uint64_t>(divisor) * whole + static_cast<uint64_t>(seconds);
    if (value > 0xFFFFFFFFull)
        return false;
    *out = static_cast<uint32_t>(value);
    return true;
}

int32_t decadeCategory(uint64_t value)
{
    if (value <= 10)
        return 10;
    if (value <= 100)
        return 100;
    if (value <= 1000)
        return 1000;
    if (value <= 10000)
        return 10000;
    return -1;
}
