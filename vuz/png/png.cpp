// PNG decoder for the icon sprite sheets. Only 8-bit RGBA without interlacing is
// accepted: that is what the sheets are written as, and refusing everything else keeps
// the decoder small enough to trust with files that come from a router.

#include "vuz/png/png.h"

#include <stdint.h>
#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "foundation/stream.h"

namespace {

const unsigned char kSignature[8] = {137, 80, 78, 71, 13, 10, 26, 10};

// The PNG format limits chunk lengths to 2^31 - 1; anything larger is a damaged or
// crafted file. (It also keeps the seek offsets inside a 32-bit long.)
const uint32_t kMaxChunkLength = 0x7FFFFFFF;

// Image data is read and inflated through a fixed buffer of this size, so a chunk's
// declared length never decides how much memory is taken.
const size_t kPieceSize = 32 * 1024;

const int kBytesPerPixel = 4;

uint32_t readBigEndian32(const unsigned char* p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | (uint32_t)p[3];
}

bool isType(const unsigned char* header, const char* type)
{
    return memcmp(header + 4, type, 4) == 0;
}

bool skipBytes(FILE* file, uint32_t count)
{
    return fseek(file, (long)count, SEEK_CUR) == 0;
}

inline unsigned char paeth(int a, int b, int c)
{
    int p = a + b - c;
    int pa = abs(p - a);
    int pb = abs(p - b);
    int pc = abs(p - c);
    if (pa <= pb && pa <= pc)
        return (unsigned char)a;
    if (pb <= pc)
        return (unsigned char)b;
    return (unsigned char)c;
}

// Undoes the row filters in place: the buffer holds height rows of one filter byte plus
// rowBytes bytes and ends up holding height rows of rowBytes bytes. Each row's output
// starts before its input and every input byte is read before its place is written, so
// no second image-sized buffer is needed (half the memory, half the page faults).
// Neighbours outside the image count as 0.
bool defilter(unsigned char* buffer, size_t rowBytes, uint32_t height)
{
    const size_t bpp = kBytesPerPixel;
    for (uint32_t y = 0; y < height; ++y) {
        const unsigned char* src = buffer + (size_t)y * (rowBytes + 1);
        unsigned char type = *src++;
        unsigned char* dst = buffer + (size_t)y * rowBytes;
        const unsigned char* up = y ? dst - rowBytes : nullptr;
        switch (type) {
        case 0:
            memmove(dst, src, rowBytes);
            break;
        case 1:
            for (size_t i = 0; i < bpp; ++i)
                dst[i] = src[i];
            for (size_t i = bpp; i < rowBytes; ++i)
                dst[i] = (unsigned char)(src[i] + dst[i - bpp]);
            break;
        case 2:
            if (!up) {
                memmove(dst, src, rowBytes);
            } else {
                for (size_t i = 0; i < rowBytes; ++i)
                    dst[i] = (unsigned char)(src[i] + up[i]);
            }
            break;
        case 3:
            if (!up) {
                for (size_t i = 0; i < bpp; ++i)
                    dst[i] = src[i];
                for (size_t i = bpp; i < rowBytes; ++i)
                    dst[i] = (unsigned char)(src[i] + (dst[i - bpp] >> 1));
            } else {
                for (size_t i = 0; i < bpp; ++i)
                    dst[i] = (unsigned char)(src[i] + (up[i] >> 1));
                for (size_t i = bpp; i < rowBytes; ++i)
                    dst[i] = (unsigned char)(src[i] + ((dst[i - bpp] + up[i]) >> 1));
            }
            break;
        case 4:
            if (!up) {
                // With no row above, the predictor always picks the left neighbour.
                for (size_t i = 0; i < bpp; ++i)
                    dst[i] = src[i];
                for (size_t i = bpp; i < rowBytes; ++i)
                    dst[i] = (unsigned char)(src[i] + dst[i - bpp]);
            } else {
                for (size_t i = 0; i < bpp; ++i)
                    dst[i] = (unsigned char)(src[i] + up[i]);
                for (size_t i = bpp; i < rowBytes; ++i)
                    dst[i] = (unsigned char)(src[i] + paeth(dst[i - bpp], up[i], up[i - bpp]));
            }
            break;
        default:
            cout << "png defilter failed" << endl;
            return false;
        }
    }
    return true;
}

// One decode: owns the inflate stream and the buffers, and frees whatever is left on
// every way out.
class Decoder {
public:
    explicit Decoder(FILE* file) : file_(file) { memset(&stream_, 0, sizeof stream_); }
    ~Decoder()
    {
        if (streamOpen_)
            inflateEnd(&stream_);
        free(work_);
    }

    unsigned char* run(unsigned* width, unsigned* height);

private:
    bool readHeader(uint32_t length, unsigned* width, unsigned* height);
    bool readData(uint32_t length);
    unsigned char* finish();

