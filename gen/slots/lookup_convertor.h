#pragma once
// The text of an object looked up in another map: the object's "src" slot names the
// key, the looked-up map's objects give "dst" (their key) and "val" (the text shown).
// The value it formats is the object's record; it only formats (parsing does nothing,
// the value always counts as set). While it has listeners it keeps a table from key to
// text, rebuilt whenever the map changes.
#include <stdint.h>

#include "foundation/export.h"

class CType;
class IConvertor;

// A new convertor (count 0) over the map at the path (copied); the names are copied;
// `type` is the type of the objects it formats.
RUVELO_EXPORT IConvertor* lookupConvertor(CType* type, const uint32_t* path, const char* src, const char* dst,
                                          const char* val);
