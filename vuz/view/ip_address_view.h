#pragma once
// The IPv4-address view: an address in an IP address edit that also accepts a host
// name, looked up in the background when the view's group validates or when the edit
// loses the focus.
#include <stdint.h>

#include "foundation/export.h"
#include "vuz/convertor/convertor.h"
#include "vuz/view/view.h"

RUVELO_EXPORT IView* ipAddressView(string const& name, uint32_t* value, IConvertor* convertor);

// Host-name look-ups started by IPv4-address views and not answered yet, those whose
// view has let go included: each keeps its answer buffer until Winsock is done with it.
RUVELO_EXPORT unsigned pendingHostLookups();
