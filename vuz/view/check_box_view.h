#pragma once
// Views of booleans and of two views together: the check-box view (the box carries the
// field's name and colours its own text), the read-only check-box view, the negation
// view (a "Not" box before another view) and the pair view (two views side by side
// with a separator text).
#include "foundation/export.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

