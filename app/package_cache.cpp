#include "app/package_cache.h"

#include <ctype.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <set>
#include <string>

#include "app/file_names.h"
#include "app/package_files.h"
#include "app/service_file.h"
#include "crypto/sha256.h"
#include "foundation/stream.h"
#include "gen/js_parser.h"

namespace {

const char* const kMainFile = "halvnix.jg";
// Longest cache folder path: Windows paths end at 260 characters, and a package
// name and its temporary ending still follow the folder.
const uint32_t kMaxFolderPath = 160;
const uint32_t kSizeMultiple = 64;
const uint64_t kSizeFloor = 4u << 20;
const uint64_t kSizeCap = 256u << 20;
const uint64_t kSetFloor = 16u << 20;
const uint64_t kSetCap = 512u << 20;
// Hexadecimal digits of the router folder's name: 64 bits of the digest keep
// addresses apart and leave the path room under the platform's limit.
const uint32_t kRouterNameDigits = 16;
static_assert(kRouterNameDigits == 16, "the name is one 64-bit number in hexadecimal");

std::set<std::string>& loadedNames()
{
    static std::set<std::string>* names = new std::set<std::string>();
    return *names;
}

string sheets[3];
IconSheetsChanged sheetsHook = nullptr;

void setSheet(uint32_t i, const string& path)
{
    sheets[i] = path;
    if (sheetsHook)
        sheetsHook();
}

bool endsWithNoCase(const string& text, const char* end)
{
    uint32_t n = (uint32_t)strlen(end);
    if (text.length() < n)
        return false;
    const char* t = text.c_str() + text.length() - n;
    for (uint32_t i = 0; i < n; ++i)
        if (tolower((unsigned char)t[i]) != tolower((unsigned char)end[i]))
            return false;
    return true;
}

// Windows file names ignore case: two such names are one file in the cache folder.
bool sameFileName(const string& a, const string& b)
{
    if (a.length() != b.length())
        return false;
    for (uint32_t i = 0; i < a.length(); ++i)
        if (tolower((unsigned char)a[i]) != tolower((unsigned char)b[i]))
            return false;
    return true;
}

// The first four bytes of a key as one word: keys are NUL-padded to four bytes.
bool keyWordIs(const char* key, const char* four)
{
    return key && memcmp(key, four, 4) == 0;
}

string textOf(const JSNode* n)
{
    return n->kind == JS_STRING ? string(n->value.text) : string();
}

uint32_t numberOf(const JSNode* n)
{
    return n->kind == JS_NUMBER ? (uint32_t)n->value.number : 0;
}

// The length of the text before the last comma that follows an object: commas inside
// the objects (between their keys) or inside quoted texts do not end the list, so an
// object not followed by a comma is not read. 0 when there is none.
uint32_t lastObjectEnd(const char* text, uint32_t length)
{
    uint32_t depth = 0;
    uint32_t end = 0;
    char quote = 0;
    for (uint32_t i = 0; i < length; ++i) {
        char c = text[i];
        if (quote) {
            if (c == '\\')
                ++i;
            else if (c == quote)
                quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
        } else if (c == '{' || c == '[') {
            ++depth;
        } else if ((c == '}' || c == ']') && depth > 0) {
            --depth;
        } else if (c == ',' && depth == 0) {
            end = i;
        }
    }
    return end;
}

}  // namespace

// ---- MemorySink ----------------------------------------------------------------

string MemorySink::write(const uint8_t* bytes, uint32_t length)
{
    if (length > kMaxBytes - data.size())
        return string("file too large");
    data.insert(data.end(), bytes, bytes + length);
    return string();
}

bool MemorySink::open(const string&)
{
    return false;
}

// ---- free functions ----------------------------------------------------------

uint64_t packageSizeLimit(uint32_t announced)
{
    uint64_t limit = (uint64_t)announced * kSizeMultiple;
    if (limit < kSizeFloor)
        limit = kSizeFloor;
    return limit > kSizeCap ? kSizeCap : limit;
}

uint64_t packageSetLimit(uint64_t announced)
{
    uint64_t limit = announced > kSetCap / kSizeMultiple ? kSetCap : announced * kSizeMultiple;
    if (limit < kSetFloor)
        limit = kSetFloor;
    return limit > kSetCap ? kSetCap : limit;
}

bool isSafePackageName(const string& name)
{
    uint32_t n = name.length();
    if (n == 0 || n > 64)
        return false;
    const char* t = name.c_str();
    for (uint32_t i = 0; i < n; ++i) {
        unsigned char c = (unsigned char)t[i];
        if (c < 0x20 || c == 0x7F || strchr("/\\:*?\"<>|", c))
            return false;
    }
    if (t[n - 1] == '.' || t[n - 1] == ' ' || t[0] == ' ')
        return false;
    if (isDeviceFileName(name))
        return false;
    return !endsWithNoCase(name, ".crc") && !endsWithNoCase(name, ".part");
}

