#include "vuz/msgbox/line_feeds.h"

#include "foundation/text_builder.h"

string convertLineFeeds(string const& text)
{
    // Log texts run to many kilobytes: built in one growing buffer, not byte by byte
    // into a string that grows exactly.
    TextBuilder result(text.size() + 64);
    const char* bytes = text.c_str();
    uint32_t copied = 0;
    for (uint32_t i = 0; i < text.size(); i++) {
        if (bytes[i] == '\n' && (i == 0 || bytes[i - 1] != '\r')) {
            result.append(bytes + copied, i - copied);
            result.append('\r');
            copied = i;
        }
    }
    result.append(bytes + copied, text.size() - copied);
    return result.take();
}
