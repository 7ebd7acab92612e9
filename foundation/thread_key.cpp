// Other systems: the thread's own handle, distinct while the thread lives. The
// Windows build has its own (thread_key_win.cpp).
#ifndef _WIN32
#include "foundation/thread_key.h"

#include <pthread.h>

uintptr_t currentThreadKey()
{
    return (uintptr_t)pthread_self();
}
#endif
