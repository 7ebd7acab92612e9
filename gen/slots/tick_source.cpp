/*
 * Supplies a millisecond tick from a replaceable source, the steady clock unless another is
 * installed.
 */
#include "gen/slots/tick_source.h"

#include <chrono>

namespace {

uint32_t systemTicks()
{
    auto since = std::chrono::steady_clock::now().time_since_epoch();
    // The cast wraps after 2^32 ms, about 49.7 days.
    return (uint32_t)std::chrono::duration_cast<std::chrono::milliseconds>(since).count();
}

TickSource current = systemTicks;

}  // namespace

void setDescriptorTicks(TickSource source)
{
    current = source ? source : systemTicks;
}

uint32_t descriptorTicks()
{
    return current();
}
