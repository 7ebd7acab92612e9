/*
 * Keeps one reading of the router's date, time and uptime for the whole process and uses it to
 * turn uptime seconds into UTC text.
 */
#include "vuz/graph/router_clock.h"

#include <time.h>

namespace {
int64_t routerDateTime = 0;
uint32_t routerUptime = 0;
}  // namespace

void setRouterClock(int64_t dateTime, uint32_t uptime)
{
    routerDateTime = dateTime;
    routerUptime = uptime;
}

int64_t routerMoment(int64_t uptimeSecond)
{
    // With a date and time of 1000 read at uptime 300, index 290 gives moment 990.
    return routerDateTime + uptimeSecond - (int64_t)routerUptime;
}

string formatRouterMoment(int64_t uptimeSecond, const char* pattern)
{
    time_t moment = (time_t)routerMoment(uptimeSecond);
    struct tm parts;
#ifdef _WIN32
    if (gmtime_s(&parts, &moment) != 0)
        return string();
#else
    if (!gmtime_r(&moment, &parts))
        return string();
#endif
    char text[64];
    size_t length = strftime(text, sizeof text, pattern, &parts);
    return string(text, (uint32_t)length);
}
