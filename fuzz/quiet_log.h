#pragma once
// Fuzz targets feed inputs that make the code under test log on every run: the log
// goes to a buffer that drops what it is given, so runs stay quiet and fast and no
// buffer grows. The log's own buffer stays reachable (it is never freed by design,
// and the leak checker would otherwise report it at exit).
#include "foundation/stream.h"

class DiscardBuffer : public streambuf {
public:
    DiscardBuffer() { setp(buffer, buffer + sizeof buffer); }
    int overflow(int c) override
    {
        setp(buffer, buffer + sizeof buffer);
        return c == -1 ? 0 : c;
    }
    int sync() override
    {
        setp(buffer, buffer + sizeof buffer);
        return 0;
    }

private:
    char buffer[256];
};

// Sends the log to the discarding buffer; cheap to call on every input.
inline void quietLog()
{
    static DiscardBuffer discard;
    static streambuf* standard = cout.rdbuf();
    if (cout.rdbuf() == standard)
        cout.init(&discard);
}
