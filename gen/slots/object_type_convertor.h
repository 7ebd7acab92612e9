#pragma once
// The type of an object as text: the title of the object's own type. A generic map's
// rows are objects of its subtypes while the columns come from the parent type, so
// the title is read from each object, not from the type the slot was realized in.
#include "foundation/export.h"

class CType;
class IConvertor;

// A new convertor (count 0). With `recordsAreObjects` the value it formats is a record
// that starts with its object (records of a type's own objects); otherwise (element
// records of a list) there is no object to ask and `fallback`'s title is shown.
RUVELO_EXPORT IConvertor* objectTypeConvertor(CType* fallback, bool recordsAreObjects);
