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
#include "vuz/view/view_factories.h"

class IConvertor;

