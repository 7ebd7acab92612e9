#pragma once
// Pruning of the descriptor package cache: folders of router package sets that have
// not been refreshed for a month go, so the data directory does not fill with the
// packages of every version a router ever ran.
#include "app/package_files.h"
#include "foundation/export.h"
#include "foundation/string.h"

// Deletes the files of old cache folders in the data directory, or of every cache
// folder with deleteAll. A cache folder is one whose name up to its first hyphen is a
// version text; it is old when "today" is one calendar month or more after the last
// write of its main checksum file. Each router's folder inside a cache folder is aged
// by its own main checksum file (a cache folder of an earlier release holding the
// packages itself, by that one). Folders themselves stay.
RUVELO_EXPORT void pruneDescriptorCache(const string& dataDirectory, bool deleteAll, const CivilDate& today);
// Deletes every file below the folder (names beginning with a point are left);
// folders stay.
RUVELO_EXPORT void deleteFolderFiles(const string& folder);
// Whether "today" is at least one calendar month after the date (31 January: not on
// 28 February, from 1 March on).
RUVELO_EXPORT bool isMonthOrMoreAfter(const CivilDate& date, const CivilDate& today);
