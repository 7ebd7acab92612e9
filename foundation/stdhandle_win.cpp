// The standard handles of Windows.
#include "foundation/stream.h"
#include <windows.h>

void* standardHandle(uint32_t stdHandleId)
{
    return GetStdHandle(static_cast<DWORD>(stdHandleId));
}

// A null handle, as GetStdHandle gives a process without standard handles, counts as a failed
// write; the result may be below n.
int32_t writeStandardHandle(void* handle, const char* bytes, uint32_t n)
{
    DWORD written = 0;
    if (!handle || handle == INVALID_HANDLE_VALUE || !WriteFile(handle, bytes, n, &written, nullptr))
        return -1;
    return static_cast<int32_t>(written);
}
