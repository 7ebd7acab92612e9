// The package cache against the test peer under Wine: a message fetcher fills a
// private data directory with the peer's package set (tests/app/packages); a second
// run fetches only the index; a corrupted gzip ends in its error and leaves no
// current checksum; hostile names in the index are neither fetched nor written.
#include <stdio.h>

#include <string>

#include "app/package_cache.h"
#include "gen/service/service_registry.h"
#include "tests/app/cache_fixture.h"
#include "tests/link/peer_link.h"

namespace {

struct Progress : EventListener {
    void onEvent(IEvent*) override { ++calls; }
    int calls = 0;
};

class PackageCacheE2E : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        resetServices();
        resetLoadedPackages();
    }
    void TearDown() override
    {
        resetServices();
        resetLoadedPackages();
        LinkE2E::TearDown();
    }

    // One connect's worth of downloads: the index, then what is not current (through
    // the message fetcher, or the channel-2 fetcher of a legacy session).
    Reference<DescriptorCache> run(bool channel = false, std::string router = PeerControl::routerHost())
    {
        Reference<IFetcher> reader(channel ? createFileFetcher(getConnection()) : createFileReader());
        Reference<DescriptorCache> cache(
            new DescriptorCache(reader, string(data.path.c_str()), string(router.c_str())));
        Reference<Progress> progress(new Progress);
        cache->setProgressListener(progress);
        cache->fetchIndex();
        EXPECT_TRUE(pumpUntil([&] { return cache->isFinished(); }, 20000));
        EXPECT_GT(progress->calls, 0);
        reader->stop();
        return cache;
    }
    // The names the peer was asked to open since the last call.
    std::string opened()
    {
        std::string reply;
        EXPECT_TRUE(peer.ok(R"({"cmd":"events","event":"file_open"})", &reply));
        EXPECT_TRUE(peer.ok(R"({"cmd":"received","clear":true})"));
        std::string names;
        size_t at = 0;
        while ((at = reply.find("\"name\": \"", at)) != std::string::npos) {
            at += 9;
            names += (names.empty() ? "" : " ") + reply.substr(at, reply.find('"', at) - at);
        }
        return names;
    }
    std::string cacheFolder(DescriptorCache* cache) { return cache->getCacheFolder().c_str(); }
    // The files of the one package set as this router keeps it.
    std::vector<std::string> setFiles()
    {
        std::vector<std::string> sets = data.list();
        if (sets.size() != 1)
            return sets;
        return data.list(
            joinPath(sets[0], routerFolderName(string(PeerControl::routerHost().c_str())).c_str()));
    }

    ScratchDir data;
};

TEST_F(PackageCacheE2E, TheFirstRunFetchesTheSetTheSecondOnlyTheIndex)
{
    opened();
    Reference<DescriptorCache> first = run();
    EXPECT_EQ(std::string(first->errorText().c_str()), "");
    EXPECT_EQ(opened(), "list halvnix.jg.gz extra.jg.gz icons.png");
    std::string folder = cacheFolder(first);
    EXPECT_EQ(data.list().size(), 1u);
    EXPECT_EQ(setFiles(), (std::vector<std::string>{"extra.jg", "extra.jg.crc", "halvnix.jg",
                                                    "halvnix.jg.crc", "icons.png", "icons.png.crc"}));
    EXPECT_EQ(readFile(joinPath(folder, "halvnix.jg")).substr(0, 2), "[\n");
    EXPECT_EQ(readFile(joinPath(folder, "icons.png")).substr(1, 3), "PNG");
    EXPECT_EQ(first->bytesReceived(), first->bytesToFetch());
    EXPECT_GT(first->bytesToFetch(), 0u);

    Reference<DescriptorCache> second = run();
    EXPECT_EQ(std::string(second->errorText().c_str()), "");
    EXPECT_EQ(second->bytesToFetch(), 0u);
    EXPECT_EQ(opened(), "list");
    EXPECT_TRUE(second->loadAll());
    EXPECT_EQ(serviceCount(), 4u);
    EXPECT_TRUE(isPackageLoaded("extra"));
    EXPECT_EQ(std::string(iconSheetPath(16).c_str()), joinPath(folder, "icons.png"));
}

