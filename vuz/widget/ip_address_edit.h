#pragma once
// An edit for an IPv4 address whose tooltip shows the address in dotted form at
// once and, when a reverse lookup answers, the host name it resolves to.
#include "foundation/export.h"
#include "vuz/widget/text_edit.h"

RUVELO_EXPORT IWindow* createIPAddressEdit();

// Reverse lookups under way in the process (started and not yet answered),
// cancelled ones included: their buffers stay alive until Winsock is done.
RUVELO_EXPORT unsigned pendingAddressLookups();
