#pragma once
// The descriptor package cache: one folder per router package set in the data
// directory, named after the version and checksum of the router's main service file
// ("7.1-5"), and in it one folder per router (named after the address the user
// connected to), holding the packages as fetched (service files decompressed) and
// beside each a checksum file, so that a reconnect to a router of a known version
// fetches nothing. The connect window drives the downloads and shows their progress;
// session start loads the service files.
//
// Every file the cache writes stays inside its cache folder: names from the router's
// index that could leave it, or that name a device, are refused when the index is
// read, and a package arrives under a temporary name and becomes current (with its
// checksum) only once it arrived whole and its content has the index's CRC-32.
//
// The version and checksum are the router's word, and a CRC-32 can be forged: a
// router that announces another's set still writes and loads only in its own folder,
// so one router's files never load in another router's session. What one index may
// write in all is bounded as well as each package.
#include <stdint.h>

#include "api/connection/download.h"
#include "app/shell_seams.h"
#include "foundation/export.h"
#include "foundation/string.h"
#include "foundation/vector.h"

struct JSNode;

// One entry of the router's package index.
struct RUVELO_EXPORT PackageEntry {
    string name;
    string version;   // may be empty for icon sheets
    uint32_t size;    // bytes, as counted for progress
    uint32_t crc;     // identifies the package's content
    bool upToDate;    // the file and a matching checksum file are in the cache folder
    bool compressed;  // fetched as gzip and inflated while written: all but ".png"
    // A checksum file was in the cache folder when the index was checked: it goes
    // before the package is fetched again.
    bool crcFileFound;
};

// The download sink of the index and the skin: the bytes in memory. Opening a file
// through it answers false.
class RUVELO_EXPORT MemorySink : public IDownloadSink {
public:
    // The most bytes it takes: a router cannot make the client hold more.
    static const uint32_t kMaxBytes = 16u << 20;
    string write(const uint8_t* bytes, uint32_t length) override;
    uint32_t bytesWritten() override { return (uint32_t)data.size(); }
    bool open(const string& path) override;
    nv::bytes data;
};

// What every package cache keeps and how its progress reads; the index format and
// the loading order belong to the one derived class.
class RUVELO_EXPORT PackageCache : public IDescriptorCache {
public:
    explicit PackageCache(IFetcher* fetcher);
    ~PackageCache() override;

    virtual string parseIndex(const char* text, uint32_t length) = 0;
    virtual string indexName() = 0;

    void setProgressListener(EventListener* listener) override;
    bool isFinished() override;
    uint64_t bytesReceived() override;
    uint64_t bytesToFetch() override { return toFetch; }
    string errorText() override { return error; }
    bool isIndexMissing() override { return indexMissing; }
    nv::bytes indexBytes() override { return index; }

    const vector<PackageEntry>& getEntries() const { return entries; }
    const string& getCacheFolder() const { return cacheFolder; }

protected:
    void notifyProgress();

    vector<PackageEntry> entries;
    string cacheFolder;
    Reference<IFetcher> fetcher;
    Reference<EventListener> progress;
    uint32_t current;
    Reference<MemorySink> indexSink;
    Reference<IDownloadSink> fileSink;
    bool indexMissing;
    bool indexRead;
    uint64_t done;
    uint64_t toFetch;
    string error;
    nv::bytes index;
};

class RUVELO_EXPORT DescriptorCache : public PackageCache {
public:
    // The cache folders go below the data directory (none: every index reads as one
    // without its main service file). The router address is the one the user
    // connected to (the client's own knowledge, not the router's claim); without one
    // the index reads as one without its main service file too.
    DescriptorCache(IFetcher* fetcher, const string& dataDirectory, const string& routerAddress);
    ~DescriptorCache() override;

    string parseIndex(const char* text, uint32_t length) override;
    string indexName() override { return string("list"); }
    bool loadAll() override;
    void fetchIndex() override;
    int64_t checkIndex(const nv::bytes& index) override;

    // cache folder + separator + name
    string filePath(const string& name) const;
    // cache folder + separator + the whole name + ".crc"
    string crcFilePath(const PackageEntry& entry) const;
    // Where a package is written until it arrived whole.
    string partFilePath(const string& name) const;

private:
    void addEntry(const JSNode* node);
    void fetchNext();
    // Opens the entry's sink and asks the fetcher for it.
    void startFetch(const PackageEntry& entry);
    // Renames the arrived package over the current one and writes its checksum file.
    bool putInPlace(const PackageEntry& entry);
    void onIndexFetched(IEvent*);
    void onFileFetched(IEvent*);
    void fail(const string& text);
    // Whether the entry is up to date; notes whether its checksum file was found.
    bool crcMatches(PackageEntry& entry) const;

    string dataDirectory;
    string routerAddress;
    // What this index's downloads wrote so far, and the most they may write.
    uint64_t written;
    uint64_t writeLimit;
    Reference<EventListener> indexListener;
    Reference<EventListener> fileListener;
};

// The most a package may grow to when written: a multiple of the size its index
// entry announces, at least a floor (small sizes are often only estimates) and never
// more than a fixed cap.
RUVELO_EXPORT uint64_t packageSizeLimit(uint32_t announced);
// The most all packages of one index may write together, from the sum of the sizes
// its entries announce for what is to be fetched: the same multiple, a larger floor
// and a cap, so that an index listing many small packages cannot fill the disk.
RUVELO_EXPORT uint64_t packageSetLimit(uint64_t announced);

// True for a name the cache may write below its folder: not empty, no slash,
// backslash or colon, no control or wildcard character, not "." or "..", not ending
// in a point or blank (Windows drops those), not a device (CON, NUL, COM1 ...,
// with or without an extension), and not one of the cache's own names (".crc",
// ".part").
RUVELO_EXPORT bool isSafePackageName(const string& name);

// The name of one router's folder below its package set's folder: 16 hexadecimal
// digits of a digest of the address (letters compared without case); empty for an
// empty address.
RUVELO_EXPORT string routerFolderName(const string& routerAddress);
// dataDirectory + separator + version + "-" + crc + separator + routerFolderName,
// both made when missing; empty for an empty data directory or router address, or a
// path too long for the platform.
RUVELO_EXPORT string cacheFolderFor(const string& dataDirectory, const string& version, uint32_t crc,
                                    const string& routerAddress);

// The package-present query of the "addon" predicate: whether a service file of
// that name (up to its last point) was loaded.
RUVELO_EXPORT bool isPackageLoaded(const char* baseName);
// The router's icon sheets for 16, 24 and 32 pixels as loadAll found them (empty
// when the router has none).
RUVELO_EXPORT string iconSheetPath(uint32_t pixels);
// Called whenever the icon-sheet paths change, so that the toolkit's icon sprites
// use them (the shell installs it; none by default).
typedef void (*IconSheetsChanged)();
RUVELO_EXPORT void setIconSheetsChanged(IconSheetsChanged hook);
// Forgets the loaded package names and the icon-sheet paths (a later session).
RUVELO_EXPORT void resetLoadedPackages();
