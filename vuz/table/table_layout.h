#pragma once
// A table's layout in its settings record: what the user changed of the columns (width,
// visibility, place, sort keys), the view modes and the filter rows. Only what differs
// from the defaults is written, and columns are named by a 16-bit hash of their name, so
// a layout still loads after a newer descriptor added or removed columns.
//
// Values (little-endian):
//   "cols"    6-byte records, one per changed column in column order: u16 name hash;
//             a byte of visibility (bits 0-1: 0 hidden, 1 shown, 2 unchanged), sort rank
//             (bits 2-4, 7 = none), direction (bit 5, 1 ascending) and the width's low two
//             bits (bits 6-7); a byte of width >> 2; u16 0. The 10-bit width is at 96 DPI,
//             1023 = the default; 1022 = an escape record (u16 0, u16 width, u16 0) follows.
//   "order"   4-byte records: u16 hash of a moved column, u16 hash of the one before it.
//   "mode"    u32: bit 0 strict order, 1 detail mode, 2 categories, 3 the comment column,
//             4 the comment display was chosen for this table.
//   "filters" u32 ids of settings records, one per filter row, each holding "col" (the
//             column name), "op" (u32 operator key) and "val" (the value text).
// Platform-free.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

class IFilterRows;
class IMessage;
class TableModel;

enum : uint32_t {
    LAYOUT_WIDTH_DEFAULT = 1023,
    LAYOUT_WIDTH_ESCAPE = 1022,
    LAYOUT_RANK_NONE = 7,
    LAYOUT_SORT_KEYS = 4,
    LAYOUT_MODE_STRICT = 1,
    LAYOUT_MODE_DETAIL = 2,
    LAYOUT_MODE_CATEGORIES = 4,
    LAYOUT_MODE_COMMENT_COLUMN = 8,
    LAYOUT_MODE_COMMENTS_LOCAL = 16,
    // Filter rows a loaded layout may ask for: each row is several windows, and the
    // settings file may be damaged or come from elsewhere.
    LAYOUT_MAX_FILTER_ROWS = 32,
};

// The hash that names a column in "cols" and "order"; never 0 (0 marks an escape record).
RUVELO_EXPORT uint16_t columnNameHash(const string& name);

// What loading asks of the table's window besides the model.
class RUVELO_EXPORT TableLayoutHost {
public:
    virtual ~TableLayoutHost();
    // Sets detail mode and the category bands from a loaded "mode", as the table's own
    // switches do: besides the model's flags the window measures and lays out its rows
    // again with the row it had in view kept there. Without a host the model's setters
    // are used.
    virtual void applyViewModes(bool detailMode, bool showCategories) = 0;
};

// Writes "cols", "order" and "mode"; with filter rows also "filters" and the rows'
// records, made with flags + 1 (ids already in "filters" are reused).
RUVELO_EXPORT void saveTableLayout(TableModel& model, IMessage* layout, IFilterRows* rows, uint32_t flags);

// Applies a saved layout: "mode", then (when present) "cols", the sort keys, "order", and
// with filter rows the "filters". Column device widths are the widths scaled to dpi.
// Malformed values are skipped record by record; nothing in the record can stop the
// program.
RUVELO_EXPORT void loadTableLayout(TableModel& model, IMessage* layout, IFilterRows* rows, int32_t dpi,
                                   TableLayoutHost* host);
