#pragma once
// The registry of slot kinds: every keyword of the descriptor language's fields,
// the family (file) whose class implements it, and its descriptor constructor.
// A kind is one class with all its operations, so what a keyword does in the
// record, on the wire and on screen is found in one place. Kinds whose family is
// not in the tree yet have no constructor: the factory refuses them with a log
// line, so a descriptor loses those fields only.
#include <stdint.h>

#include "foundation/export.h"

struct JSNode;
class Slot;

typedef Slot* (*SlotMaker)(const JSNode* node);

struct SlotKind {
    const char* keyword;
    const char* family;  // "string", "number", "address", ...
    SlotMaker make;      // null while the family is not built
};

// The kind of a keyword (whole, case-sensitive match), or null.
RUVELO_EXPORT const SlotKind* findSlotKind(const char* keyword);
// The whole table, in the order of the families.
RUVELO_EXPORT const SlotKind* slotKinds(uint32_t& count);
