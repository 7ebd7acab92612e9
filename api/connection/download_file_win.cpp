/*
 * Implements the sinks' file operations on Win32 calls, with the HANDLE itself carried in the
 * intptr_t.
 */
#include "api/connection/download_file.h"

#include <windows.h>

namespace download_file {

intptr_t create(const char* path)
{
    // Share mode 0 refuses other opens until the handle is closed; CREATE_ALWAYS empties an
    // existing file.
    HANDLE h = CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    return h == INVALID_HANDLE_VALUE ? -1 : (intptr_t)h;
}

bool write(intptr_t file, const uint8_t* bytes, uint32_t length)
{
    DWORD done = 0;
    if (!WriteFile((HANDLE)file, bytes, length, &done, nullptr))
        return false;
    return done == length;
}

void close(intptr_t file)
{
    CloseHandle((HANDLE)file);
}

void remove(const char* path)
{
    DeleteFileA(path);
}

}  // namespace download_file
