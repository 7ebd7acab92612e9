#pragma once
// The table side of slots: where a row object keeps its values, columns over a
// slot's value, and filters whose conditions test the row's record.
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/string.h"

class Slot;
class IFilter;
class ITableColumn;

// The record of a table row's object: a router object's own record, else the object.
RUVELO_EXPORT const void* rowRecord(IBase* object);
// A column over the slot (count 0): the inner column's cells, or the slot's value
// text without one; gated ones show only where the slot's condition lets it show,
// optional ones only where a value is set; a secret one follows Hide Passwords.
RUVELO_EXPORT ITableColumn* slotColumn(Slot* slot, ITableColumn* inner, bool gated, bool optional,
                                       bool textLike, bool secret, const string& inlinePostfix);
// The filter with conditions that test the row object's record (count 0; null for null).
RUVELO_EXPORT IFilter* recordFilter(IFilter* inner);
