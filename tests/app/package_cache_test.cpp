// The descriptor package cache in both builds: the index reader with its edge cases
// and the names it refuses, checksum files old and new, downloads through a fetcher
// that serves files on the test's turns (failures, inflation bombs, 64-bit sums),
// the loading order, the service-file loader's chunking and pruning by real dates.
#include <gtest/gtest.h>

#include <functional>
#include <map>

#include "app/cache_prune.h"
#include "app/package_cache.h"
#include "app/service_file.h"
#include "gen/js_parser.h"
#include "gen/predicate/predicate.h"
#include "gen/service/cservice.h"
#include "gen/service/service_registry.h"
#include "tests/app/cache_fixture.h"
#include "tests/gdi/log_capture.h"

namespace {

std::string str(const string& s)
{
    return std::string(s.c_str(), s.length());
}

// The address the tests connect to, and the folder of a package set for it.
const char* const kRouter = "192.0.2.1";

std::string setFolder(const std::string& set)
{
    return joinPath(set, str(routerFolderName(string(kRouter))));
}

// The CRC-32 the index announces for a package's plain content.
std::string crcOf(const std::string& plain)
{
    return std::to_string(crc32(0, (const Bytef*)plain.data(), (uInt)plain.size()));
}

struct Progress : EventListener {
    void onEvent(IEvent*) override { ++calls; }
    int calls = 0;
};

class CacheTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        resetServices();
        resetLoadedPackages();
        fetcher = new FakeFetcher;
        cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
        progress = new Progress;
        cache->setProgressListener(progress);
    }
    void TearDown() override
    {
        cache = nullptr;
        resetServices();
        resetLoadedPackages();
    }
    std::string parse(const std::string& text)
    {
        return str(cache->parseIndex(text.c_str(), (uint32_t)text.size()));
    }
    int64_t check(const std::string& text)
    {
        nv::bytes b;
        for (char c : text)
            b.push_back((unsigned char)c);
        return cache->checkIndex(b);
    }
    std::vector<std::string> names()
    {
        std::vector<std::string> out;
        for (const PackageEntry& e : cache->getEntries())
            out.push_back(str(e.name));
        return out;
    }
    std::string folder() { return str(cache->getCacheFolder()); }

    ScratchDir data;
    Reference<FakeFetcher> fetcher;
    Reference<DescriptorCache> cache;
    Reference<Progress> progress;
};

const char* const kTwo = "{name:'halvnix.jg',version:'7.1',size:10,crc:5},{name:'icons.png',size:3,crc:9},";

TEST_F(CacheTest, TheIndexGivesItsEntriesAndTheFolderOfTheMainFile)
{
    EXPECT_EQ(parse(kTwo), "");
    ASSERT_EQ(names(), (std::vector<std::string>{"halvnix.jg", "icons.png"}));
    const PackageEntry& main = cache->getEntries()[0];
    EXPECT_EQ(str(main.version), "7.1");
    EXPECT_EQ(main.size, 10u);
    EXPECT_EQ(main.crc, 5u);
    EXPECT_TRUE(main.compressed);
    EXPECT_FALSE(cache->getEntries()[1].compressed);
    EXPECT_EQ(folder(), joinPath(data.path, setFolder("7.1-5")));
    EXPECT_TRUE(package_files::isFolder(cache->getCacheFolder()));
    EXPECT_EQ(str(cache->filePath(string("a.jg"))), joinPath(folder(), "a.jg"));
    // The checksum is named after the whole name: "x.jg" and "x.png" have one each.
    EXPECT_EQ(str(cache->crcFilePath(cache->getEntries()[1])), joinPath(folder(), "icons.png.crc"));

    // Without the final comma the last object is not read.
    std::string cut(kTwo);
    cut.pop_back();
    EXPECT_EQ(parse(cut), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"halvnix.jg"}));
}

