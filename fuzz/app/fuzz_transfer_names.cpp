// Router file names as the file-transfer tool takes them for local files: whatever
// the router names an entry, an accepted local path is the folder, one separator and
// one plain component, so nothing is written (or later deleted) outside the folder.
// The first input byte splits folder from name.
// Run: tools/fuzz.sh fuzz_transfer_names 300

#include <stddef.h>
#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include "app/file_names.h"
#include "app/files/transfer_logic.h"
#include "fuzz/quiet_log.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    quietLog();
    if (size < 1)
        return 0;
    size_t cut = data[0] % (size);
    string folder("C:\\down");
    folder.append((const char*)data + 1, (uint32_t)(cut > 0 ? cut - 1 : 0));
    string name((const char*)data + (cut > 0 ? cut : 1), (uint32_t)(size - (cut > 0 ? cut : 1)));
    string out;
    if (!downloadPathInside(folder, name, &out))
        return 0;
    if (!isSafeFileName(name) || out.length() >= kTransferMaxPath)
        abort();
    if (!pathStaysInside(folder, out) && folder.findFirstOf("\\/", folder.length() - 1) == string::npos)
        abort();
    // The component after the folder is the name itself, with no separator in it.
    const char* tail = out.c_str() + out.length() - name.length();
    if (memcmp(tail, name.c_str(), name.length()) != 0 || strpbrk(name.c_str(), "\\/:") != nullptr)
        abort();
    return 0;
}
