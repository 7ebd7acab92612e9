#pragma once
// The data directory (the user's application-data folder followed by
// \Zentravo\Ruvelo, made when missing) and the shell's small file helpers.
#include <windows.h>
#include <commdlg.h>

#include "foundation/export.h"
#include "foundation/string.h"

// Empty when no folder could be found or made.
RUVELO_EXPORT string getDataDirectory();
// A new empty file in the temporary folder (prefix "rvlo"); empty on failure.
RUVELO_EXPORT string makeTempFileName();
// The data directory followed by "\path" and "\sessionpath".
RUVELO_EXPORT string addressPathFile();
RUVELO_EXPORT string sessionPathFile();
// Asks the address book (local handler 1) to import an address file of an earlier
// release.
RUVELO_EXPORT void migrateOldAddressFile(const string& path);
// Fills the record of an open or save dialog; the file buffer holds 260 bytes.
RUVELO_EXPORT void initOpenFileName(OPENFILENAMEA* record, char* file, HWND owner, const char* title,
                                    const char* filter, const char* extension, DWORD flags);
// The folder browser's callback: selects the folder passed as data when it opens.
RUVELO_EXPORT int CALLBACK browseFolderCallback(HWND window, UINT message, LPARAM param, LPARAM data);
// The folder browser (file-system folders only, with an edit box) starting at
// start; false when cancelled.
RUVELO_EXPORT bool browseForFolder(HWND owner, const char* title, const string& start, string* chosen);
