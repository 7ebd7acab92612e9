#pragma once
// Views of booleans and of two views together: the check-box view (the box carries the
// field's name and colours its own text), the read-only check-box view, the negation
// view (a "Not" box before another view) and the pair view (two views side by side
// with a separator text).
#include "foundation/export.h"
#include "vuz/view/view.h"

RUVELO_EXPORT IView* checkBoxView(string const& name, bool* value);
RUVELO_EXPORT IView* readOnlyCheckBoxView(string const& name, bool* value);
// A negation flag before an inner view; the view has no name of its own.
RUVELO_EXPORT IView* notView(bool* flag, IView* inner);
// A negation flag alone, its box carrying the name.
RUVELO_EXPORT IView* notView(string const& name, bool* flag);
// Side by side in a balanced pane.
RUVELO_EXPORT IView* pairView(string const& name, IView* a, IView* b, string const& separator);
// In a flow pane; `noStretch` as the flow pane's flag.
RUVELO_EXPORT IView* pairView(string const& name, IView* a, IView* b, string const& separator,
                              bool noStretch);