TEST_F(PackageCacheE2E, TheChannelFetcherFillsTheCacheAsWell)
{
    Reference<DescriptorCache> first = run(true);
    EXPECT_EQ(std::string(first->errorText().c_str()), "");
    std::string folder = cacheFolder(first);
    EXPECT_EQ(setFiles().size(), 6u);
    EXPECT_EQ(readFile(joinPath(folder, "halvnix.jg")).substr(0, 2), "[\n");
    // What the one fetcher wrote is current for the other.
    Reference<DescriptorCache> second = run();
    EXPECT_EQ(second->bytesToFetch(), 0u);
}

TEST_F(PackageCacheE2E, ACorruptedGzipGivesItsErrorAndLeavesNoCurrentChecksum)
{
    Reference<DescriptorCache> first = run();
    ASSERT_EQ(std::string(first->errorText().c_str()), "");
    std::string folder = cacheFolder(first);
    // The router's extra.jg changes and its new file arrives spoiled.
    ASSERT_TRUE(peer.ok(R"({"cmd":"package_change","name":"extra.jg","text":"[{name:'Changed'}]"})"));
    ASSERT_TRUE(peer.ok(R"({"cmd":"package_corrupt","name":"extra.jg"})"));
    opened();
    Reference<DescriptorCache> second = run();
    EXPECT_EQ(std::string(second->errorText().c_str()), "corrupted gzip");
    EXPECT_EQ(opened(), "list extra.jg.gz");
    EXPECT_EQ(cacheFolder(second), folder);
    EXPECT_FALSE(fileExists(joinPath(folder, "extra.jg.crc")));
    EXPECT_FALSE(fileExists(joinPath(folder, "extra.jg.part")));
    // The next connect fetches it again, whole this time.
    ASSERT_TRUE(peer.ok(R"({"cmd":"package_change","name":"extra.jg","text":"[{name:'Changed'}]"})"));
    Reference<DescriptorCache> third = run();
    EXPECT_EQ(std::string(third->errorText().c_str()), "");
    EXPECT_EQ(opened(), "list extra.jg.gz");
    EXPECT_EQ(readFile(joinPath(folder, "extra.jg")), "[{name:'Changed'}]");
}

TEST_F(PackageCacheE2E, HostileNamesInTheIndexAreNeitherFetchedNorWritten)
{
    for (const char* name : {"../evil.jg", "..\\\\evil2.jg", "C:evil3.jg", "CON", "nul.jg", "x.jg.crc"})
        ASSERT_TRUE(
            peer.ok(std::string(R"({"cmd":"package_add","text":"[{name:'Evil'}]","name":")") + name + "\"}"))
            << name;
    opened();
    Reference<DescriptorCache> cache = run();
    EXPECT_EQ(std::string(cache->errorText().c_str()), "");
    EXPECT_EQ(opened(), "list halvnix.jg.gz extra.jg.gz icons.png");
    EXPECT_EQ(data.list().size(), 1u);
    EXPECT_EQ(setFiles().size(), 6u);
    EXPECT_TRUE(cache->loadAll());
    EXPECT_EQ(serviceCount(), 4u);
}

TEST_F(PackageCacheE2E, AnotherRoutersSetIsNeverCurrentAndALyingChecksumKeepsNothing)
{
    Reference<DescriptorCache> first = run();
    ASSERT_EQ(std::string(first->errorText().c_str()), "");
    // A router at another address that announces the very same set fetches it anew,
    // into a folder of its own.
    opened();
    Reference<DescriptorCache> other = run(false, "192.0.2.77");
    EXPECT_EQ(std::string(other->errorText().c_str()), "");
    EXPECT_EQ(other->bytesToFetch(), first->bytesToFetch());
    EXPECT_EQ(opened(), "list halvnix.jg.gz extra.jg.gz icons.png");
    EXPECT_NE(cacheFolder(other), cacheFolder(first));

    // A package whose content is not what its index entry announces.
    ASSERT_TRUE(
        peer.ok(R"({"cmd":"package_add","name":"lie.jg","text":"[{name:'Lie'}]","entry":{"crc":1}})"));
    Reference<DescriptorCache> third = run();
    EXPECT_EQ(std::string(third->errorText().c_str()), "wrong checksum of lie.jg");
    std::string lie = joinPath(cacheFolder(third), "lie.jg");
    EXPECT_FALSE(fileExists(lie));
    EXPECT_FALSE(fileExists(lie + ".crc"));
    EXPECT_FALSE(fileExists(lie + ".part"));
}

}  // namespace
