// Host build: the same contract over the kernel's generator.
#include <fcntl.h>
#include <unistd.h>

#include "api/connection/session_random.h"

bool sessionRandom(uint8_t* out, uint32_t length)
{
    // Opened once: every record asks for its IV.
    static int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    uint32_t done = 0;
    while (done < length) {
        ssize_t n = read(fd, out + done, length - done);
        if (n <= 0)
            return false;
        done += (uint32_t)n;
    }
    return true;
}
