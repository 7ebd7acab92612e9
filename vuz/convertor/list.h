#pragma once
// listConvertor: a list field shown as one line ("1, 2, 3") through its element
// accessor and the element's own convertor; display-only (lists are edited with the
// list editor).
#include "foundation/export.h"
#include "vuz/convertor/accessor.h"
#include "vuz/convertor/convertor.h"

// onlySet: elements the element convertor calls unset are left out of the text.
RUVELO_EXPORT IConvertor* listConvertor(IArrayAccessor* accessor, IConvertor* element, unsigned char onlySet);
