/*
 * Lists a folder through opendir and readdir, appending names in the order the system returns
 * them, unsorted.
 */
#include "app/file_utils.h"

#include <dirent.h>
#include <string.h>

bool listDirectory(const string& folder, vector<string>& names)
{
    DIR* d = opendir(folder.c_str());
    if (!d)
        return false;
    while (dirent* e = readdir(d)) {
        if (strcmp(e->d_name, ".") != 0 && strcmp(e->d_name, "..") != 0)
            names.push_back(string(e->d_name));
    }
    closedir(d);
    return true;
}
