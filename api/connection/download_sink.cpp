#include <stdlib.h>
#include <string.h>
#include <zlib.h>

#include "api/connection/download.h"
#include "api/connection/download_file.h"

namespace {
const uint32_t kInflateBuffer = 8192;
const char* const kWriteFailed = "could not write to disk";
const char* const kBadFormat = "bad file format";
const char* const kCorrupted = "corrupted gzip";
const char* const kTooLarge = "file too large";

uint32_t le32(const uint8_t* p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

// The length of the gzip header at the start of the block, 0 when it is not a
// gzip header or does not end inside the block.
uint32_t gzipHeaderLength(const uint8_t* b, uint32_t n)
{
    if (n < 10 || b[0] != 0x1F || b[1] != 0x8B)
        return 0;
    uint8_t flags = b[3];
    uint32_t p = 10;
    if (flags & 0x04) {
        if (n < p + 2)
            return 0;
        uint32_t extra = (uint32_t)b[p] | ((uint32_t)b[p + 1] << 8);
        p += 2 + extra;
    }
    for (uint8_t bit : {(uint8_t)0x08, (uint8_t)0x10}) {
        if (!(flags & bit))
            continue;
        while (p < n && b[p] != 0)
            ++p;
        if (p >= n)
            return 0;
        ++p;
    }
    if (flags & 0x02)
        p += 2;
    // The header must leave the block with the deflate data still to come
    // (or end exactly at its end).
    return p <= n ? p : 0;
}
}  // namespace

// --- FileSink ---

FileSink::FileSink() : file(-1), count(0), ended(false)
{}

FileSink::~FileSink()
{
    // A file whose end was never written is incomplete.
    if (!ended)
        discard();
}

bool FileSink::open(const string& p)
{
    // A file left before its end is incomplete: it goes, as when the sink goes.
    if (!ended)
        discard();
    else if (file != -1)
        download_file::close(file);
    file = -1;
    path = p;
    ended = false;
    count = 0;
    crc = crc32(0, nullptr, 0);
    file = download_file::create(path.c_str());
    return file != -1;
}

bool FileSink::contentChecksum(uint32_t* sum, uint64_t* size)
{
    if (!ended)
        return false;
    *sum = crc;
    *size = count;
    return true;
}

void FileSink::discard()
{
    if (file == -1)
        return;
    download_file::close(file);
    file = -1;
    download_file::remove(path.c_str());
}

string FileSink::write(const uint8_t* bytes, uint32_t length)
{
    if (length == 0) {
        if (file != -1)
            download_file::close(file);
        file = -1;
        ended = true;
        return string();
    }
    if (outputLimit != 0 && (uint64_t)count + length > outputLimit) {
        discard();
        return string(kTooLarge);
    }
    if (file == -1 || !download_file::write(file, bytes, length)) {
        discard();
        return string(kWriteFailed);
    }
    crc = (uint32_t)crc32(crc, bytes, length);
    count += length;
    return string();
}

// --- GzipFileSink ---

GzipFileSink::GzipFileSink()
    : file(-1), stream((z_stream_s*)calloc(1, sizeof(z_stream))), count(0), started(false),
      streamEnded(false), ended(false), crc(0), inflated(0), trailerLength(0)
{}

GzipFileSink::~GzipFileSink()
{
    endInflater();
    free(stream);
    if (!ended && file != -1) {
        download_file::close(file);
        download_file::remove(path.c_str());
    }
}

bool GzipFileSink::open(const string& p)
{
    // A file left before its end is incomplete: it goes, as when the sink goes. Nothing
    // of its stream, counts or trailer carries over into the next file.
    endInflater();
    if (file != -1) {
        download_file::close(file);
        if (!ended)
            download_file::remove(path.c_str());
    }
    count = 0;
    started = false;
    streamEnded = false;
    ended = false;
    crc = 0;
    inflated = 0;
    trailerLength = 0;
    outputBytes = 0;
    path = p;
    file = download_file::create(path.c_str());
    return file != -1;
}

bool GzipFileSink::contentChecksum(uint32_t* sum, uint64_t* size)
{
    if (!ended)
        return false;
    *sum = crc;
    *size = outputBytes;
    return true;
}

void GzipFileSink::endInflater()
{
    if (started && stream)
        inflateEnd(stream);
    started = false;
}

string GzipFileSink::fail(const char* text)
{
    endInflater();
    if (file != -1) {
        download_file::close(file);
        file = -1;
        download_file::remove(path.c_str());
    }
    return string(text);
}

void GzipFileSink::takeTrailer(const uint8_t* bytes, uint32_t length)
{
    while (length > 0 && trailerLength < sizeof trailer) {
        trailer[trailerLength++] = *bytes++;
        --length;
    }
}

string GzipFileSink::finish()
{
    // The end of a download that stopped inside the deflate stream, or inside
    // its trailer, is a truncated file.
    if (!streamEnded || (trailerLength != 0 && trailerLength < sizeof trailer))
        return fail(kCorrupted);
    if (trailerLength == sizeof trailer && (le32(trailer) != crc || le32(trailer + 4) != inflated))
        return fail(kCorrupted);
    if (file != -1)
        download_file::close(file);
    file = -1;
    ended = true;
    return string();
}

string GzipFileSink::write(const uint8_t* bytes, uint32_t length)
{
    if (length == 0)
        return finish();
    if (!stream)
        return fail("decompressor failed");
    if (streamEnded) {
        // Only the trailer follows the deflate stream; anything past it is ignored.
        takeTrailer(bytes, length);
        count += length;
        return string();
    }
    const uint8_t* in = bytes;
    uint32_t inLength = length;
    if (count == 0 && !started) {
        uint32_t h = gzipHeaderLength(bytes, length);
        if (h == 0)
            return fail(kBadFormat);
        in += h;
        inLength -= h;
        if (inflateInit2(stream, -15) != Z_OK)
            return fail("decompressor failed");
        started = true;
        crc = crc32(0, nullptr, 0);
    }
    if (!started)
        return fail(kCorrupted);
    uint8_t out[kInflateBuffer];
    stream->next_in = const_cast<uint8_t*>(in);
    stream->avail_in = inLength;
    while (stream->avail_in > 0 || !streamEnded) {
        stream->next_out = out;
        stream->avail_out = sizeof out;
        int r = inflate(stream, Z_NO_FLUSH);
        uint32_t have = (uint32_t)(sizeof out - stream->avail_out);
        if (have > 0) {
            outputBytes += have;
            if (outputLimit != 0 && outputBytes > outputLimit)
                return fail(kTooLarge);
            if (file == -1 || !download_file::write(file, out, have))
                return fail(kWriteFailed);
            crc = crc32(crc, out, have);
            inflated += have;
        }
        if (r == Z_STREAM_END) {
            streamEnded = true;
            uint32_t left = stream->avail_in;
            const uint8_t* rest = stream->next_in;
            endInflater();
            takeTrailer(rest, left);
            break;
        }
        if (r == Z_BUF_ERROR && stream->avail_in == 0)
            break;  // all input taken, no output pending: wait for the next block
        if (r != Z_OK)
            return fail(kCorrupted);
        if (stream->avail_in == 0 && stream->avail_out != 0)
            break;
    }
    count += length;
    return string();
}
