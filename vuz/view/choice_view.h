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
