#pragma once
// The file-system helpers of the shell that differ per platform.
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

// Appends the names of the folder's entries except "." and ".."; false when the
// folder cannot be listed.
RUVELO_EXPORT bool listDirectory(const string& folder, vector<string>& names);
