#pragma once
// What the slot base classes use of the descriptor enumerations: a text slot owns
// the enumeration of its "values" key and deletes it with itself.
#include "gen/holders/cenum.h"
