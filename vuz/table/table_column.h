#pragma once
// ITableColumn: how one table column shows, orders and groups its cells. "object" is the
// row's object (for member-bound columns the record that holds the field). The painter
// draws a cell from cellText, alignment and, for bar kinds, barFraction/historyBars; it
// shows tooltipText in a tooltip.
//
// Every operation that produces text (the cell, the tooltip, a joined column, sorting by
// text, the category band) goes through getText/categoryName of the column itself, so a
// column that masks its text (the secret column) is masked everywhere.
#include <stdint.h>

#include <vector>

#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/geometry.h"
#include "foundation/member.h"
#include "foundation/string.h"

class IConvertor;

// One bar of a history-bars cell, in the cell's coordinates.
struct RUVELO_EXPORT CellBar {
    Rect rect;
    Color colour;
};

class RUVELO_EXPORT ITableColumn : public virtual IBase {
public:
    ~ITableColumn() override;
    // True for kinds whose value is normally present.
    virtual bool isAlwaysShown() = 0;
    virtual bool isSet(IBase* object) = 0;
    virtual string getText(IBase* object) = 0;
    virtual bool less(IBase* a, IBase* b) = 0;
    // -1, 0 or 1 as less orders a and b, asked once where a sort would ask less both ways
    // round. A column that overrides less overrides this too, unless it keeps this one.
    virtual int32_t order(IBase* a, IBase* b);
    // Fires when cell texts may change; null when nothing can.
    virtual IEventSource* changeSource() = 0;
    // Category number for bands, -1 = none.
    virtual int32_t category(IBase* object) = 0;
    virtual string categoryName(IBase* object) = 0;
    // 0 the GUI font, 1 bold, 2 italic.
    virtual int32_t textStyle(IBase* object);
    virtual IConvertor* getConvertor();
    virtual bool leftAligned();
    // The tooltip text for the cell; textFits tells whether the cell text fits its cell.
    // Empty = no tooltip.
    virtual string tooltipText(IBase* object, bool textFits);
    // The convertor's note on the cell text, for tooltips of joined columns; "" = none.
    virtual string hintText(IBase* object);
    // Bar kinds: the share of the bar part to fill, 0 to 1; negative = a text-only cell.
    virtual double barFraction(IBase* object);
    // Whether the cell is drawn greyed (a flag-gated column whose byte is 2).
    virtual bool greyed(IBase* object);
    // History-bar kinds: the bars to draw into the cell (which the painter has already
    // narrowed); false for kinds that draw text, so the painter draws the text instead.
    virtual bool historyBars(IBase* object, const Rect& cell, std::vector<CellBar>& bars);
    // The column shows a secret (a password): what the user types to filter on it is
    // never written to the settings file.
    virtual bool isSecret();
};

// Factories (count 0). Member-bound kinds read the field at member.offset in the object,
// which must then be the record itself.
RUVELO_EXPORT ITableColumn* textColumn(const member& field, IConvertor* convertor, bool leftAligned);
RUVELO_EXPORT ITableColumn* setTextColumn(const member& field, IConvertor* convertor, bool leftAligned);
// The field must be one byte wide; a wider one is logged and the column shows nothing.
RUVELO_EXPORT ITableColumn* flagGatedColumn(const member& field, ITableColumn* inner);
RUVELO_EXPORT ITableColumn* joinedColumn(ITableColumn* first, ITableColumn* second, const string& separator);
RUVELO_EXPORT ITableColumn* numberBarColumn(const member& field, uint32_t divisor, int32_t offset,
                                            uint32_t maximum);
// Shows "*****" while passwords are hidden (the convertor host's switch).
RUVELO_EXPORT ITableColumn* secretColumn(const member& field, IConvertor* convertor);

// Small bars of the latest values of an array field (vector<unsigned int>, mbr_type_Array;
// another type is logged and the column shows nothing). A value c = offset + element (the
// element read as signed, as the cell text shows it) takes the colour of the first of the
// count thresholds it is below, else the last colour; no colours: (63, 187, 239).
RUVELO_EXPORT ITableColumn* historyBarsColumn(const member& field, int32_t offset, uint32_t maximum,
                                              const int32_t* thresholds, const Color* colours,
                                              uint32_t count);

// The bucket of a number bar's percentage (5, 10, 30, 50 or 100).
RUVELO_EXPORT int32_t numberBarBucket(uint32_t percent);
