#pragma once
// Text typed as a user types it: one real key press per character, for the letters,
// digits, blanks, Enter ('\r') and the signs of addresses ('.', '/').
#include <string>

#include "tests/toolkit/screen.h"

namespace screen {

inline void typeText(const std::string& text)
{
    for (char c : text) {
        if (c >= 'a' && c <= 'z')
            pressKey((WORD)(c - 'a' + 'A'));
        else if (c >= '0' && c <= '9')
            pressKey((WORD)c);
        else if (c == ' ')
            pressKey(VK_SPACE);
        else if (c == '\r')
            pressKey(VK_RETURN);
        else if (c == '.')
            pressKey(VK_OEM_PERIOD);
        else if (c == '/')
            pressKey(VK_DIVIDE);
    }
}

}  // namespace screen
