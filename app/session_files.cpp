/*
 * Builds a session file's path from a session name, and offers small text helpers for a trimmed
 * first line, a suffix test and a prefix cut. The functions share no state; an empty string or
 * false tells the caller there was nothing to give.
 */
#include "app/session_files.h"

#include <ctype.h>
#include <stdio.h>
#include <string.h>

string sessionFilePath(const string& folder, const string& name, const string& address)
{
    if (name == "<none>")
        return string();
    string text(name == "<own>" ? address : name);
    uint32_t from = 0;
    // For "C:ab" the scan starts at index 2 and the drive's colon stays; in "host:23" the colon is
    // at index 4, so the name becomes "host%23".
    if (text.length() > 2 && isalpha((unsigned char)text[0]) && text[1] == ':')
        from = 2;
    for (uint32_t i = from; i < text.length(); ++i) {
        // Signed on purpose of the range test below: bytes from 0x80 up are negative, hence under
        // 0x20, and become points like the control characters.
        signed char c = (signed char)text[i];
        if (c == '"' || c == '*' || c == '<' || c == '|' || c == '>' || c == '?' || c < 0x20)
            text[i] = '.';
        else if (c == ':')
            text[i] = '%';
    }
    if (text.find('/') == string::npos && text.find('\\') == string::npos) {
        string path;
        path.reserve(folder.size() + 1 + text.size() + 4);  // one block for the joined name
        path.append(folder);
        path.append("\\");
        path.append(text);
        path.append(".vor");
        return path;
    }
    text.append(".vor");
    return text;
}

string readFirstLine(const string& path)
{
    FILE* f = fopen(path.c_str(), "r");
    if (!f)
        return string();
    // Room for 259 characters and the terminator: a longer first line is cut there.
    char line[260];
    if (!fgets(line, sizeof line, f))
        line[0] = 0;
    fclose(f);
    size_t end = strlen(line);
    // This also drops the line end, which fgets leaves in the buffer.
    while (end > 0 && isspace((unsigned char)line[end - 1]))
        --end;
    size_t begin = 0;
    while (begin < end && isspace((unsigned char)line[begin]))
        ++begin;
    return string(line + begin, (uint32_t)(end - begin));
}

bool endsWithNoCase(const string& text, const char* suffix)
{
    size_t n = strlen(suffix);
    if (n > text.length())
        return false;
    const char* tail = text.c_str() + text.length() - n;
    for (size_t i = 0; i < n; ++i)
        if (tolower((unsigned char)tail[i]) != tolower((unsigned char)suffix[i]))
            return false;
    return true;
}

bool stripPrefix(string& text, const char* prefix)
{
    size_t n = strlen(prefix);
    if (n > text.length() || memcmp(text.c_str(), prefix, n) != 0)
        return false;
    text.erase(0, (uint32_t)n);
    return true;
}
