#pragma once
// The "Comment" column's filter: "contains" and "contains not" on the comment the
// primary source gives an object, matched exactly (case-sensitive). An object without a
// comment never contains a text, so "contains not" keeps it.
#include <vector>

#include "foundation/export.h"
#include "vuz/convertor/filter.h"
#include "vuz/table/table_source.h"

class TableModel;

// The filter reads the model's sources when a condition is made; the condition keeps
// them. Never a hard filter. Count 0.
RUVELO_EXPORT IFilter* commentFilter(TableModel* model);