    FILE* file_;
    z_stream stream_;
    bool streamOpen_ = false;
    unsigned char* work_ = nullptr;
    size_t workSize_ = 0;
    uint32_t width_ = 0;
    uint32_t height_ = 0;
    unsigned char piece_[kPieceSize];
};

unsigned char* Decoder::run(unsigned* width, unsigned* height)
{
    unsigned char signature[8];
    if (fread(signature, 1, 8, file_) != 8 || memcmp(signature, kSignature, 8) != 0)
        return nullptr;
    *width = 0;
    *height = 0;
    if (inflateInit(&stream_) != Z_OK)
        return nullptr;
    streamOpen_ = true;

    for (;;) {
        unsigned char header[8];
        if (fread(header, 1, 8, file_) != 8) {
            cout << "ERROR: could not read chunk header" << endl;
            return nullptr;
        }
        uint32_t length = readBigEndian32(header);
        if (length > kMaxChunkLength) {
            cout << "ERROR: bad png chunk length " << length << endl;
            return nullptr;
        }
        if (isType(header, "IHDR")) {
            if (!readHeader(length, width, height))
                return nullptr;
        } else if (isType(header, "IDAT")) {
            if (!readData(length))
                return nullptr;
        } else if (isType(header, "IEND")) {
            return finish();
        } else if (!skipBytes(file_, length) || !skipBytes(file_, 4)) {
            cout << "ERROR: could not skip png chunk" << endl;
            return nullptr;
        }
    }
}

bool Decoder::readHeader(uint32_t length, unsigned* width, unsigned* height)
{
    if (length != 13) {
        cout << "ERROR: bad png header size" << endl;
        return false;
    }
    unsigned char h[13];
    if (fread(h, 1, 13, file_) != 13) {
        cout << "ERROR: could not read inline png header" << endl;
        return false;
    }
    width_ = readBigEndian32(h);
    height_ = readBigEndian32(h + 4);
    *width = width_;
    *height = height_;
    // A repeated header replaces the image the first one described.
    free(work_);
    work_ = nullptr;
    workSize_ = 0;

    int depth = h[8], colorType = h[9], compression = h[10], filter = h[11], interlace = h[12];
    if (depth != 8 || colorType != 6 || compression != 0 || filter != 0 || interlace != 0) {
        cout << "ERROR: unsupported png format" << endl;
        cout << "depth=" << depth << ", "
             << "color-type=" << colorType << ", "
             << "compression=" << compression << ", "
             << "filter=" << filter << ", "
             << "interlace=" << interlace << endl;
        return false;
    }
    // Sizes are checked in 64 bits before anything is allocated: a crafted header must not
    // be able to wrap the buffer size and have the inflater write past its end.
    if (width_ == 0 || height_ == 0 || width_ > kPngMaxDimension || height_ > kPngMaxDimension ||
        (uint64_t)width_ * height_ > kPngMaxPixels) {
        cout << "ERROR: png size not supported width=" << width_ << ", height=" << height_ << endl;
        return false;
    }
    uint64_t size = (uint64_t)height_ * (1 + (uint64_t)kBytesPerPixel * width_);
    work_ = (unsigned char*)malloc((size_t)size);
    if (!work_) {
        cout << "ERROR: png out of memory" << endl;
        return false;
    }
    workSize_ = (size_t)size;
    stream_.next_out = work_;
    stream_.avail_out = (uInt)size;
    if (!skipBytes(file_, 4))
        return false;
    return true;
}

bool Decoder::readData(uint32_t length)
{
    if (!work_)
        return false;
    // Once the image is complete, surplus data left in a chunk is dropped; data in a later
    // chunk that still wants output space is an error (inflate reports no progress).
    bool fullAtStart = stream_.avail_out == 0;
    uint32_t left = length;
    while (left > 0) {
        size_t n = left < kPieceSize ? left : kPieceSize;
        if (fread(piece_, 1, n, file_) != n)
            return false;
        left -= (uint32_t)n;
        stream_.next_in = piece_;
        stream_.avail_in = (uInt)n;
        int rc = inflate(&stream_, Z_NO_FLUSH);
        if (rc == Z_BUF_ERROR && stream_.avail_out == 0 && !fullAtStart) {
            if (!skipBytes(file_, left))
                return false;
            left = 0;
            break;
        }
        if (rc != Z_OK && rc != Z_STREAM_END) {
            cout << "png gunzip failed" << endl;
            return false;
        }
    }
    stream_.next_in = nullptr;
    stream_.avail_in = 0;
    return skipBytes(file_, 4);
}

unsigned char* Decoder::finish()
{
    inflateEnd(&stream_);
    streamOpen_ = false;
    if (!work_)
        return nullptr;
    // Rows the compressed data never delivered would be uninitialised memory: refuse a
    // short image instead of showing garbage.
    if (stream_.avail_out != 0) {
        cout << "ERROR: png image data too short" << endl;
        return nullptr;
    }
    size_t rowBytes = (size_t)kBytesPerPixel * width_;
    if (!defilter(work_, rowBytes, height_))
        return nullptr;
    // The filter bytes are gone: hand back the buffer trimmed to the pixels.
    unsigned char* result = (unsigned char*)realloc(work_, rowBytes * height_);
    if (!result)
        result = work_;
    work_ = nullptr;
    return result;
}

}  // namespace

unsigned char* loadPNG(FILE* file, unsigned* width, unsigned* height)
{
    // The decoder carries its read buffer inside; keep it off the stack.
    Decoder* decoder = new Decoder(file);
    unsigned char* result = decoder->run(width, height);
    delete decoder;
    return result;
}
