// Decode throughput of loadPNG on a sprite-sheet-like image, measured in the same run
// beside two references: zlib's inflate of the very same compressed data (the floor:
// loadPNG cannot be faster than inflating) and libpng decoding the same file.
// Figures are megabytes of RGBA output per second; best of several rounds.

#include <png.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <zlib.h>

#include <vector>

#include "foundation/stream.h"
#include "vuz/png/png.h"

namespace {

const uint32_t kWidth = 1024;   // 32 icons of 32 pixels a row
const uint32_t kHeight = 2048;  // 64 rows of icons

double now()
{
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec + t.tv_nsec * 1e-9;
}

// Icons: flat areas, gradients, anti-aliased edges with partial alpha, transparent
// background; roughly what real sheets compress like.
std::vector<unsigned char> sheet()
{
    std::vector<unsigned char> p((size_t)kWidth * kHeight * 4);
    uint32_t seed = 1;
    for (uint32_t y = 0; y < kHeight; ++y) {
        for (uint32_t x = 0; x < kWidth; ++x) {
            unsigned char* q = &p[((size_t)y * kWidth + x) * 4];
            uint32_t icon = (y / 32) * 32 + x / 32;
            int dx = (int)(x % 32) - 16, dy = (int)(y % 32) - 16;
            int d2 = dx * dx + dy * dy;
            seed = seed * 1103515245 + 12345;
            if (d2 > 14 * 14) {
                q[0] = q[1] = q[2] = q[3] = 0;
            } else {
                q[0] = (unsigned char)(icon * 37 + x % 32 * 3);
                q[1] = (unsigned char)(icon * 91 + y % 32 * 5);
                q[2] = (unsigned char)(icon * 13 + ((seed >> 20) & 7));
                q[3] = d2 > 13 * 13 ? 128 : 255;
            }
        }
    }
    return p;
}

struct Sink {
    std::vector<unsigned char> bytes;
};

void writeToSink(png_structp png, png_bytep data, png_size_t n)
{
    Sink* s = (Sink*)png_get_io_ptr(png);
    s->bytes.insert(s->bytes.end(), data, data + n);
}
void flushSink(png_structp)
{}

std::vector<unsigned char> encode(const std::vector<unsigned char>& pixels)
{
    Sink sink;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &sink, writeToSink, flushSink);
    png_set_IHDR(png, info, kWidth, kHeight, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_write_info(png, info);
    for (uint32_t y = 0; y < kHeight; ++y)
        png_write_row(png, &pixels[(size_t)y * kWidth * 4]);
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return sink.bytes;
}

// The concatenated image data of a PNG file.
std::vector<unsigned char> imageData(const std::vector<unsigned char>& file)
{
    std::vector<unsigned char> z;
    size_t pos = 8;
    while (pos + 12 <= file.size()) {
        uint32_t n = (uint32_t)file[pos] << 24 | file[pos + 1] << 16 | file[pos + 2] << 8 | file[pos + 3];
        if (memcmp(&file[pos + 4], "IDAT", 4) == 0)
            z.insert(z.end(), &file[pos + 8], &file[pos + 8 + n]);
        pos += 12 + n;
    }
    return z;
}

struct Reader {
    const unsigned char* data;
    size_t left;
};

void readFromMemory(png_structp png, png_bytep out, png_size_t n)
{
    Reader* r = (Reader*)png_get_io_ptr(png);
    if (n > r->left)
        png_error(png, "short");
    memcpy(out, r->data, n);
    r->data += n;
    r->left -= n;
}

bool decodeWithLibpng(const std::vector<unsigned char>& file, unsigned char* out)
{
    Reader r = {file.data(), file.size()};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        return false;
    }
    png_set_read_fn(png, &r, readFromMemory);
    png_read_info(png, info);
    for (uint32_t y = 0; y < kHeight; ++y)
        png_read_row(png, out + (size_t)y * kWidth * 4, nullptr);
    png_read_end(png, nullptr);
    png_destroy_read_struct(&png, &info, nullptr);
    return true;
}

template <class F>
double best(int rounds, F f)
{
    double b = 1e9;
    for (int i = 0; i < rounds; ++i) {
        double t = now();
        if (!f()) {
            fprintf(stderr, "bench_png: a decode failed\n");
            exit(1);
        }
        t = now() - t;
        if (t < b)
            b = t;
    }
    return b;
}

}  // namespace

int main()
{
    std::vector<unsigned char> pixels = sheet();
    std::vector<unsigned char> file = encode(pixels);
    std::vector<unsigned char> z = imageData(file);
    std::vector<unsigned char> inflated((size_t)kHeight * (1 + kWidth * 4));
    const double megabytes = pixels.size() / 1e6;
    const int rounds = 15;

    // Every contender decodes into a block allocated for that decode, as loadPNG must
    // (its caller owns the result): otherwise the references would save the first-touch
    // cost of fresh memory that loadPNG pays.
    double tInflate = best(rounds, [&] {
        uLongf n = (uLongf)inflated.size();
        unsigned char* block = (unsigned char*)malloc(n);
        bool ok = uncompress(block, &n, z.data(), (uLong)z.size()) == Z_OK && n == inflated.size();
        free(block);
        return ok;
    });
    double tLoad = best(rounds, [&] {
        FILE* f = fmemopen(file.data(), file.size(), "rb");
        unsigned w, h;
        unsigned char* p = loadPNG(f, &w, &h);
        fclose(f);
        bool ok = p && memcmp(p, pixels.data(), pixels.size()) == 0;
        free(p);
        return ok;
    });
    double tLibpng = best(rounds, [&] {
        unsigned char* block = (unsigned char*)malloc(pixels.size());
        bool ok = decodeWithLibpng(file, block) && memcmp(block, pixels.data(), pixels.size()) == 0;
        free(block);
        return ok;
    });

    printf("sheet %ux%u RGBA, %zu bytes of PNG, %zu of image data, %.1f MB decoded\n", kWidth, kHeight,
           file.size(), z.size(), megabytes);
    printf("loadPNG          %8.1f MB/s  (%.2f ms)\n", megabytes / tLoad, tLoad * 1e3);
    printf("zlib inflate     %8.1f MB/s  (%.2f ms)  reference: inflating alone\n", megabytes / tInflate,
           tInflate * 1e3);
    printf("libpng           %8.1f MB/s  (%.2f ms)  reference\n", megabytes / tLibpng, tLibpng * 1e3);
    printf("loadPNG / libpng %8.2f   loadPNG / inflate %.2f (time ratios)\n", tLoad / tLibpng,
           tLoad / tInflate);
    return 0;
}
