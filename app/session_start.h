#pragma once
// Turns a logged-in connection and a filled start message into a running session:
// the connection and login state installed, the router's descriptors loaded into
// services, its skin applied, the window that led here closed and the main window
// started.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/export.h"

class Connection;
class IDescriptorCache;
class IWindow;

// window, cache and connection are the connect window's (all null for a session
// handed over by a parent copy: they are rebuilt from the start message). True when
// the descriptors loaded: the window passed in is then gone and the main window
// runs. On false the window stays and everything the failed start registered is
// forgotten again. The caller's message is not changed.
RUVELO_EXPORT bool startSession(const nv::message& start, IWindow* window, IDescriptorCache* cache,
                                Connection* connection);

// How long a handed-over run, which has no window to cancel from, waits for its
// package downloads to move before it gives up and shows the error (a minute unless
// set; tests shorten it).
RUVELO_EXPORT void setDownloadStallLimit(uint32_t milliseconds);
