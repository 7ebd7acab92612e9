#pragma once
// The one way a descriptor's field becomes a slot: the factory reads the object's
// "type" and makes the kind's slot, or for "cond" a slot condition.
#include "foundation/export.h"

struct JSNode;
class Slot;
class SlotCondition;

// A new slot (count 0) or null. A "cond" object fills the condition place when one
// is given (the result is then null); "networkmap" is accepted and ignored; an
// unknown keyword is logged and refused.
RUVELO_EXPORT Slot* readSlot(const JSNode* node, SlotCondition** condition);
