// A handed-over session's package downloads against the test peer: session start
// loads the services only once the downloads its package index started are in,
// with the peer holding one download back, and gives up (loading nothing) when the
// connection goes while it waits.
#include <stdio.h>

#include <string>

#include "api/connection/connection.h"
#include "api/connection/download.h"
#include "app/error_display.h"
#include "app/package_cache.h"
#include "app/service_file.h"
#include "app/session_start.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "gen/service/service_registry.h"
#include "tests/app/cache_fixture.h"
#include "tests/link/peer_link.h"
#include "vuz/window/timer.h"

namespace {

std::vector<std::string> shownErrors;

IMessageBox* recordError(string const&, string const& text)
{
    shownErrors.push_back(text.c_str());
    return nullptr;
}

// The engine of the program as far as session start uses it, with the real cache
// in the test's data directory.
struct Engine : IDescriptorEngine {
    void registerServiceProvider() override {}
    void pruneDescriptorCache() override {}
    IDescriptorCache* createDescriptorCache(IFetcher* fetcher, const string& router) override
    {
        routers.push_back(router.c_str());
        return new DescriptorCache(fetcher, string(dir.c_str()), router);
    }
    bool loadServiceFile(const string& path) override { return ::loadServiceFile(path); }
    void loadSkin(const nv::bytes&) override {}
    void resetSession() override { ++resets; }
    std::string dir;
    std::vector<std::string> routers;
    int resets = 0;
};

struct Windows : IShellWindows {
    IWindow* createConnectWindow() override { return nullptr; }
    void applyStartMessage(IWindow*, const nv::message&) override {}
    void startMainWindow(const nv::message&) override { ++started; }
    int started = 0;
};

// Lets the held download go once the peer holds it (or drops the connection then),
// from a timer of the loop session start runs while it waits.
struct Releaser : EventListener {
    explicit Releaser(PeerControl& peer, bool drop) : peer(peer), drop(drop) {}
    void onEvent(IEvent*) override
    {
        if (done)
            return;
        std::string reply;
        if (!peer.ok(R"({"cmd":"events","event":"file_read_held"})", &reply) ||
            reply.find("\"seq\"") == std::string::npos)
            return;
        done = true;
        if (drop) {
            peer.ok(R"({"cmd":"drop"})");
        } else {
            // Nothing may have been loaded while the package was held back.
            loadedWhileHeld = serviceCount();
            peer.ok(R"({"cmd":"file_release"})");
        }
    }
    PeerControl& peer;
    bool drop;
    bool done = false;
    uint32_t loadedWhileHeld = 99;
};

class SessionDownloads : public LinkE2E {
protected:
    void SetUp() override
    {
        LinkE2E::SetUp();
        ASSERT_NO_FATAL_FAILURE(loginAsAdmin());
        resetServices();
        resetLoadedPackages();
        engine = new Engine;
        engine->dir = data.path;
        windows = new Windows;
        setDescriptorEngine(engine);
        setShellWindows(windows);
        shownErrors.clear();
        setErrorBoxMaker(recordError);
    }
    void TearDown() override
    {
        if (releaser)
            removeTimer(releaser, nullptr);
        setErrorBoxMaker(nullptr);
        setDownloadStallLimit(60000);
        setDescriptorEngine(nullptr);
        setShellWindows(nullptr);
        resetServices();
        resetLoadedPackages();
        LinkE2E::TearDown();
    }
    // The router's package index, as a parent copy puts it into the start message.
    nv::bytes packageIndex()
    {
        ScratchDir other;
        Reference<IFetcher> reader(createFileReader());
        Reference<DescriptorCache> cache(
            new DescriptorCache(reader, string(other.path.c_str()), string("parent")));
        cache->fetchIndex();
        EXPECT_TRUE(pumpUntil([&] { return cache->isFinished(); }, 20000));
        reader->stop();
        return cache->indexBytes();
    }
    nv::message handedOverStart()
    {
        nv::message start;
        start.setString(START_CONNECT_TO, string(PeerControl::routerHost().c_str()));
        start.setString(START_LOGIN, string("admin"));
        start.setRaw(START_PACKAGE_INDEX, packageIndex());
        return start;
    }
    void holdNextDownload(bool drop)
    {
        ASSERT_TRUE(peer.ok(R"({"cmd":"fault","name":"file_read_hold"})"));
        releaser = new Releaser(peer, drop);
        addTimer(20, releaser, nullptr, true);
    }

    ScratchDir data;
    Reference<Engine> engine;
    Reference<Windows> windows;
    Reference<Releaser> releaser;
};

TEST_F(SessionDownloads, TheServicesLoadOnlyOnceTheHeldDownloadIsIn)
{
    nv::message start = handedOverStart();
    ASSERT_GT(start.getRaw(START_PACKAGE_INDEX, nv::bytes()).size(), 0u);
    holdNextDownload(false);
    ASSERT_TRUE(startSession(start, nullptr, nullptr, nullptr));
    EXPECT_TRUE(releaser->done);
    EXPECT_EQ(0u, releaser->loadedWhileHeld);
    EXPECT_EQ(1, windows->started);
    EXPECT_EQ(0, engine->resets);
    // The whole demo set came in and loaded: the main file and the extra package.
    EXPECT_GT(serviceCount(), 0u);
    EXPECT_TRUE(isPackageLoaded("extra"));
    EXPECT_TRUE(shownErrors.empty());
    // The cache is the router's at the address the parent connected to.
    EXPECT_EQ(engine->routers, std::vector<std::string>{PeerControl::routerHost()});
}

TEST_F(SessionDownloads, ARouterThatStallsAReadIsGivenUpAndTheUserTold)
{
    nv::message start = handedOverStart();
    // The router keeps the link alive and never answers the held read.
    ASSERT_TRUE(peer.ok(R"({"cmd":"fault","name":"file_read_hold"})"));
    setDownloadStallLimit(1500);
    EXPECT_FALSE(startSession(start, nullptr, nullptr, nullptr));
    EXPECT_EQ(0, windows->started);
    EXPECT_EQ(1, engine->resets);
    ASSERT_EQ(1u, shownErrors.size());
    EXPECT_EQ("the router stopped sending descriptors", shownErrors[0]);
}

TEST_F(SessionDownloads, AConnectionLostWhileWaitingLoadsNothing)
{
    nv::message start = handedOverStart();
    holdNextDownload(true);
    EXPECT_FALSE(startSession(start, nullptr, nullptr, nullptr));
    EXPECT_TRUE(releaser->done);
    EXPECT_EQ(0, windows->started);
    EXPECT_EQ(1, engine->resets);
    EXPECT_EQ(0u, serviceCount());
    ASSERT_EQ(1u, shownErrors.size());
    EXPECT_EQ("connection closed while downloading descriptors", shownErrors[0]);
}

}  // namespace
