// The standard handles of a POSIX host: Windows ids mapped to file descriptors.
#ifndef _WIN32
#include "foundation/stream.h"
#include <cerrno>
#include <cstdint>
#include <unistd.h>

void* standardHandle(uint32_t stdHandleId)
{
    intptr_t fd = stdHandleId == stdoutbuf::STD_ERROR ? 2 : 1;
    return reinterpret_cast<void*>(fd);
}

int32_t writeStandardHandle(void* handle, const char* bytes, uint32_t n)
{
    int fd = static_cast<int>(reinterpret_cast<intptr_t>(handle));
    ssize_t w;
    do {
        w = ::write(fd, bytes, n);
    } while (w < 0 && errno == EINTR);
    return w < 0 ? -1 : static_cast<int32_t>(w);
}
#endif
