// Board regular expressions on arbitrary patterns and texts: compiling must end
// with a program or one of its messages and a position inside the pattern, and
// matching must never read outside the text.
#include <stddef.h>
#include <stdint.h>
#include <string.h>

#include <vector>

#include "gen/regex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 4096)
        return 0;
    // The first byte splits the input into pattern and text.
    size_t split = data[0] % size;
    std::vector<char> pattern(data + 1, data + 1 + (split ? split - 1 : 0));
    std::vector<char> text(data + (split ? split : 1), data + size);
    Regex r;
    const char* error = nullptr;
    const char* at = nullptr;
    const char* begin = pattern.data();
    const char* end = begin + pattern.size();
    if (compileRegex(&r, begin, end, &error, &at) != 0) {
        if (!error || !at || at < begin || at > end)
            __builtin_trap();
        return 0;
    }
    if (r.stateCount > 63)
        __builtin_trap();
    bool whole = matchRegex(&r, text.data(), text.data() + text.size());
    // A match inside a prefix is a match of the whole text unless "$" is used.
    if (r.dollar == 0 && !whole && text.size() > 1 &&
        matchRegex(&r, text.data(), text.data() + text.size() / 2))
        __builtin_trap();
    return 0;
}