string routerFolderName(const string& routerAddress)
{
    if (routerAddress.empty())
        return string();
    string lower(routerAddress);
    for (uint32_t i = 0; i < lower.length(); ++i)
        lower[i] = (char)tolower((unsigned char)lower[i]);
    SHA256 hash;
    hash.init();
    hash.update((const unsigned char*)lower.c_str(), lower.length());
    unsigned char digest[32];
    hash.final(digest);
    uint64_t head = 0;
    for (uint32_t i = 0; i < 8; ++i)
        head = head << 8 | digest[i];
    char name[kRouterNameDigits + 1];
    snprintf(name, sizeof name, "%016llx", (unsigned long long)head);
    return string(name);
}

string cacheFolderFor(const string& dataDirectory, const string& version, uint32_t crc,
                      const string& routerAddress)
{
    string router = routerFolderName(routerAddress);
    if (dataDirectory.empty() || router.empty())
        return string();
    char number[16];
    snprintf(number, sizeof number, "%u", crc);
    string set(dataDirectory);
    set += package_files::separator();
    set.append(version);
    set.append("-");
    set.append(number);
    string folder(set);
    folder += package_files::separator();
    folder.append(router);
    if (folder.length() > kMaxFolderPath)
        return string();
    package_files::makeFolder(set);
    package_files::makeFolder(folder);
    return folder;
}

bool isPackageLoaded(const char* baseName)
{
    return baseName && loadedNames().count(std::string(baseName)) != 0;
}

string iconSheetPath(uint32_t pixels)
{
    switch (pixels) {
    case 16:
        return sheets[0];
    case 24:
        return sheets[1];
    case 32:
        return sheets[2];
    default:
        return string();
    }
}

void setIconSheetsChanged(IconSheetsChanged hook)
{
    sheetsHook = hook;
}

void resetLoadedPackages()
{
    loadedNames().clear();
    for (string& s : sheets)
        s.clear();
    if (sheetsHook)
        sheetsHook();
}

// ---- PackageCache --------------------------------------------------------------

PackageCache::PackageCache(IFetcher* f)
    : fetcher(f), current(0), indexMissing(false), indexRead(false), done(0), toFetch(0)
{}

PackageCache::~PackageCache()
{}

void PackageCache::setProgressListener(EventListener* listener)
{
    progress = listener;
}

bool PackageCache::isFinished()
{
    return !error.empty() || (indexRead && current >= entries.size());
}

uint64_t PackageCache::bytesReceived()
{
    return done + (fileSink ? fileSink->bytesWritten() : 0);
}

void PackageCache::notifyProgress()
{
    // The listener may drop the cache (the connect window resets): hold both.
    Reference<IBase> self(this);
    Reference<EventListener> l(progress);
    if (l)
        l->onEvent(nullptr);
}

// ---- DescriptorCache -----------------------------------------------------------

DescriptorCache::DescriptorCache(IFetcher* f, const string& directory, const string& router)
    : PackageCache(f), dataDirectory(directory), routerAddress(router), written(0), writeLimit(0)
{
    indexListener = createListener(this, &DescriptorCache::onIndexFetched);
    fileListener = createListener(this, &DescriptorCache::onFileFetched);
}

DescriptorCache::~DescriptorCache()
{
    // The fetcher holds the plain binders of a download still running: it must not
    // call into a cache that is gone.
    if (fetcher && !fetcher->isIdle())
        fetcher->cancel();
}

string DescriptorCache::filePath(const string& name) const
{
    // One block for the path and the longest suffix the cache adds (".part"), so
    // neither the joins nor crcFilePath and partFilePath move it.
    string p;
    p.reserve(cacheFolder.size() + 1 + name.size() + 5);
    p.append(cacheFolder);
    p += package_files::separator();
    p.append(name);
    return p;
}

string DescriptorCache::crcFilePath(const PackageEntry& entry) const
{
    // The whole name: "x.jg" and "x.png" each have a checksum of their own.
    string p = filePath(entry.name);
    p.append(".crc");
    return p;
}

string DescriptorCache::partFilePath(const string& name) const
{
    string p = filePath(name);
    p.append(".part");
    return p;
}

