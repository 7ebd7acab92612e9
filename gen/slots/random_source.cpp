#include "gen/slots/random_source.h"

namespace {

uint32_t state = 1;

uint32_t builtIn()
{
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
}

uint32_t descriptorRandom()
{
    return current() & 0x7FFFu;
}

uint8_t descriptorRandomByte()
{
    return (uint8_t)(descriptorRandom() * 256u / 32768u);
}
