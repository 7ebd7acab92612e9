// Windows: the thread's environment block, read through the segment register
// without a call (every block the container heap hands out or takes back asks).
#include "foundation/thread_key.h"

#include <windows.h>

uintptr_t currentThreadKey()
{
    return (uintptr_t)NtCurrentTeb();
}
