/*
 * Turns 64-bit graph values into text in two ways: a plain decimal with a fixed postfix, or a bit
 * rate scaled by powers of a thousand. Either result depends on the value alone, plus the postfix
 * given at creation.
 */
#include "vuz/graph/graph_format.h"

#include <stdio.h>

IGraphFormat::~IGraphFormat()
{}

namespace {

class NumberFormat : public IGraphFormat {
public:
    explicit NumberFormat(string const& postfix) : postfix(postfix) {}
    string format(uint64_t value) override
    {
        char text[32];
        snprintf(text, sizeof text, "%llu", (unsigned long long)value);
        string result(text);
        result += postfix;
        return result;
    }

private:
    string postfix;
};

class BitrateFormat : public IGraphFormat {
public:
    string format(uint64_t value) override
    {
        char text[48];
        unsigned long long v = value;
        // A unit is used up to 1999 of itself, so 1999999 gives "1999.9 kbps" and 2000000 gives
        // "2.0 Mbps". The tenth comes from integer division.
        if (v < 2000)
            snprintf(text, sizeof text, "%llu bps", v);
        else if (v <= 1999999)
            snprintf(text, sizeof text, "%llu.%1llu kbps", v / 1000, (v / 100) % 10);
        else if (v <= 1999999999)
            snprintf(text, sizeof text, "%llu.%1llu Mbps", v / 1000000, (v / 100000) % 10);
        else
            snprintf(text, sizeof text, "%llu.%1llu Gbps", v / 1000000000, (v / 100000000) % 10);
        return string(text);
    }
};

}  // namespace

IGraphFormat* createNumberGraphFormat(string const& postfix)
{
    return new NumberFormat(postfix);
}

IGraphFormat* createBitrateGraphFormat()
{
    return new BitrateFormat();
}
