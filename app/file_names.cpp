/*
 * Decides whether a name from elsewhere can be written as one plain entry of a folder. Characters
 * and the ending are checked first; then the part before the first point is compared with the
 * device names, whatever its case.
 */
#include "app/file_names.h"

#include <ctype.h>
#include <string.h>

namespace {
// Upper-cases a but not b, so b must be given in capitals.
bool equalsNoCase(const char* a, uint32_t length, const char* b)
{
    if (strlen(b) != length)
        return false;
    for (uint32_t i = 0; i < length; ++i)
        if (toupper((unsigned char)a[i]) != (unsigned char)b[i])
            return false;
    return true;
}
}  // namespace

bool isDeviceFileName(const string& name)
{
    // Windows opens the device for the bare name and for the name with any extension.
    uint32_t stem = name.find('.');
    if (stem == string::npos)
        stem = name.length();
    // In "nul .txt" the point is at 4; dropping the blank leaves a stem of 3, which matches NUL.
    while (stem > 0 && name.c_str()[stem - 1] == ' ')
        --stem;
    const char* t = name.c_str();
    static const char* const fixed[] = {"CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$", "CLOCK$"};
    for (const char* d : fixed)
        if (equalsNoCase(t, stem, d))
            return true;
    if (stem == 4 && (equalsNoCase(t, 3, "COM") || equalsNoCase(t, 3, "LPT")) && t[3] >= '0' && t[3] <= '9')
        return true;
    return false;
}

bool isSafeFileName(const string& name)
{
    uint32_t n = name.length();
    if (n == 0)
        return false;
    const char* t = name.c_str();
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)t[i];
        if (c < 0x20 || c == 0x7F || strchr("/\\:*?\"<>|", c))
            return false;
    }
    // "." and ".." end in a point as well.
    if (t[n - 1] == '.' || t[n - 1] == ' ')
        return false;
    return !isDeviceFileName(name);
}
