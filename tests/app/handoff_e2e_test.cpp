// A logged-in session handed to a child copy over a pipe, against the test peer:
// the parent logs in and hands off; the child (this same program started as
// "ruvelo -") runs the program's start-up, takes over the socket and the session
// keys and asks the router something. The peer must see one TCP connection and one
// login, and the child's request on it.
#include <gtest/gtest.h>

#include <stdio.h>
#include <string.h>

#include "api/connection/legacy_proxy.h"
#include "app/handoff_win.h"
#include "app/shell_seams.h"
#include "app/start_ids.h"
#include "app/startup.h"
#include "tests/app/stub_cache.h"
#include "tests/link/peer_link.h"
#include "tests/link/recorders.h"

namespace {

// ---- the child: the program's start-up with stand-ins for the engine and the main window ----

struct ChildCache : StubDescriptorCache {};

struct ChildEngine : IDescriptorEngine {
    void registerServiceProvider() override {}
    void pruneDescriptorCache() override {}
    IDescriptorCache* createDescriptorCache(IFetcher*, const string&) override { return new ChildCache; }
    bool loadServiceFile(const string&) override { return true; }
    void loadSkin(const nv::bytes&) override {}
    void resetSession() override {}
};

// The main window's stand-in asks the router for the identity and ends the child
// with 0 when the answer came back on the handed-over session.
struct ChildWindows : IShellWindows {
    IWindow* createConnectWindow() override { return nullptr; }
    void applyStartMessage(IWindow*, const nv::message&) override {}
    void startMainWindow(const nv::message& start) override
    {
        printf("child: main window for %s as %s\n", start.getString(START_CONNECT_TO, string()).c_str(),
               start.getString(START_LOGIN, string()).c_str());
        fflush(stdout);
        if (start.hasItem(START_HANDOVER) || start.hasItem(START_SESSION_STATE) ||
            start.hasBool(START_LEGACY)) {
            printf("child: the session's secrets reached the main window\n");
            PostQuitMessage(5);
            return;
        }
        listener = createListener(this, &ChildWindows::onReply);
        static const uint32_t path[] = {24, 1, 0xFFFFFFFF};
        nv::message m;
        getGlobalHandler()->requestCmd(CMD_GET, path, m, listener, 30000);
    }
    void onReply(IEvent* e)
    {
        MessageEvent* me = dynamic_cast<MessageEvent*>(e);
        if (!me)
            return;
        nv::message reply = me->getMessage();
        string version = reply.getString(0x20000010, string());
        printf("child: identity reply \"%s\"\n", version.c_str());
        fflush(stdout);
        PostQuitMessage(version == "7.99-handed" ? 0 : 4);
    }
    Reference<EventListener> listener;
};

int runChild()
{
    setDescriptorEngine(new ChildEngine);
    setShellWindows(new ChildWindows);
    return runStartup(GetModuleHandleA(nullptr), commandLineTail().c_str(), SW_SHOW);
}

// ---- the parent ----

int countOf(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t p = text.find(part); p != std::string::npos; p = text.find(part, p + 1))
        ++n;
    return n;
}

class Handoff : public LinkE2E {};

TEST_F(Handoff, TheChildTakesOverTheLoggedInSession)
{
    loginAsAdmin();
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,1],\"reply\":{\"string:0x10\":\"7.99-handed\"}}"));
    // Some traffic on the session first, so that its keys have moved on from the login.
    Reference<RecordingListener> early(new RecordingListener);
    static const uint32_t path[] = {24, 1, 0xFFFFFFFF};
    nv::message q;
    getGlobalHandler()->requestCmd(CMD_GET, path, q, early, 5000);
    ASSERT_TRUE(pumpUntil([&] { return !early->got.empty(); }));

    nv::message start;
    start.setString(START_CONNECT_TO, string(PeerControl::routerHost().c_str()));
    start.setString(START_LOGIN, string("admin"));
    start.setString(START_PASSWORD, string("pw"));
    HANDLE child = nullptr;
    ASSERT_TRUE(handOffSession(start, nullptr, &child));
    ASSERT_NE(nullptr, child);
    // The parent's copy keeps no secret of the session it gave away.
    EXPECT_FALSE(start.hasItem(START_HANDOVER));
    EXPECT_FALSE(start.hasItem(START_SESSION_STATE));
    EXPECT_FALSE(getConnection()->isOpen());
    ASSERT_TRUE(pumpUntil([&] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, 60000));
    DWORD code = 99;
    GetExitCodeProcess(child, &code);
    CloseHandle(child);
    EXPECT_EQ(0u, code);

    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"events\",\"event\":\"connected\"}", &reply));
    EXPECT_EQ(1, countOf(reply, "\"seq\"")) << reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"events\",\"event\":\"login\"}", &reply));
    EXPECT_EQ(1, countOf(reply, "\"seq\"")) << reply;
    // The parent's request and the child's, both on the one connection.
    ASSERT_TRUE(peer.ok("{\"cmd\":\"received\"}", &reply));
    EXPECT_EQ(2, countOf(reply, "\"u32[]:SYS_TO\": [24, 1]")) << reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"events\",\"event\":\"violation\"}", &reply));
    EXPECT_EQ(0, countOf(reply, "\"seq\"")) << reply;
}

TEST_F(Handoff, ALegacySessionGoesOverAsALegacySession)
{
    setProfile("\"user\":\"admin\",\"password\":\"pw\"");
    connect();
    createLegacyProxy();
    ASSERT_TRUE(
        peer.ok("{\"cmd\":\"register\",\"path\":[24,1],\"reply\":{\"string:0x10\":\"7.99-handed\"}}"));
    // The key exchange runs before the first request goes out.
    Reference<RecordingListener> early(new RecordingListener);
    static const uint32_t path[] = {24, 1, 0xFFFFFFFF};
    nv::message q;
    getGlobalHandler()->requestCmd(CMD_GET, path, q, early, 8000);
    ASSERT_TRUE(pumpUntil([&] { return !early->got.empty(); }));
    ASSERT_FALSE(isError(early->got[0], nullptr, nullptr));

    nv::message start;
    start.setString(START_CONNECT_TO, string(PeerControl::routerHost().c_str()));
    start.setString(START_LOGIN, string("admin"));
    HANDLE child = nullptr;
    ASSERT_TRUE(handOffSession(start, nullptr, &child));
    ASSERT_TRUE(pumpUntil([&] { return WaitForSingleObject(child, 0) == WAIT_OBJECT_0; }, 60000));
    DWORD code = 99;
    GetExitCodeProcess(child, &code);
    CloseHandle(child);
    EXPECT_EQ(0u, code);
    std::string reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"events\",\"event\":\"connected\"}", &reply));
    EXPECT_EQ(1, countOf(reply, "\"seq\"")) << reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"received\"}", &reply));
    EXPECT_EQ(2, countOf(reply, "\"u32[]:SYS_TO\": [24, 1]")) << reply;
    ASSERT_TRUE(peer.ok("{\"cmd\":\"events\",\"event\":\"violation\"}", &reply));
    EXPECT_EQ(0, countOf(reply, "\"seq\"")) << reply;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc > 1 && strcmp(argv[1], "-") == 0)
        return runChild();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
