#pragma once
// A resolved type as text: its keys, every slot with its kind, value, offset
// (counted from the end of the object header, so dumps agree across builds),
// field id and packer lists, the conditions and the colours. What the golden
// tests compare and what to read when a descriptor misbehaves.
#include "foundation/export.h"
#include "foundation/string.h"

class CType;
class CMap;

RUVELO_EXPORT string dumpType(CType* type);
// The map container's own keys, its generic name, selector and subtypes.
RUVELO_EXPORT string dumpMap(CMap* map);
