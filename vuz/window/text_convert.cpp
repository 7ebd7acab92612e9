/*
 * Converts between UTF-8 and UTF-16 by calling the Windows conversion twice, once without a buffer
 * to learn the length and once to fill a buffer of that size.
 */
#include "vuz/window/text_convert.h"

#include <windows.h>

vector<wchar_t> utf8ToWide(string const& text)
{
    vector<wchar_t> out;
    int n = text.length() ? MultiByteToWideChar(CP_UTF8, 0, text.c_str(), (int)text.length(), nullptr, 0) : 0;
    // Empty or failed input still leaves one zero unit.
    out.resize((unsigned)(n > 0 ? n : 0) + 1, 0);
    if (n > 0)
        MultiByteToWideChar(CP_UTF8, 0, text.c_str(), (int)text.length(), &out[0], n);
    return out;
}

string wideToUtf8(wchar_t const* text, int units)
{
    if (units <= 0)
        return string();
    int n = WideCharToMultiByte(CP_UTF8, 0, text, units, nullptr, 0, nullptr, nullptr);
    if (n <= 0)
        return string();
    vector<char> buf;
    buf.resize((unsigned)n, 0);
    WideCharToMultiByte(CP_UTF8, 0, text, units, &buf[0], n, nullptr, nullptr);
    return string(&buf[0], (unsigned)n);
}
