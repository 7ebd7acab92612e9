#pragma once
// File downloads from the router: two fetchers with one interface (FileFetcher
// on connection channel 2, FileReader through request messages to the router
// path {2, 2}) write what they receive into a download sink (FileSink writes
// the bytes as they come, GzipFileSink inflates a gzip file on the fly).
//
// A file is complete only once its end has been written (a write of length 0
// that succeeds); a sink that fails, or that goes away before its end, removes
// its file, so that no half-written file is ever taken for a downloaded one.
#include <stdint.h>

#include "api/connection/connection.h"
#include "foundation/base.h"
#include "foundation/export.h"
#include "foundation/listener.h"
#include "foundation/string.h"

class RUVELO_EXPORT IDownloadSink : public virtual IBase {
public:
    // An empty string on success, else the error text. Length 0 means the end:
    // the sink closes its file.
    virtual string write(const uint8_t* bytes, uint32_t length) = 0;
    // The bytes accepted so far (for a gzip sink, the compressed ones).
    virtual uint32_t bytesWritten() = 0;
    // Creates (or truncates) the file for writing, not shared.
    virtual bool open(const string& path) = 0;
    // The CRC-32 and length of the content the file received (inflated, for a gzip
    // file), taken as it was written: false until its end was written, after a
    // failure, and for sinks that keep no such sum.
    virtual bool contentChecksum(uint32_t*, uint64_t*) { return false; }
};

class RUVELO_EXPORT IFetcher : public virtual IBase {
public:
    // Detaches the fetcher from its transport.
    virtual void stop() = 0;
    // Begins a download into sink; listener is called (without an event object)
    // after every step.
    virtual void start(IDownloadSink* sink, const string& name, bool compressed, EventListener* listener) = 0;
    virtual void cancel() = 0;
    // No download running: the download has ended (and failed when hasError).
    virtual bool isIdle() = 0;
    virtual bool hasError() = 0;
    virtual string getErrorText() = 0;
    // The router's error code, -1 when there is none.
    virtual int32_t getErrorCode() = 0;
};

// Writes the bytes as they come.
class RUVELO_EXPORT FileSink : public IDownloadSink {
public:
    FileSink();
    ~FileSink() override;
    string write(const uint8_t* bytes, uint32_t length) override;
    uint32_t bytesWritten() override { return count; }
    bool open(const string& path) override;
    bool contentChecksum(uint32_t* crc, uint64_t* size) override;
    // The most bytes the file may take (0: no limit); a write beyond it fails with
    // "file too large" and removes the file.
    void setOutputLimit(uint64_t limit) { outputLimit = limit; }

private:
    void discard();
    intptr_t file;
    string path;
    uint32_t count;
    bool ended;
    uint64_t outputLimit = 0;
    uint32_t crc = 0;
};

struct z_stream_s;

// Inflates a gzip file (RFC 1952) on the fly and writes the inflated bytes; the
// end is accepted only after the whole deflate stream, and the trailer's CRC-32
// and length are checked when it is there.
class RUVELO_EXPORT GzipFileSink : public IDownloadSink {
public:
    GzipFileSink();
    ~GzipFileSink() override;
    string write(const uint8_t* bytes, uint32_t length) override;
    uint32_t bytesWritten() override { return count; }
    bool open(const string& path) override;
    bool contentChecksum(uint32_t* crc, uint64_t* size) override;
    // The most inflated bytes the file may take (0: no limit): a small download must
    // not inflate until the disk is full. Beyond it the write fails with "file too
    // large" and the file is removed.
    void setOutputLimit(uint64_t limit) { outputLimit = limit; }

private:
    string fail(const char* text);
    string finish();
    void endInflater();
    void takeTrailer(const uint8_t* bytes, uint32_t length);
    intptr_t file;
    string path;
    z_stream_s* stream;
    uint32_t count;
    bool started;
    bool streamEnded;
    bool ended;
    uint32_t crc;
    uint32_t inflated;
    uint8_t trailer[8];
    uint32_t trailerLength;
    uint64_t outputLimit = 0;
    uint64_t outputBytes = 0;
};

// The channel-2 fetcher; it reads channel 2 of the connection from now until
// IFetcher::stop or IFetcher::cancel.
RUVELO_EXPORT IFetcher* createFileFetcher(Connection* connection);
// The message fetcher (through the global handler).
RUVELO_EXPORT IFetcher* createFileReader();
