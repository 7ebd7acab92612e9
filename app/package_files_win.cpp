/*
 * Does the package cache's file work through the ANSI Win32 calls and keeps no state between them.
 * Both date functions arrive at a SYSTEMTIME in local time, which one helper cuts down to a
 * calendar date.
 */
#include <windows.h>

#include "app/package_files.h"

namespace package_files {

char separator()
{
    return '\\';
}

bool isFile(const string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    return a != INVALID_FILE_ATTRIBUTES && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool isFolder(const string& path)
{
    DWORD a = GetFileAttributesA(path.c_str());
    // INVALID_FILE_ATTRIBUTES has every bit set, the directory bit too, so without the first test
    // a missing path would pass as a folder.
    return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_DIRECTORY);
}

bool makeFolder(const string& path)
{
    return CreateDirectoryA(path.c_str(), nullptr) || isFolder(path);
}

bool replaceFile(const string& from, const string& to)
{
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

void removeFile(const string& path)
{
    DeleteFileA(path.c_str());
}

namespace {
CivilDate dateOf(const SYSTEMTIME& t)
{
    return CivilDate{t.wYear, t.wMonth, t.wDay};
}
}  // namespace

bool modifiedDate(const string& path, CivilDate* date)
{
    WIN32_FILE_ATTRIBUTE_DATA data;
    if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data))
        return false;
    FILETIME local;
    SYSTEMTIME t;
    // The write time comes as UTC; it is shifted to local time before the split into fields, so
    // that its date is comparable with today().
    if (!FileTimeToLocalFileTime(&data.ftLastWriteTime, &local) || !FileTimeToSystemTime(&local, &t))
        return false;
    *date = dateOf(t);
    return true;
}

CivilDate today()
{
    SYSTEMTIME t;
    GetLocalTime(&t);
    return dateOf(t);
}

}  // namespace package_files
