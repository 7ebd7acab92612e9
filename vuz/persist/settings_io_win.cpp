// The Win32 file steps of a settings save.
#include <windows.h>
#include <io.h>
#include <shlobj.h>
#include <ctype.h>
#include <string.h>

#include "vuz/persist/settings_io.h"

namespace settings_io {

// Gives a settings save its file steps through Win32 calls, which take ANSI paths: resolve and
// create the folder, make a temporary file in it, commit the written data and move the file over
// the old one. Failures come back as false or an empty string, with the reason left to
// lastError(). The scan for leftover temporaries depends on the "vor" prefix that makeTempFile()
// passes, so both must agree.
string folderOf(string const& path)
{
    char full[MAX_PATH];
    char* name = nullptr;
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, &name);
    // A result of MAX_PATH or more means the buffer was too small and holds no path; name is null
    // when the path ends in a separator and so names no file.
    if (n == 0 || n >= MAX_PATH || !name)
        return string();
    string folder(full, (uint32_t)(name - full));
    // Keep "C:\" whole; cut the separator of any deeper folder.
    if (folder.size() > 3 && (folder[folder.size() - 1] == '\\' || folder[folder.size() - 1] == '/'))
        folder.resize(folder.size() - 1);
    return folder;
}

bool makeFolders(string const& folder)
{
    DWORD attributes = GetFileAttributesA(folder.c_str());
    if (attributes != INVALID_FILE_ATTRIBUTES)
        return (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
    // No owner window: a failure is reported through the log, never a dialog.
    int rc = SHCreateDirectoryExA(nullptr, folder.c_str(), nullptr);
    return rc == ERROR_SUCCESS || rc == ERROR_ALREADY_EXISTS || rc == ERROR_FILE_EXISTS;
}

void removeEmptyFolder(string const& path)
{
    RemoveDirectoryA(path.c_str());
}

string makeTempFile(string const& folder)
{
    char name[MAX_PATH];
    // Passing 0 as the number makes Windows pick a free name and also create the file, which
    // reserves it.
    if (GetTempFileNameA(folder.c_str(), "vor", 0, name) == 0)
        return string();
    return string(name);
}

// GetTempFileNameA names "vor" followed by one to four hex digits and ".tmp".
static bool isTempName(char const* name)
{
    if (_strnicmp(name, "vor", 3) != 0)
        return false;
    int digits = 0;
    char const* p = name + 3;
    for (; isxdigit((unsigned char)*p); ++p)
        ++digits;
    // The wildcard search also finds names such as "vortex.tmp", so the digits are counted:
    // "vor1A2F.tmp" passes with four, "vor12345.tmp" fails with five.
    return digits >= 1 && digits <= 4 && _stricmp(p, ".tmp") == 0;
}

void listOldTemporaries(string const& folder, unsigned maxAgeSeconds, vector<string>& paths)
{
    string pattern(folder);
    pattern.append("\\vor*.tmp");
    WIN32_FIND_DATAA found;
    HANDLE h = FindFirstFileA(pattern.c_str(), &found);
    if (h == INVALID_HANDLE_VALUE)
        return;
    FILETIME now;
    GetSystemTimeAsFileTime(&now);
    ULARGE_INTEGER n;
    n.LowPart = now.dwLowDateTime;
    n.HighPart = now.dwHighDateTime;
    do {
        if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || !isTempName(found.cFileName))
            continue;
        ULARGE_INTEGER written;
        written.LowPart = found.ftLastWriteTime.dwLowDateTime;
        written.HighPart = found.ftLastWriteTime.dwHighDateTime;
        // File times count 100 ns steps.
        if (n.QuadPart < written.QuadPart || (n.QuadPart - written.QuadPart) / 10000000u <= maxAgeSeconds)
            continue;
        string path(folder);
        path.append("\\");
        path.append(found.cFileName);
        paths.push_back(path);
    } while (FindNextFileA(h, &found));
    FindClose(h);
}

bool syncToDisk(FILE* file)
{
    return _commit(_fileno(file)) == 0;
}

bool replaceFile(string const& from, string const& to)
{
    // Without the copy flag a move to another volume fails, so the target is never filled by a
    // piecemeal copy.
    return MoveFileExA(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH) != 0;
}

void removeFile(string const& path)
{
    DeleteFileA(path.c_str());
}

unsigned lastError()
{
    return (unsigned)GetLastError();
}

}  // namespace settings_io
