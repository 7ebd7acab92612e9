#include "gen/slots/random_source.h"

#include <string.h>

#include "api/connection/session_random.h"

namespace {

uint32_t state = 1;
bool seeded = false;

// The generator starts from the system's generator on its first draw of the run, so
// that no two clients (nor two runs) make the same "random" addresses; a seed given
// before stands.
void seedOnce()
{
    if (seeded)
        return;
    seeded = true;
    uint8_t bytes[4];
    if (sessionRandom(bytes, sizeof bytes)) {
        memcpy(&state, bytes, sizeof state);
        return;
    }
    uint8_t ticks[12];
    tickSeed(ticks);
    for (uint32_t i = 0; i < sizeof ticks; ++i)
        state = state * 31u + ticks[i];
}

uint32_t builtIn()
{
    seedOnce();
    state = state * 214013u + 2531011u;
    return (state >> 16) & 0x7FFFu;
}

RandomSource current = builtIn;

}  // namespace

void setDescriptorRandom(RandomSource source)
{
    current = source ? source : builtIn;
}

void seedDescriptorRandom(uint32_t seed)
{
    state = seed;
    seeded = true;
}

uint32_t descriptorRandom()
{
    return current() & 0x7FFFu;
}

uint8_t descriptorRandomByte()
{
    return (uint8_t)(descriptorRandom() * 256u / 32768u);
}
