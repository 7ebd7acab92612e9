#pragma once
// The few file operations of the download sinks, one implementation per
// platform. A file is an opaque handle; -1 is none.
#include <stdint.h>

namespace download_file {
// Creates or truncates the file for writing, not shared; -1 on failure.
intptr_t create(const char* path);
// True when every byte was written.
bool write(intptr_t file, const uint8_t* bytes, uint32_t length);
void close(intptr_t file);
void remove(const char* path);
}
