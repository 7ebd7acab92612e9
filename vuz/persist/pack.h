#pragma once
// How numbers, arrays and rectangles are kept as settings values (all
// little-endian). The unpack functions return false for a null value (an absent
// key) and leave `out` as it was.
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/string.h"
#include "foundation/vector.h"

RUVELO_EXPORT string packData(string const& s);
RUVELO_EXPORT string packData(unsigned v);
RUVELO_EXPORT bool unpackData(string* value, string& out);
// The value as a 4-byte number: false for a null value or another length.
RUVELO_EXPORT bool unpackData(string* value, unsigned& out);

// 2 bytes per element (its low 16 bits); a trailing odd byte is ignored.
RUVELO_EXPORT string packArray16(vector<unsigned> const& v);
RUVELO_EXPORT bool unpackArray16(string* value, vector<unsigned>& out);
// 1 byte per element (its low 8 bits).
RUVELO_EXPORT string packArray8(vector<unsigned> const& v);
RUVELO_EXPORT bool unpackArray8(string* value, vector<unsigned>& out);

// 8 bytes: left, top, right, bottom as signed 16-bit numbers.
RUVELO_EXPORT string packRect(Rect const& r);
// False, with out unchanged, for a null value or a length other than 8.
RUVELO_EXPORT bool unpackRect(string* value, Rect& out);
