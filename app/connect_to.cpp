/*
 * Splits the typed text into host and port, trying a MAC address first because its colons would
 * otherwise be taken for the start of a port.
 */
#include "app/connect_to.h"

#include <stdlib.h>

#include "vuz/convertor/address.h"

namespace {
// The whole text as strtoul reads it in base 10 (leading blanks and a sign taken).
bool readWholeNumber(const string& text, unsigned long* value)
{
    const char* begin = text.c_str();
    char* end = nullptr;
    *value = strtoul(begin, &end, 10);
    // An empty text also passes, with the value 0, so a caller that cannot use 0 must check the
    // range.
    return end == begin + text.length();
}
}  // namespace

bool parseConnectTo(const string& text, string& host, uint32_t& port, bool& isMac)
{
    port = 0;
    Reference<IConvertor> mac(macConvertor(0));
    if (mac->check(text)) {
        host = text;
        isMac = true;
        return true;
    }
    isMac = false;
    string rest(text);
    string bracketHost;
    bool bracketed = false;
    if (!rest.empty() && rest[0] == '[') {
        uint32_t close = rest.find(']');
        if (close == string::npos)
            return false;
        bracketHost = rest.substr(1, close - 1);
        // For "[fe80::1%12]:8291" the host is "fe80::1%12" and ":8291" is left for the port step.
        rest = rest.substr(close + 1);
        bracketed = true;
        uint32_t percent = bracketHost.find('%');
        string address(bracketHost);
        if (percent != string::npos) {
            unsigned long scope;
            if (!readWholeNumber(bracketHost.substr(percent + 1), &scope))
                return false;
            address = bracketHost.substr(0, percent);
        }
        Reference<IConvertor> ip6(ip6Convertor(0, 0));
        if (!ip6->check(address))
            return false;
    }
    // An IPv6 address without brackets fails here: "fe80::1" splits at its first colon, and ":1"
    // is no number.
    uint32_t colon = rest.find(':');
    if (colon != string::npos) {
        unsigned long number;
        bool whole = readWholeNumber(rest.substr(colon + 1), &number);
        port = (uint32_t)number;
        // strtoul turns "-1" into a huge value, which the range check rejects.
        if (!whole || number < 1 || number > 65535)
            return false;
        rest = rest.substr(0, colon);
    }
    if (!bracketed) {
        host = rest;
        return true;
    }
    host = bracketHost;
    // Nothing may stand between the closing bracket and the port or the end.
    return rest.empty();
}
