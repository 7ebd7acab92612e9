#include "vuz/msgbox/line_feeds.h"

string convertLineFeeds(string const& text)
{
    string result;
    // A hint for the common case of a few bare line feeds; the text grows as needed.
    result.reserve(text.size() + 64);
    const char* bytes = text.c_str();
    for (uint32_t i = 0; i < text.size(); i++) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r'))
            result.pushBack('\r');
        result.pushBack(bytes[i]);
    }
    return result;
}
