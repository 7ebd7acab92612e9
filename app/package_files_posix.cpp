/*
 * Answers the package cache's file questions with POSIX calls and keeps no state between them.
 * Both date functions go through one conversion to a local calendar date.
 */
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include "app/package_files.h"

namespace package_files {

char separator()
{
    return '/';
}

bool isFile(const string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISREG(s.st_mode);
}

bool isFolder(const string& path)
{
    struct stat s;
    return stat(path.c_str(), &s) == 0 && S_ISDIR(s.st_mode);
}

bool makeFolder(const string& path)
{
    // mkdir also fails when the folder is already there; the second test turns that case into
    // success, while a missing parent still gives false.
    return mkdir(path.c_str(), 0755) == 0 || isFolder(path);
}

bool replaceFile(const string& from, const string& to)
{
    return rename(from.c_str(), to.c_str()) == 0;
}

void removeFile(const string& path)
{
    unlink(path.c_str());
}

namespace {
CivilDate dateOf(time_t t)
{
    struct tm local;
    localtime_r(&t, &local);
    // tm counts years from 1900 and months from 0: tm_year 124 with tm_mon 0 becomes January 2024.
    return CivilDate{(uint32_t)local.tm_year + 1900, (uint32_t)local.tm_mon + 1, (uint32_t)local.tm_mday};
}
}  // namespace

bool modifiedDate(const string& path, CivilDate* date)
{
    struct stat s;
    if (stat(path.c_str(), &s) != 0)
        return false;
    *date = dateOf(s.st_mtime);
    return true;
}

CivilDate today()
{
    return dateOf(time(nullptr));
}

}  // namespace package_files
