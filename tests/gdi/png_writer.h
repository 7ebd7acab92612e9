/*
 * Assembles a whole PNG in memory and then saves it in one write. Every row gets its filter byte,
 * zlib compresses all rows as one stream, and each chunk is framed with its length, type and CRC.
 */
#pragma once
// A minimal PNG writer for tests: 8-bit RGBA, filter None on every row, one IDAT chunk.

#include <stdint.h>
#include <stdio.h>
#include <zlib.h>

#include <string>
#include <vector>

inline void pngPut32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int s = 24; s >= 0; s -= 8)
        out.push_back((unsigned char)(v >> s));
}

// The length counts only the data, but the CRC covers the four type bytes as well, so start is
// taken after the length.
inline void pngChunk(std::vector<unsigned char>& out, const char* type,
                     const std::vector<unsigned char>& data)
{
    pngPut32(out, (uint32_t)data.size());
    size_t start = out.size();
    out.insert(out.end(), type, type + 4);
    out.insert(out.end(), data.begin(), data.end());
    pngPut32(out, (uint32_t)crc32(0, out.data() + start, (uInt)(out.size() - start)));
}

inline std::vector<unsigned char> encodePng(uint32_t w, uint32_t h, const std::vector<unsigned char>& rgba)
{
    std::vector<unsigned char> raw;
    for (uint32_t y = 0; y < h; ++y) {
        raw.push_back(0);
        raw.insert(raw.end(), rgba.begin() + (size_t)y * w * 4, rgba.begin() + (size_t)(y + 1) * w * 4);
    }
    uLongf n = compressBound((uLong)raw.size());
    std::vector<unsigned char> z(n);
    compress2(z.data(), &n, raw.data(), (uLong)raw.size(), 6);
    // n came in as the worst-case size and compress2 replaced it with the real one; the unused
    // tail must not reach IDAT.
    z.resize(n);
    std::vector<unsigned char> png = {137, 80, 78, 71, 13, 10, 26, 10};
    std::vector<unsigned char> ihdr;
    pngPut32(ihdr, w);
    pngPut32(ihdr, h);
    ihdr.insert(ihdr.end(), {8, 6, 0, 0, 0});
    pngChunk(png, "IHDR", ihdr);
    pngChunk(png, "IDAT", z);
    pngChunk(png, "IEND", {});
    return png;
}

inline bool writePng(const std::string& path, uint32_t w, uint32_t h, const std::vector<unsigned char>& rgba)
{
    std::vector<unsigned char> png = encodePng(w, h, rgba);
    FILE* f = fopen(path.c_str(), "wb");
    if (!f)
        return false;
    bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    // fclose runs first so the file is closed even after a short write, and a failure while
    // flushing also returns false.
    return fclose(f) == 0 && ok;
}
