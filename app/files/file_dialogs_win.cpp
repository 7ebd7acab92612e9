/*
 * Shows the system's file and folder dialogs and turns their answers into strings. The file dialog
 * fills a buffer with zero-terminated strings, which is split into full paths; the folder dialog
 * returns an item list, which is converted to a path.
 */
#include "app/files/file_dialogs.h"

#include <windows.h>
#include <commdlg.h>
#include <shlobj.h>
#include <string.h>

#include "foundation/stream.h"

bool askUploadFiles(void* owner, vector<string>* paths)
{
    // Room for many names: a folder followed by the names selected in it.
    static const uint32_t kBuffer = 4160;
    vector<char> buffer(kBuffer);
    memset(buffer.data(), 0, kBuffer);
    char folder[MAX_PATH + 1] = "";
    GetCurrentDirectoryA(sizeof folder, folder);
    OPENFILENAMEA ofn;
    memset(&ofn, 0, sizeof ofn);
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = (HWND)owner;
    ofn.lpstrFile = buffer.data();
    ofn.nMaxFile = kBuffer;
    ofn.lpstrInitialDir = folder;
    ofn.lpstrTitle = "Upload File";
    ofn.Flags = 0x81A04;  // explorer, multiple selection, file and path must exist, hide read-only
    if (!GetOpenFileNameA(&ofn)) {
        cout << "GetOpenFileName failed" << endl;
        return false;
    }
    // One file comes as its full path and an empty string. Several come as the folder and then the
    // names: "C:\a", "x.txt", "y.txt" gives C:\a\x.txt and C:\a\y.txt.
    const char* p = buffer.data();
    string first(p);
    p += first.length() + 1;
    if (*p == 0) {
        paths->push_back(first);
        return true;
    }
    while (*p && p < buffer.data() + kBuffer) {
        string name(p);
        string path(first);
        path.append("\\");
        path.append(name);
        paths->push_back(path);
        p += name.length() + 1;
    }
    return true;
}

bool askDownloadFolder(void* owner, string* folder)
{
    BROWSEINFOA bi;
    memset(&bi, 0, sizeof bi);
    bi.hwndOwner = (HWND)owner;
    bi.lpszTitle = "Select Download Folder:";
    bi.ulFlags = 0x51;  // file-system folders only, edit box, new dialog style
    LPITEMIDLIST item = SHBrowseForFolderA(&bi);
    if (!item)
        return false;
    char path[MAX_PATH + 1];
    BOOL ok = SHGetPathFromIDListA(item, path);
    // The caller owns the list, so it is freed before ok is tested, on success and failure alike.
    CoTaskMemFree(item);
    if (!ok)
        return false;
    *folder = path;
    return true;
}
