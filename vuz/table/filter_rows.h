#pragma once
// The filter rows of a table's filter bar as the saved table layout sees them: what each
// row holds, and a way to give rows back their saved column, operator and value.
#include <stdint.h>

#include "foundation/string.h"

class IFilterRows {
public:
    virtual ~IFilterRows() {}
    virtual uint32_t filterRowCount() = 0;
    // The row's column name ("" when none is chosen), operator key (-1 when none is
    // chosen) and value text.
    virtual void getFilterRow(uint32_t row, string& column, int32_t& op, string& value) = 0;
    // Adds empty rows until there are at least count.
    virtual void ensureFilterRows(uint32_t count) = 0;
    // Selects the column named column; when no column has that name the row keeps its
    // column and ignores the rest. Otherwise selects op (when not -1), rebuilds the value
    // editor for the column and puts value into it.
    virtual void loadFilterRow(uint32_t row, const string& column, int32_t op, const string& value) = 0;
    // Shows the bar, lays the table out and applies the rows.
    virtual void showAndApply() = 0;
};
