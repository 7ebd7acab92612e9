#include "vuz/graph/graph_time.h"

#include <time.h>

#include "vuz/convertor/host.h"

int64_t graphMoment(int64_t uptimeSecond)
{
    // The boot moment is kept in hundredths: date + time - uptime as the shell read them.
    return (int64_t)(getRouterBootTime() / 100) + uptimeSecond;
}

string formatGraphMoment(int64_t uptimeSecond, const char* pattern)
{
    time_t moment = (time_t)graphMoment(uptimeSecond);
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
