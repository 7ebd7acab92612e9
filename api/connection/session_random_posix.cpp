// Host build: the same contract over the kernel's generator.
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include "api/connection/session_random.h"

bool sessionRandom(uint8_t* out, uint32_t length)
{
    // Opened once: every record asks for its IV.
    static int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC);
    // The open runs on the first call only, so if it failed, every later call fails too.
    if (fd < 0)
        return false;
    uint32_t done = 0;
    // read may give fewer bytes than asked: with 16 wanted and 10 received, the next pass asks for
    // 6 at out + 10.
    while (done < length) {
        ssize_t n = read(fd, out + done, length - done);
        if (n <= 0)
            return false;
        done += (uint32_t)n;
    }
    return true;
}

void tickSeed(uint8_t* out)
{
    struct timespec m, r;
    clock_gettime(CLOCK_MONOTONIC, &m);
    clock_gettime(CLOCK_REALTIME, &r);
    // Only the low 32 bits of the milliseconds are kept, so this wraps after about 49.7 days.
    uint32_t t = (uint32_t)(m.tv_sec * 1000 + m.tv_nsec / 1000000);
    uint64_t c = (uint64_t)r.tv_sec * 1000000000u + (uint64_t)r.tv_nsec;
    for (int k = 0; k < 4; ++k)
        out[k] = (uint8_t)(t >> (8 * k));
    for (int k = 0; k < 8; ++k)
        out[4 + k] = (uint8_t)(c >> (8 * k));
}
