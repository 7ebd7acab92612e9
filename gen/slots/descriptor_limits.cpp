/*
 * Narrows a signed 64-bit count to 0..4096 before it is used: 5000 comes back as 4096 with a
 * warning, -3 as 0.
 */
#include "gen/slots/descriptor_limits.h"

#include "foundation/stream.h"

uint32_t boundedCount(int64_t count, const char* key, const char* slotName)
{
    if (count < 0)
        return 0;
    if (count <= (int64_t)kMaxDescriptorCount)
        return (uint32_t)count;
    cout << "WARNING: \"" << (key ? key : "") << "\" " << (long long)count << " of <"
         << (slotName ? slotName : "") << "> held to " << kMaxDescriptorCount << endl;
    return kMaxDescriptorCount;
}
