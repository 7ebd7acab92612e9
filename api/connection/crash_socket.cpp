#include "api/connection/crash_report.h"

// Never reset when the connection closes: a report sent to a closed socket is
// simply lost.
static uint64_t crashSocket = ~(uint64_t)0;

void setCrashSocket(uint64_t socket)
{
    crashSocket = socket;
}

uint64_t getCrashSocket()
{
    return crashSocket;
}
