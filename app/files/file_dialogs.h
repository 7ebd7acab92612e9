#pragma once
// The tool's two system dialogs, kept in a file of their own: the shell's headers
// declare COM interfaces whose names the toolkit uses for its own.
#include "foundation/string.h"
#include "foundation/vector.h"

// "Upload File": the chosen files as full paths; false when it failed or was
// cancelled ("GetOpenFileName failed" is logged).
bool askUploadFiles(void* owner, vector<string>* paths);
// "Select Download Folder:": the chosen folder; false for cancel or a folder without
// a file-system path.
bool askDownloadFolder(void* owner, string* folder);
