// The Win32 file steps of a settings save.
#include <windows.h>
#include <io.h>
#include <shlobj.h>

#include "vuz/persist/settings_io.h"

namespace settings_io {

string folderOf(string const& path)
{
    char full[MAX_PATH];
    char* name = nullptr;
    DWORD n = GetFullPathNameA(path.c_str(), MAX_PATH, full, &name);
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
    if (GetTempFileNameA(folder.c_str(), "vor", 0, name) == 0)
        return string();
    return string(name);
}

bool syncToDisk(FILE* file)
{
    return _commit(_fileno(file)) == 0;
}

bool replaceFile(string const& from, string const& to)
{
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