void DescriptorCache::addEntry(const JSNode* node)
{
    if (!node || (node->kind != JS_OBJECT && node->kind != JS_ARRAY))
        return;
    PackageEntry e{string(), string(), 0, 0, false, true, true};
    for (const JSNode* c = node->value.child; c; c = c->next) {
        if (keyWordIs(c->name, "name"))
            e.name = textOf(c);
        else if (keyWordIs(c->name, "vers"))
            e.version = textOf(c);
        else if (keyWordIs(c->name, "size"))
            e.size = numberOf(c);
        else if (keyWordIs(c->name, "crc\0"))
            e.crc = numberOf(c);
    }
    bool png = endsWithNoCase(e.name, ".png");
    if (e.name.empty() || e.size == 0 || (e.version.empty() && !png))
        return;
    if (!isSafePackageName(e.name)) {
        cout << "refused package name " << e.name << endl;
        return;
    }
    // Two entries of one file would overwrite each other there, so that what a connect
    // loads depends on which arrived last: the first one is the package.
    for (const PackageEntry& earlier : entries)
        if (sameFileName(earlier.name, e.name)) {
            cout << "WARNING: package " << e.name << " is the same file as " << earlier.name << ": ignored"
                 << endl;
            return;
        }
    e.compressed = !png;
    entries.push_back(e);
}

string DescriptorCache::parseIndex(const char* text, uint32_t length)
{
    entries.clear();
    cacheFolder.clear();
    uint32_t body = lastObjectEnd(text, length);
    JSParser parser;
    parser.init();
    parser.feed("[", 1);
    if (parser.feed(text, body) != (int32_t)body || parser.feed("]", 1) != 1)
        return string("corrupted list.gum file");
    JSNode* top = parser.result();
    if (top && (top->kind == JS_ARRAY || top->kind == JS_OBJECT))
        for (const JSNode* c = top->value.child; c; c = c->next)
            addEntry(c);
    for (const PackageEntry& e : entries) {
        if (strcmp(e.name.c_str(), kMainFile) != 0)
            continue;
        // The version names the folder: it must not lead out of the data directory.
        if (isSafePackageName(e.version))
            cacheFolder = cacheFolderFor(dataDirectory, e.version, e.crc, routerAddress);
        break;
    }
    if (cacheFolder.empty())
        return string("no halvnix.jg found");
    return string();
}

bool DescriptorCache::crcMatches(PackageEntry& e) const
{
    // The checksum file first: a fresh cache has none, and then nothing more need be
    // asked of the file system (each question walks the whole path).
    FILE* f = fopen(crcFilePath(e).c_str(), "rb");
    e.crcFileFound = f != nullptr;
    if (!f)
        return false;
    char line[16];
    bool read = fgets(line, sizeof line, f) != nullptr;
    fclose(f);
    if (!read || !isdigit((unsigned char)line[0]))
        return false;
    char* end = nullptr;
    unsigned long long value = strtoull(line, &end, 10);
    if (*end != '\n' && *end != '\r' && *end != 0)
        return false;
    return value == e.crc && package_files::isFile(filePath(e.name));
}

int64_t DescriptorCache::checkIndex(const nv::bytes& bytes)
{
    Reference<IBase> self(this);
    index = bytes;
    string copy((const char*)bytes.data(), (uint32_t)bytes.size());
    error = parseIndex(copy.c_str(), copy.length());
    if (!error.empty()) {
        notifyProgress();
        return -1;
    }
    indexRead = true;
    current = 0;
    done = 0;
    toFetch = 0;
    for (PackageEntry& e : entries) {
        e.upToDate = crcMatches(e);
        if (!e.upToDate)
            toFetch += e.size;
    }
    written = 0;
    writeLimit = packageSetLimit(toFetch);
    int64_t result = (int64_t)toFetch;
    fetchNext();
    return result;
}

void DescriptorCache::fetchIndex()
{
    if (!fetcher) {
        fail(string("could not fetch index"));
        return;
    }
    indexSink = new MemorySink;
    fetcher->start(indexSink, indexName(), false, indexListener);
}

void DescriptorCache::onIndexFetched(IEvent*)
{
    Reference<IBase> self(this);
    if (!fetcher->isIdle())
        return;
    Reference<MemorySink> sink(indexSink);
    indexSink = nullptr;
    if (!fetcher->hasError() && sink) {
        checkIndex(sink->data);
        return;
    }
    if (fetcher->getErrorCode() == 2)
        indexMissing = true;
    fail(string("could not fetch index"));
}

void DescriptorCache::fail(const string& text)
{
    error = text;
    notifyProgress();
}

void DescriptorCache::fetchNext()
{
    while (current < entries.size() && entries[current].upToDate)
        ++current;
    if (current >= entries.size()) {
        notifyProgress();
        return;
    }
    startFetch(entries[current]);
}

