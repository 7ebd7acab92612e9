#pragma once
// Views over a value taken from an enumeration: a drop-down list of names (enum view), a
// group of radio buttons (radio view) and a grid of check boxes over a bit set (small-set
// view). They follow the common view behaviour; what each does differently is said at
// its factory.
#include <stdint.h>

#include "foundation/enum.h"
#include "foundation/export.h"
#include "foundation/member.h"
#include "foundation/string.h"
#include "vuz/view/view.h"

class IConvertor;

// A non-editable combo box over the enumeration, for a u32 value. A stored value that is
// not in the list shows the first choice in blue (written on commit), or with noFallback
// nothing, with the label red and the view invalid. The list may change while shown.
RUVELO_EXPORT IView* enumView(string const& name, uint32_t* value, IEnum* enumeration, bool sortByName,
                              bool noFallback);
// One radio button per value of the enumeration, in its order, in a flow pane; framed:
// inside a framed pane titled with the name. A value without a button keeps the
// previous selection; with none ever selected commit writes 0xFFFFFFFF.
RUVELO_EXPORT IView* radioView(string const& name, uint32_t* value, IEnum* enumeration, bool framed);
// One check box per value (a bit number) of the enumeration, `columns` to a row (0: all
// in one row). The pair's first mask holds the bits set, the second the bits known to be
// clear; commit leaves bits without a box as they were. An empty enumeration shows no
// boxes until it fills.
RUVELO_EXPORT IView* smallSetView(string const& name, NumberPair* value, IEnum* enumeration, bool unused,
                                  uint32_t columns, bool alignFirstRow);
// An editable combo box over the enumeration whose text the convertor formats, checks and
// parses; width is the least width in characters (0: the default). With followEnum a
// value that is not among the names shows the first name (written on commit) and an
// untouched view follows the enumeration's changes. The text form edits a string, the
// numeric form a u32 (and tells its listeners the number being typed).
RUVELO_EXPORT IView* comboView(string const& name, string* value, IConvertor* convertor, IEnum* enumeration,
                               bool sortByName, uint32_t width, bool followEnum);
RUVELO_EXPORT IView* comboView(string const& name, uint32_t* value, IConvertor* convertor, IEnum* enumeration,
                               bool sortByName, uint32_t width, bool followEnum);
// A link showing the value's name; a click opens the referenced object's window when the
// enumeration is an object map, and does nothing otherwise.
RUVELO_EXPORT IView* linkView(string const& name, uint32_t* value, IEnum* enumeration);
