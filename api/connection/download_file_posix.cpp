/*
 * Implements the sinks' file operations on POSIX calls, with the file descriptor itself serving as
 * the opaque handle.
 */
#include "api/connection/download_file.h"

#include <fcntl.h>
#include <unistd.h>

namespace download_file {

intptr_t create(const char* path)
{
    int fd = ::open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    return fd < 0 ? -1 : (intptr_t)fd;
}

bool write(intptr_t file, const uint8_t* bytes, uint32_t length)
{
    // A single write may take only part of the buffer, so the loop continues from where it
    // stopped.
    while (length > 0) {
        ssize_t n = ::write((int)file, bytes, length);
        if (n <= 0)
            return false;
        bytes += n;
        length -= (uint32_t)n;
    }
    return true;
}

void close(intptr_t file)
{
    ::close((int)file);
}

void remove(const char* path)
{
    ::unlink(path);
}

}  // namespace download_file
