#pragma once
// The few file operations of the descriptor package cache, one implementation per
// platform, so that the cache itself (its index reader, download bookkeeping and
// pruning) builds and runs its tests in both builds.
#include <stdint.h>

#include "foundation/export.h"
#include "foundation/string.h"

// A calendar date: what pruning compares (real dates, never subtracted DOS dates).
struct CivilDate {
    uint32_t year;
    uint32_t month;  // 1 to 12
    uint32_t day;    // 1 to 31
};

namespace package_files {
// The platform's folder separator: a backslash under Windows.
RUVELO_EXPORT char separator();
RUVELO_EXPORT bool isFile(const string& path);
RUVELO_EXPORT bool isFolder(const string& path);
// True when the folder exists afterwards.
RUVELO_EXPORT bool makeFolder(const string& path);
// Moves the file over the target, replacing it.
RUVELO_EXPORT bool replaceFile(const string& from, const string& to);
RUVELO_EXPORT void removeFile(const string& path);
// The local date of the file's last write; false when it cannot be read.
RUVELO_EXPORT bool modifiedDate(const string& path, CivilDate* date);
// The local date now.
RUVELO_EXPORT CivilDate today();
}  // namespace package_files
