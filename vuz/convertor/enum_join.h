#pragma once
// Enumerations made of other enumerations: one with a default value in front, and
// the join of two. Both follow their inner enumerations' changes.
#include <stdint.h>

#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/string.h"

// The default id first, named by the default name, then the inner values (the
// inner enumeration may be null: the default alone). A new enumeration (count 0).
RUVELO_EXPORT IEnum* defaultEnum(IEnum* inner, uint32_t defaultId, const string& defaultName);
// The first one's values, then the second's; a value's name, second text and flag
// come from the first that knows the value; the change sources are merged. Either
// may be null.
RUVELO_EXPORT IEnum* joinEnums(IEnum* first, IEnum* second);
