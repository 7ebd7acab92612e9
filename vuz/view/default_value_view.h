#pragma once
// The default-value view: an optional value that is either left to the router's
// default (the default card, with "Provide new value") or provided by the user (the
// editor card: the inner view, with "Set to default"). Which card shows comes from a
// presence byte or from the convertor's notion of an unset value.
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