void DescriptorCache::startFetch(const PackageEntry& e)
{
    // The old checksum goes first: a package interrupted from here on is never
    // taken for current.
    if (e.crcFileFound)
        package_files::removeFile(crcFilePath(e));
    // Each package within its own limit and within what the index has left.
    uint64_t limit = packageSizeLimit(e.size);
    if (writeLimit - written < limit)
        limit = writeLimit - written;
    if (limit == 0) {
        cout << "WARNING: the package set passed its size limit at " << e.name << endl;
        fail(string("file too large"));
        return;
    }
    if (e.compressed) {
        GzipFileSink* sink = new GzipFileSink;
        sink->setOutputLimit(limit);
        fileSink = sink;
    } else {
        FileSink* sink = new FileSink;
        sink->setOutputLimit(limit);
        fileSink = sink;
    }
    if (!fetcher || !fileSink->open(partFilePath(e.name))) {
        fileSink = nullptr;
        fail(string("could not create file"));
        return;
    }
    fetcher->start(fileSink, e.name, e.compressed, fileListener);
}

bool DescriptorCache::putInPlace(const PackageEntry& e)
{
    if (!package_files::replaceFile(partFilePath(e.name), filePath(e.name))) {
        package_files::removeFile(partFilePath(e.name));
        return false;
    }
    // Without its checksum file the package is simply fetched again next time.
    if (FILE* f = fopen(crcFilePath(e).c_str(), "wb")) {
        fprintf(f, "%u\n", e.crc);
        fclose(f);
    }
    return true;
}

void DescriptorCache::onFileFetched(IEvent*)
{
    Reference<IBase> self(this);
    notifyProgress();
    if (!fetcher->isIdle() || !error.empty() || current >= entries.size())
        return;
    // The sink sums the content as it writes it (reading the file back for its sum
    // cost as much as the download of a small package); a download that ended
    // without its end mark has no sum and is refused like a wrong one.
    uint32_t crc = 0;
    uint64_t size = 0;
    bool summed = fileSink && fileSink->contentChecksum(&crc, &size);
    fileSink = nullptr;
    const PackageEntry& e = entries[current];
    if (fetcher->hasError()) {
        package_files::removeFile(partFilePath(e.name));
        string text = fetcher->getErrorText();
        if (text.empty()) {
            text = string("could not fetch ");
            text.append(e.name);
        }
        fail(text);
        return;
    }
    // The content must be what the index announced: a package that does not match
    // is never kept, and the downloads stop with the error.
    if (!summed || crc != e.crc) {
        package_files::removeFile(partFilePath(e.name));
        cout << "WARNING: " << e.name << " does not match the checksum of the package index" << endl;
        string text("wrong checksum of ");
        text.append(e.name);
        fail(text);
        return;
    }
    written += size;
    // The next request goes out before this package is put in place: the router works
    // on it while the file system renames this one and writes its checksum file, which
    // can take as long as the router's answer.
    const uint32_t finished = current++;
    while (current < entries.size() && entries[current].upToDate)
        ++current;
    const bool more = current < entries.size();
    if (more)
        startFetch(entries[current]);
    if (!putInPlace(entries[finished])) {
        // Nothing more is fetched after a package that could not be kept; the next
        // one's sink, going before its end, takes its partial file with it.
        if (fetcher && !fetcher->isIdle())
            fetcher->cancel();
        fileSink = nullptr;
        if (error.empty())
            fail(string("could not create file"));
        return;
    }
    done += entries[finished].size;
    // The set is complete only once its last package is in place.
    if (!more)
        notifyProgress();
}

bool DescriptorCache::loadAll()
{
    if (cacheFolder.empty() || !loadServiceFile(filePath(string(kMainFile))))
        return false;
    for (const PackageEntry& e : entries) {
        const char* n = e.name.c_str();
        if (strcmp(n, kMainFile) == 0)
            continue;
        if (strcmp(n, "icons.png") == 0) {
            setSheet(0, filePath(e.name));
            continue;
        }
        if (strcmp(n, "icons24.png") == 0) {
            setSheet(1, filePath(e.name));
            continue;
        }
        if (strcmp(n, "icons32.png") == 0) {
            setSheet(2, filePath(e.name));
            continue;
        }
        if (endsWithNoCase(e.name, ".png"))
            continue;
        // The index reader refused these already; a cache filled otherwise still
        // never reads outside its folder.
        if (!isSafePackageName(e.name))
            continue;
        uint32_t point = e.name.rfind('.');
        std::string base(n, point == string::npos ? e.name.length() : point);
        loadedNames().insert(base);
        if (!loadServiceFile(filePath(e.name)))
            return false;
    }
    return true;
}
