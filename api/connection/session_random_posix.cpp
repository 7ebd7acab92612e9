// Host build: the same contract over the kernel's generator.
#include <stdio.h>

#include "api/connection/session_random.h"

bool sessionRandom(uint8_t* out, uint32_t length)
{
    FILE* f = fopen("/dev/urandom", "rb");
    if (!f)
        return false;
    size_t n = fread(out, 1, length, f);
    fclose(f);
    return n == length;
}
