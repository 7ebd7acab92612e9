#pragma once
// Writing a whole file so that its path only ever holds the old content or the
// complete new one: the bytes go to a new file in the same folder, every write,
// flush and close is checked, and only then does that file replace the target in
// one step. On any failure the new file is deleted and the target stays as it was.
#include <cstdio>
#include <functional>

#include "foundation/string.h"

// Fills the open temporary file; false when a write failed.
typedef std::function<bool(FILE*)> FileFiller;

// True when the target now holds what fill wrote. Failures are logged with the
// target's name and the system's error code.
bool writeFileSafely(string const& target, FileFiller const& fill);
// The same for a file whose whole content is the bytes given.
bool writeFileSafely(string const& target, string const& bytes);

// Temporaries the safe write leaves when the process dies before its rename sit
// beside the target under the temporary-file pattern. Removes those in the folder
// last written more than maxAgeSeconds ago for which isOurs (given the path and
// its first bytes, at most 4) is true; a younger one may be another process's
// save in progress. The number removed.
unsigned removeStaleTemporaries(string const& folder, unsigned maxAgeSeconds,
                                std::function<bool(string const& path, string const& head)> const& isOurs);
