// Windows: the thread id, which the thread's own environment block holds.
#include "foundation/thread_key.h"

#include <windows.h>

uintptr_t currentThreadKey()
{
    return GetCurrentThreadId();
}
