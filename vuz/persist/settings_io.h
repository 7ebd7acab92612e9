#pragma once
// The few file-system steps of a safe settings save, one implementation per
// platform (settings_io_win.cpp: the Win32 calls; settings_io_posix.cpp: the
// host build's, for its tests).
#include <cstdio>

#include "foundation/string.h"
#include "foundation/vector.h"

namespace settings_io {

// The folder of a path made absolute, without the trailing separator.
string folderOf(string const& path);
// Makes the folder and any missing parents; an existing folder is fine.
bool makeFolders(string const& folder);
// Removes the path when it is an empty directory; anything else stays.
void removeEmptyFolder(string const& path);
// A new empty file of a unique name inside the folder; empty on failure.
string makeTempFile(string const& folder);
// Appends the paths of the files in the folder whose names makeTempFile gives and
// that were last written more than maxAgeSeconds ago.
void listOldTemporaries(string const& folder, unsigned maxAgeSeconds, vector<string>& paths);
// Pushes what the stream has written to the disk (after fflush).
bool syncToDisk(FILE* file);
// Replaces `to` by `from` in one step, written through to the disk.
bool replaceFile(string const& from, string const& to);
void removeFile(string const& path);
// The system's code of the last failure.
unsigned lastError();

}  // namespace settings_io
