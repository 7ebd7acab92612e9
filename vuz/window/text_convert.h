#pragma once
// UTF-8 <-> UTF-16 for the wide-character window calls.
#include "foundation/string.h"
#include "foundation/vector.h"

// The text as UTF-16, always ending in a NUL unit (so &result[0] is a C text).
vector<wchar_t> utf8ToWide(string const& text);
// UTF-16 units as UTF-8; empty when the conversion fails.
string wideToUtf8(wchar_t const* text, int units);
