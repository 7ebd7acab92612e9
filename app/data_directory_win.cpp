/*
 * Finds or makes the user's data folder and wraps the Windows calls for temporary files, file
 * dialogs and folder browsing. The path helpers go through getDataDirectory(), which repeats its
 * checks on each call and caches nothing. getDataDirectory() and makeTempFileName() report failure
 * with an empty string, browseForFolder() with false.
 */
#include "app/data_directory.h"

#include <shlobj.h>
#include <stdio.h>

#include "api/connection/looper.h"
#include "app/start_ids.h"
#include "foundation/stream.h"

namespace {
// A folder that exists afterwards (made when missing).
bool ensureFolder(const char* path)
{
    if (CreateDirectoryA(path, nullptr))
        return true;
    // Creation also fails when the name already exists. The attributes tell an existing folder,
    // which is fine, from a file of that name or a real failure.
    DWORD attributes = GetFileAttributesA(path);
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}
}  // namespace

string getDataDirectory()
{
    char base[MAX_PATH];
    if (SHGetFolderPathA(nullptr, CSIDL_APPDATA, nullptr, 0, base) != S_OK) {
        char windows[MAX_PATH];
        UINT n = GetWindowsDirectoryA(windows, sizeof windows);
        // Windows returns the size it needs when the buffer is too small, so a count at or above
        // the buffer size is a failure too.
        if (n == 0 || n >= sizeof windows)
            return string();
        snprintf(base, sizeof base, "%s\\AppData", windows);
        if (!ensureFolder(base)) {
            cout << "couldn't make directory " << base << endl;
            return string();
        }
    }
    char company[MAX_PATH];
    char path[MAX_PATH];
    snprintf(company, sizeof company, "%s\\Zentravo", base);
    snprintf(path, sizeof path, "%s\\Ruvelo", company);
    // The outer folder has to come first, because CreateDirectoryA makes only the last level of a
    // path.
    if (!ensureFolder(company) || !ensureFolder(path)) {
        cout << "couldn't make directory " << path << endl;
        return string();
    }
    return string(path);
}

string makeTempFileName()
{
    char folder[MAX_PATH];
    DWORD n = GetTempPathA(sizeof folder, folder);
    if (n == 0 || n >= sizeof folder)
        return string();
    char file[MAX_PATH];
    // With 0 as the number, Windows picks an unused name and creates the file, so the name is
    // already claimed on return.
    if (GetTempFileNameA(folder, "rvlo", 0, file) == 0)
        return string();
    return string(file);
}

string addressPathFile()
{
    string p = getDataDirectory();
    p.append("\\path");
    return p;
}

string sessionPathFile()
{
    string p = getDataDirectory();
    p.append("\\sessionpath");
    return p;
}

void migrateOldAddressFile(const string& path)
{
    static const uint32_t addressBook[] = {0, LOCAL_ADDRESS_BOOK, 0xFFFFFFFF};
    nv::message m;
    m.setString(0x20000001, path);
    getGlobalHandler()->sendCmd(1, addressBook, m);
}

void initOpenFileName(OPENFILENAMEA* record, char* file, HWND owner, const char* title, const char* filter,
                      const char* extension, DWORD flags)
{
    // One buffer for the whole process: the dialog keeps the pointer while it runs.
    static char currentFolder[260];
    // Zeroes the fields not set below, which the dialog would otherwise read as garbage.
    memset(record, 0, sizeof *record);
    record->lStructSize = sizeof *record;
    record->hwndOwner = owner;
    record->lpstrFilter = filter;
    record->nFilterIndex = 1;
    // The dialog also reads its initial file name from this buffer, so the caller must put a name
    // or an empty string there first.
    record->lpstrFile = file;
    record->nMaxFile = 260;
    DWORD n = GetCurrentDirectoryA(sizeof currentFolder, currentFolder);
    if (n == 0 || n >= sizeof currentFolder)
        currentFolder[0] = 0;
    record->lpstrInitialDir = currentFolder;
    record->lpstrTitle = title;
    record->Flags = flags;
    record->lpstrDefExt = extension;
}

int CALLBACK browseFolderCallback(HWND window, UINT message, LPARAM, LPARAM data)
{
    // TRUE says that data is a path string and not an item list; it is the start folder passed
    // through lParam.
    if (message == BFFM_INITIALIZED)
        SendMessageA(window, BFFM_SETSELECTIONA, TRUE, data);
    return 0;
}

bool browseForFolder(HWND owner, const char* title, const string& start, string* chosen)
{
    char name[MAX_PATH] = {0};
    BROWSEINFOA info;
    ZeroMemory(&info, sizeof info);
    info.hwndOwner = owner;
    info.pszDisplayName = name;
    info.lpszTitle = title;
    // The new dialog style needs COM initialised on the calling thread.
    info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX | BIF_NEWDIALOGSTYLE;
    info.lpfn = browseFolderCallback;
    info.lParam = (LPARAM)start.c_str();
    LPITEMIDLIST item = SHBrowseForFolderA(&info);
    if (!item)
        return false;
    char path[MAX_PATH] = {0};
    bool ok = SHGetPathFromIDListA(item, path) != FALSE;
    // The shell allocated the item list and the caller must free it, once the path has been read
    // from it.
    CoTaskMemFree(item);
    // When this is false, chosen keeps its old value.
    if (ok)
        *chosen = string(path);
    return ok;
}
