#pragma once
// Session file names and the one-line text files of the data directory.
#include "foundation/export.h"
#include "foundation/string.h"

// The session file for a session name: empty for "<none>"; "<own>" takes the
// router's address. Bytes a file name cannot hold become points, a colon a percent
// sign (a drive prefix "C:" stays); a name without a slash or backslash goes in
// the sessions folder. ".vor" is appended.
RUVELO_EXPORT string sessionFilePath(const string& folder, const string& name, const string& address);
// The first line of a text file with white space trimmed at both ends; empty when
// the file does not open.
RUVELO_EXPORT string readFirstLine(const string& path);
// True when text ends with suffix, letter case ignored.
RUVELO_EXPORT bool endsWithNoCase(const string& text, const char* suffix);
// True when text begins with prefix; the prefix is then removed.
RUVELO_EXPORT bool stripPrefix(string& text, const char* prefix);
