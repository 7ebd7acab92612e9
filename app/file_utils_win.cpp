/*
 * Lists a folder by searching for "*" below it. The first find already yields an entry, so the
 * loop handles that one before asking for the next.
 */
#include "app/file_utils.h"

#include <windows.h>

bool listDirectory(const string& folder, vector<string>& names)
{
    string pattern(folder);
    pattern.append("\\*");
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    do {
        if (strcmp(found.cFileName, ".") != 0 && strcmp(found.cFileName, "..") != 0)
            names.push_back(string(found.cFileName));
    } while (FindNextFileA(h, &found));
    FindClose(h);
    return true;
}
