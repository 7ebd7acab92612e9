/*
 * Packs a version text into one 32-bit key by reading it left to right, each helper moving the
 * shared pointer past what it accepted, so that two versions compare as plain integers.
 */
#include "app/version.h"

#include <stdlib.h>
#include <string.h>

namespace {
// A number read as strtol reads it (leading blanks and a sign accepted); false
// without a digit.
bool readNumber(const char*& p, long* value)
{
    char* end = nullptr;
    long v = strtol(p, &end, 10);
    if (end == p)
        return false;
    *value = v;
    p = end;
    return true;
}

bool startsWith(const char*& p, const char* word)
{
    size_t n = strlen(word);
    if (strncmp(p, word, n) != 0)
        return false;
    p += n;
    return true;
}
}  // namespace

uint32_t parseVersion(const string& text)
{
    string copy(text);
    const char* p = copy.c_str();
    long major = 0, minor = 0, patch = 0;
    if (!readNumber(p, &major) || *p != '.')
        return 0;
    ++p;
    if (!readNumber(p, &minor))
        return 0;
    if (*p == '.') {
        ++p;
        if (!readNumber(p, &patch))
            return 0;
    }
    // A plain version counts as final: 'f' sorts above 'a', 'b' and 'c', so 6.49rc1 comes before
    // 6.49.
    uint32_t letter = 'f';
    uint32_t low = (uint32_t)patch;
    if (*p == 0) {
    } else if (startsWith(p, "alpha")) {
        letter = 'a';
    } else if (startsWith(p, "beta")) {
        letter = 'b';
    } else if (startsWith(p, "rc")) {
        letter = 'c';
    } else if (startsWith(p, "final")) {
        letter = 'f';
    } else if (startsWith(p, "test")) {
        if (*p != 0)
            return 0;
        low |= 0x80;
    } else {
        return 0;
    }
    if (*p != 0) {
        // The number after a kind shares the low byte with the patch, so only one of them may be
        // nonzero.
        if (patch != 0)
            return 0;
        long number = 0;
        const char* start = p;
        if (!readNumber(p, &number) || *p != 0 || p == start)
            return 0;
        low = (low & 0x80) | (uint32_t)number;
    }
    // 6.49rc1 gives 0x06316301 and 6.49 gives 0x06316600.
    return ((uint32_t)major << 24) | ((uint32_t)minor << 16) | (letter << 8) | low;
}
