#pragma once
// Screenshots of screen tests, for the one who looks at a result or a failure by eye:
// a capture written as a PNG file into RUVELO_SHOT_DIR, or else the test's own folder.
#include <stdlib.h>

#include <string>
#include <vector>

#include "tests/gdi/png_writer.h"
#include "tests/toolkit/screen.h"

namespace screen {

// `name` in RUVELO_SHOT_DIR when it is set, else in `defaultDir`.
inline std::string shotPath(const char* name, const char* defaultDir)
{
    const char* dir = getenv("RUVELO_SHOT_DIR");
    return std::string(dir ? dir : defaultDir) + "/" + name;
}

inline bool saveCapture(const Capture& c, const std::string& path)
{
    std::vector<unsigned char> rgba;
    rgba.reserve(c.pixels.size() * 4);
    for (uint32_t p : c.pixels) {
        rgba.push_back((unsigned char)(p >> 16));
        rgba.push_back((unsigned char)(p >> 8));
        rgba.push_back((unsigned char)p);
        rgba.push_back(255);
    }
    return writePng(path, (uint32_t)c.width, (uint32_t)c.height, rgba);
}

}  // namespace screen
