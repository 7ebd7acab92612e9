#pragma once
// The last 16 messages seen by the window procedure, kept for post-mortem
// inspection in a debugger or crash dump.
#include <windows.h>
#include <stdint.h>

#include "foundation/export.h"

struct MessageRecord {
    HWND handle;
    uint32_t message;
    uint64_t wParam;
    int64_t lParam;
};

enum { MESSAGE_HISTORY_SIZE = 16 };

// Copies the ring in order from the oldest to the newest entry.
RUVELO_EXPORT void copyMessageHistory(MessageRecord out[MESSAGE_HISTORY_SIZE]);
