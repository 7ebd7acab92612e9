#pragma once
// The file-transfer tool's decisions that need no window or file: where a router file
// may land locally, the chunks an upload is cut into, the progress text, and the
// file-drop block a drag out of the program hands to the desktop.
#include <stdint.h>

#include "api/message/message.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

// The most bytes one write or read request of the router's file-transfer handler carries.
const uint32_t kTransferChunk = 32168;
// The longest local path the tool makes (the platform's classic limit).
const uint32_t kTransferMaxPath = 260;

// The local path of a router entry downloaded into `folder`: folder + "\" + name, when
// the name (the router's "basename") is one plain component (isSafeFileName) and the
// result fits the path limit; false otherwise, with *out untouched. A router name can
// thereby neither climb out of the folder ("..\x", "C:\x") nor name a device, so what
// the tool writes, and later deletes, stays inside the folder the user chose.
RUVELO_EXPORT bool downloadPathInside(const string& folder, const string& name, string* out);
// True when `path` is `folder` + one separator + one safe component: the last check
// before a local file is made, on the full paths the platform resolved.
RUVELO_EXPORT bool pathStaysInside(const string& folder, const string& path);

// The length of the next upload chunk of a file of `size` bytes of which `sent` have
// gone: at most kTransferChunk, never past the announced size (a file that grew since
// it was measured is sent as measured). A file of 0 bytes takes one empty chunk.
RUVELO_EXPORT uint32_t nextChunkLength(uint32_t size, uint32_t sent);

// "Uploading NAME (DONE of TOTAL RATE)" or "Downloading ..."; NAME is the router path
// cut to its first 16 characters and "..." when longer; rateText as RateMeter makes it
// (" at ..." in bits per second, or empty); at most 255 characters.
RUVELO_EXPORT string transferProgressText(bool upload, const string& routerPath, uint64_t done, uint64_t total,
                                          const string& rateText);

// The shell's file-drop block: a 20-byte header (names at offset 20, ANSI names), each
// path with its terminating zero, and one more zero. Empty for no paths.
RUVELO_EXPORT nv::bytes fileDropBlock(const vector<string>& paths);
