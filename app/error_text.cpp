/*
 * Turns an error reply into one line for the user, with the router's own text or, failing that,
 * words chosen by code.
 */
#include "app/error_text.h"

#include <stdio.h>

#include "api/connection/handler.h"
#include "api/message/ids.h"

string getErrorDescription(unsigned int code, string const& text)
{
    if (!text.empty())
        return text;
    switch (code) {
    case ERROR_BRKPATH:
    case ERROR_NOTIMP:
        return string("feature is not implemented");
    case ERROR_UNKNOWNID:
    case ERROR_UNKNOWNNEXTID:
        return string("object doesn't exist");
    case ERROR_EXISTS:
        return string("object already exists");
    case ERROR_NOTALLOWED:
        return string("not permitted");
    case ERROR_BUSY:
        return string("busy");
    case ERROR_TIMEOUT:
        return string("timeout");
    default:
        return string("action failed");
    }
}

bool formatErrorText(string const& operation, nv::message const& reply, string* text)
{
    uint32_t code = 0;
    string routerText;
    // A reply that is no error leaves the caller's text untouched.
    if (!isError(reply, &code, &routerText))
        return false;
    string description = getErrorDescription(code, routerText);
    char line[512];
    // Only the low 12 bits of the code are shown: 0x12006 appears as 6. The line is cut at 511
    // characters.
    snprintf(line, sizeof line, "%s - %s (%d)", operation.c_str(), description.c_str(), (int)(code & 0xFFF));
    *text = string(line);
    return true;
}
