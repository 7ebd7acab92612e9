#pragma once
// The IPv4-address view: an address in an IP address edit that also accepts a host
// name, looked up in the background when the view's group validates or when the edit
// loses the focus.
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"
#include "vuz/view/view_factories.h"