TEST_F(CacheTest, IndexEdgeCases)
{
    struct Case {
        const char* index;
        const char* error;
        std::vector<std::string> names;
    } cases[] = {
        // An entry without a version is skipped, an icon sheet needs none.
        {"{name:'x.jg',size:10,crc:1},{name:'i.png',size:3,crc:1},", "no halvnix.jg found", {"i.png"}},
        {"{name:'i.PNG',size:3,crc:1},{name:'halvnix.jg',version:'1.0',size:1,crc:2},",
         "",
         {"i.PNG", "halvnix.jg"}},
        // Keys by their first four characters; "crc" only whole; the later key wins.
        {"{names:'halvnix.jg',versions:'7.1',sizes:4,crcx:9,crc:3},", "", {"halvnix.jg"}},
        {"{name:'a.jg',name:'halvnix.jg',version:'1.1',size:0,size:5,crc:1},", "", {"halvnix.jg"}},
        // Wrong kinds count as empty or 0.
        {"{name:5,version:'7.1',size:10,crc:5},{name:'halvnix.jg',version:'7.1',size:'x',crc:5},",
         "no halvnix.jg found",
         {}},
        {"{name:'halvnix.jg',version:7,size:10,crc:5},", "no halvnix.jg found", {}},
        {"", "no halvnix.jg found", {}},
        {"no comma at all", "no halvnix.jg found", {}},
        {"{name:'halvnix.jg',,},", "corrupted list.gum file", {}},
        {"{name:'halvnix.jg'}},", "corrupted list.gum file", {}},
        // The main file's name is compared exactly.
        {"{name:'HALVNIX.jg',version:'7.1',size:10,crc:5},", "no halvnix.jg found", {"HALVNIX.jg"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(parse(c.index), c.error);
        EXPECT_EQ(names(), c.names);
    }
    // The first halvnix.jg names the folder.
    EXPECT_EQ(
        parse(
            "{name:'halvnix.jg',version:'7.2',size:1,crc:8},{name:'halvnix.jg',version:'7.3',size:1,crc:9},"),
        "");
    EXPECT_EQ(folder(), joinPath(data.path, setFolder("7.2-8")));
}

TEST_F(CacheTest, NamesThatCouldLeaveTheFolderOrOpenADeviceAreRefusedWhenTheIndexIsRead)
{
    const char* refused[] = {"../evil.jg", "a/b.jg", "a\\b.jg", "c:x.jg",   "C:\\x.jg", ".",
                             "..",         "CON",    "con.jg",  "NUL.png",  "Com1.jg",  "lpt9",
                             "AUX.x.jg",   "prn ",   "x.jg.",   " x.jg",    "x.jg.crc", "x.jg.part",
                             "a*b.jg",     "a?.jg",  "a\tb.jg", "CONIN$.jg"};
    std::string index = "{name:'halvnix.jg',version:'7.1',size:10,crc:5},";
    for (const char* n : refused) {
        EXPECT_FALSE(isSafePackageName(string(n))) << n;
        std::string quoted;
        for (const char* p = n; *p; ++p) {
            if (*p == '\\' || *p == '\'')
                quoted += '\\';
            quoted += *p;
        }
        index += "{name:'" + quoted + "',version:'7.1',size:10,crc:1},";
    }
    for (const char* n : {"halvnix.jg", "console.jg", "com10.jg", "icons24.png", "a.b.c", "lpt.jg"})
        EXPECT_TRUE(isSafePackageName(string(n))) << n;
    EXPECT_EQ(parse(index), "");
    EXPECT_EQ(names(), (std::vector<std::string>{"halvnix.jg"}));

    // A version that would lead out of the data directory is a missing main file.
    for (const char* v : {"../..", "..", "a/b", "a\\b", "c:", "CON", "7.1\\..\\.."}) {
        std::string q;
        for (const char* p = v; *p; ++p) {
            if (*p == '\\')
                q += '\\';
            q += *p;
        }
        EXPECT_EQ(parse("{name:'halvnix.jg',version:'" + q + "',size:10,crc:5},"), "no halvnix.jg found")
            << v;
    }
    // So is one too long for a path.
    EXPECT_EQ(parse("{name:'halvnix.jg',version:'" + std::string(300, '7') + "',size:10,crc:5},"),
              "no halvnix.jg found");
    // Nothing was made but the one folder of the good index.
    EXPECT_EQ(data.list(), (std::vector<std::string>{"7.1-5"}));

    // No data directory: no folder.
    Reference<DescriptorCache> none(new DescriptorCache(fetcher, string(), string(kRouter)));
    EXPECT_EQ(str(none->parseIndex(kTwo, (uint32_t)strlen(kTwo))), "no halvnix.jg found");
    // No router address: no folder either.
    none = new DescriptorCache(fetcher, string(data.path.c_str()), string());
    EXPECT_EQ(str(none->parseIndex(kTwo, (uint32_t)strlen(kTwo))), "no halvnix.jg found");
}

TEST_F(CacheTest, AHostileNameInTheIndexIsNeitherFetchedNorWritten)
{
    fetcher->files["halvnix.jg.gz"] = gzipOf("[]");
    fetcher->files["../evil.jg.gz"] = gzipOf("[{name:'evil'}]");
    fetcher->files["CON.gz"] = gzipOf("[]");
    EXPECT_EQ(check("{name:'halvnix.jg',version:'7.1',size:2,crc:" + crcOf("[]") +
                    "},{name:'../evil.jg',version:'7.1',size:2,crc:5},"
                    "{name:'CON',version:'7.1',size:2,crc:5},"),
              2);
    fetcher->runAll();
    EXPECT_EQ(str(cache->errorText()), "");
    EXPECT_EQ(fetcher->requested, (std::vector<std::string>{"halvnix.jg.gz"}));
    std::string set = "7.1-" + crcOf("[]");
    EXPECT_EQ(data.list(), (std::vector<std::string>{set}));
    EXPECT_EQ(data.list(setFolder(set)), (std::vector<std::string>{"halvnix.jg", "halvnix.jg.crc"}));
    EXPECT_TRUE(cache->loadAll());
    EXPECT_EQ(serviceCount(), 0u);
}

TEST_F(CacheTest, APackageWhoseContentDoesNotMatchItsChecksumIsNeverKept)
{
    fetcher->files["halvnix.jg.gz"] = gzipOf("[]");
    fetcher->files["extra.jg.gz"] = gzipOf("[{name:'forged'}]");
    fetcher->files["icons.png"] = "PNG";
    std::string main = "{name:'halvnix.jg',version:'7.1',size:2,crc:" + crcOf("[]") + "},";
    struct Case {
        std::string index;
        const char* refused;
    } cases[] = {
        {main + "{name:'extra.jg',version:'7.1',size:2,crc:" + crcOf("[{name:'real'}]") + "},", "extra.jg"},
        {main + "{name:'icons.png',size:3,crc:" + crcOf("GIF") + "},", "icons.png"},
        // The main file under another set's key: not kept under that key either.
        {"{name:'halvnix.jg',version:'7.1',size:2,crc:" + crcOf("[{name:'other'}]") + "},", "halvnix.jg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.refused);
        cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
        check(c.index);
        fetcher->runAll();
        EXPECT_TRUE(cache->isFinished());
        EXPECT_EQ(str(cache->errorText()), std::string("wrong checksum of ") + c.refused);
        std::string path = joinPath(folder(), c.refused);
        EXPECT_FALSE(fileExists(path));
        EXPECT_FALSE(fileExists(path + ".crc"));
        EXPECT_FALSE(fileExists(path + ".part"));
    }
    // What matched before the refused package stays current.
    EXPECT_EQ(readFile(joinPath(joinPath(data.path, setFolder("7.1-" + crcOf("[]"))), "halvnix.jg.crc")),
              crcOf("[]") + "\n");
}

TEST_F(CacheTest, RoutersThatAnnounceTheSameSetKeepTheirFilesApart)
{
    fetcher->files["halvnix.jg.gz"] = gzipOf("[{name:'first'}]");
    std::string index = "{name:'halvnix.jg',version:'7.1',size:9,crc:" + crcOf("[{name:'first'}]") + "},";
    EXPECT_EQ(check(index), 9);
    fetcher->runAll();
    ASSERT_EQ(str(cache->errorText()), "");
    std::string first = folder();

    // Another router names the same version and checksum: the first one's files are
    // not current for it, and they load in no session of it.
    Reference<DescriptorCache> other(
        new DescriptorCache(fetcher, string(data.path.c_str()), string("192.0.2.2")));
    EXPECT_EQ(other->checkIndex(cache->indexBytes()), 9);
    fetcher->cancel();
    std::string second = str(other->getCacheFolder());
    EXPECT_NE(second, first);
    EXPECT_FALSE(other->loadAll());
    EXPECT_EQ(serviceCount(), 0u);
    // Both below the one set folder, which pruning ages and clears as before.
    EXPECT_EQ(data.list(), (std::vector<std::string>{"7.1-" + crcOf("[{name:'first'}]")}));

    // The same address however its letters are written is the same router.
    EXPECT_EQ(str(routerFolderName(string("Router.LAN"))), str(routerFolderName(string("router.lan"))));
    EXPECT_NE(str(routerFolderName(string("router.lan"))), str(routerFolderName(string("router.lan:8291"))));
    EXPECT_EQ(routerFolderName(string(kRouter)).length(), 16u);
    EXPECT_EQ(str(routerFolderName(string())), "");
}

TEST_F(CacheTest, WhatOneIndexMayWriteIsBoundedInAll)
{
    // Seventeen packages announced at one byte each, each just inside its own limit.
    std::string plain((4u << 20) - 16, '\0');
    std::string gz = gzipOf(plain);
    std::string index;
    for (int i = 0; i < 17; ++i) {
        std::string name = i ? "p" + std::to_string(i) + ".jg" : std::string("halvnix.jg");
        fetcher->files[name + ".gz"] = gz;
        index += "{name:'" + name + "',version:'7.1',size:1,crc:" + crcOf(plain) + "},";
    }
    fetcher->part = 0xFFFF;
    EXPECT_EQ(check(index), 17);
    fetcher->runAll();
    EXPECT_TRUE(cache->isFinished());
    EXPECT_EQ(str(cache->errorText()), "file too large");
    uint64_t total = 0;
    for (const std::string& name : data.list(setFolder("7.1-" + crcOf(plain))))
        total += readFile(joinPath(folder(), name)).size();
    EXPECT_LE(total, packageSetLimit(17));
    EXPECT_EQ(fetcher->requested.size(), 5u);

    // The limit: the same multiple of the announced sum, a larger floor, a cap.
    EXPECT_EQ(packageSetLimit(0), 16ull << 20);
    EXPECT_EQ(packageSetLimit(1u << 20), 64ull << 20);
    EXPECT_EQ(packageSetLimit(0xFFFFFFFFull * 100), 512ull << 20);
}

TEST_F(CacheTest, UpToDateAndStaleChecksums)
{
    ASSERT_EQ(parse(kTwo), "");
    std::string dir = folder();
    ASSERT_TRUE(writeFile(joinPath(dir, "halvnix.jg"), "[]"));
    ASSERT_TRUE(writeFile(joinPath(dir, "halvnix.jg.crc"), "5\n"));
    ASSERT_TRUE(writeFile(joinPath(dir, "icons.png"), "PNG"));
    // The checksum of an earlier layout (the stem only) does not make the sheet current.
    ASSERT_TRUE(writeFile(joinPath(dir, "icons.crc"), "9\n"));
    fetcher->files["icons.png"] = "NEW";
    std::string two =
        "{name:'halvnix.jg',version:'7.1',size:10,crc:5},{name:'icons.png',size:3,crc:" + crcOf("NEW") + "},";
    EXPECT_EQ(check(two), 3);
    EXPECT_TRUE(cache->getEntries()[0].upToDate);
    EXPECT_FALSE(cache->getEntries()[1].upToDate);
    EXPECT_FALSE(cache->isFinished());
    fetcher->runAll();
    EXPECT_TRUE(cache->isFinished());
    EXPECT_EQ(fetcher->requested, (std::vector<std::string>{"icons.png"}));
    EXPECT_EQ(readFile(joinPath(dir, "icons.png")), "NEW");
    EXPECT_EQ(readFile(joinPath(dir, "icons.png.crc")), crcOf("NEW") + "\n");

    // Another crc in the index: fetched again and the checksum rewritten.
    fetcher->requested.clear();
    fetcher->files["halvnix.jg.gz"] = gzipOf("[{name:'again'}]");
    cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
    std::string again = crcOf("[{name:'again'}]");
    std::string six = "{name:'halvnix.jg',version:'7.1',size:10,crc:" + again +
                      "},{name:'icons.png',size:3,crc:" + crcOf("NEW") + "},";
    ASSERT_TRUE(writeFile(joinPath(dir, "halvnix.jg.crc"), "5\n"));
    // The folder is named by the new crc: the whole set is fetched into it.
    EXPECT_EQ(check(six), 13);
    EXPECT_EQ(folder(), joinPath(data.path, setFolder("7.1-" + again)));
    fetcher->runAll();
    EXPECT_EQ(str(cache->errorText()), "");
    EXPECT_EQ(fetcher->requested, (std::vector<std::string>{"halvnix.jg.gz", "icons.png"}));
    EXPECT_EQ(readFile(joinPath(folder(), "halvnix.jg.crc")), again + "\n");

    // Checksum files that do not read as the number: not current.
    for (const char* text : {"", "x5\n", "5x\n", "-5\n", "55\n", " 5\n"}) {
        SCOPED_TRACE(text);
        cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
        ASSERT_TRUE(writeFile(joinPath(dir, "halvnix.jg.crc"), text));
        ASSERT_EQ(parse(kTwo), "");
        check(kTwo);
        EXPECT_FALSE(cache->getEntries()[0].upToDate);
        fetcher->runAll();
    }
    // A checksum without its package: fetched.
    cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
    package_files::removeFile(string(joinPath(dir, "halvnix.jg").c_str()));
    ASSERT_TRUE(writeFile(joinPath(dir, "halvnix.jg.crc"), "5\n"));
    EXPECT_EQ(check(two), 10);
    // Its checksum goes as the fetch starts: a download cut off from here on leaves
    // a package that is fetched again, never one taken for current.
    EXPECT_FALSE(fileExists(joinPath(dir, "halvnix.jg.crc")));
}

TEST_F(CacheTest, ThePackageSetArrivesOnceThenIsCurrent)
{
    std::string big;
    for (int i = 0; i < 3000; ++i)
        big += std::string(i ? "," : "") + "{name:'s" + std::to_string(i) + "'}";
    fetcher->files["halvnix.jg.gz"] = gzipOf("[{name:'main'}]");
    fetcher->files["extra.jg.gz"] = gzipOf("[" + big + "]");
    fetcher->files["icons.png"] = std::string(5000, 'P');
    std::string index =
        "{name:'halvnix.jg',version:'7.1',size:" + std::to_string(fetcher->files["halvnix.jg.gz"].size()) +
        ",crc:" + crcOf("[{name:'main'}]") +
        "},{name:'extra.jg',version:'7.1',size:" + std::to_string(fetcher->files["extra.jg.gz"].size()) +
        ",crc:" + crcOf("[" + big + "]") +
        "},{name:'icons.png',size:5000,crc:" + crcOf(std::string(5000, 'P')) + "},";
    uint64_t total = fetcher->files["halvnix.jg.gz"].size() + fetcher->files["extra.jg.gz"].size() + 5000;
    EXPECT_EQ(check(index), (int64_t)total);
    EXPECT_EQ(cache->bytesToFetch(), total);
    uint64_t last = 0;
    while (fetcher->step()) {
        EXPECT_GE(cache->bytesReceived(), last);
        last = cache->bytesReceived();
    }
    EXPECT_TRUE(cache->isFinished());
    EXPECT_EQ(str(cache->errorText()), "");
    EXPECT_EQ(cache->bytesReceived(), total);
    std::string set = "7.1-" + crcOf("[{name:'main'}]");
    EXPECT_EQ(data.list(setFolder(set)),
              (std::vector<std::string>{"extra.jg", "extra.jg.crc", "halvnix.jg", "halvnix.jg.crc",
                                        "icons.png", "icons.png.crc"}));
    EXPECT_TRUE(readFile(joinPath(folder(), "extra.jg")) == "[" + big + "]");
    EXPECT_EQ(readFile(joinPath(folder(), "extra.jg.crc")), crcOf("[" + big + "]") + "\n");
    EXPECT_GT(progress->calls, 3);

    // A second run fetches nothing.
    fetcher->requested.clear();
    cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
    cache->setProgressListener(progress);
    progress->calls = 0;
    EXPECT_EQ(check(index), 0);
    EXPECT_TRUE(cache->isFinished());
    EXPECT_EQ(progress->calls, 1);
    EXPECT_TRUE(fetcher->requested.empty());
    EXPECT_TRUE(cache->loadAll());
    EXPECT_EQ(serviceCount(), 3001u);
    EXPECT_TRUE(isPackageLoaded("extra"));
    EXPECT_FALSE(isPackageLoaded("halvnix"));
    EXPECT_EQ(str(iconSheetPath(16)), joinPath(folder(), "icons.png"));
}

TEST_F(CacheTest, NamesThatDifferOnlyInCaseAreOneFileAndTheFirstIsThePackage)
{
    // On the Windows file system each pair is one file: fetched both, the later would
    // overwrite the earlier, and which launcher a connect loads would depend on it.
    const std::map<std::string, std::string> plain = {
        {"halvnix.jg", "[{name:'main'}]"},
        {"HALVNIX.JG", "[{name:'upper1'},{name:'upper2'}]"},
        {"extra.jg", "[{name:'extra'}]"},
        {"Extra.Jg", "[{name:'x1'},{name:'x2'},{name:'x3'}]"}};
    std::string index;
    for (const char* n : {"halvnix.jg", "HALVNIX.JG", "extra.jg", "Extra.Jg"}) {
        fetcher->files[std::string(n) + ".gz"] = gzipOf(plain.at(n));
        index += std::string("{name:'") + n +
                 "',version:'7.1',size:" + std::to_string(fetcher->files[std::string(n) + ".gz"].size()) +
                 ",crc:" + crcOf(plain.at(n)) + "},";
    }
    std::string log;
    {
        LogCapture capture;
        check(index);
        log = capture.text();
    }
    EXPECT_EQ(names(), (std::vector<std::string>{"halvnix.jg", "extra.jg"}));
    EXPECT_NE(std::string::npos,
              log.find("WARNING: package HALVNIX.JG is the same file as halvnix.jg: ignored\n"))
        << log;
    EXPECT_NE(std::string::npos,
              log.find("WARNING: package Extra.Jg is the same file as extra.jg: ignored\n"))
        << log;
    fetcher->runAll();
    EXPECT_EQ(str(cache->errorText()), "");
    EXPECT_EQ(fetcher->requested, (std::vector<std::string>{"halvnix.jg.gz", "extra.jg.gz"}));
    EXPECT_TRUE(cache->loadAll());
    EXPECT_EQ(serviceCount(), 2u);

    // An index that names a case variant first keeps that one.
    EXPECT_EQ(
        parse("{name:'halvnix.jg',version:'7.1',size:1,crc:5},{name:'EXTRA.jg',version:'7.1',size:1,crc:1},"
              "{name:'extra.jg',version:'7.1',size:1,crc:2},"),
        "");
    EXPECT_EQ(names(), (std::vector<std::string>{"halvnix.jg", "EXTRA.jg"}));
}

// Notes what the cache folder holds each time a download is asked for.
class WatchingFetcher : public FakeFetcher {
public:
    void start(IDownloadSink* s, const string& name, bool compressed, EventListener* l) override
    {
        seen.push_back(folder.empty() ? std::vector<std::string>() : dir->list(folder));
        FakeFetcher::start(s, name, compressed, l);
    }
    const ScratchDir* dir = nullptr;
    std::string folder;
    std::vector<std::vector<std::string>> seen;
};

struct FinishWatch : EventListener {
    void onEvent(IEvent*) override
    {
        if (cache->isFinished() && when.empty())
            when = dir->list(folder);
    }
    PackageCache* cache = nullptr;
    const ScratchDir* dir = nullptr;
    std::string folder;
    std::vector<std::string> when;  // the folder when the set was first reported finished
};

TEST_F(CacheTest, EachRequestGoesOutBeforeTheLastPackageIsPutInPlace)
{
    // The router works on the next package while the last one is renamed and its
    // checksum written; the set is reported finished only with every package in place.
    Reference<WatchingFetcher> watching(new WatchingFetcher);
    cache = new DescriptorCache(watching, string(data.path.c_str()), string(kRouter));
    Reference<FinishWatch> finish(new FinishWatch);
    cache->setProgressListener(finish);
    const std::string one = "[{name:'main'}]", two = "[{name:'more'}]", sheet(300, 'P');
    watching->files["halvnix.jg.gz"] = gzipOf(one);
    watching->files["extra.jg.gz"] = gzipOf(two);
    watching->files["icons.png"] = sheet;
    std::string index = "{name:'halvnix.jg',version:'7.1',size:20,crc:" + crcOf(one) +
                        "},{name:'extra.jg',version:'7.1',size:20,crc:" + crcOf(two) +
                        "},{name:'icons.png',size:300,crc:" + crcOf(sheet) + "},";
    ASSERT_EQ(check(index), 340);
    watching->dir = finish->dir = &data;
    watching->folder = finish->folder = setFolder("7.1-" + crcOf(one));
    finish->cache = cache.get();
    watching->runAll();
    EXPECT_EQ(str(cache->errorText()), "");
    // The first start came before the test knew the folder.
    ASSERT_EQ(watching->seen.size(), 3u);
    EXPECT_EQ(watching->seen[1], (std::vector<std::string>{"extra.jg.part", "halvnix.jg.part"}));
    EXPECT_EQ(watching->seen[2],
              (std::vector<std::string>{"extra.jg.part", "halvnix.jg", "halvnix.jg.crc", "icons.png.part"}));
    EXPECT_EQ(finish->when, (std::vector<std::string>{"extra.jg", "extra.jg.crc", "halvnix.jg",
                                                      "halvnix.jg.crc", "icons.png", "icons.png.crc"}));
}

TEST_F(CacheTest, APackageThatCannotBePutInPlaceStopsTheDownloadBehindIt)
{
    const std::string one = "[{name:'main'}]", two = "[{name:'more'}]";
    fetcher->files["halvnix.jg.gz"] = gzipOf(one);
    fetcher->files["extra.jg.gz"] = gzipOf(two);
    std::string index = "{name:'halvnix.jg',version:'7.1',size:20,crc:" + crcOf(one) +
                        "},{name:'extra.jg',version:'7.1',size:20,crc:" + crcOf(two) + "},";
    ASSERT_EQ(parse(index), "");
    // A folder (not empty) where the main file goes: the rename cannot replace it.
    std::string blocker = joinPath(folder(), "halvnix.jg");
    ASSERT_TRUE(package_files::makeFolder(string(blocker.c_str())));
    ASSERT_TRUE(writeFile(joinPath(blocker, "x"), "x"));
    cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
    cache->setProgressListener(progress);
    ASSERT_EQ(check(index), 40);
    fetcher->runAll();
    EXPECT_TRUE(cache->isFinished());
    EXPECT_EQ(str(cache->errorText()), "could not create file");
    EXPECT_TRUE(fetcher->isIdle());
    EXPECT_EQ(fetcher->requested, (std::vector<std::string>{"halvnix.jg.gz", "extra.jg.gz"}));
    // Neither package is left behind, whole or in part, nor a checksum.
    EXPECT_EQ(data.list(setFolder("7.1-" + crcOf(one))), (std::vector<std::string>{"halvnix.jg"}));
    EXPECT_TRUE(package_files::isFolder(string(blocker.c_str())));
}

TEST_F(CacheTest, AFailedDownloadLeavesNothingCurrent)
{
    // An earlier, complete copy whose checksum no longer matches the index.
    ASSERT_EQ(parse(kTwo), "");
    ASSERT_TRUE(writeFile(joinPath(folder(), "halvnix.jg"), "[]"));
    ASSERT_TRUE(writeFile(joinPath(folder(), "halvnix.jg.crc"), "4\n"));
    std::string plain;
    for (int i = 0; i < 3000; ++i)
        plain += "{name:'s" + std::to_string(i * 7919 % 1000) + "'},";
    std::string gz = gzipOf(plain);
    gz[gz.size() - 5] ^= 0x55;  // the trailer's CRC spoiled
    fetcher->files["halvnix.jg.gz"] = gz;
    fetcher->part = 500;
    EXPECT_EQ(check(kTwo), 13);
    fetcher->runAll();
    EXPECT_TRUE(cache->isFinished());
    EXPECT_EQ(str(cache->errorText()), "corrupted gzip");
    // The old checksum went before the download: nothing is taken for current.
    EXPECT_EQ(data.list(setFolder("7.1-5")), (std::vector<std::string>{"halvnix.jg"}));
    EXPECT_TRUE(readFile(joinPath(folder(), "halvnix.jg")) == "[]");

    // A missing file: the fetcher's text; a missing index: its flag.
    cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
    fetcher->files.erase("halvnix.jg.gz");
    check(kTwo);
    fetcher->runAll();
    EXPECT_EQ(str(cache->errorText()), "could not fetch halvnix.jg.gz");
    cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
    cache->fetchIndex();
    fetcher->runAll();
    EXPECT_EQ(str(cache->errorText()), "could not fetch index");
    EXPECT_TRUE(cache->isIndexMissing());
    EXPECT_TRUE(cache->isFinished());
}

TEST_F(CacheTest, APackageThatInflatesWithoutBoundIsStoppedAndDeleted)
{
    // 40 MiB of zeros in about 40 KiB, announced as 40 KiB.
    std::string bomb = gzipOf(std::string(40u << 20, '\0'));
    fetcher->files["halvnix.jg.gz"] = bomb;
    fetcher->part = 0xFFFF;
    std::string index = "{name:'halvnix.jg',version:'7.1',size:" + std::to_string(bomb.size()) + ",crc:5},";
    check(index);
    fetcher->runAll();
    EXPECT_EQ(str(cache->errorText()), "file too large");
    EXPECT_EQ(data.list(setFolder("7.1-5")), (std::vector<std::string>{}));
    // The limit: a multiple of the announced size, with a floor and a cap.
    EXPECT_EQ(packageSizeLimit(1), 4ull << 20);
    EXPECT_EQ(packageSizeLimit(1u << 20), 64ull << 20);
    EXPECT_EQ(packageSizeLimit(0xFFFFFFFFu), 256ull << 20);

    // The same limit for a plain file.
    cache = new DescriptorCache(fetcher, string(data.path.c_str()), string(kRouter));
    fetcher->files["halvnix.jg.gz"] = gzipOf("[]");
    fetcher->files["icons.png"] = std::string((4u << 20) + 1, 'P');
    check("{name:'halvnix.jg',version:'7.1',size:2,crc:" + crcOf("[]") +
          "},{name:'icons.png',size:1,crc:9},");
    fetcher->runAll();
    EXPECT_EQ(str(cache->errorText()), "file too large");
    EXPECT_FALSE(fileExists(joinPath(folder(), "icons.png")));
}

TEST_F(CacheTest, SizesAreSummedIn64Bits)
{
    std::string index =
        "{name:'halvnix.jg',version:'7.1',size:4294967295,crc:5},"
        "{name:'a.jg',version:'7.1',size:4294967295,crc:5},{name:'b.png',size:2,crc:5},";
    EXPECT_EQ(check(index), (int64_t)0x1FFFFFFFFull + 1);
    EXPECT_EQ(cache->bytesToFetch(), 0x200000000ull);
}

TEST_F(CacheTest, LoadAllInIndexOrderStopsAtTheFirstFailure)
{
    const char* index =
        "{name:'halvnix.jg',version:'7.1',size:1,crc:1},{name:'a.jg',version:'7.1',size:1,crc:1},"
        "{name:'icons24.png',size:1,crc:1},{name:'b.PNG',size:1,crc:1},"
        "{name:'c.jg',version:'7.1',size:1,crc:1},";
    ASSERT_EQ(parse(index), "");
    std::string dir = folder();
    for (const char* n : {"halvnix.jg", "a.jg", "icons24.png", "b.PNG", "c.jg"})
        ASSERT_TRUE(writeFile(joinPath(dir, n) + ".crc", "1\n"));
    ASSERT_TRUE(writeFile(joinPath(dir, "halvnix.jg"), "[{name:'main'}]"));
    ASSERT_TRUE(writeFile(joinPath(dir, "a.jg"), "[{name:'a1'},{name:}]"));
    ASSERT_TRUE(writeFile(joinPath(dir, "icons24.png"), "P"));
    ASSERT_TRUE(writeFile(joinPath(dir, "b.PNG"), "P"));
    ASSERT_TRUE(writeFile(joinPath(dir, "c.jg"), "[{name:'c1'}]"));
    EXPECT_EQ(check(index), 0);
    EXPECT_FALSE(cache->loadAll());
    // main, then a's first service; neither the sheet nor c.
    ASSERT_EQ(serviceCount(), 2u);
    EXPECT_STREQ(static_cast<DescriptorService*>(serviceAt(1))->getName(), "a1");
    EXPECT_EQ(str(iconSheetPath(24)), "");
    EXPECT_TRUE(isPackageLoaded("a"));
    EXPECT_FALSE(isPackageLoaded("c"));

    resetServices();
    ASSERT_TRUE(writeFile(joinPath(dir, "a.jg"), "[{name:'a1'}]"));
    EXPECT_TRUE(cache->loadAll());
    ASSERT_EQ(serviceCount(), 3u);
    EXPECT_STREQ(static_cast<DescriptorService*>(serviceAt(2))->getName(), "c1");
    EXPECT_EQ(str(iconSheetPath(24)), joinPath(dir, "icons24.png"));
    EXPECT_EQ(str(iconSheetPath(16)), "");
    EXPECT_TRUE(isPackageLoaded("c"));
    EXPECT_FALSE(isPackageLoaded("b"));
    // The "addon" predicate asks the same question through the seam the shell installs.
    setPackagePresentQuery(isPackageLoaded);
    for (const char* name : {"c", "b"}) {
        std::string text = std::string("{type:'addon',value:'") + name + "'}";
        JSParser parser;
        parser.init();
        parser.feed(text.c_str(), (uint32_t)text.size());
        Predicate* addon = readPredicate(parser.finish());
        ASSERT_NE(addon, nullptr);
        EXPECT_EQ(addon->evaluate(nullptr), name[0] == 'c') << name;
        delete addon;
    }
    setPackagePresentQuery(nullptr);
    resetLoadedPackages();
    EXPECT_FALSE(isPackageLoaded("c"));
    EXPECT_EQ(str(iconSheetPath(24)), "");

    // Without its main file nothing loads.
    resetServices();
    package_files::removeFile(string(joinPath(dir, "halvnix.jg").c_str()));
    EXPECT_FALSE(cache->loadAll());
    EXPECT_EQ(serviceCount(), 0u);
}

// ---- the service-file loader ------------------------------------------------------

class ServiceFileTest : public ::testing::Test {
protected:
    void SetUp() override { resetServices(); }
    void TearDown() override { resetServices(); }
    bool load(const std::string& text)
    {
        resetServices();
        std::string path = joinPath(dir.path, "s.jg");
        EXPECT_TRUE(writeFile(path, text));
        return loadServiceFile(string(path.c_str()));
    }
    std::vector<std::string> loaded()
    {
        std::vector<std::string> out;
        for (uint32_t i = 0; i < serviceCount(); ++i) {
            const char* n = static_cast<DescriptorService*>(serviceAt(i))->getName();
            out.push_back(n ? n : "<none>");
        }
        return out;
    }
    ScratchDir dir;
};

TEST_F(ServiceFileTest, ElementsBecomeServicesOneAtATime)
{
    struct Case {
        std::string text;
        bool ok;
        std::vector<std::string> names;
    } cases[] = {
        {"[]", true, {}},
        {"  [ ]  \n", true, {}},
        {"[{name:'a'},{name:'b'}]", true, {"a", "b"}},
        {"[{name:'a'},{name:'b'},]", false, {"a", "b"}},
        // A syntax error in the third element keeps the first two.
        {"[{name:'a'},{name:'b'},{name:'c' 'x'},{name:'d'}]", false, {"a", "b"}},
        // A file that ends inside its fourth element keeps the first three.
        {"[{name:'a'},{name:'b'},{name:'c'},{name:'d',title:'ha", true, {"a", "b", "c"}},
        // Elements that are no objects are skipped.
        {"[1,'x',[{name:'in'}],{name:'a'}]", true, {"a"}},
        {"{name:'a'}", false, {}},
        {"", true, {}},
        {"[{name:'a'}] junk", false, {"a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(load(c.text), c.ok);
        EXPECT_EQ(loaded(), c.names);
    }
    EXPECT_FALSE(loadServiceFile(string(joinPath(dir.path, "absent.jg").c_str())));
}

TEST_F(ServiceFileTest, A0x1AByteIsTextLikeAnyOther)
{
    std::string text =
        "[{name:'a\x1A"
        "b'},{name:'c'}]";
    EXPECT_TRUE(load(text));
    EXPECT_EQ(loaded(), (std::vector<std::string>{"a\x1A"
                                                  "b",
                                                  "c"}));
}

TEST_F(ServiceFileTest, ElementsAcrossBlockBoundaries)
{
    // Every cut of the first 2048-byte block: inside a key, a string, a number,
    // between elements and at the comma.
    for (int pad = 1990; pad < 2060; ++pad) {
        std::string text = "[{name:'first',title:'" + std::string(pad, 't') +
                           "',prio:123456},{name:'second',prio:7},{name:'third'}]";
        SCOPED_TRACE(pad);
        ASSERT_TRUE(load(text));
        ASSERT_EQ(loaded(), (std::vector<std::string>{"first", "second", "third"}));
        EXPECT_EQ(static_cast<DescriptorService*>(serviceAt(0))->getPrio(), 123456u);
        EXPECT_EQ(static_cast<DescriptorService*>(serviceAt(1))->getPrio(), 7u);
    }
    // An element that is a number or a literal, ended by the first byte of the next
    // block: it is passed over like any element that is no object, wherever the
    // block ends.
    for (int pad = 1990; pad < 2060; ++pad) {
        std::string text = "[{name:'first',title:'" + std::string(pad, 't') + "'},123,true,{name:'second'}]";
        SCOPED_TRACE(pad);
        ASSERT_TRUE(load(text));
        ASSERT_EQ(loaded(), (std::vector<std::string>{"first", "second"}));
    }
    // Many small elements over several blocks.
    std::string many = "[";
    for (int i = 0; i < 1000; ++i)
        many += "{name:'s" + std::to_string(i) + "',prio:" + std::to_string(i) + "},\n";
    many += "]";
    many.erase(many.size() - 3, 1);  // the last comma
    ASSERT_TRUE(load(many));
    ASSERT_EQ(serviceCount(), 1000u);
    EXPECT_STREQ(static_cast<DescriptorService*>(serviceAt(999))->getName(), "s999");
}

// ---- pruning ----------------------------------------------------------------------

TEST(CachePrune, AMonthByTheCalendar)
{
    struct Case {
        CivilDate written, today;
        bool old;
    } cases[] = {
        {{2026, 1, 31}, {2026, 2, 28}, false},
        {{2026, 1, 31}, {2026, 3, 1}, true},
        {{2025, 12, 31}, {2026, 1, 1}, false},  // subtracted DOS dates call this old
        {{2025, 12, 31}, {2026, 1, 30}, false},
        {{2025, 12, 31}, {2026, 1, 31}, true},
        {{2025, 12, 15}, {2026, 2, 1}, true},
        {{2026, 1, 1}, {2026, 1, 31}, false},  // 30 days: subtracted DOS dates say young too
        {{2026, 1, 1}, {2026, 2, 1}, true},
        {{2026, 3, 1}, {2026, 2, 1}, false},  // written "later" (clock set back)
        {{2020, 6, 1}, {2026, 1, 1}, true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isMonthOrMoreAfter(c.written, c.today), c.old)
            << c.written.year << "-" << c.written.month << "-" << c.written.day << " " << c.today.year << "-"
            << c.today.month << "-" << c.today.day;
}

TEST(CachePrune, OldFoldersLoseTheirFilesOthersStay)
{
    ScratchDir data;
    auto folder = [&](const char* name, const char* mark, CivilDate written) {
        std::string f = joinPath(data.path, name);
        package_files::makeFolder(string(f.c_str()));
        package_files::makeFolder(string(joinPath(f, "sub").c_str()));
        writeFile(joinPath(f, "a.jg"), "[]");
        writeFile(joinPath(joinPath(f, "sub"), "deep"), "x");
        writeFile(joinPath(f, ".keep"), "x");
        if (mark) {
            writeFile(joinPath(f, mark), "5\n");
            EXPECT_TRUE(setModified(joinPath(f, mark), written));
        }
        return f;
    };
    std::string newer = folder("7.1-5", "halvnix.jg.crc", {2026, 1, 31});
    std::string older = folder("6.49-1", "system.crc", {2026, 2, 1});
    std::string backup = folder("backup-1", "halvnix.jg.crc", {2020, 1, 1});
    std::string unmarked = folder("7.0-3", nullptr, {0, 0, 0});
    writeFile(joinPath(data.path, "7.2-9"), "a file, not a folder");
    // One set as two routers keep it, each aged by its own checksum.
    package_files::makeFolder(string(joinPath(data.path, "7.3-4").c_str()));
    std::string stale = folder(joinPath("7.3-4", "r1").c_str(), "halvnix.jg.crc", {2026, 1, 31});
    std::string fresh = folder(joinPath("7.3-4", "r2").c_str(), "halvnix.jg.crc", {2026, 2, 15});

    pruneDescriptorCache(string(data.path.c_str()), false, CivilDate{2026, 2, 28});
    EXPECT_TRUE(fileExists(joinPath(newer, "a.jg")));
    EXPECT_TRUE(fileExists(joinPath(older, "a.jg")));
    pruneDescriptorCache(string(data.path.c_str()), false, CivilDate{2026, 3, 1});
    EXPECT_FALSE(fileExists(joinPath(newer, "a.jg")));
    EXPECT_FALSE(fileExists(joinPath(joinPath(newer, "sub"), "deep")));
    EXPECT_TRUE(fileExists(joinPath(newer, ".keep")));
    EXPECT_TRUE(package_files::isFolder(string(joinPath(newer, "sub").c_str())));
    EXPECT_FALSE(fileExists(joinPath(older, "a.jg")));
    EXPECT_TRUE(fileExists(joinPath(backup, "a.jg")));
    EXPECT_TRUE(fileExists(joinPath(unmarked, "a.jg")));
    EXPECT_TRUE(fileExists(joinPath(data.path, "7.2-9")));
    EXPECT_FALSE(fileExists(joinPath(stale, "a.jg")));
    EXPECT_TRUE(fileExists(joinPath(fresh, "a.jg")));

    // Clear Cache: every cache folder, never another folder.
    pruneDescriptorCache(string(data.path.c_str()), true, CivilDate{2026, 3, 1});
    EXPECT_FALSE(fileExists(joinPath(unmarked, "a.jg")));
    EXPECT_TRUE(fileExists(joinPath(backup, "a.jg")));
}

}  // namespace
