#pragma once
// The general-purpose record packer: an ordered list of field bindings read on
// unpack and a second list of those also written on pack.
#include "foundation/export.h"
#include "foundation/packer.h"

// A new group with no bindings and a count of 0.
RUVELO_EXPORT IPacker* createPacker();
